// Plug-in password records of kinds A and B (layout in passwords.h).
#include <cstring>

#include "framework/base/debug_out.h"
#include "framework/base/digests.h"
#include "framework/base/exception.h"
#include "framework/base/stream_ciphers.h"
#include "framework/base/system_info.h"
#include "framework/comm/crypto_primitives.h"
#include "platform/dbi/server/password_secrets.h"
#include "platform/dbi/server/passwords.h"

namespace {

constexpr size_t kRandomOffset = 8;
constexpr size_t kLengthOffset = 24;
constexpr size_t kAesBlock = Zantor::WinAesCipher::kBlockLength;

uint32_t LoadLittle(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLittle(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

// Encrypts or decrypts bytes 8 to the end of a record from `in` to `out` (may be `in`).
void Seal(PluginRecordKind kind, const PluginRecordSecrets& secrets, const uint8_t* in, uint8_t* out, uint32_t size,
          bool encrypt) {
  SecretBytes<32> key;
  Zantor::Sha256(secrets.key_source.bytes, sizeof secrets.key_source.bytes, key.bytes);
  if (kind == PluginRecordKind::kA) {
    Zantor::Salsa20 cipher(key.bytes, sizeof key.bytes, LoadLittle(secrets.iv.bytes),
                           LoadLittle(secrets.iv.bytes + 4));
    cipher.DeEncrypt(out, in, size);
    return;
  }
  Zantor::WinAesCipher cipher(key.bytes, sizeof key.bytes, secrets.iv.bytes);
  if (encrypt) {
    cipher.Encrypt(in, size, out);
  } else {
    cipher.Decrypt(in, size, out);
  }
}

}  // namespace

namespace MrvSecrets {

std::vector<uint8_t> EncodePluginPassword(const void* text, size_t length, int32_t reserved) {
  if (reserved != 0 && reserved != 1) Zantor::ThrowInvalidParameter("Reserved", "MrvSecrets::EncodePluginPassword");
  if (text == nullptr) length = 0;
  if (length > kPluginMaxTextLength) {
    Zantor::DebugOut("PlxDBI", Zantor::kDebugOutError) << "ClipSizeT failed - Size > MaxSize";
    length = kPluginMaxTextLength;
  }
  const PluginRecordKind kind = reserved == 0 ? PluginRecordKind::kA : PluginRecordKind::kB;
  PluginRecordSecrets secrets;
  ReadPluginRecordSecrets(kind, secrets);
  uint8_t random[16];
  const WipeOnExit wipe_random(random, sizeof random);
  FillRandom(random);
  const size_t c = random[14] >> 2;
  size_t d = random[15] >> 2;
  if (kind == PluginRecordKind::kB) {
    const size_t rest = (c + d + length + 4) % kAesBlock;
    if (rest != 0) d += kAesBlock - rest;
  }
  std::vector<uint8_t> record(kPluginRecordHeader + c + length + d);
  // Until it is sealed the record holds the text.
  WipeOnExit wipe_record(record.data(), record.size());
  std::memcpy(record.data(), kind == PluginRecordKind::kA ? kPluginTagA : kPluginTagB, 8);
  std::memcpy(record.data() + kRandomOffset, random, sizeof random);
  StoreLittle(record.data() + kLengthOffset, uint32_t(length) ^ secrets.length_mask);
  uint8_t* body = record.data() + kPluginRecordHeader;
  Zantor::GenerateRandomBytes(body, c);
  if (length != 0) std::memcpy(body + c, text, length);
  Zantor::GenerateRandomBytes(body + c + length, d);
  uint8_t* sealed = record.data() + kRandomOffset;
  Seal(kind, secrets, sealed, sealed, uint32_t(record.size() - kRandomOffset), true);
  wipe_record.Release();
  return record;
}

std::string DecodePluginPassword(const void* record, size_t length) {
  try {
    const auto* bytes = static_cast<const uint8_t*>(record);
    if (bytes == nullptr || length < kPluginRecordHeader || length > UINT32_MAX) return {};
    PluginRecordKind kind;
    if (std::memcmp(bytes, kPluginTagA, 8) == 0) {
      kind = PluginRecordKind::kA;
    } else if (std::memcmp(bytes, kPluginTagB, 8) == 0) {
      kind = PluginRecordKind::kB;
    } else {
      return {};
    }
    const uint32_t sealed_size = uint32_t(length - kRandomOffset);
    if (kind == PluginRecordKind::kB && sealed_size % kAesBlock != 0) return {};
    PluginRecordSecrets secrets;
    ReadPluginRecordSecrets(kind, secrets);
    std::vector<uint8_t> copy(length);
    const WipeOnExit wipe_copy(copy.data(), copy.size());
    Seal(kind, secrets, bytes + kRandomOffset, copy.data() + kRandomOffset, sealed_size, false);
    const uint64_t text_length = LoadLittle(copy.data() + kLengthOffset) ^ secrets.length_mask;
    const uint64_t c = copy[kRandomOffset + 14] >> 2;
    if (kPluginRecordHeader + c + text_length > length) return {};
    const auto* text = reinterpret_cast<const char*>(copy.data() + kPluginRecordHeader + c);
    return std::string(text, size_t(text_length));
  } catch (...) {
    return {};
  }
}

}  // namespace MrvSecrets

std::string DecodePluginPasswordBlob(const std::vector<uint8_t>& blob) {
  return MrvSecrets::DecodePluginPassword(blob.data(), blob.size());
}
