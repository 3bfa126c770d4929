#include "platform/dbi/server/passwords.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "framework/base/base64.h"
#include "framework/base/blowfish.h"
#include "framework/base/digests.h"
#include "framework/base/system_info.h"
#include "platform/dbi/server/password_secrets.h"

static_assert(std::endian::native == std::endian::little, "the digest reads the UTF-16 units as stored");

namespace {

constexpr uint32_t kMaxBlowfishKey = 56;

using DigestBlock = SecretBytes<kPasswordDigestLength>;

// The "N" form's check: a ninth block of these bytes chained after the
// digest's eight; it decrypts to them only under the key that encrypted it.
constexpr uint8_t kCheckBlock[8] = {'N', 'F', 'o', 'r', 'm', 'C', 'h', 'k'};
constexpr size_t kCheckedLength = kPasswordDigestLength + sizeof kCheckBlock;
// Base64 lengths of the digest bytes (ending "==") and of the check block.
constexpr size_t kDigestBase64Length = 88;
constexpr size_t kCheckBase64Length = 12;

// The caller's key, or the default key when it gives none or one of length 0.
class PasswordKey {
 public:
  PasswordKey(const void* key, size_t length) : data_(key), length_(length) {
    if (key == nullptr || length == 0) {
      ReadDefaultPasswordKey(default_key_);
      data_ = default_key_.bytes;
      length_ = sizeof default_key_.bytes;
    }
  }

  const void* Data() const { return data_; }
  size_t Length() const { return length_; }

 private:
  SecretBytes<kDefaultPasswordKeyLength> default_key_;
  const void* data_;
  size_t length_;
};

void TextDigest(const char16_t* text, size_t length, DigestBlock& digest) {
  Zantor::Sha512(length == 0 ? u"" : text, length * sizeof(char16_t), digest.bytes);
}

// Blowfish-CBC with a zero IV in place over whole blocks; the key is not empty.
void BlowfishStep(uint8_t* bytes, size_t size, const void* key, size_t key_length, bool encrypt) {
  const Zantor::CBlowFish cipher(key, uint32_t(std::min<size_t>(key_length, kMaxBlowfishKey)));
  if (encrypt) {
    cipher.EncryptRaw(bytes, size);
  } else {
    cipher.DecryptRaw(bytes, bytes, size);
  }
}

void BlowfishStep(DigestBlock& block, const void* key, size_t key_length, bool encrypt) {
  BlowfishStep(block.bytes, sizeof block.bytes, key, key_length, encrypt);
}

// The "N" form: the Base64 of the Blowfish step's 64 bytes, which is all that
// earlier readers take (their Base64 reading ends at its "=" padding), then
// the Base64 of the check block as the same chain's ninth block.
std::string CheckedPlainForm(const DigestBlock& digest, const void* key, size_t key_length) {
  SecretBytes<kCheckedLength> chain;
  std::memcpy(chain.bytes, digest.bytes, kPasswordDigestLength);
  std::memcpy(chain.bytes + kPasswordDigestLength, kCheckBlock, sizeof kCheckBlock);
  BlowfishStep(chain.bytes, sizeof chain.bytes, key, key_length, true);
  return "N" + Zantor::Base64Encode(chain.bytes, kPasswordDigestLength, 0) +
         Zantor::Base64Encode(chain.bytes + kPasswordDigestLength, sizeof kCheckBlock, 0);
}

// The digest of an "N" text after its letter: with the check, only under the
// key that made it; the form without the check (earlier writers) opens as ever.
bool OpenPlainForm(std::string_view text, const void* key, size_t key_length, DigestBlock& block) {
  std::vector<uint8_t> bytes;
  if (text.size() != kDigestBase64Length && text.size() != kDigestBase64Length + kCheckBase64Length) return false;
  if (!Zantor::Base64Decode(std::string(text.substr(0, kDigestBase64Length)), bytes)) return false;
  const WipeOnExit wipe_bytes(bytes.data(), bytes.size());
  if (bytes.size() != kPasswordDigestLength) return false;
  if (text.size() == kDigestBase64Length) {
    std::memcpy(block.bytes, bytes.data(), kPasswordDigestLength);
    BlowfishStep(block, key, key_length, false);
    return true;
  }
  std::vector<uint8_t> check;
  if (!Zantor::Base64Decode(std::string(text.substr(kDigestBase64Length)), check) || check.size() != sizeof kCheckBlock) {
    return false;
  }
  SecretBytes<kCheckedLength> chain;
  std::memcpy(chain.bytes, bytes.data(), kPasswordDigestLength);
  std::memcpy(chain.bytes + kPasswordDigestLength, check.data(), sizeof kCheckBlock);
  BlowfishStep(chain.bytes, sizeof chain.bytes, key, key_length, false);
  if (std::memcmp(chain.bytes + kPasswordDigestLength, kCheckBlock, sizeof kCheckBlock) != 0) return false;
  std::memcpy(block.bytes, chain.bytes, kPasswordDigestLength);
  return true;
}

std::string HexText(const DigestBlock& block) {
  char hex[2 * kPasswordDigestLength + 1];
  const WipeOnExit wipe(hex, sizeof hex);
  Zantor::HexDigits(block.bytes, sizeof block.bytes, hex);
  return std::string(hex, 2 * kPasswordDigestLength);
}

std::u16string WideHexText(const uint8_t* bytes, size_t count) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  std::u16string out(2 * count, u'0');
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

// Protected bytes that are wiped and freed at the end of the scope.
struct ProtectedBlob {
  ProtectedBlob() = default;
  ProtectedBlob(const ProtectedBlob&) = delete;
  ProtectedBlob& operator=(const ProtectedBlob&) = delete;
  ~ProtectedBlob() { Zantor::SecureFreeBlob(&blob); }

  Zantor::DataBlob blob;
};

bool DecodeInto(const char* encoded, size_t length, const void* key, size_t key_length, DigestBlock& block) {
  if (encoded == nullptr || length == 0) return false;
  const char form = encoded[0];
  if (form != 'N' && form != 'M' && form != 'U') return false;
  const PasswordKey password_key(key, key_length);
  if (form == 'N') {
    return OpenPlainForm(std::string_view(encoded + 1, length - 1), password_key.Data(), password_key.Length(), block);
  }
  std::vector<uint8_t> bytes;
  if (!Zantor::Base64Decode(std::string(encoded + 1, length - 1), bytes)) return false;
  const WipeOnExit wipe_bytes(bytes.data(), bytes.size());
  ProtectedBlob plain;
  if (bytes.size() > UINT32_MAX || password_key.Length() > UINT32_MAX ||
      !Zantor::UnprotectData(bytes.data(), uint32_t(bytes.size()), password_key.Data(),
                             uint32_t(password_key.Length()), form == 'U', &plain.blob) ||
      plain.blob.size != kPasswordDigestLength) {
    return false;
  }
  std::memcpy(block.bytes, plain.blob.data, kPasswordDigestLength);
  BlowfishStep(block, password_key.Data(), password_key.Length(), false);
  return true;
}

}  // namespace

std::u16string DigestText(std::u16string_view text) {
  DigestBlock digest;
  TextDigest(text.data(), text.size(), digest);
  return WideHexText(digest.bytes, sizeof digest.bytes);
}

std::u16string DigestBytes(const void* bytes, size_t count) {
  DigestBlock digest;
  Zantor::Sha512(count == 0 ? "" : bytes, count, digest.bytes);
  return WideHexText(digest.bytes, sizeof digest.bytes);
}

bool EncodeString(const char16_t* text, size_t length, const void* key, size_t key_length, int32_t mode,
                  std::string& encoded) {
  encoded.clear();
  const PasswordKey password_key(key, key_length);
  DigestBlock block;
  TextDigest(text, text == nullptr ? 0 : length, block);
  if (mode >= kEncodePlain) {
    encoded = CheckedPlainForm(block, password_key.Data(), password_key.Length());
    return true;
  }
  BlowfishStep(block, password_key.Data(), password_key.Length(), true);
  const bool user_scope = mode == kEncodeUserScope;
  ProtectedBlob blob;
  if (password_key.Length() > UINT32_MAX ||
      !Zantor::ProtectData(block.bytes, sizeof block.bytes, password_key.Data(), uint32_t(password_key.Length()),
                           user_scope, &blob.blob)) {
    return false;
  }
  encoded = (user_scope ? "U" : "M") + Zantor::Base64Encode(blob.blob.data, blob.blob.size, 0);
  return true;
}

bool DecodeStringToDigest(const char* encoded, size_t length, const void* key, size_t key_length,
                          std::u16string& digest) {
  digest.clear();
  try {
    DigestBlock block;
    if (!DecodeInto(encoded, length, key, key_length, block)) return false;
    digest = WideHexText(block.bytes, sizeof block.bytes);
    return true;
  } catch (...) {
    digest.clear();
    return false;
  }
}

bool DecodeStringToDigest(const std::vector<uint8_t>& encoded, const std::vector<uint8_t>& key,
                          std::u16string& digest) {
  return DecodeStringToDigest(reinterpret_cast<const char*>(encoded.data()), encoded.size(), key.data(), key.size(),
                              digest);
}

std::string InternalEncodeString(std::u16string_view text, const void* key, size_t key_length) {
  DigestBlock block;
  TextDigest(text.data(), text.size(), block);
  if (key != nullptr && key_length != 0) BlowfishStep(block, key, key_length, true);
  return HexText(block);
}

void FillRandom(uint8_t (&bytes)[16]) {
  Zantor::GenerateRandomBytes(bytes, sizeof bytes);
}

bool HexToBytes(std::string_view text, size_t count, uint8_t* out) {
  if (text.size() / 2 < count) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < count; ++i) {
    const int high = nibble(text[2 * i]);
    const int low = nibble(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = uint8_t(high << 4 | low);
  }
  return true;
}
