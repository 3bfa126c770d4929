#include "framework/comm/ecc_keys.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/base/digests.h"

namespace Zantor {

namespace {

struct PkeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct BignumFree {
  void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
struct ParamBuildFree {
  void operator()(OSSL_PARAM_BLD* build) const { OSSL_PARAM_BLD_free(build); }
};
struct ParamFree {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
struct SignatureFree {
  void operator()(ECDSA_SIG* signature) const { ECDSA_SIG_free(signature); }
};
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree>;
using Bignum = std::unique_ptr<BIGNUM, BignumFree>;

uint32_t LoadLe32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void StoreLe32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(value >> (8 * i));
}

// A P-384 key from its coordinates (and d); checked: the point lies on the
// curve, and a given d belongs to it.
EVP_PKEY* ImportP384(const uint8_t* xy, const uint8_t* d) {
  uint8_t point[1 + 2 * kP384Length];
  point[0] = 0x04;  // uncompressed
  std::memcpy(point + 1, xy, 2 * kP384Length);
  std::unique_ptr<OSSL_PARAM_BLD, ParamBuildFree> build(OSSL_PARAM_BLD_new());
  Bignum priv(d != nullptr ? BN_bin2bn(d, kP384Length, nullptr) : nullptr);
  if (!build || (d != nullptr && !priv) ||
      OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, "secp384r1", 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point) != 1 ||
      (priv && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv.get()) != 1)) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(build.get()));
  PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &key, d != nullptr ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                        params.get()) != 1) {
    return nullptr;
  }
  PkeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  const bool valid =
      check && (d != nullptr ? EVP_PKEY_pairwise_check(check.get()) : EVP_PKEY_public_check(check.get())) == 1;
  if (!valid) {
    EVP_PKEY_free(key);
    return nullptr;
  }
  return key;
}

bool CoordinateOf(EVP_PKEY* key, const char* name, uint8_t* out) {
  BIGNUM* value = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &value) != 1) return false;
  Bignum owned(value);
  return BN_bn2binpad(value, out, kP384Length) == int(kP384Length);
}

void HashUtf16Le(Sha256State& state, std::u16string_view text) {
  for (char16_t unit : text) {
    const uint8_t bytes[2] = {uint8_t(unit), uint8_t(unit >> 8)};
    Sha256Update(state, bytes, 2);
  }
}

// The keys imported so far, by the digest of their blob: a blob is imported
// and checked once per process. The key exchange imports the same two signing
// keys for every connection, and the check of a private key costs a scalar
// multiplication. The keys are only read after the import, so the threads may
// share them.
class ImportedKeys {
 public:
  static constexpr size_t kMostKeys = 16;

  // A reference of the caller's own; none when the blob is not a valid key.
  EVP_PKEY* Import(const uint8_t* blob, size_t length, const uint8_t* xy, const uint8_t* d) {
    uint8_t digest[32];
    Sha256State state;
    Sha256Init(state);
    Sha256Update(state, blob, length);
    Sha256Final(state, digest);
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (const Entry& entry : entries_) {
        if (std::memcmp(entry.digest, digest, sizeof digest) == 0) {
          EVP_PKEY_up_ref(entry.key);
          return entry.key;
        }
      }
    }
    EVP_PKEY* key = ImportP384(xy, d);
    if (key == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    if (entries_.size() < kMostKeys && EVP_PKEY_up_ref(key) == 1) {
      Entry entry{{}, key};
      std::memcpy(entry.digest, digest, sizeof digest);
      entries_.push_back(entry);
    }
    return key;
  }

 private:
  struct Entry {
    uint8_t digest[32];
    EVP_PKEY* key;
  };
  std::mutex lock_;
  std::vector<Entry> entries_;  // kept to the process's end
};

ImportedKeys& Imported() {
  static auto* keys = new ImportedKeys;
  return *keys;
}

}  // namespace

// ---- WinEcdsaKey ----

bool WinEcdsaKey::ImportBlob(const void* blob, size_t length) {
  EVP_PKEY_free(key_);
  key_ = nullptr;
  if (blob == nullptr || length < 8) return false;
  const auto* bytes = static_cast<const uint8_t*>(blob);
  const uint32_t magic = LoadLe32(bytes);
  if (LoadLe32(bytes + 4) != kP384Length) return false;
  if (magic == kEcdsaPrivateP384Magic && length == kP384PrivateBlobLength) {
    key_ = Imported().Import(bytes, length, bytes + 8, bytes + 8 + 2 * kP384Length);
  } else if (magic == kEcdsaPublicP384Magic && length == kP384PublicBlobLength) {
    key_ = Imported().Import(bytes, length, bytes + 8, nullptr);
  }
  return key_ != nullptr;
}

bool WinEcdsaKey::HashAndSign(const void* data, size_t length, uint8_t signature[kP384SignatureLength]) {
  std::vector<uint8_t> digest;
  if (key_ == nullptr || !hash_.Finish(data, length, digest)) return false;
  PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr));
  size_t size = 0;
  if (!context || EVP_PKEY_sign_init(context.get()) != 1 ||
      EVP_PKEY_sign(context.get(), nullptr, &size, digest.data(), digest.size()) != 1) {
    return false;
  }
  std::vector<uint8_t> der(size);
  if (EVP_PKEY_sign(context.get(), der.data(), &size, digest.data(), digest.size()) != 1) return false;
  const uint8_t* cursor = der.data();
  std::unique_ptr<ECDSA_SIG, SignatureFree> parsed(d2i_ECDSA_SIG(nullptr, &cursor, long(size)));
  if (!parsed) return false;
  const BIGNUM* r = nullptr;
  const BIGNUM* s = nullptr;
  ECDSA_SIG_get0(parsed.get(), &r, &s);
  return BN_bn2binpad(r, signature, kP384Length) == int(kP384Length) &&
         BN_bn2binpad(s, signature + kP384Length, kP384Length) == int(kP384Length);
}

bool WinEcdsaKey::Verify(const uint8_t signature[kP384SignatureLength], const void* data, size_t length) {
  std::vector<uint8_t> digest;
  if (key_ == nullptr || signature == nullptr || !hash_.Finish(data, length, digest)) return false;
  std::unique_ptr<ECDSA_SIG, SignatureFree> parsed(ECDSA_SIG_new());
  BIGNUM* r = BN_bin2bn(signature, kP384Length, nullptr);
  BIGNUM* s = BN_bin2bn(signature + kP384Length, kP384Length, nullptr);
  if (!parsed || r == nullptr || s == nullptr || ECDSA_SIG_set0(parsed.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return false;
  }
  uint8_t* der = nullptr;
  const int der_length = i2d_ECDSA_SIG(parsed.get(), &der);
  if (der_length <= 0) return false;
  PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr));
  const bool ok = context && EVP_PKEY_verify_init(context.get()) == 1 &&
                  EVP_PKEY_verify(context.get(), der, size_t(der_length), digest.data(), digest.size()) == 1;
  OPENSSL_free(der);
  return ok;
}

void WinEcdsaKey::Close() {
  EVP_PKEY_free(key_);
  key_ = nullptr;
  hash_.Close();
}

// ---- CKeyExchangeHelper ----

CKeyExchangeHelper::CKeyExchangeHelper() { own_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-384"); }

CKeyExchangeHelper::~CKeyExchangeHelper() {
  EVP_PKEY_free(own_);
  EVP_PKEY_free(peer_);
}

bool CKeyExchangeHelper::ExportPublicKey(std::vector<uint8_t>& out) {
  out.clear();
  if (own_ == nullptr) return false;
  std::vector<uint8_t> blob(kP384PublicBlobLength);
  StoreLe32(blob.data(), kEcdhPublicP384Magic);
  StoreLe32(blob.data() + 4, kP384Length);
  if (!CoordinateOf(own_, OSSL_PKEY_PARAM_EC_PUB_X, blob.data() + 8) ||
      !CoordinateOf(own_, OSSL_PKEY_PARAM_EC_PUB_Y, blob.data() + 8 + kP384Length)) {
    return false;
  }
  out = std::move(blob);
  return true;
}

bool CKeyExchangeHelper::DeriveKey(const std::vector<uint8_t>& peer_blob, std::vector<uint8_t>& key,
                                   std::u16string_view label, std::u16string_view algorithm) {
  key.clear();
  if (own_ == nullptr) return false;
  if (peer_ == nullptr) {
    if (peer_blob.size() != kP384PublicBlobLength || LoadLe32(peer_blob.data()) != kEcdhPublicP384Magic ||
        LoadLe32(peer_blob.data() + 4) != kP384Length) {
      return false;
    }
    peer_ = ImportP384(peer_blob.data() + 8, nullptr);
    if (peer_ == nullptr) return false;
  }
  PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, own_, nullptr));
  uint8_t secret[kP384Length];
  size_t size = sizeof secret;
  if (!context || EVP_PKEY_derive_init(context.get()) != 1 || EVP_PKEY_derive_set_peer(context.get(), peer_) != 1 ||
      EVP_PKEY_derive(context.get(), secret, &size) != 1 || size != kP384Length) {
    OPENSSL_cleanse(secret, sizeof secret);
    return false;
  }
  Sha256State state;
  HashUtf16Le(state, label);
  Sha256Update(state, secret, sizeof secret);
  HashUtf16Le(state, algorithm);
  key.resize(32);
  Sha256Final(state, key.data());
  OPENSSL_cleanse(secret, sizeof secret);
  return true;
}

}  // namespace Zantor
