#include "setup/connections/mrv_password.h"

#include <cstring>

#include "compat/library_loader.h"

namespace {

constexpr char kTaviMrvFile[] = "libTaviMrv.so";
constexpr size_t kStoredSize = 64;
using TPasswordToStoredForm = bool (*)(const char* password, char* stored);

}  // namespace

std::optional<std::string> EncodeMrvPassword(const std::string& password) {
  if (compat::LibraryFolder().empty()) return std::nullopt;
  TPasswordToStoredForm encode = nullptr;
  void* module = compat::LoadBoundLibrary(
      kTaviMrvFile, [&encode](void* m) { return compat::BindSymbol(m, "TaviMrv_PasswordToStoredForm", encode); });
  if (module == nullptr || encode == nullptr) return std::nullopt;
  char stored[kStoredSize] = {};
  if (!encode(password.c_str(), stored)) return std::nullopt;
  const size_t length = strnlen(stored, kStoredSize);
  if (length == kStoredSize) return std::nullopt;  // no terminated text
  return std::string(stored, length);
}
