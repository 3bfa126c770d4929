#pragma once

#include <string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The secret settings of the password forms, the same for every program that
// writes or reads them: values under HKLM "SOFTWARE\Quandrel\Plx\DBI\Secrets"
//   "DefaultPasswordKey"  REG_BINARY, 16 bytes
//   "PluginKeySourceA"    REG_BINARY, 16 bytes (SHA-256 of it keys kind A)
//   "PluginKeySourceB"    REG_BINARY, 16 bytes (SHA-256 of it keys kind B)
//   "PluginNonceA"        REG_BINARY, 8 bytes
//   "PluginIvB"           REG_BINARY, 16 bytes
//   "PluginLengthMaskA"   REG_DWORD
//   "PluginLengthMaskB"   REG_DWORD
//   "LoginDigestKey"      REG_SZ, 32 hexadecimal characters (the login constant)
// A missing value gives the built-in one. A value of another type or size
// raises ZantorException (class 1) naming the value: nothing is sealed or
// opened with a value the other programs do not share. Values are never logged.

inline constexpr char kPasswordSecretsPath[] = "SOFTWARE\\Quandrel\\Plx\\DBI\\Secrets";
inline constexpr size_t kDefaultPasswordKeyLength = 16;
inline constexpr size_t kPluginKeySourceLength = 16;

enum class PluginRecordKind { kA, kB };

// Bytes that are wiped when they go out of scope.
template <size_t N>
struct SecretBytes {
  SecretBytes() = default;
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { explicit_bzero(bytes, N); }

  uint8_t bytes[N] = {};
};

// Wipes a range when it goes out of scope.
class WipeOnExit {
 public:
  WipeOnExit(void* data, size_t size) : data_(data), size_(size) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  ~WipeOnExit() {
    if (data_ != nullptr) explicit_bzero(data_, size_);
  }
  // Keeps the range as it is.
  void Release() { data_ = nullptr; }

 private:
  void* data_;
  size_t size_;
};

// Overwrites every character with '0' (decoded password texts, digests).
inline void OverwriteText(std::u16string& text) {
  volatile char16_t* units = text.data();
  for (size_t i = 0; i < text.size(); ++i) units[i] = u'0';
}

// A copy of secret bytes (an encoded password, its entropy), wiped when it is
// replaced or destroyed.
class WipedBytes {
 public:
  WipedBytes() = default;
  WipedBytes(const void* data, size_t size)
      : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}
  WipedBytes(const WipedBytes& other) : bytes_(other.bytes_) {}
  WipedBytes& operator=(const WipedBytes& other) {
    if (this != &other) {
      Wipe();
      bytes_ = other.bytes_;
    }
    return *this;
  }
  ~WipedBytes() { Wipe(); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  bool Empty() const { return bytes_.empty(); }

 private:
  void Wipe() {
    if (!bytes_.empty()) explicit_bzero(bytes_.data(), bytes_.size());
    bytes_.clear();
  }
  std::vector<uint8_t> bytes_;
};

struct PluginRecordSecrets {
  SecretBytes<kPluginKeySourceLength> key_source;
  SecretBytes<16> iv;  // kind A: the nonce in the first 8 bytes
  uint32_t length_mask = 0;
};

void ReadDefaultPasswordKey(SecretBytes<kDefaultPasswordKeyLength>& key);
void ReadPluginRecordSecrets(PluginRecordKind kind, PluginRecordSecrets& secrets);
// The login constant as its 32 hexadecimal characters.
void ReadLoginDigestKey(std::u16string& key);
