#include "platform/dbi/backup/decrypter.h"

#include <openssl/crypto.h>

#include "framework/base/digests.h"
#include "framework/comm/crypto_primitives.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/encrypter.h"

static_assert(kBackupCipherRc4 == kEncrypterRc4 && kBackupCipherAes == kEncrypterAes &&
              kBackupCipherSalsa20 == kEncrypterSalsa20);

std::atomic<uint32_t> TDBIDecrypter::AesObjectsCreated{0};
void (*TDBIDecrypter::OnDestroyed)(const TDBIDecrypter&) = nullptr;

TDBIDecrypter::TDBIDecrypter(const void* material, uint32_t length) {
  Zantor::Sha256(length == 0 ? "" : material, length, Key);
  Rc4State.Saved.SetKey(material, length);
  Rc4State.Working = Rc4State.Saved;
}

TDBIDecrypter::~TDBIDecrypter() {
  Aes.reset();
  Salsa.reset();
  OPENSSL_cleanse(Key, sizeof Key);
  OPENSSL_cleanse(&Rc4State, sizeof Rc4State);
  if (OnDestroyed != nullptr) OnDestroyed(*this);
}

TDBIDecrypter* TDBIDecrypter::CreateFromFileIdentity(const uint8_t (&identifier)[16]) {
  uint8_t material[32];
  Zantor::Sha256(identifier, sizeof identifier, material);
  auto* decrypter = new TDBIDecrypter(material, sizeof material);
  OPENSSL_cleanse(material, sizeof material);
  return decrypter;
}

bool TDBIDecrypter::SelectCipher(uint32_t kind) {
  if (kind == CipherKind) return true;
  switch (kind) {
    case kBackupCipherRc4:
      break;
    case kBackupCipherAes: {
      const uint8_t zero_iv[Zantor::WinAesCipher::kBlockLength] = {};
      Aes = std::make_unique<Zantor::WinAesCipher>(Key, sizeof Key, zero_iv);
      AesObjectsCreated.fetch_add(1, std::memory_order_relaxed);
      break;
    }
    case kBackupCipherSalsa20:
      Salsa = std::make_unique<Zantor::Salsa20>(Key, int(sizeof Key), 0, 0);
      break;
    default:
      return false;
  }
  CipherKind = kind;
  return true;
}

void TDBIDecrypter::Decrypt(void* data, uint32_t length, uint32_t iv_low, uint32_t iv_high) {
  switch (CipherKind) {
    case kBackupCipherRc4:
      Rc4State.Working = Rc4State.Saved;
      Rc4State.Working.Process(data, length);
      break;
    case kBackupCipherAes: {
      const std::array<uint8_t, 16> iv = AesRestartVector(iv_low, iv_high);
      Aes->SetIV(iv.data(), iv.size());
      Aes->Decrypt(data, length, data);
      break;
    }
    case kBackupCipherSalsa20:
      if (length == 0) break;
      Salsa->Restart(iv_low, iv_high);
      Salsa->DeEncrypt(data, data, length);
      break;
    default:
      break;
  }
}
