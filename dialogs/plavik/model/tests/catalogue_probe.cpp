#include "dialogs/plavik/model/tests/catalogue_probe.h"

#include "platform/actions/include/plx_actions.h"

namespace PlxPLC::testing {

namespace {

std::u16string Text(const char16_t* text) { return text == nullptr ? std::u16string() : std::u16string(text); }

template <class T>
TEntryTexts TextsOf(bool found, const T& record) {
  if (!found) return {};
  return {Text(record.DisplayNameW), Text(record.DescriptionW)};
}

}  // namespace

TEntryTexts ClassTexts(int32_t class_code) {
  TPlavikActionClassPlainInfo record{};
  return TextsOf(Plavik_Action_GetActionClassInfo(&record, class_code), record);
}

TEntryTexts ActionTexts(int32_t action_code) {
  TPlavikActionPlainInfo record{};
  return TextsOf(Plavik_Action_GetActionInfo(&record, action_code), record);
}

TEntryTexts ParameterTexts(int32_t action_code, int32_t position) {
  TPlavikParameterPlainInfo record{};
  return TextsOf(Plavik_Action_GetActionParameterInfo(&record, action_code, position), record);
}

TEntryTexts EventFieldTexts(int32_t position) {
  TPlavikParameterPlainInfo record{};
  return TextsOf(Plavik_Action_GetEventFieldInfo(&record, position), record);
}

TEntryTexts EventDescriptionTexts() {
  TPlavikActionPlainInfo record{};
  return TextsOf(Plavik_Action_GetEventDescriptionInfo(&record), record);
}

TEntryTexts MatchDescriptionTexts() {
  TPlavikParameterPlainInfo record{};
  return TextsOf(Plavik_Action_GetMatchActionDescriptionInfo(&record), record);
}

std::u16string EnumValueName(int32_t enum_type, int32_t value) {
  TPlavikEnumPlainInfo record{};
  const bool found = enum_type == 1 ? Plavik_Action_GetEnumValueInfo(&record, pvtBool, 0, value)
                                    : Plavik_Action_GetEnumValueInfo(&record, 0, enum_type, value);
  return found ? Text(record.DisplayNameW) : std::u16string();
}

void SetTranslation(bool translated) { Plavik_Action_SetNativeTranslation(translated ? 1 : 0); }

bool Translation() {
  uint8_t value = 0xFF;
  Plavik_Action_GetNativeTranslation(&value);
  return value == 1;
}

}  // namespace PlxPLC::testing
