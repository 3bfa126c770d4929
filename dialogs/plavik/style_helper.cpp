#include "dialogs/plavik/style_helper.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <system_error>

#include "compat/utf8.h"
#include "dialogs/common/host/library_application.h"

namespace Stylehelper {

namespace {

constexpr char kStyleFileName[] = "QuandrelStyle.vsf";

std::atomic<int> g_initializations{0};
std::atomic<int> g_finalizations{0};

}  // namespace

std::filesystem::path StyleFilePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path() / kStyleFileName;
}

std::string ReadStyleFile(const std::filesystem::path& path) {
  if (path.empty()) return {};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return {};
  // Not UTF-8 when a byte does not survive the way to UTF-16 and back.
  if (compat::Utf16ToUtf8(compat::Utf8ToUtf16(text)) != text) return {};
  return text;
}

void StyleApplication() {
  const std::string sheet = ReadStyleFile(StyleFilePath());
  if (!sheet.empty()) SetLibraryStyleSheet(sheet);
}

void initialization() { g_initializations.fetch_add(1, std::memory_order_relaxed); }

void Finalization() { g_finalizations.fetch_add(1, std::memory_order_relaxed); }

}  // namespace Stylehelper
