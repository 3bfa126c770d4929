// Internal to the base library.
#pragma once

#include <cstdint>

// Reports text to the event log under the debug output's event source, without
// copying it to the debugger.
void ReportToEventLog(int32_t event_type, const char* text);
