// The conversion exports: date and time and GUID texts, and UTF-16 to and
// from the system code page with the size protocol.
#include "dialogs/mirrane/conversion_calls.h"
#include "dialogs/mirrane/mrv_actions_dlgs.h"

extern "C" {

bool MrvActDlgs_ConvertStringToTZantorDateTime(const char16_t* text, int32_t length, TZantorDateTimeRecord* value) {
  return MrvPLC::ConvertStringToTZantorDateTime(text, length, value);
}

bool MrvActDlgs_ConvertTZantorDateTimeToString(char16_t* buffer, int32_t size, const TZantorDateTimeRecord* value) {
  return MrvPLC::ConvertTZantorDateTimeToString(buffer, size, value);
}

bool MrvActDlgs_ConvertStringToGuid(const char16_t* text, int32_t length, MrvGuid* value) {
  return MrvPLC::ConvertStringToGuid(text, length, value);
}

int32_t MrvActDlgs_ConvertGuidToString(char16_t* buffer, int32_t size, const MrvGuid* value) {
  return MrvPLC::ConvertGuidToString(buffer, size, value);
}

int32_t MrvActDlgs_ConvertWideToAnsiString(char* buffer, int32_t* size, const char16_t* text) {
  return MrvPLC::ConvertWideToAnsiString(buffer, size, text);
}

int32_t MrvActDlgs_ConvertAnsiToWideString(char16_t* buffer, uint32_t* size, const char* text) {
  return MrvPLC::ConvertAnsiToWideString(buffer, size, text);
}

}  // extern "C"
