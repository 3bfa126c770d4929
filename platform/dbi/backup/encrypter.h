#pragma once

#include <cstdint>
#include <memory>

#include "framework/base/reference.h"
#include "framework/base/stream_ciphers.h"

// The ciphers of an encrypted backup file behind one counted interface.

namespace Zantor {
class WinAesCipher;
}  // namespace Zantor

inline constexpr uint32_t kEncrypterRc4 = 1;
inline constexpr uint32_t kEncrypterAes = 2;
inline constexpr uint32_t kEncrypterSalsa20 = 3;

class TDBIEncrypter : public Zantor::ReferenceBaseClass<> {
 public:
  // Enciphers in place.
  virtual void Encrypt(void* data, uint32_t length) = 0;
  // Restarts the cipher for the data at the position (meaning per cipher).
  virtual void SetPosition(uint64_t position) = 0;

  uint32_t Kind = 0;
  bool HasKeyID = false;
  uint8_t KeyID[16] = {};

 protected:
  explicit TDBIEncrypter(uint32_t kind) : Kind(kind) {}
};

// The key bytes as they are; a key size of 0 takes the key as NUL-terminated
// text of at most 256 bytes. Every position restarts the key stream.
class TRC4Encrypter : public TDBIEncrypter {
 public:
  TRC4Encrypter(const void* key, uint32_t key_size);
  void Encrypt(void* data, uint32_t length) override;
  void SetPosition(uint64_t position) override;

 private:
  Zantor::Rc4 state_;
  Zantor::Rc4 keyed_;  // the state right after the key schedule
};

// AES-256-CBC without padding, keyed with SHA-256 of the key bytes. Lengths
// must be whole 16-byte blocks; the chaining value runs on across calls.
class TAESEncrypter : public TDBIEncrypter {
 public:
  TAESEncrypter(const void* key, uint32_t key_size);
  ~TAESEncrypter() override;
  void Encrypt(void* data, uint32_t length) override;
  // Chaining value: little-endian low(p), high(p), ~low(p), ~high(p).
  void SetPosition(uint64_t position) override;

 private:
  std::unique_ptr<Zantor::WinAesCipher> cipher_;
};

// Salsa20/20 keyed with SHA-256 of the key bytes, nonce 0 at first; a
// position restarts the key stream with the position as nonce.
class TSalsa20Encrypter : public TDBIEncrypter {
 public:
  TSalsa20Encrypter(const void* key, uint32_t key_size);
  void Encrypt(void* data, uint32_t length) override;
  void SetPosition(uint64_t position) override;

 private:
  std::unique_ptr<Zantor::Salsa20> cipher_;
};

// Kind 1 RC4, 3 Salsa20, any other AES. A key ID of null gives HasKeyID false.
// The caller adds the first reference.
TDBIEncrypter* CreateEncrypter(const void* key, uint32_t key_size, uint32_t kind, const uint8_t* key_id);

inline constexpr uint32_t kBackupRandomKey = 1;  // flag: draw a key when none is given

// The stream encrypter of a backup device from its open parameters. A given
// key: the cipher of the kind over the key, no key ID. No key with
// kBackupRandomKey: 16 random bytes are the key ID and their SHA-256 the key.
// Otherwise null (the device is written unencrypted). The caller adds the
// first reference.
TDBIEncrypter* CreateBackupEncrypter(const void* key, uint32_t key_size, uint32_t kind, uint32_t flags);
