// The process-wide event log writer. A program that keeps its own event log
// object installs it here; library code reports through ReportProcessEvent.
#pragma once

#include <cstdint>

// event_type: DEBUGOUT_EVENT_ERROR, DEBUGOUT_EVENT_WARNING or DEBUGOUT_EVENT_INFORMATION.
using TProcessEventReporter = void (*)(int32_t event_type, const char* text);

// nullptr removes the writer.
void SetProcessEventReporter(TProcessEventReporter reporter);
bool HasProcessEventReporter();
// To the installed writer when there is one, else DebugOutEventLog.
void ReportProcessEvent(int32_t event_type, const char* text);
