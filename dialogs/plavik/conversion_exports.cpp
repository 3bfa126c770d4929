// The conversion exports: date and time and GUID texts (the model's text
// forms, which the dialogs' value cells use too), and UTF-16 to and from the
// system code page with the size protocol.
#include <bit>
#include <string>

#include "dialogs/mirrane/export_guard.h"
#include "dialogs/mirrane/size_protocol.h"
#include "dialogs/mirrane/value_conversions.h"
#include "dialogs/plavik/alias.h"
#include "dialogs/plavik/model/value_texts.h"
#include "dialogs/plavik/plx_actions_dlgs.h"

using MrvPLC::Guarded;

extern "C" {

bool PlxActDlgs_ConvertStringToTZantorDateTime(const char16_t* text, int32_t length, TPlxDateTime* value) {
  return Guarded(false, [&] {
    if (value == nullptr) return false;
    Zantor::TZantorDateTime parsed;
    // A length says only whether there is text: the text goes to its zero.
    if (!PlxPLC::TextToDateTime(text, length == 0 ? 0 : -1, parsed)) return false;
    *value = std::bit_cast<TPlxDateTime>(parsed);
    return true;
  });
}

bool PlxActDlgs_ConvertTZantorDateTimeToString(char16_t* buffer, int32_t size, const TPlxDateTime* value) {
  return Guarded(false, [&] {
    if (value == nullptr) return false;
    return PlxPLC::DateTimeToText(buffer, size, std::bit_cast<Zantor::TZantorDateTime>(*value));
  });
}

bool PlxActDlgs_ConvertStringToGuid(const char16_t* text, int32_t length, TPlxGuid* value) {
  return Guarded(false, [&] { return value != nullptr && PlxPLC::TextToGuid(text, length, *value); });
}

bool PlxActDlgs_ConvertGuidToString(char16_t* buffer, int32_t size, const TPlxGuid* value) {
  return Guarded(false, [&] { return value != nullptr && PlxPLC::GuidToText(buffer, size, *value); });
}

bool PlxActDlgs_ConvertWideToAnsiString(char* buffer, uint32_t* size, const char16_t* text) {
  return Guarded(false, [&] {
    if (size == nullptr) return false;
    const std::string converted = text != nullptr ? MrvPLC::WideToSystemText(text) : std::string();
    return MrvPLC::CopyOrAskForMore(converted, buffer, size);
  });
}

bool PlxActDlgs_ConvertAnsiToWideString(char16_t* buffer, uint32_t* size, const char* text) {
  return Guarded(false, [&] {
    if (size == nullptr) return false;
    const std::u16string converted = text != nullptr ? MrvPLC::SystemTextToWide(text) : std::u16string();
    return MrvPLC::CopyOrAskForMore(converted, buffer, size);
  });
}

}  // extern "C"

PLXACTDLGS_ALIAS(MrvActDlgs_ConvertStringToTZantorDateTime, PlxActDlgs_ConvertStringToTZantorDateTime);
PLXACTDLGS_ALIAS(MrvActDlgs_ConvertTZantorDateTimeToString, PlxActDlgs_ConvertTZantorDateTimeToString);
PLXACTDLGS_ALIAS(MrvActDlgs_ConvertStringToGuid, PlxActDlgs_ConvertStringToGuid);
PLXACTDLGS_ALIAS(MrvActDlgs_ConvertGuidToString, PlxActDlgs_ConvertGuidToString);
PLXACTDLGS_ALIAS(MrvActDlgs_ConvertWideToAnsiString, PlxActDlgs_ConvertWideToAnsiString);
PLXACTDLGS_ALIAS(MrvActDlgs_ConvertAnsiToWideString, PlxActDlgs_ConvertAnsiToWideString);
