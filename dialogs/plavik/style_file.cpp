// The style file: where it is and what of it is taken (plain C++).
#include <fstream>
#include <iterator>
#include <system_error>

#include "compat/utf8.h"
#include "dialogs/plavik/style_helper.h"

namespace Stylehelper {

namespace {

constexpr char kStyleFileName[] = "QuandrelStyle.vsf";

}  // namespace

std::filesystem::path StyleFilePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path() / kStyleFileName;
}

std::string StyleSheetOf(std::string text) {
  // Not UTF-8 when a byte does not survive the way to UTF-16 and back.
  if (compat::Utf16ToUtf8(compat::Utf8ToUtf16(text)) != text) return {};
  return text;
}

std::string ReadStyleFile(const std::filesystem::path& path) {
  if (path.empty()) return {};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return {};
  return StyleSheetOf(std::move(text));
}

}  // namespace Stylehelper
