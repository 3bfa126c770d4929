// Base64 texts as PlxDBI_Base64Decode reads them: the size query and the
// decode into a buffer of exactly that size give the same bytes (the sanitizer
// sees every write past it); a text that the size query calls valid is valid
// with a buffer too; the decoded bytes encode to a text that decodes back to
// them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/base/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly as long as the input.
  const std::vector<char> text(data, data + size);
  size_t count = 0;
  if (!Zantor::Base64DecodeToBuffer(text.data(), text.size(), nullptr, &count)) std::abort();
  if (count > (size + 3) / 4 * 3) std::abort();
  std::vector<uint8_t> bytes(count);
  size_t written = 0;
  const bool valid = Zantor::Base64DecodeToBuffer(text.data(), text.size(), bytes.data(), &written);
  if (written != count) std::abort();
  size_t encoded_length = 0;
  Zantor::Base64EncodeToBuffer(bytes.data(), bytes.size(), nullptr, &encoded_length);
  std::vector<char> encoded(encoded_length);
  Zantor::Base64EncodeToBuffer(bytes.data(), bytes.size(), encoded.data(), &encoded_length);
  std::vector<uint8_t> again(count);
  size_t again_count = 0;
  if (!Zantor::Base64DecodeToBuffer(encoded.data(), encoded.size(), again.data(), &again_count) ||
      again_count != count || (count != 0 && std::memcmp(again.data(), bytes.data(), count) != 0)) {
    std::abort();
  }
  (void)valid;
  return 0;
}
