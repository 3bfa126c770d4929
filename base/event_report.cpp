#include "base/event_report.h"

#include <atomic>

#include "base/debug_out.h"

namespace {
std::atomic<TProcessEventReporter> g_reporter{nullptr};
}

void SetProcessEventReporter(TProcessEventReporter reporter) { g_reporter.store(reporter); }

bool HasProcessEventReporter() { return g_reporter.load() != nullptr; }

void ReportProcessEvent(int32_t event_type, const char* text) {
  if (text == nullptr) return;
  if (TProcessEventReporter reporter = g_reporter.load()) {
    reporter(event_type, text);
  } else {
    DebugOutEventLog(event_type, "%s", text);
  }
}
