#include "base/debug_out.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/debug_out_batch.h"
#include "base/debug_out_internal.h"
#include "base/debug_prompt.h"
#include "base/exception.h"
#include "base/format_string.h"
#include "compat/debug_pipe.h"
#include "compat/event_log.h"

std::atomic<int32_t> DebugOutLevelMask{DEBUGOUT_DEFAULT_LEVEL_MASK};

namespace {

constexpr int kLevelCount = 8;
constexpr char kDefaultEventSource[] = "Halcyra";
constexpr char kErrorPrefix[] = "### ERROR: ";
constexpr char kWarningPrefix[] = "### WARNING: ";
constexpr int32_t kErrorColor = DEBUGOUT_COLOR_RED;
constexpr int32_t kWarningColor = DEBUGOUT_COLOR_RED | DEBUGOUT_COLOR_BLUE;

// Index 0..7 of a single level bit, -1 for anything else.
int LevelIndex(int32_t level) {
  for (int i = 0; i < kLevelCount; ++i) {
    if (level == (1 << i)) return i;
  }
  return -1;
}

std::atomic<int32_t> g_destinations[kLevelCount] = {1, 1, 1, 1, 1, 1, 1, 1};

// The output lock exists for the whole life of the process (static
// initialisation, never destroyed), so output works before start-up and after
// shut-down without a fallback lock. Re-entrant: a destination may log.
pthread_mutex_t g_output_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

class OutputLock {
 public:
  OutputLock() { pthread_mutex_lock(&g_output_lock); }
  ~OutputLock() { pthread_mutex_unlock(&g_output_lock); }
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;
};

// The thread's open batches (CDebugOutBatch), and within them whether standard
// output is a terminal (-1: not asked yet).
thread_local int t_batches = 0;
thread_local int t_batchTerminal = -1;

bool ConsoleIsTerminal() {
  if (t_batches == 0) return isatty(STDOUT_FILENO);
  if (t_batchTerminal < 0) t_batchTerminal = isatty(STDOUT_FILENO) ? 1 : 0;
  return t_batchTerminal == 1;
}

// Caller holds the output lock. Within a batch the batch's end flushes.
void FlushConsole() {
  if (t_batches == 0) fflush(stdout);
}

// Event source state; guarded by the output lock. Deliberately leaked at exit
// so that late output from other static destructors still finds it.
struct EventSource {
  std::string name;  // empty: none set
  std::unique_ptr<compat::EventLog> log;
};

EventSource& Source() {
  static EventSource* source = new EventSource;
  return *source;
}

compat::EventType ToEventType(int32_t event_type) {
  switch (event_type) {
    case DEBUGOUT_EVENT_WARNING:
      return compat::EventType::kWarning;
    case DEBUGOUT_EVENT_INFORMATION:
      return compat::EventType::kInformation;
    default:
      return compat::EventType::kError;
  }
}

// ANSI colour escape for a colour of bits 1 blue, 2 green, 4 red, made intense.
std::string ColorEscape(int32_t color) {
  int ansi = ((color & DEBUGOUT_COLOR_RED) ? 1 : 0) | ((color & DEBUGOUT_COLOR_GREEN) ? 2 : 0) |
             ((color & DEBUGOUT_COLOR_BLUE) ? 4 : 0);
  return "\033[" + std::to_string(90 + ansi) + "m";
}

void WriteToDebugger(const char* text) {
  fputs(text, stderr);
  fflush(stderr);
}

std::string FormatCut(const char* format, va_list args) {
  char buffer[DEBUGOUT_MAX_LINE];
  int length = FormatStringV(buffer, sizeof buffer, format, args);
  if (length < 0) throw std::runtime_error("format failed");
  return std::string(buffer, static_cast<size_t>(length));
}

// Caller holds the output lock.
void ReportEventSource(int32_t event_type, const std::string& text) {
  EventSource& source = Source();
  if (!source.log) {
    source.log = std::make_unique<compat::EventLog>(source.name.empty() ? kDefaultEventSource : source.name);
  }
  source.log->Report(ToEventType(event_type), 0, text);
}

// Caller holds the output lock.
void WriteEventLog(int32_t event_type, std::string text) {
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  WriteToDebugger((text + "\n").c_str());
  ReportEventSource(event_type, text);
}

// The whole text of a format (the console is not cut).
std::string FormatWhole(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int length = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length < 0) throw std::runtime_error("format failed");
  std::string text(static_cast<size_t>(length) + 1, '\0');
  vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

// A line ends with a line feed; a text already ending with one (or with a
// carriage return, which rewrites its own line) stays as it is. Prompts are
// written without one.
enum class LineEnd { kEnsure, kNone };

void EndLine(std::string& text, LineEnd end) {
  if (end == LineEnd::kEnsure && !text.empty() && text.back() != '\n' && text.back() != '\r') text += '\n';
}

// Caller holds the output lock.
void WriteToDestination(int32_t destination, int32_t event_type, LineEnd end, const char* format, va_list args) {
  std::string text;
  switch (destination) {
    case DEBUGOUT_DEST_CONSOLE:
      text = FormatWhole(format, args);
      EndLine(text, end);
      fputs(text.c_str(), stdout);
      FlushConsole();
      break;
    case DEBUGOUT_DEST_DEBUGGER:
      text = FormatCut(format, args);
      EndLine(text, end);
      WriteToDebugger(text.c_str());
      break;
    case DEBUGOUT_DEST_RESERVED:
      throw std::runtime_error("NOT YET IMPLEMENTED...");
    case DEBUGOUT_DEST_PIPE:
      text = FormatCut(format, args);
      EndLine(text, end);
      compat::SendDebugPipeLine(text);
      break;
    case DEBUGOUT_DEST_NONE:
      break;
    case DEBUGOUT_DEST_EVENTLOG:
      WriteEventLog(event_type, FormatCut(format, args));
      break;
    default:
      fputs("UNKNOWN DEBUGOUTPUT OUTPUT DESTINATION\n", stdout);
      fflush(stdout);
      break;
  }
}

// One line at a level. prefix (or nullptr) goes before the format; color < 0
// means no console colour.
void WriteLevel(int32_t level, const char* prefix, int32_t color, LineEnd end, const char* format, va_list args) {
  if ((DebugOutLevelMask.load(std::memory_order_relaxed) & level) == 0 || format == nullptr) return;
  try {
    OutputLock lock;
    int32_t destination = g_destinations[LevelIndex(level)].load(std::memory_order_relaxed);
    bool colored = color >= 0 && destination == DEBUGOUT_DEST_CONSOLE && ConsoleIsTerminal();
    if (colored) fputs(ColorEscape(color).c_str(), stdout);
    try {
      if (prefix != nullptr) {
        std::string full_format = std::string(prefix) + format;
        WriteToDestination(destination, DEBUGOUT_EVENT_ERROR, end, full_format.c_str(), args);
      } else {
        WriteToDestination(destination, DEBUGOUT_EVENT_ERROR, end, format, args);
      }
    } catch (...) {
      // A failing destination loses the line; the caller is never disturbed.
    }
    if (colored) {
      fputs("\033[0m", stdout);
      FlushConsole();
    }
  } catch (...) {
  }
}

}  // namespace

CDebugOutBatch::CDebugOutBatch() { ++t_batches; }

CDebugOutBatch::~CDebugOutBatch() {
  if (--t_batches > 0) return;
  t_batchTerminal = -1;
  OutputLock lock;
  fflush(stdout);
}

#define DEBUGOUT_LEVEL_BODY(level, prefix, color, end) \
  va_list args;                                        \
  va_start(args, format);                              \
  WriteLevel(level, prefix, color, end, format, args); \
  va_end(args)

void DebugOut(const char* format, ...) { DEBUGOUT_LEVEL_BODY(DEBUGOUT_LEVEL_GENERAL, nullptr, -1, LineEnd::kEnsure); }

void DebugOutTrace(const char* format, ...) { DEBUGOUT_LEVEL_BODY(DEBUGOUT_LEVEL_TRACE, nullptr, -1, LineEnd::kEnsure); }

void DebugOutColor(int32_t color, const char* format, ...) {
  DEBUGOUT_LEVEL_BODY(DEBUGOUT_LEVEL_COLOR, nullptr, color & 7, LineEnd::kEnsure);
}

void DebugOutError(const char* format, ...) { DEBUGOUT_LEVEL_BODY(DEBUGOUT_LEVEL_ERROR, kErrorPrefix, kErrorColor, LineEnd::kEnsure); }

void DebugOutWarning(const char* format, ...) {
  DEBUGOUT_LEVEL_BODY(DEBUGOUT_LEVEL_WARNING, kWarningPrefix, kWarningColor, LineEnd::kEnsure);
}

void DebugOutInfo(const char* format, ...) { DEBUGOUT_LEVEL_BODY(DEBUGOUT_LEVEL_WARNING, nullptr, -1, LineEnd::kEnsure); }

void DebugOutNotice(const char* format, ...) { DEBUGOUT_LEVEL_BODY(DEBUGOUT_LEVEL_NOTICE, nullptr, -1, LineEnd::kEnsure); }

void DebugOutPrompt(const char* format, ...) { DEBUGOUT_LEVEL_BODY(DEBUGOUT_LEVEL_NOTICE, nullptr, -1, LineEnd::kNone); }

#undef DEBUGOUT_LEVEL_BODY

void DebugOutEventLog(int32_t event_type, const char* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  try {
    OutputLock lock;
    WriteToDestination(DEBUGOUT_DEST_EVENTLOG, event_type, LineEnd::kNone, format, args);
  } catch (...) {
  }
  va_end(args);
}

void DebugHexDump(const void* bytes, size_t count) {
  if (bytes == nullptr) return;
  const unsigned char* data = static_cast<const unsigned char*>(bytes);
  // Full lines of 16, then one line with the rest (possibly empty), padded so
  // that the character column stays aligned.
  for (size_t offset = 0;; offset += 16) {
    size_t n = count - offset < 16 ? count - offset : 16;
    std::string line;
    char hex[4];
    for (size_t i = 0; i < n; ++i) {
      snprintf(hex, sizeof hex, "%02x ", data[offset + i]);
      line += hex;
    }
    line.append(48 - 3 * n, ' ');
    line += "    ";
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = data[offset + i];
      line += c <= 30 ? '.' : static_cast<char>(c);
    }
    DebugOutNotice("%s\n", line.c_str());
    if (n < 16) break;
  }
}

void SetDebugOutputDestination(int32_t level, int32_t destination) {
  if (level == 0) {
    for (auto& d : g_destinations) d.store(destination, std::memory_order_relaxed);
    return;
  }
  int index = LevelIndex(level);
  if (index < 0) throw EException("WRONG LEVEL");
  g_destinations[index].store(destination, std::memory_order_relaxed);
}

int32_t GetDebugOutputDestination(int32_t level) {
  int index = LevelIndex(level);
  return index < 0 ? 0 : g_destinations[index].load(std::memory_order_relaxed);
}

void ReportToEventLog(int32_t event_type, const char* text) {
  try {
    OutputLock lock;
    ReportEventSource(event_type, text);
  } catch (...) {
  }
}

void SetDebugOutputEventSourceName(const char* name) {
  OutputLock lock;
  EventSource& source = Source();
  source.name = name != nullptr ? name : "";
  source.log.reset();  // registered again under the new name on next use
}

void DebugOutStartup() {
  // Make sure the event source state exists before threads start logging.
  OutputLock lock;
  Source();
}

void DebugOutShutdown() {
  OutputLock lock;
  EventSource& source = Source();
  source.log.reset();
  source.name.clear();
}
