#include "framework/comm/crypto_primitives.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

#include "framework/base/system_info.h"

namespace Zantor {

namespace {

const char kOpenHashFailed[] = "Unable to open algorithm provider or create hash object.";
const char kNoKey[] = "Unable to create a symmetric key. Only 256 Bit - keys allowed.";
const char kBadIV[] = "Unable to assign initialization vector. Size of 16 byte required.";
const char kTooSmall[] = "Unable to encrypt data. CryptedData buffer to small.";
const char kEncryptFailed[] = "Unable to encrypt data.";
const char kDecryptFailed[] = "Unable to decrypt data.";

const EVP_MD* DigestOf(int32_t type) {
  switch (type) {
    case WinHash::kSha1: return EVP_sha1();
    case WinHash::kSha384: return EVP_sha384();
    case WinHash::kSha512: return EVP_sha512();
    case WinHash::kMd5: return EVP_md5();
    default: return EVP_sha256();
  }
}

}  // namespace

// ---- WinHash ----

void WinHash::Open(int32_t type) {
  Close();
  context_ = EVP_MD_CTX_new();
  if (context_ == nullptr || EVP_DigestInit_ex(context_, DigestOf(type), nullptr) != 1) {
    Close();
    throw EZantorCryptography(1, kOpenHashFailed);
  }
}

bool WinHash::Finish(const void* data, size_t length, std::vector<uint8_t>& digest) {
  if (context_ == nullptr) return false;
  const int size = EVP_MD_CTX_get_size(context_);
  bool ok = size > 0 && (length == 0 || EVP_DigestUpdate(context_, data, length) == 1);
  if (ok) {
    digest.resize(size_t(size));
    unsigned int written = 0;
    ok = EVP_DigestFinal_ex(context_, digest.data(), &written) == 1 && int(written) == size;
  }
  Close();  // the hash object serves one digest
  if (!ok) digest.clear();
  return ok;
}

void WinHash::Close() {
  EVP_MD_CTX_free(context_);
  context_ = nullptr;
}

// ---- WinRandom ----

bool WinRandom::Generate(void* out, size_t count) {
  try {
    GenerateRandomBytes(out, count);
    return true;
  } catch (const ZantorException&) {
    return false;
  }
}

// ---- WinAesCipher ----

WinAesCipher::WinAesCipher(const std::vector<uint8_t>& key, const std::vector<uint8_t>& iv) {
  OpenProvider();
  if (!SetKey(key.data(), key.size(), iv.data(), iv.size())) throw EZantorCryptography(3, kNoKey);
}

WinAesCipher::WinAesCipher(const void* key, size_t key_length, const uint8_t (&iv)[kBlockLength]) {
  OpenProvider();
  if (!SetKey(key, key_length, iv, kBlockLength)) throw EZantorCryptography(3, kNoKey);
}

void WinAesCipher::OpenProvider() {
  Close();
  provider_open_ = true;
}

bool WinAesCipher::SetKey(const void* key, size_t key_length, const void* iv, size_t iv_length) {
  if (!provider_open_ || key == nullptr) return false;
  EVP_CIPHER_CTX_free(encrypt_);
  EVP_CIPHER_CTX_free(decrypt_);
  encrypt_ = decrypt_ = nullptr;
  const EVP_CIPHER* cipher = key_length == 32 ? EVP_aes_256_cbc() : key_length == 16 ? EVP_aes_128_cbc() : nullptr;
  if (cipher == nullptr) return false;
  iv_.assign(kBlockLength, 0);
  SetIV(iv, iv_length);
  initial_iv_ = iv_;
  encrypt_ = EVP_CIPHER_CTX_new();
  decrypt_ = EVP_CIPHER_CTX_new();
  const auto* key_bytes = static_cast<const uint8_t*>(key);
  const bool ok = encrypt_ != nullptr && decrypt_ != nullptr &&
                  EVP_EncryptInit_ex(encrypt_, cipher, nullptr, key_bytes, iv_.data()) == 1 &&
                  EVP_DecryptInit_ex(decrypt_, cipher, nullptr, key_bytes, iv_.data()) == 1 &&
                  EVP_CIPHER_CTX_set_padding(encrypt_, 0) == 1 && EVP_CIPHER_CTX_set_padding(decrypt_, 0) == 1;
  if (!ok) {
    EVP_CIPHER_CTX_free(encrypt_);
    EVP_CIPHER_CTX_free(decrypt_);
    encrypt_ = decrypt_ = nullptr;
  }
  return ok;
}

void WinAesCipher::SetIV(const void* iv, size_t length) {
  if (iv == nullptr || length != iv_.size() || length != kBlockLength) throw EZantorCryptography(3, kBadIV);
  std::memcpy(iv_.data(), iv, length);
}

void WinAesCipher::Run(EVP_CIPHER_CTX* context, bool encrypt, const void* input, uint32_t length, void* output) {
  const char* failure = encrypt ? kEncryptFailed : kDecryptFailed;
  if (context == nullptr || length % kBlockLength != 0 || (length > 0 && (input == nullptr || output == nullptr))) {
    throw EZantorCryptography(4, failure);
  }
  if (length == 0) return;
  // The chain goes on from the last ciphertext block: the output's when
  // encrypting, the input's when decrypting (saved first: output may be input).
  uint8_t next_iv[kBlockLength];
  if (!encrypt) std::memcpy(next_iv, static_cast<const uint8_t*>(input) + length - kBlockLength, kBlockLength);
  int written = 0;
  if (EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, iv_.data(), encrypt ? 1 : 0) != 1 ||
      EVP_CipherUpdate(context, static_cast<uint8_t*>(output), &written, static_cast<const uint8_t*>(input),
                       int(length)) != 1 ||
      uint32_t(written) != length) {
    throw EZantorCryptography(4, failure);
  }
  if (encrypt) std::memcpy(next_iv, static_cast<const uint8_t*>(output) + length - kBlockLength, kBlockLength);
  std::memcpy(iv_.data(), next_iv, kBlockLength);
}

void WinAesCipher::EncryptInto(const void* input, uint32_t length, void* output, uint32_t& capacity) {
  if (encrypt_ == nullptr || length % kBlockLength != 0) throw EZantorCryptography(4, kEncryptFailed);
  const uint32_t needed = length;
  const bool enough = capacity >= needed;
  capacity = needed;
  if (!enough) throw EZantorCryptography(4, kTooSmall);
  Run(encrypt_, true, input, length, output);
}

void WinAesCipher::Encrypt(const void* input, uint32_t length, void* output) {
  Run(encrypt_, true, input, length, output);
}

void WinAesCipher::Decrypt(const void* input, uint32_t length, void* output) {
  Run(decrypt_, false, input, length, output);
}

void WinAesCipher::Close() {
  EVP_CIPHER_CTX_free(encrypt_);
  EVP_CIPHER_CTX_free(decrypt_);
  encrypt_ = decrypt_ = nullptr;
  provider_open_ = false;
  if (!iv_.empty()) OPENSSL_cleanse(iv_.data(), iv_.size());
  if (!initial_iv_.empty()) OPENSSL_cleanse(initial_iv_.data(), initial_iv_.size());
  iv_.clear();
  initial_iv_.clear();
}

}  // namespace Zantor
