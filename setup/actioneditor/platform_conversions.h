// The value conversions of the platform dialogs library that both foreign
// action catalogues use: its names are shared with the recording-product
// dialogs library, so they are taken from a handle of libPlxActionsDlgs.so
// (opened RTLD_LOCAL through the project's loader, once; its load installs
// the platform catalogue's texts).
#pragma once

#include "dialogs/plavik/plx_actions_dlgs.h"

struct TPlatformConversions {
  decltype(&PlxActDlgs_ConvertStringToTZantorDateTime) StringToDateTime = nullptr;
  decltype(&PlxActDlgs_ConvertTZantorDateTimeToString) DateTimeToString = nullptr;
  decltype(&PlxActDlgs_ConvertStringToGuid) StringToGuid = nullptr;
  decltype(&PlxActDlgs_ConvertGuidToString) GuidToString = nullptr;
  decltype(&PlxActDlgs_ConvertWideToAnsiString) WideToAnsi = nullptr;
  decltype(&PlxActDlgs_ConvertAnsiToWideString) AnsiToWide = nullptr;
};

// Throws std::runtime_error when the library or one of its calls is missing.
const TPlatformConversions& PlatformConversions();
