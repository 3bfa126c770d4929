#include "framework/base/debug_out_streamer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <exception>

#include "compat/win_error.h"
#include "framework/base/auto_destroy.h"
#include "framework/base/event_log.h"
#include "framework/base/exception.h"
#include "framework/base/line_writer.h"
#include "framework/base/text_convert.h"
#include "framework/base/thread_local.h"

namespace Zantor {

namespace {

// The published instance and the lock its creation takes; never destroyed, so
// lines written by late static destructors still find them.
struct Published {
  CriticalSection lock{1000};
  ReferencePointer<DebugOutStreamer> instance;
  // The instance for readers that do not take the lock; written under it.
  std::atomic<DebugOutStreamer*> current{nullptr};
};

Published& State() {
  static Published* state = new Published;
  return *state;
}

// Release at exit, registered when the library loads.
const bool g_release_registered = [] {
  State();
  std::atexit([] {
    DebugOutStreamer::ReleaseAtExit();
    DebugOutStreamer::ReleaseInstance();
  });
  return true;
}();

bool ValidDescriptor(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

const char* ColourOf(DebugOutLevel level) {
  switch (level) {
    case kDebugOutError:
      return "\x1b[1;31m";
    case kDebugOutSecurity:
      return "\x1b[1;35m";
    case kDebugOutWarning:
      return "\x1b[1;33m";
    case kDebugOutInfo:
      return "\x1b[1;36m";
    default:
      return "\x1b[0;37m";
  }
}

std::u16string Widen(const char* text) {
  return text ? AnsiToWide(text) : std::u16string();
}

void AppendAnsiAsUtf8(const char* text, std::string& out) {
  if (text == nullptr) return;
  const std::string_view view(text);
  for (const char c : view) {
    if (static_cast<unsigned char>(c) >= 0x80) return AppendWideAsUtf8(AnsiToWide(view), out);
  }
  out += view;
}

// Room for a line's bytes in one allocation (ASCII text needs no more).
std::string LineBytes(size_t head, const DebugLineRecord& record, std::u16string_view text) {
  std::string bytes;
  bytes.reserve(head + (record.source != nullptr ? std::char_traits<char>::length(record.source) : 0) + text.size() +
                32);
  return bytes;
}

}  // namespace

void AppendDebugLineUtf8(const DebugLineRecord& record, std::u16string_view text, std::string& out) {
  AppendAnsiAsUtf8(DebugOutLevelName(record.level), out);
  out += " [";
  AppendAnsiAsUtf8(record.source, out);
  out += ',';
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, record.thread_id).ptr);
  out += "] ";
  AppendWideAsUtf8(text, out);
  out += '\n';
}

std::u16string FormatDebugLine(const DebugLineRecord& record, std::u16string_view text) {
  std::u16string line = AnsiToWide(DebugOutLevelName(record.level));
  line += u" [";
  line += Widen(record.source);
  line += u",";
  line += AnsiToWide(std::to_string(record.thread_id));
  line += u"] ";
  line += text;
  line += u'\n';
  return line;
}

ConsoleOutputStreamer::ConsoleOutputStreamer() : output_(STDOUT_FILENO), error_(STDERR_FILENO) {
  if (!ValidDescriptor(output_)) {
    OutputDebugText("ConsoleOutputStreamer::GetStdHandle STD_OUTPUT failed");
    output_ = -1;
  }
  if (!ValidDescriptor(error_)) {
    OutputDebugText("ConsoleOutputStreamer::GetStdHandle STD_ERROR failed");
    error_ = -1;
  }
}

void ConsoleOutputStreamer::Write(const DebugLineRecord& record, const std::u16string& text) {
  const int target = record.level == kDebugOutError ? error_ : output_;
  if (target < 0) return;
  const DebugOutSettings* settings = DebugOutSettings::Current();
  std::u16string stamp;
  if (settings != nullptr) settings->ConsoleTimePrefix(stamp);
  const bool colour = isatty(target) == 1;
  std::string bytes = LineBytes(stamp.size() + 16, record, text);
  if (colour) bytes = ColourOf(record.level);
  // UTF-16 units are never more than UTF-8 bytes: a line within this bound needs no clipping.
  const size_t source_bytes = record.source != nullptr ? std::char_traits<char>::length(record.source) : 0;
  if (stamp.size() + source_bytes + text.size() + 32 <= kConsoleClipSize) {
    AppendWideAsUtf8(stamp, bytes);
    AppendDebugLineUtf8(record, text, bytes);
  } else {
    std::u16string line = stamp + FormatDebugLine(record, text);
    if (line.size() > kConsoleClipSize) {
      OutputDebugText("ClipSizeT failed - Size > MaxSize");
      line.resize(kConsoleClipSize);
    }
    AppendWideAsUtf8(line, bytes);
  }
  if (colour) bytes += "\x1b[0m";
  LineWriter::Shared().Write(target, bytes);
}

ConsoleOutputStreamer::~ConsoleOutputStreamer() {
  LineWriter::Shared().Flush();
}

void ConsoleOutputStreamer::Flush() {
  std::fflush(stdout);
}

DebugWindowOutputStreamer::DebugWindowOutputStreamer() {
  if (const DebugOutSettings* settings = DebugOutSettings::Current()) prefix_ = settings->SourcePrefix();
  prefix_utf8_ = WideToUtf8(prefix_);
}

DebugWindowOutputStreamer::~DebugWindowOutputStreamer() {
  LineWriter::Shared().Flush();
}

void DebugWindowOutputStreamer::Write(const DebugLineRecord& record, const std::u16string& text) {
  struct Line {
    const std::string& prefix;
    const DebugLineRecord& record;
    const std::u16string& text;
  } const line{prefix_utf8_, record, text};
  // A UTF-16 unit or an 8-bit character takes 3 UTF-8 bytes at most.
  const size_t source_bytes = record.source != nullptr ? std::char_traits<char>::length(record.source) : 0;
  const size_t max_bytes = prefix_utf8_.size() + 3 * (source_bytes + text.size()) + 32;
  LineWriter::Shared().WriteFormatted(
      STDERR_FILENO, max_bytes,
      [](const void* context, std::string& out) {
        const Line& parts = *static_cast<const Line*>(context);
        out += parts.prefix;
        AppendDebugLineUtf8(parts.record, parts.text, out);
      },
      &line);
}

FileOutputStreamer::~FileOutputStreamer() {
  Close();
}

void FileOutputStreamer::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool FileOutputStreamer::SetFile(const std::u16string& name) {
  Close();
  const std::string path = WideToAnsi(name);
  file_ = path.empty() ? nullptr : std::fopen(path.c_str(), "ab");
  return file_ != nullptr;
}

std::string FileOutputStreamer::FormatRecord(const DebugLineRecord& record, const std::u16string& text) {
  std::string out = "<debugout type=\"";
  out += DebugOutLevelName(record.level);
  out += "\" filter=\"";
  out += record.source ? record.source : "";
  out += "\">\r\n<o>";
  out += WideToUtf8(text);
  out += "</o>\r\n</debugout>\r\n";
  return out;
}

void FileOutputStreamer::Write(const DebugLineRecord& record, const std::u16string& text) {
  if (file_ == nullptr) return;
  const std::string bytes = FormatRecord(record, text);
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
}

void FileOutputStreamer::Flush() {
  if (file_ == nullptr) return;
  if (std::fflush(file_) != 0 || std::ferror(file_)) {
    const int error = errno;
    std::clearerr(file_);
    ThrowSystemError(compat::WinErrorFromErrno(error), "FileOutputStreamer::Flush");
  }
}

void EventlogOutputStreamer::Write(const DebugLineRecord& record, const std::u16string& text) {
  const int32_t level = record.level == kDebugOutError ? 2 : record.level == kDebugOutWarning ? 1 : 0;
  GetEventLog()->Report(FormatDebugLine(record, text), level);
}

void OutputHistoryStreamer::Write(const DebugLineRecord& record, const std::u16string& text) {
  // Entries are overwritten in place: their strings keep their room.
  constexpr size_t kKept = kEntryLimit - 1;
  constexpr size_t kKeptTextRoom = 1024;
  ScopedLock guard(lock_);
  HistoryEntry* entry;
  if (entries_.size() < kKept) {
    entry = &entries_.emplace_back();
  } else {
    entry = &entries_[next_];
    next_ = (next_ + 1) % kKept;
  }
  entry->level = record.level;
  entry->source = WideSource(record.source != nullptr ? record.source : "");
  if (entry->text.capacity() > kKeptTextRoom) {
    entry->text = std::u16string(text);
  } else {
    entry->text = text;
  }
  entry->thread_id = GetCurrentThreadId();
  entry->time.SetNow();
  ++count_;
}

const std::u16string& OutputHistoryStreamer::WideSource(std::string_view source) {
  size_t at = 0;
  while (at < sources_.size() && sources_[at].name != source) ++at;
  if (at == sources_.size()) {
    if (sources_.size() < kSourcesKept) {
      sources_.emplace_back();
    } else {
      at = sources_.size() - 1;
    }
    sources_[at].name = source;
    sources_[at].wide = AnsiToWide(source);
  }
  // The most recent first: lines of a few sources in turn find theirs at once.
  if (at > 0) std::rotate(sources_.begin(), sources_.begin() + static_cast<std::ptrdiff_t>(at),
                          sources_.begin() + static_cast<std::ptrdiff_t>(at) + 1);
  return sources_.front().wide;
}

std::vector<OutputHistoryStreamer::HistoryEntry> OutputHistoryStreamer::Entries() {
  ScopedLock guard(lock_);
  std::vector<HistoryEntry> oldest_first(entries_.begin() + static_cast<std::ptrdiff_t>(next_), entries_.end());
  oldest_first.insert(oldest_first.end(), entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(next_));
  return oldest_first;
}

int32_t OutputHistoryStreamer::Count() {
  ScopedLock guard(lock_);
  return count_;
}

DebugOutStreamer::DebugOutStreamer() : lock_(1000), history_(new OutputHistoryStreamer) {
  active_mask_ = isatty(STDOUT_FILENO) == 1 ? kOutputConsole : kOutputDebugWindow;
  SetOutputTypes(active_mask_, kSetTypes);
}

DebugOutStreamer::~DebugOutStreamer() = default;

DebugOutStreamer* DebugOutStreamer::Instance() {
  Published& state = State();
  if (DebugOutStreamer* current = state.current.load(std::memory_order_acquire)) return current;
  ScopedLock guard(state.lock);
  if (!state.instance) state.instance = new DebugOutStreamer;
  state.current.store(state.instance.Get(), std::memory_order_release);
  return state.instance.Get();
}

void DebugOutStreamer::SetInstance(DebugOutStreamer* streamer) {
  Published& state = State();
  ReferencePointer<DebugOutStreamer> old;
  {
    ScopedLock guard(state.lock);
    ReferencePointer<DebugOutStreamer> fresh(streamer);
    old.MoveAssign(state.instance);
    state.instance.MoveAssign(fresh);
    state.current.store(state.instance.Get(), std::memory_order_release);
  }
  old.Release();
}

void DebugOutStreamer::ReleaseAtExit() {
  Published& state = State();
  ReferencePointer<DebugOutStreamer> old;
  {
    ScopedLock guard(state.lock);
    old.MoveAssign(state.instance);
    state.current.store(nullptr, std::memory_order_release);
  }
  ReleaseWhenLastReference(old);
}

void DebugOutStreamer::ReleaseInstance() {
  try {
    SetInstance(nullptr);
  } catch (const std::exception& e) {
    OutputDebugText(e.what());
  } catch (...) {
  }
}

int32_t DebugOutStreamer::ActiveMask() {
  ScopedLock guard(lock_);
  return active_mask_;
}

ReferencePointer<IDebugOutStreamerObject> DebugOutStreamer::GetStreamer(int32_t type, bool create) {
  ScopedLock guard(lock_);
  if (streamers_.empty() && !create) return {};
  const auto at = streamers_.find(type);
  if (at != streamers_.end()) return at->second;
  ReferencePointer<IDebugOutStreamerObject> streamer;
  switch (type) {
    case kOutputConsole:
      streamer = new ConsoleOutputStreamer;
      break;
    case kOutputDebugWindow:
      streamer = new DebugWindowOutputStreamer;
      break;
    case kOutputFile:
      streamer = new FileOutputStreamer;
      break;
    case kOutputEventLog:
      streamer = new EventlogOutputStreamer;
      break;
    default:
      return {};
  }
  streamers_[type] = streamer;
  RefreshTable();
  return streamer;
}

std::vector<int32_t> DebugOutStreamer::StreamerTypes() {
  ScopedLock guard(lock_);
  std::vector<int32_t> types;
  for (const auto& [type, streamer] : streamers_) types.push_back(type);
  return types;
}

int32_t DebugOutStreamer::SetOutputTypes(int32_t mask, int32_t mode) {
  ScopedLock guard(lock_);
  for (const int32_t type : kKnownTypes) {
    if (mask & type) {
      if (mode == kSetTypes || mode == kAddTypes) {
        GetStreamer(type, true);
        active_mask_ |= type;
      } else if (mode == kRemoveTypes) {
        RemoveStreamer(type);
        active_mask_ &= ~type;
      }
    } else if (mode == kSetTypes) {
      RemoveStreamer(type);
      active_mask_ &= ~type;
    }
  }
  return active_mask_;
}

bool DebugOutStreamer::SetOutputFile(const std::u16string& name) {
  ScopedLock guard(lock_);
  ReferencePointer<IDebugOutStreamerObject> file = GetStreamer(kOutputFile, false);
  return file ? file->SetFile(name) : false;
}

void DebugOutStreamer::RemoveStreamer(int32_t type) {
  const auto at = streamers_.find(type);
  if (at == streamers_.end()) return;
  // The streamer goes once the table no longer names it.
  ReferencePointer<IDebugOutStreamerObject> removed;
  removed.MoveAssign(at->second);
  streamers_.erase(at);
  RefreshTable();
}

void DebugOutStreamer::RefreshTable() {
  for (size_t i = 0; i < kTypeCount; ++i) {
    const auto at = streamers_.find(kKnownTypes[i]);
    table_[i] = at != streamers_.end() ? at->second.Get() : nullptr;
  }
}

IDebugOutStreamerObject* DebugOutStreamer::StreamerAt(size_t index) {
  if (table_[index] != nullptr || streamers_.empty()) return table_[index];
  // A type without a streamer gets one as GetStreamer gives it; the map keeps it.
  return GetStreamer(kKnownTypes[index], false).Get();
}

void DebugOutStreamer::Write(const DebugLineRecord& record, int32_t mask, const std::u16string& text) {
  ScopedLock guard(lock_);
  bool taken = false;
  for (size_t i = 0; i < kTypeCount; ++i) {
    if ((mask & kKnownTypes[i]) == 0) continue;
    if (IDebugOutStreamerObject* streamer = StreamerAt(i)) {
      streamer->Write(record, text);
      taken = true;
    }
  }
  // One history entry per line, whatever number of outputs took it.
  if (taken) history_->Write(record, text);
}

void DebugOutStreamer::Flush(int32_t mask) {
  ScopedLock guard(lock_);
  for (size_t i = 0; i < kTypeCount; ++i) {
    if ((mask & kKnownTypes[i]) == 0) continue;
    if (IDebugOutStreamerObject* streamer = StreamerAt(i)) streamer->Flush();
  }
}

}  // namespace Zantor
