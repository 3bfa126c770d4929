#pragma once

#include <string>
#include <string_view>

#include "framework/base/text_convert.h"
#include "platform/actions/catalogue/catalogue_builder.h"
#include "platform/actions/model/action.h"
#include "platform/actions/model/text_form.h"
#include "platform/actions/mrvtext/action_builder.h"
#include "platform/actions/mrvtext/mrv_maps.h"

namespace PlxPLC::mrv_tests {

// The built-in catalogue in the process's instance, which actions find their entries in.
inline void BuildCatalogue() {
  static const bool built = (BuildActionCatalogue(TPlxActionCatalogue::Instance()), true);
  (void)built;
}

inline std::string U8(std::u16string_view text) { return Zantor::WideToUtf8(text); }

// The platform text of the action the Mrv text restores, or "-".
inline std::string Restored(std::u16string_view mrv_text) {
  IPlavikAction* action = RestoreFromMrvText(mrv_text);
  if (action == nullptr) return "-";
  const std::string text = U8(PlatformText(*action));
  action->Release();
  return text;
}

// The Mrv text of the action the platform text reads as, or "-".
inline std::string Described(std::u16string_view platform_text) {
  TPlxAction* action =
      ReadTextMessage(platform_text.data(), static_cast<int32_t>(platform_text.size()), kClassAction, true, nullptr);
  if (action == nullptr) return "-";
  std::string text;
  try {
    text = U8(DescribeAsMrvText(*action));
  } catch (...) {
    action->Release();
    throw;
  }
  action->Release();
  return text.empty() ? "-" : text;
}

}  // namespace PlxPLC::mrv_tests
