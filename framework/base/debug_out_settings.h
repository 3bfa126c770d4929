#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// Debug output levels and the process-wide filter settings, read once from
// HKLM "Software\Quandrel\Plx\DebugOut" when the library loads.

namespace Zantor {

using DebugOutLevel = int32_t;
inline constexpr DebugOutLevel kDebugOutError = 0;
inline constexpr DebugOutLevel kDebugOutSecurity = 1;
inline constexpr DebugOutLevel kDebugOutWarning = 2;
inline constexpr DebugOutLevel kDebugOutInfo = 3;
inline constexpr DebugOutLevel kDebugOutDebug = 4;

// "ERROR", "SECTY", "WARNG", "INFO ", "DEBUG", else "UNKNOWN".
const char* DebugOutLevelName(DebugOutLevel level);
// L + 1 <= limit, unsigned.
bool DebugOutLevelPasses(DebugOutLevel level, int32_t limit);

// Writes text to the debugger output (standard error), UTF-8, as one line after
// the lines queued before it; returns when it is written. The line ends with a
// line feed: one is added when missing, a final CR LF becomes LF.
void OutputDebugText(std::string_view text);
void OutputDebugText(std::u16string_view text);
// The same text for the module's LineWriter to write.
void QueueDebugText(std::u16string_view text);

class DebugOutSettings {
 public:
  static constexpr const char* kKeyPath = "Software\\Quandrel\\Plx\\DebugOut";

  // The defaults: no filters, global limit 4, no time stamp, prefix mode 1.
  DebugOutSettings() = default;
  // Read from the registry (missing key or values keep the defaults).
  static DebugOutSettings Read();

  // Reads the process-wide settings once (at library load).
  static void Publish();
  // The process-wide settings; null before the library has read them and in
  // deliverables that carry none.
  static const DebugOutSettings* Current();

  bool IsEnabled(const char* source, DebugOutLevel level) const;
  // Inserts the time stamp of the console time mode (and one space).
  void ConsoleTimePrefix(std::u16string& line) const;
  // The debugger output's prefix; raises SystemException "GetModuleFileNameW"
  // when the module's file name cannot be had.
  std::u16string SourcePrefix() const;

  int32_t GlobalLimit() const { return global_limit_; }
  int32_t ConsoleTimeMode() const { return console_time_mode_; }
  int32_t SourcePrefixMode() const { return source_prefix_mode_; }
  // Upper-case names; looked up by a string view without a copy.
  using SourceLimitMap = std::map<std::string, int32_t, std::less<>>;
  const SourceLimitMap& SourceLimits() const { return source_limits_; }

 private:
  SourceLimitMap source_limits_;
  int32_t global_limit_ = 4;
  int32_t console_time_mode_ = 0;
  int32_t source_prefix_mode_ = 1;
};

}  // namespace Zantor
