#include "base/event_log.h"

#include <atomic>

#include "base/debug_out.h"
#include "base/event_report.h"
#include "base/version.h"

namespace {

std::atomic<TWindowsEventLog*> g_instance{nullptr};

compat::EventType ToType(int32_t type) {
  switch (type) {
    case DEBUGOUT_EVENT_ERROR:
      return compat::EventType::kError;
    case DEBUGOUT_EVENT_WARNING:
      return compat::EventType::kWarning;
    default:
      return compat::EventType::kInformation;
  }
}

void ReportThroughInstance(int32_t type, const char* text) { TWindowsEventLog::ReportProcess(type, text); }

}  // namespace

TWindowsEventLog::TWindowsEventLog(const char* source)
    : m_source(std::string(source != nullptr ? source : "").substr(0, 127)), m_log(m_source) {
  TWindowsEventLog* none = nullptr;
  if (g_instance.compare_exchange_strong(none, this)) SetProcessEventReporter(&ReportThroughInstance);
}

TWindowsEventLog::~TWindowsEventLog() {
  TWindowsEventLog* self = this;
  if (g_instance.compare_exchange_strong(self, nullptr)) SetProcessEventReporter(nullptr);
}

TWindowsEventLog* TWindowsEventLog::Instance() { return g_instance.load(); }

bool TWindowsEventLog::ReportProcess(int32_t type, const char* text) {
  TWindowsEventLog* log = g_instance.load();
  if (log == nullptr) return false;
  log->Report(type, text);
  return true;
}

void TWindowsEventLog::Write(int32_t type, uint32_t id, const char* text) {
  if (text == nullptr) return;
  m_log.Report(ToType(type), type == DEBUGOUT_EVENT_ERROR ? EVENT_ID_ERROR : id, text);
}

void TWindowsEventLog::Report(int32_t type, const char* text) { Write(type, EVENT_ID_TEXT, text); }

void TWindowsEventLog::ReportStart() {
  Write(DEBUGOUT_EVENT_INFORMATION, EVENT_ID_START, ("Start " + m_source + ": " + kServerVersionText).c_str());
}

void TWindowsEventLog::ReportStop() {
  Write(DEBUGOUT_EVENT_INFORMATION, EVENT_ID_STOP, ("Stop " + m_source + ": " + kServerVersionText).c_str());
}
