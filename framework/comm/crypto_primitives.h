#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/base/exception.h"

// Hashing, random bytes and AES-CBC over libcrypto, and the error class of
// every cryptographic failure (class 8).

typedef struct evp_md_ctx_st EVP_MD_CTX;
typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace Zantor {

inline constexpr int32_t kClassCryptography = 8;

// Error codes: 1 provider, 2 library missing, 3 key/IV/key set, 4 encrypt/decrypt.
class EZantorCryptography : public ZantorException {
 public:
  EZantorCryptography(int32_t error_code, const char* message)
      : ZantorException(message, error_code, kClassCryptography) {}
};

// One digest per Open: Finish consumes the hash object.
class WinHash {
 public:
  enum Type : int32_t { kSha1 = 0, kSha256 = 1, kSha384 = 2, kSha512 = 3, kMd5 = 4 };

  WinHash() = default;
  ~WinHash() { Close(); }
  WinHash(const WinHash&) = delete;
  WinHash& operator=(const WinHash&) = delete;

  // Any other type means SHA-256. Raises code 1 when the hash cannot be made.
  void Open(int32_t type);
  // False without an open hash object; the digest vector is sized to the digest.
  bool Finish(const void* data, size_t length, std::vector<uint8_t>& digest);
  void Close();
  bool IsOpen() const { return context_ != nullptr; }

 private:
  EVP_MD_CTX* context_ = nullptr;
};

// The system random generator (getrandom).
class WinRandom {
 public:
  // False when the generator fails; the bytes are then not to be used.
  static bool Generate(void* out, size_t count);
};

// AES in CBC mode without padding (keys of 32 or 16 bytes, 16-byte IV).
// The working IV runs on from call to call: successive calls on one object
// form one CBC chain, whether they encrypt or decrypt.
class WinAesCipher {
 public:
  static constexpr uint32_t kBlockLength = 16;

  // Both raise code 3 when the key cannot be set.
  WinAesCipher(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv);
  WinAesCipher(const void* key, size_t key_length, const uint8_t (&iv)[kBlockLength]);
  ~WinAesCipher() { Close(); }
  WinAesCipher(const WinAesCipher&) = delete;
  WinAesCipher& operator=(const WinAesCipher&) = delete;

  // Closes key and provider; ready for SetKey.
  void OpenProvider();
  // False without a provider or for a key length other than 32 or 16.
  bool SetKey(const void* key, size_t key_length, const void* iv, size_t iv_length);
  // Raises code 3 for a length other than 16.
  void SetIV(const void* iv, size_t length);
  const std::vector<uint8_t>& InitialIV() const { return initial_iv_; }

  // Whole blocks only; output may be the input. A capacity below the length
  // raises code 4 and reports the needed size in it.
  void EncryptInto(const void* input, uint32_t length, void* output, uint32_t& capacity);
  void Encrypt(const void* input, uint32_t length, void* output);
  void Decrypt(const void* input, uint32_t length, void* output);
  void Close();

 private:
  void Run(EVP_CIPHER_CTX* context, bool encrypt, const void* input, uint32_t length, void* output);

  EVP_CIPHER_CTX* encrypt_ = nullptr;
  EVP_CIPHER_CTX* decrypt_ = nullptr;
  bool provider_open_ = false;
  std::vector<uint8_t> iv_;
  std::vector<uint8_t> initial_iv_;
};

}  // namespace Zantor
