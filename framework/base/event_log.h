#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/base/critical_section.h"
#include "framework/base/reference.h"

namespace compat {
class EventLog;
}

// Reports into the system event log under the program's name. Before its first
// report a process looks once for the outside library EventLogOutput.

namespace Zantor {

// Windows event types taken by ReportEvent.
inline constexpr uint16_t kEventLogError = 0x0001;
inline constexpr uint16_t kEventLogWarning = 0x0002;
inline constexpr uint16_t kEventLogInformation = 0x0004;
inline constexpr uint16_t kEventLogAuditSuccess = 0x0008;
inline constexpr uint16_t kEventLogAuditFailure = 0x0010;

class EventLog : public ReferenceBaseClass<> {
 public:
  EventLog();
  ~EventLog() override;

  // Level 0 information (and any unknown level), 1 warning, 2 error, 3 audit
  // success, 4 audit failure. False when the report could not be written; its
  // text then goes to the debugger output.
  bool Report(const std::u16string& text, int32_t level);
  bool ReportEvent(const std::u16string& text, uint16_t event_type);
  // Takes another source name for the following reports.
  void SetEventSource(const std::string& name);
  // The source name ("" until the first report).
  std::string SourceName();

 private:
  CriticalSection lock_;
  std::string source_name_;
  std::unique_ptr<compat::EventLog> source_;
};

// The process-wide writer, made on first use.
ReferencePointer<EventLog> GetEventLog();

// The program's file name up to its last ".": the default source name.
std::string ProgramEventSourceName();

// Runs the one-time EventLogOutput check (also done by the first report).
void CheckEventLogOutput();

}  // namespace Zantor
