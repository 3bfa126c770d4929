#include "setup/actioneditor/platform_conversions.h"

#include <stdexcept>
#include <string>

#include "compat/library_loader.h"

const TPlatformConversions& PlatformConversions() {
  static const TPlatformConversions bound = [] {
    std::string error;
    void* library = compat::LoadLibrary("libPlxActionsDlgs.so", &error);
    if (library == nullptr) throw std::runtime_error("libPlxActionsDlgs.so: " + error);
    TPlatformConversions calls;
    if (!compat::BindSymbol(library, "MrvActDlgs_ConvertStringToTZantorDateTime", calls.StringToDateTime) ||
        !compat::BindSymbol(library, "MrvActDlgs_ConvertTZantorDateTimeToString", calls.DateTimeToString) ||
        !compat::BindSymbol(library, "MrvActDlgs_ConvertStringToGuid", calls.StringToGuid) ||
        !compat::BindSymbol(library, "MrvActDlgs_ConvertGuidToString", calls.GuidToString) ||
        !compat::BindSymbol(library, "MrvActDlgs_ConvertWideToAnsiString", calls.WideToAnsi) ||
        !compat::BindSymbol(library, "MrvActDlgs_ConvertAnsiToWideString", calls.AnsiToWide))
      throw std::runtime_error("libPlxActionsDlgs.so lacks its conversion exports");
    return calls;
  }();
  return bound;
}
