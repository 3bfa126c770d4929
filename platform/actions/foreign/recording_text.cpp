#include "platform/actions/foreign/recording_text.h"

#include "platform/actions/model/action.h"
#include "platform/actions/mrvtext/mrv_maps.h"

namespace PlxPLC {

bool HasRecordingConversion(std::u16string_view name) { return HasMrvDescription(name); }

std::u16string ConvertToRecordingText(TPlxAction& action) { return DescribeAsMrvText(action); }

// The maps build their actions through the published interface; the object is an action.
TPlxAction* ConvertFromRecordingText(std::u16string_view text) {
  return static_cast<TPlxAction*>(RestoreFromMrvText(text));
}

std::u16string PlatformTextOfRecordingText(std::u16string_view text) {
  std::u16string converted(text);
  ConvertMrvTextInPlace(converted);
  return converted;
}

}  // namespace PlxPLC
