#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/base/reference.h"
#include "framework/base/stream_ciphers.h"

// Decryption of backup data, block by block, each block with its own 64-bit
// restart value (ivLow, ivHigh): RC4 restarts its key stream at every block,
// AES-256-CBC takes the chaining value ivLow, ivHigh, ~ivLow, ~ivHigh (four
// little-endian words), Salsa20/20 takes (ivLow, ivHigh) as nonce with the
// block counter 0. AES and Salsa20 are keyed with Key = SHA-256 of the key
// material, RC4 with the material itself.

namespace Zantor {
class WinAesCipher;
}  // namespace Zantor

class TDBIDecrypter : public Zantor::ReferenceBaseClass<Zantor::VirtualReferenceCountBaseClass> {
 public:
  // Length 0: the material is a zero-terminated text of at most 256 bytes.
  TDBIDecrypter(const void* material, uint32_t length);

  // For files whose key comes from their own identifier: the material is
  // SHA-256 of the 16 stored GUID bytes. The caller adds the first reference.
  static TDBIDecrypter* CreateFromFileIdentity(const uint8_t (&identifier)[16]);

  // The current kind: true, nothing changes. 1 RC4, 2 AES (a new object,
  // replacing an earlier one), 3 Salsa20 (likewise): true. Others: false,
  // the kind stays.
  bool SelectCipher(uint32_t kind);
  // In place; kind 0 and unknown kinds leave the data as it is. AES lengths
  // must be whole blocks ("Unable to decrypt data.").
  void Decrypt(void* data, uint32_t length, uint32_t iv_low, uint32_t iv_high);

  uint8_t Key[32] = {};
  struct TRc4State {
    Zantor::Rc4 Working;
    Zantor::Rc4 Saved;  // as the key schedule left it
  } Rc4State;
  std::unique_ptr<Zantor::WinAesCipher> Aes;
  std::unique_ptr<Zantor::Salsa20> Salsa;
  uint32_t CipherKind = 0;

  // Test hooks: AES objects made so far, and a call at the end of the
  // destructor (after the key and the permutations are wiped).
  static std::atomic<uint32_t> AesObjectsCreated;
  static void (*OnDestroyed)(const TDBIDecrypter& wiped);

 protected:
  ~TDBIDecrypter() override;
};
