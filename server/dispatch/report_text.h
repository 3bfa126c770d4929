// Report texts filled in with the context of the action that sends them: the
// alarm and event it belongs to and the time. "%" and two letters name a
// field ("%AN" the alarm's name, "%TH" the hour, ...), "%%" gives "%".
#pragma once

#include <cstddef>

#include "messages/action.h"

class TSetupRessources;

// The longest text the dispatcher builds from a report text.
constexpr size_t REPORT_TEXT_MAX = 2000;

// Writes the expanded template into buffer (size characters with the
// terminating zero) and returns the characters written without the zero. No
// template, no buffer or size 0: nothing, 0. A replacement that does not fit
// is left out. Without a setup the names and descriptions are placeholders;
// a context time of 0 (or no context) stands for the local time now.
size_t ExpandReportText(char* buffer, size_t size, const char* text,
                        const TaviAPI_Namespace::TMessageContext* context, TSetupRessources* setup);
