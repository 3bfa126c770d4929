#include "platform/dbi/backup/encrypter.h"

#include <openssl/crypto.h>

#include <cstring>

#include "framework/base/digests.h"
#include "framework/base/system_info.h"
#include "framework/comm/crypto_primitives.h"
#include "platform/dbi/backup/backup_format.h"

namespace {

// SHA-256 of exactly key-size bytes (none for a size of 0).
void DigestKey(const void* key, uint32_t key_size, uint8_t (&digest)[32]) {
  Zantor::Sha256(key_size == 0 ? "" : key, key_size, digest);
}

void Cleanse(uint8_t (&digest)[32]) { OPENSSL_cleanse(digest, sizeof digest); }

}  // namespace

TRC4Encrypter::TRC4Encrypter(const void* key, uint32_t key_size) : TDBIEncrypter(kEncrypterRc4) {
  keyed_.SetKey(key, key_size);
  state_ = keyed_;
}

void TRC4Encrypter::Encrypt(void* data, uint32_t length) { state_.Process(data, length); }

void TRC4Encrypter::SetPosition(uint64_t /*position*/) { state_ = keyed_; }

TAESEncrypter::TAESEncrypter(const void* key, uint32_t key_size) : TDBIEncrypter(kEncrypterAes) {
  uint8_t digest[32];
  DigestKey(key, key_size, digest);
  const uint8_t zero_iv[Zantor::WinAesCipher::kBlockLength] = {};
  try {
    cipher_ = std::make_unique<Zantor::WinAesCipher>(digest, sizeof digest, zero_iv);
  } catch (...) {
    Cleanse(digest);
    throw;
  }
  Cleanse(digest);
}

TAESEncrypter::~TAESEncrypter() = default;

void TAESEncrypter::Encrypt(void* data, uint32_t length) { cipher_->Encrypt(data, length, data); }

void TAESEncrypter::SetPosition(uint64_t position) {
  const std::array<uint8_t, 16> iv = AesRestartVector(uint32_t(position), uint32_t(position >> 32));
  cipher_->SetIV(iv.data(), iv.size());
}

TSalsa20Encrypter::TSalsa20Encrypter(const void* key, uint32_t key_size) : TDBIEncrypter(kEncrypterSalsa20) {
  uint8_t digest[32];
  DigestKey(key, key_size, digest);
  cipher_ = std::make_unique<Zantor::Salsa20>(digest, int(sizeof digest), 0, 0);
  Cleanse(digest);
}

void TSalsa20Encrypter::Encrypt(void* data, uint32_t length) {
  if (length > 0) cipher_->DeEncrypt(data, data, length);
}

void TSalsa20Encrypter::SetPosition(uint64_t position) {
  cipher_->Restart(uint32_t(position), uint32_t(position >> 32));
}

TDBIEncrypter* CreateEncrypter(const void* key, uint32_t key_size, uint32_t kind, const uint8_t* key_id) {
  TDBIEncrypter* encrypter;
  switch (kind) {
    case kEncrypterRc4:
      encrypter = new TRC4Encrypter(key, key_size);
      break;
    case kEncrypterSalsa20:
      encrypter = new TSalsa20Encrypter(key, key_size);
      break;
    default:
      encrypter = new TAESEncrypter(key, key_size);
      break;
  }
  if (key_id != nullptr) {
    encrypter->HasKeyID = true;
    std::memcpy(encrypter->KeyID, key_id, sizeof encrypter->KeyID);
  }
  return encrypter;
}

TDBIEncrypter* CreateBackupEncrypter(const void* key, uint32_t key_size, uint32_t kind, uint32_t flags) {
  if (key != nullptr) return CreateEncrypter(key, key_size, kind, nullptr);
  if ((flags & kBackupRandomKey) == 0) return nullptr;
  uint8_t key_id[16];
  Zantor::GenerateRandomBytes(key_id, sizeof key_id);
  uint8_t drawn[32];
  Zantor::Sha256(key_id, sizeof key_id, drawn);
  TDBIEncrypter* encrypter = nullptr;
  try {
    encrypter = CreateEncrypter(drawn, sizeof drawn, kind, key_id);
  } catch (...) {
    Cleanse(drawn);
    throw;
  }
  Cleanse(drawn);
  return encrypter;
}
