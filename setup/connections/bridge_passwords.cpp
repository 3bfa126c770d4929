#include "setup/connections/bridge_passwords.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "compat/library_loader.h"

namespace {

using TMrvStoredForm = bool (*)(const char* password, char* stored);
using TPlavikEncodePass = bool (*)(const char* password, char* stored, int32_t size);

// The library's entry, bound once it loads; null when it does not.
template <class Fn>
Fn Entry(const char* file, const char* symbol) {
  if (compat::LibraryFolder().empty()) return nullptr;
  Fn fn = nullptr;
  void* module = compat::LoadBoundLibrary(file, [&fn, symbol](void* m) { return compat::BindSymbol(m, symbol, fn); });
  return module != nullptr ? fn : nullptr;
}

// What encode wrote into a buffer of size bytes: the text up to its NUL;
// none when it failed or left no terminated text.
template <class Encode>
std::optional<std::string> StoredForm(size_t size, Encode&& encode) {
  std::vector<char> stored(size, '\0');
  if (size == 0 || !encode(stored.data())) return std::nullopt;
  const size_t length = strnlen(stored.data(), size);
  if (length == size) return std::nullopt;
  return std::string(stored.data(), length);
}

}  // namespace

std::optional<std::string> EncodeMrvPassword(const std::string& password) {
  const auto encode = Entry<TMrvStoredForm>("libTaviMrv.so", "TaviMrv_PasswordToStoredForm");
  if (encode == nullptr) return std::nullopt;
  return StoredForm(kMrvPasswordBuffer, [&](char* stored) { return encode(password.c_str(), stored); });
}

std::optional<std::string> EncodePlavikPassword(const std::string& password, size_t bufferSize) {
  const auto encode = Entry<TPlavikEncodePass>("libTaviPlavik.so", "TaviPlavikEncodePass");
  if (encode == nullptr || bufferSize > INT32_MAX) return std::nullopt;
  return StoredForm(bufferSize, [&](char* stored) {
    return encode(password.c_str(), stored, static_cast<int32_t>(bufferSize));
  });
}
