#include "framework/base/event_log.h"

#include <atomic>

#include "compat/event_log.h"
#include "framework/base/auto_destroy.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/deliverable.h"
#include "framework/base/module.h"
#include "framework/base/text_convert.h"
#include "framework/base/text_format.h"

namespace Zantor {

namespace {

// The outside library, looked up once per process and kept loaded.
struct EventLogOutput {
  std::atomic<bool> checked{false};
  CriticalSection lock{1000};
  DynamicLibrary* library = nullptr;
  void* check = nullptr;
  void* write_wide = nullptr;
  void* write_ansi = nullptr;
};

EventLogOutput& Output() {
  static EventLogOutput* output = new EventLogOutput;  // lives until the process ends
  return *output;
}

// Serialises source registrations of every writer.
CriticalSection& RegistrationLock() {
  static CriticalSection* lock = new CriticalSection(1000);
  return *lock;
}

AutoDestroyRefCountedObject<EventLog>& Holder() {
  static AutoDestroyRefCountedObject<EventLog> holder;
  return holder;
}

void DebugLine(const std::u16string& text) {
  OutputDebugText(text + u"\r\n");
}

compat::EventType ToCompatType(uint16_t event_type) {
  switch (event_type) {
    case kEventLogError:
      return compat::EventType::kError;
    case kEventLogWarning:
      return compat::EventType::kWarning;
    case kEventLogAuditSuccess:
      return compat::EventType::kAuditSuccess;
    case kEventLogAuditFailure:
      return compat::EventType::kAuditFailure;
    default:
      return compat::EventType::kInformation;
  }
}

}  // namespace

std::string ProgramEventSourceName() {
  std::string name = ModuleFileNameA(nullptr, kModuleFileNameOnly);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void CheckEventLogOutput() {
  EventLogOutput& output = Output();
  if (output.checked.load(std::memory_order_acquire)) return;
  ScopedLock guard(output.lock);
  if (output.checked.load(std::memory_order_relaxed)) return;
  if (CurrentDeliverable().event_log_output_check) {
    DebugLine(u"Check for EventLogOutput dll");
    output.library = new DynamicLibrary(u"libEventLogOutput.so");
    DebugLine(Text::Format(u"Load EventLogOutput result: {0}", static_cast<const void*>(output.library->Handle())));
    if (output.library->Handle() != nullptr) {
      output.check = output.library->Symbol("CheckForApplicationLog");
      using CheckFunction = bool (*)();
      if (output.check != nullptr && reinterpret_cast<CheckFunction>(output.check)()) {
        output.write_wide = output.library->Symbol("WriteToEventLogW");
        output.write_ansi = output.library->Symbol("WriteToEventLogA");
        DebugLine(Text::Format(u"EventLogOutput function pointers - WriteToEventLogWName:{0}  WriteToEventLogAName:{1}",
                               static_cast<const void*>(output.write_wide),
                               static_cast<const void*>(output.write_ansi)));
      }
    }
  }
  output.checked.store(true, std::memory_order_release);
}

EventLog::EventLog() : lock_(1000) {}

EventLog::~EventLog() = default;

bool EventLog::Report(const std::u16string& text, int32_t level) {
  static constexpr uint16_t kTypes[] = {kEventLogInformation, kEventLogWarning, kEventLogError,
                                        kEventLogAuditSuccess, kEventLogAuditFailure};
  return ReportEvent(text, level >= 0 && level <= 4 ? kTypes[level] : kEventLogInformation);
}

bool EventLog::ReportEvent(const std::u16string& text, uint16_t event_type) {
  CheckEventLogOutput();
  ScopedLock guard(lock_);
  if (!source_) {
    if (source_name_.empty()) source_name_ = ProgramEventSourceName();
    ScopedLock registration(RegistrationLock());
    source_ = std::make_unique<compat::EventLog>(source_name_);
  }
  if (source_->Report(ToCompatType(event_type), 0, WideToAnsi(text))) return true;
  OutputDebugText(text);
  return false;
}

void EventLog::SetEventSource(const std::string& name) {
  ScopedLock guard(lock_);
  source_.reset();
  source_name_ = name;
}

std::string EventLog::SourceName() {
  ScopedLock guard(lock_);
  return source_name_;
}

ReferencePointer<EventLog> GetEventLog() {
  return Holder().Instance();
}

}  // namespace Zantor
