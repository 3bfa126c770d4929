#include "platform/dbi/data/paths.h"

#include "compat/library_loader.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"

namespace Zantor {

namespace {
constexpr uint32_t kErrorFileNotFound = 2;
}  // namespace

std::u16string IncludeTrailingBackslash(const char16_t* text) {
  std::u16string result = text != nullptr ? std::u16string(text) : std::u16string();
  if (!result.empty() && result.back() != u'/') result += u'/';
  return result;
}

std::u16string ExtractFileDir(const std::u16string& path) {
  const size_t separator = path.rfind(u'/');
  if (separator == std::u16string::npos) return path;
  return path.substr(0, separator + 1);
}

std::u16string PlxVcaLibraryPath() {
  if (compat::LibraryFolder().empty()) ThrowSystemError(kErrorFileNotFound, "GetModuleFileNameW");
  return Utf8ToWide(compat::LibraryPath("libPlxVCA.so"));
}

bool IsMarkedBackupEntryKind(uint8_t kind) { return kind == 4 || kind == 9 || kind == 11; }

}  // namespace Zantor
