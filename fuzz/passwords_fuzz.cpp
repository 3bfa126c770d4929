// Stored password forms as the library opens them: byte 0 picks a plug-in
// password record or an encoded password (with the next byte's count of key
// bytes). Opening never raises; a failed decode leaves nothing; a record's
// text fits in it; a record sealed from the input opens to the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dbi/server/passwords.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The protected forms' keys and the secret settings in a private folder.
  static char folder[] = "/tmp/halcyra-passwords-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr) abort();
  atexit(+[] { std::filesystem::remove_all(folder); });
  setenv("HALCYRA_REGISTRY", folder, 1);
  setenv("XDG_DATA_HOME", folder, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  // Exactly as long as the input, so the sanitizer sees every read past it.
  const std::vector<uint8_t> rest(data + 1, data + size);
  if (mode & 1) {
    const std::string text = DecodePluginPasswordBlob(rest);
    if (!text.empty() && text.size() + kPluginRecordHeader > rest.size()) abort();
    if (mode & 2) {
      const std::vector<uint8_t> record = MrvSecrets::EncodePluginPassword(rest.data(), rest.size(), (mode >> 2) & 1);
      if (DecodePluginPasswordBlob(record) != std::string(rest.begin(), rest.end())) abort();
    }
    return 0;
  }
  if (rest.empty()) return 0;
  const size_t key_length = rest[0] % 32 < rest.size() - 1 ? rest[0] % 32 : 0;
  const std::vector<uint8_t> key(rest.begin() + 1, rest.begin() + 1 + key_length);
  const std::vector<uint8_t> encoded(rest.begin() + 1 + key_length, rest.end());
  std::u16string digest = u"left over";
  if (DecodeStringToDigest(encoded, key, digest)) {
    if (digest.size() != kPasswordDigestTextLength) abort();
  } else if (!digest.empty()) {
    abort();
  }
  return 0;
}
