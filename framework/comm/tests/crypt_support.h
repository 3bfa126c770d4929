#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/digests.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/tests/direct_exchange.h"
#include "framework/comm/tests/test_bytes.h"

// Byte helpers of the encryption tests.

namespace Zantor::crypt_test {

using test_bytes::BufferOf;
using test_bytes::Bytes;
using test_bytes::BytesOf;
using test_bytes::Concat;

inline Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string ToHex(const uint8_t* bytes, size_t count) {
  std::string text(2 * count + 1, '\0');
  HexDigits(bytes, count, text.data());
  text.pop_back();
  return text;
}

inline Bytes Le32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

inline Bytes Utf16Le(std::u16string_view text) {
  Bytes out;
  for (char16_t unit : text) out.insert(out.end(), {uint8_t(unit), uint8_t(unit >> 8)});
  return out;
}

// Magic, key length 48, the first `count` bytes of the pair (X, Y, d).
inline Bytes EcdsaBlob(uint32_t magic, const Bytes& pair, size_t count) {
  return Concat({Le32(magic), Le32(48), Bytes(pair.begin(), pair.begin() + long(count))});
}

// A P-384 key that plays an outside party: X, Y and d, and its PKCS#8 form.
inline constexpr const char kPeerXY[] =
    "a8d0606ff78c77e3c123f8eaaed20d4591ddf091324cfbb16287872e3335e8a2a56985e5e63f091503ac660743716969"
    "a2354e5b4d4a8e69cfb2f5d67bbea755947bd29591cf245197209411b9f6a977de9faf15f3569ff7e63417f18d5d2c41";
inline constexpr const char kPeerD[] =
    "8bc19a08780fb7a24b80d446829a178f01208f09128042f570b5fd3d5d5db02464c1132fc0f54b2708afa8d2f56aeaed";
inline constexpr const char kPeerPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIG2AgEAMBAGByqGSM49AgEGBSuBBAAiBIGeMIGbAgEBBDCLwZoIeA+3okuA1EaC\n"
    "mhePASCPCRKAQvVwtf09XV2wJGTBEy/A9UsnCK+o0vVq6u2hZANiAASo0GBv94x3\n"
    "48Ej+Oqu0g1Fkd3wkTJM+7Fih4cuMzXooqVpheXmPwkVA6xmB0NxaWmiNU5bTUqO\n"
    "ac+y9dZ7vqdVlHvSlZHPJFGXIJQRufapd96frxXzVp/35jQX8Y1dLEE=\n"
    "-----END PRIVATE KEY-----\n";

}  // namespace Zantor::crypt_test
