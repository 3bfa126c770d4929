// TWindowsEventLog: the server's event log writer, on the system log. The
// first instance becomes the process-wide one (also for the base library's
// reports); destroying it clears that again.
#pragma once

#include <cstdint>
#include <string>

#include "compat/event_log.h"

constexpr uint32_t EVENT_ID_START = 0x40001389;
constexpr uint32_t EVENT_ID_STOP = 0x4000138A;
constexpr uint32_t EVENT_ID_TEXT = 0x4000138B;
constexpr uint32_t EVENT_ID_ERROR = 0xC000138C;

// Event types (DEBUGOUT_EVENT_...): 1 error, 2 warning, 4 information.
class TWindowsEventLog {
 public:
  explicit TWindowsEventLog(const char* source);
  ~TWindowsEventLog();
  TWindowsEventLog(const TWindowsEventLog&) = delete;
  TWindowsEventLog& operator=(const TWindowsEventLog&) = delete;

  // The process-wide instance, or null.
  static TWindowsEventLog* Instance();
  // Through the process-wide instance; false when there is none.
  static bool ReportProcess(int32_t type, const char* text);

  // Id 0x4000138B, or 0xC000138C for the error type.
  void Report(int32_t type, const char* text);
  // "Start %s: %s" and "Stop %s: %s" with the source name and the version text.
  void ReportStart();
  void ReportStop();

  const std::string& GetSourceName() const { return m_source; }

 private:
  void Write(int32_t type, uint32_t id, const char* text);

  std::string m_source;  // at most 127 characters
  compat::EventLog m_log;
};
