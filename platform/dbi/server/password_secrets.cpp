#include "platform/dbi/server/password_secrets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "framework/base/exception.h"
#include "framework/base/registry.h"

namespace {

// The values as installed by default.
const uint8_t kDefaultPasswordKey[kDefaultPasswordKeyLength] = {
    0x9c, 0x81, 0x3b, 0xef, 0x40, 0x33, 0x56, 0xfb, 0xf0, 0x0b, 0x97, 0xa6, 0xa9, 0x85, 0xbf, 0xa7};
const uint8_t kPluginKeySourceA[kPluginKeySourceLength] = {
    0x23, 0x94, 0xe2, 0x6d, 0x56, 0x9a, 0x6d, 0xd2, 0x06, 0x25, 0x9f, 0x87, 0xb8, 0x21, 0x68, 0x2c};
const uint8_t kPluginKeySourceB[kPluginKeySourceLength] = {
    0xef, 0x62, 0xc8, 0x76, 0x4f, 0x76, 0x6b, 0xeb, 0x76, 0x60, 0x3c, 0xb9, 0x61, 0x3f, 0xb4, 0x45};
const uint8_t kPluginNonceA[8] = {0xe0, 0x16, 0xca, 0xe8, 0xd8, 0x6d, 0x6e, 0x66};
const uint8_t kPluginIvB[16] = {0x7b, 0xe6, 0xb5, 0x2a, 0xd2, 0x57, 0x30, 0x68,
                                0xca, 0xd0, 0xef, 0x13, 0xe1, 0xf9, 0x57, 0x03};
constexpr uint32_t kPluginLengthMaskA = 0x72e451b7;
constexpr uint32_t kPluginLengthMaskB = 0xf97ea93d;
constexpr char kLoginDigestKey[] = "0668fe256f6287f9ab4dec60043f0493";
constexpr size_t kLoginDigestKeyLength = 32;

class SecretsKey {
 public:
  SecretsKey() : key_(Zantor::RegistryHandle::Root(Zantor::kLocalMachine), kPasswordSecretsPath, Zantor::kKeyRead,
                      false) {}

  // The value's bytes into out, or the built-in bytes when it is missing.
  void Read(const char* name, uint32_t type, void* out, size_t size, const void* built_in) const {
    std::string data;
    const uint32_t found = key_.IsOpen() ? key_.Query(name, data) : Zantor::kRegNone;
    const WipeOnExit wipe(data.data(), data.size());
    if (found == Zantor::kRegNone) {
      std::memcpy(out, built_in, size);
      return;
    }
    if (found != type || data.size() != size) {
      throw Zantor::ZantorException(std::string("Secret setting ") + name + " in HKLM\\" + kPasswordSecretsPath +
                                        (type == Zantor::kRegDword ? " must be a REG_DWORD"
                                                                   : " must be a REG_BINARY of " +
                                                                         std::to_string(size) + " bytes"),
                                    0, Zantor::kClassInvalidParameter);
    }
    std::memcpy(out, data.data(), size);
  }

  // A text value of `length` hexadecimal characters, or the built-in text.
  void ReadHexText(const char* name, size_t length, const char* built_in, std::u16string& out) const {
    std::string data;
    const uint32_t found = key_.IsOpen() ? key_.Query(name, data) : Zantor::kRegNone;
    const WipeOnExit wipe(data.data(), data.size());
    if (found == Zantor::kRegNone) data.assign(built_in);
    const bool hex = std::all_of(data.begin(), data.end(), [](char c) { return std::isxdigit(uint8_t(c)) != 0; });
    if ((found != Zantor::kRegNone && found != Zantor::kRegSz) || data.size() != length || !hex) {
      throw Zantor::ZantorException(std::string("Secret setting ") + name + " in HKLM\\" + kPasswordSecretsPath +
                                        " must be a REG_SZ of " + std::to_string(length) + " hexadecimal characters",
                                    0, Zantor::kClassInvalidParameter);
    }
    out.assign(data.begin(), data.end());
  }

 private:
  Zantor::TRegKey key_;
};

}  // namespace

void ReadDefaultPasswordKey(SecretBytes<kDefaultPasswordKeyLength>& key) {
  SecretsKey().Read("DefaultPasswordKey", Zantor::kRegBinary, key.bytes, sizeof key.bytes, kDefaultPasswordKey);
}

void ReadPluginRecordSecrets(PluginRecordKind kind, PluginRecordSecrets& secrets) {
  const SecretsKey key;
  const bool a = kind == PluginRecordKind::kA;
  key.Read(a ? "PluginKeySourceA" : "PluginKeySourceB", Zantor::kRegBinary, secrets.key_source.bytes,
           sizeof secrets.key_source.bytes, a ? kPluginKeySourceA : kPluginKeySourceB);
  if (a) {
    key.Read("PluginNonceA", Zantor::kRegBinary, secrets.iv.bytes, sizeof kPluginNonceA, kPluginNonceA);
  } else {
    key.Read("PluginIvB", Zantor::kRegBinary, secrets.iv.bytes, sizeof kPluginIvB, kPluginIvB);
  }
  const uint32_t mask = a ? kPluginLengthMaskA : kPluginLengthMaskB;
  key.Read(a ? "PluginLengthMaskA" : "PluginLengthMaskB", Zantor::kRegDword, &secrets.length_mask,
           sizeof secrets.length_mask, &mask);
}

void ReadLoginDigestKey(std::u16string& key) {
  SecretsKey().ReadHexText("LoginDigestKey", kLoginDigestKeyLength, kLoginDigestKey, key);
}
