#pragma once

#include <string>
#include <string_view>

// Single actions between the recording product's action text and the
// platform: the conversions of the Mrv action text maps, for the product text
// exports and for foreign actions that the recording product's library hands over.

namespace PlxPLC {

class TPlxAction;

// Whether the platform action name converts into a recording product's text.
bool HasRecordingConversion(std::u16string_view name);
// The recording product's text of the action; empty when it has none.
std::u16string ConvertToRecordingText(TPlxAction& action);
// A new action (one reference) from a recording product's text, or null.
TPlxAction* ConvertFromRecordingText(std::u16string_view text);
// The platform text form of a recording product's text; empty when none.
std::u16string PlatformTextOfRecordingText(std::u16string_view text);

}  // namespace PlxPLC
