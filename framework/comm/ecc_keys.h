#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/comm/crypto_primitives.h"

// ECDSA and ECDH on P-384 over libcrypto, with keys in the platform's ECC
// blob form, all integers of the header little-endian:
//
//   4 bytes  magic: 0x34534345 ECDSA private, 0x33534345 ECDSA public,
//            0x334B4345 ECDH public
//   4 bytes  key length 48
//   48 + 48  X and Y, big-endian
//   48       d, big-endian (private blobs only)

typedef struct evp_pkey_st EVP_PKEY;

namespace Zantor {

inline constexpr uint32_t kEcdsaPrivateP384Magic = 0x34534345;
inline constexpr uint32_t kEcdsaPublicP384Magic = 0x33534345;
inline constexpr uint32_t kEcdhPublicP384Magic = 0x334B4345;
inline constexpr uint32_t kP384Length = 48;
inline constexpr uint32_t kP384PublicBlobLength = 8 + 2 * kP384Length;    // 104
inline constexpr uint32_t kP384PrivateBlobLength = 8 + 3 * kP384Length;   // 152
inline constexpr uint32_t kP384SignatureLength = 2 * kP384Length;         // r, s

// An ECDSA P-384 key with the hash object its owner opens before use.
class WinEcdsaKey {
 public:
  WinEcdsaKey() = default;
  ~WinEcdsaKey() { Close(); }
  WinEcdsaKey(const WinEcdsaKey&) = delete;
  WinEcdsaKey& operator=(const WinEcdsaKey&) = delete;

  // A private or public ECDSA blob; anything else (or a point off the curve,
  // or a d that does not belong to X, Y) gives false and no key.
  bool ImportBlob(const void* blob, size_t length);
  bool HasKey() const { return key_ != nullptr; }
  WinHash& Hash() { return hash_; }

  // Digests the data with the hash object, then signs: r and s, 48 bytes each.
  bool HashAndSign(const void* data, size_t length, uint8_t signature[kP384SignatureLength]);
  bool Verify(const uint8_t signature[kP384SignatureLength], const void* data, size_t length);
  void Close();

 private:
  EVP_PKEY* key_ = nullptr;
  WinHash hash_;
};

// One end's ephemeral ECDH P-384 key pair and the keys derived with a peer's.
class CKeyExchangeHelper {
 public:
  // Generates the key pair; a failure leaves none (ExportPublicKey is false).
  CKeyExchangeHelper();
  virtual ~CKeyExchangeHelper();
  CKeyExchangeHelper(const CKeyExchangeHelper&) = delete;
  CKeyExchangeHelper& operator=(const CKeyExchangeHelper&) = delete;

  // The own public key as an ECDH public blob (104 bytes).
  bool ExportPublicKey(std::vector<uint8_t>& out);
  // SHA-256 of the label (UTF-16LE), the shared secret's X (48 bytes,
  // big-endian) and the algorithm text (UTF-16LE). The first call imports the
  // peer's blob; later calls keep that key and ignore the blob. False (key
  // emptied) when there is no peer key or the agreement fails.
  bool DeriveKey(const std::vector<uint8_t>& peer_blob, std::vector<uint8_t>& key, std::u16string_view label,
                 std::u16string_view algorithm);

 private:
  EVP_PKEY* own_ = nullptr;
  EVP_PKEY* peer_ = nullptr;
};

}  // namespace Zantor
