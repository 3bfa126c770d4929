#include "framework/base/debug_out_settings.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "compat/clock.h"
#include "framework/base/date_text.h"
#include "framework/base/deliverable.h"
#include "framework/base/line_writer.h"
#include "framework/base/module.h"
#include "framework/base/registry.h"
#include "framework/base/text_convert.h"

namespace Zantor {

namespace {

std::atomic<const DebugOutSettings*> g_current{nullptr};

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

SystemTime LocalNow() {
  const compat::CalendarTime t = compat::LocalTime();
  SystemTime s;
  s.year = static_cast<uint16_t>(t.year);
  s.month = static_cast<uint16_t>(t.month);
  s.day_of_week = static_cast<uint16_t>(t.day_of_week);
  s.day = static_cast<uint16_t>(t.day);
  s.hour = static_cast<uint16_t>(t.hour);
  s.minute = static_cast<uint16_t>(t.minute);
  s.second = static_cast<uint16_t>(t.second);
  s.milliseconds = static_cast<uint16_t>(t.millisecond);
  return s;
}

// The debugger output is line by line: a final CR LF becomes LF, a missing line end is added.
std::string DebuggerLine(std::string_view text) {
  if (text.empty()) return {};
  std::string line(text);
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.erase(line.size() - 2, 1);
  if (line.back() != '\n') line += '\n';
  return line;
}

// Anchors the module that holds the framework's code.
void FrameworkAnchor() {}

}  // namespace

const char* DebugOutLevelName(DebugOutLevel level) {
  static const char* const kNames[] = {"ERROR", "SECTY", "WARNG", "INFO ", "DEBUG"};
  return level >= 0 && level <= 4 ? kNames[level] : "UNKNOWN";
}

bool DebugOutLevelPasses(DebugOutLevel level, int32_t limit) {
  return static_cast<uint32_t>(level) + 1 <= static_cast<uint32_t>(limit);
}

void OutputDebugText(std::string_view text) {
  LineWriter::Shared().WriteNow(STDERR_FILENO, DebuggerLine(text));
}

void OutputDebugText(std::u16string_view text) {
  OutputDebugText(std::string_view(WideToUtf8(text)));
}

void QueueDebugText(std::u16string_view text) {
  LineWriter::Shared().Write(STDERR_FILENO, DebuggerLine(WideToUtf8(text)));
}

DebugOutSettings DebugOutSettings::Read() {
  DebugOutSettings settings;
  const RegistryKey key(kKeyPath, kKeyRead | kKeyWow64_64Key);
  if (!key.IsOpen()) return settings;
  int32_t value = 0;
  if (key.ReadInteger(nullptr, "ConsoleTimeMode", value, 0)) {
    settings.console_time_mode_ = static_cast<uint32_t>(value) > 3 ? 3 : value;
  }
  if (key.ReadInteger(nullptr, "DebugWindowSourcePrefix", value, 1)) {
    settings.source_prefix_mode_ = static_cast<uint32_t>(value) > 2 ? 2 : value;
  }
  const TWindowsRegistry filter_parent(kLocalMachine, std::string_view(kKeyPath), kKeyRead | kKeyWow64_64Key);
  const TRegKey filter(filter_parent.Handle(), std::string_view("Filter"), filter_parent.Access(), false);
  std::vector<std::string> names;
  filter.EnumValueNames(names);
  for (const std::string& name : names) {
    std::string data;
    int32_t limit = -1;
    if (RegistryValueToInteger(filter.Query(name, data), data, limit) == 0) limit = -1;
    if (limit < 0) continue;
    if (name.empty()) {
      settings.global_limit_ = limit;
    } else {
      settings.source_limits_.emplace(UpperAscii(name), limit);  // the first of equal names wins
    }
  }
  return settings;
}

void DebugOutSettings::Publish() {
  if (g_current.load(std::memory_order_acquire) != nullptr) return;
  const DebugOutSettings* settings = new DebugOutSettings(Read());  // lives until the process ends
  const DebugOutSettings* expected = nullptr;
  if (!g_current.compare_exchange_strong(expected, settings)) delete settings;
}

const DebugOutSettings* DebugOutSettings::Current() {
  if (!CurrentDeliverable().debug_settings) return nullptr;
  return g_current.load(std::memory_order_acquire);
}

bool DebugOutSettings::IsEnabled(const char* source, DebugOutLevel level) const {
  if (!source_limits_.empty() && source != nullptr && *source != '\0') {
    // Asked for every line that might be written: the usual short name is
    // upper-cased on the stack.
    char upper[64];
    size_t n = 0;
    for (; n < sizeof upper && source[n] != '\0'; ++n) {
      const char c = source[n];
      upper[n] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const auto at = source[n] == '\0' ? source_limits_.find(std::string_view(upper, n))
                                       : source_limits_.find(UpperAscii(source));
    if (at != source_limits_.end()) return DebugOutLevelPasses(level, at->second);
  }
  return DebugOutLevelPasses(level, global_limit_);
}

void DebugOutSettings::ConsoleTimePrefix(std::u16string& line) const {
  uint32_t mode;
  switch (console_time_mode_) {
    case 1:
      mode = dtsmTime;
      break;
    case 2:
      mode = dtsmDateTime | dtsmWeekday;
      break;
    case 3:
      mode = dtsmDateTime;
      break;
    default:
      return;
  }
  char16_t stamp[256];
  const size_t n = DateTimeToStrW(stamp, sizeof stamp / sizeof stamp[0], LocalNow(), mode | dtsmFormatLocale,
                                  DateTextForm::kCurrent);
  line.insert(0, std::u16string(stamp, n) + u" ");
}

std::u16string DebugOutSettings::SourcePrefix() const {
  switch (source_prefix_mode_) {
    case 1: {
      ModuleHandle module = GetModuleOfAddress(reinterpret_cast<const void*>(&FrameworkAnchor));
      return ModuleFileName(module, kModuleFileNameOnly) + u":";
    }
    case 2:
      return ModuleFileName(nullptr, kModuleFileNameOnly) + u":";
    default:
      return std::u16string();
  }
}

}  // namespace Zantor
