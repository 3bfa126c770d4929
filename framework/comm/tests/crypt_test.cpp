#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/tests/temp_dir.h"
#include "framework/base/base64.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/signing_keys.h"
#include "framework/comm/tests/crypt_support.h"

namespace Zantor {
namespace {

using namespace crypt_test;

// The built-in pair A (X, Y, d).
Bytes PairA() { return ReadSigningPair(SigningPair::kA); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// ---- Primitives ----

TEST(CryptPrimitivesTest, HashTypesGiveTheirDigests) {
  const struct {
    int32_t type;
    const char* digest_of_abc;
  } cases[] = {
      {WinHash::kSha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {WinHash::kSha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {WinHash::kSha384,
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {WinHash::kSha512,
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
       "454d4423643ce80e2a9ac94fa54ca49f"},
      {WinHash::kMd5, "900150983cd24fb0d6963f7d28e17f72"},
      {9, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const auto& c : cases) {
    WinHash hash;
    hash.Open(c.type);
    std::vector<uint8_t> digest;
    ASSERT_TRUE(hash.Finish("abc", 3, digest)) << c.type;
    EXPECT_EQ(ToHex(digest.data(), digest.size()), c.digest_of_abc) << c.type;
    EXPECT_FALSE(hash.Finish("abc", 3, digest)) << "one digest per Open";
  }
}

// NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt).
constexpr const char kAesKey[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
constexpr const char kAesIv[] = "000102030405060708090a0b0c0d0e0f";
constexpr const char kAesPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
constexpr const char kAesCipher[] =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

TEST(CryptPrimitivesTest, AesCbcKnownAnswerChainsAcrossCalls) {
  WinAesCipher sender(FromHex(kAesKey), FromHex(kAesIv));
  Bytes data = FromHex(kAesPlain);
  // Two calls continue one chain: the same bytes as one call over all four blocks.
  uint32_t capacity = 32;
  sender.EncryptInto(data.data(), 32, data.data(), capacity);
  sender.Encrypt(data.data() + 32, 32, data.data() + 32);
  EXPECT_EQ(ToHex(data.data(), data.size()), kAesCipher);

  WinAesCipher receiver(FromHex(kAesKey), FromHex(kAesIv));
  receiver.Decrypt(data.data(), 16, data.data());
  receiver.Decrypt(data.data() + 16, 48, data.data() + 16);
  EXPECT_EQ(ToHex(data.data(), data.size()), kAesPlain);

  // The same block twice encrypts differently; a twin object decrypts in order.
  WinAesCipher again(FromHex(kAesKey), FromHex(kAesIv));
  WinAesCipher twin(FromHex(kAesKey), FromHex(kAesIv));
  Bytes first = FromHex(kAesPlain);
  first.resize(16);
  Bytes second = first;
  again.Encrypt(first.data(), 16, first.data());
  again.Encrypt(second.data(), 16, second.data());
  EXPECT_NE(first, second);
  twin.Decrypt(first.data(), 16, first.data());
  twin.Decrypt(second.data(), 16, second.data());
  EXPECT_EQ(first, second);
}

TEST(CryptPrimitivesTest, AesRefusals) {
  const Bytes iv = FromHex(kAesIv);
  const struct {
    size_t key_length;
    size_t iv_length;
    const char* message;  // null: accepted
  } constructions[] = {
      {32, 16, nullptr},
      {16, 16, nullptr},
      {24, 16, "Unable to create a symmetric key. Only 256 Bit - keys allowed."},
      {0, 16, "Unable to create a symmetric key. Only 256 Bit - keys allowed."},
      {32, 8, "Unable to assign initialization vector. Size of 16 byte required."},
  };
  for (const auto& c : constructions) {
    try {
      WinAesCipher cipher(Bytes(c.key_length, 1), Bytes(c.iv_length, 2));
      EXPECT_EQ(c.message, nullptr) << c.key_length << "/" << c.iv_length;
    } catch (const EZantorCryptography& e) {
      ASSERT_NE(c.message, nullptr);
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.ErrorCode(), 3);
      EXPECT_EQ(e.ClassValue(), 8);
    }
  }

  WinAesCipher cipher(FromHex(kAesKey), iv);
  uint8_t data[48] = {};
  uint32_t capacity = 16;
  try {
    cipher.EncryptInto(data, 32, data, capacity);
    FAIL() << "no exception";
  } catch (const EZantorCryptography& e) {
    EXPECT_EQ(e.Message(), "Unable to encrypt data. CryptedData buffer to small.");
    EXPECT_EQ(e.ErrorCode(), 4);
    EXPECT_EQ(capacity, 32u);
  }
  EXPECT_THROW(cipher.Encrypt(data, 17, data), EZantorCryptography);
  EXPECT_THROW(cipher.Decrypt(data, 33, data), EZantorCryptography);
  EXPECT_THROW(cipher.SetIV(data, 8), EZantorCryptography);
}

TEST(CryptPrimitivesTest, EcdsaBlobsAndSignatures) {
  compat::testing::TempDir registry;
  compat::testing::ScopedEnv registry_env("HALCYRA_REGISTRY", registry.path());
  const Bytes pair = PairA();
  ASSERT_EQ(pair.size(), kSigningPairLength);
  const Bytes private_blob = EcdsaBlob(0x34534345, pair, 144);
  const Bytes public_blob = EcdsaBlob(0x33534345, pair, 96);
  EXPECT_EQ(Bytes(private_blob.begin(), private_blob.begin() + 8), FromHex("4543533430000000"));

  // A signature that the openssl command made with pair A's d over this text.
  const std::string text = "message to sign";
  const Bytes outside = FromHex(
      "6d8eed21b353d4d342b02c24ec2404dd5d099724c3c94715648b85b5752509c55d7b69ed2798ecaf8bc261cba5d3b5f0"
      "761e4d6edc72f8b697ff897d5e2bdae008700d888ffc49d7d4bce03a652fc722f546b06341b90bf9b8363faa4aef248c");
  WinEcdsaKey verifier;
  ASSERT_TRUE(verifier.ImportBlob(public_blob.data(), public_blob.size()));
  verifier.Hash().Open(WinHash::kSha384);
  EXPECT_TRUE(verifier.Verify(outside.data(), text.data(), text.size()));
  verifier.Hash().Open(WinHash::kSha384);
  EXPECT_FALSE(verifier.Verify(outside.data(), "message to sigN", text.size()));

  WinEcdsaKey signer;
  ASSERT_TRUE(signer.ImportBlob(private_blob.data(), private_blob.size()));
  uint8_t signature[96];
  signer.Hash().Open(WinHash::kSha384);
  ASSERT_TRUE(signer.HashAndSign(text.data(), text.size(), signature));
  verifier.Hash().Open(WinHash::kSha384);
  EXPECT_TRUE(verifier.Verify(signature, text.data(), text.size()));
  signature[95] ^= 1;
  verifier.Hash().Open(WinHash::kSha384);
  EXPECT_FALSE(verifier.Verify(signature, text.data(), text.size()));

  // Refused blobs: another magic, a d of another key, a point off the curve, a short blob.
  Bytes other_magic = public_blob;
  other_magic[0] = 0x46;
  Bytes wrong_d = private_blob;
  wrong_d[151] ^= 1;
  Bytes off_curve = public_blob;
  off_curve[60] ^= 1;
  for (const Bytes& blob : {other_magic, wrong_d, off_curve, Bytes(public_blob.begin(), public_blob.end() - 1)}) {
    WinEcdsaKey key;
    EXPECT_FALSE(key.ImportBlob(blob.data(), blob.size()));
    EXPECT_FALSE(key.HasKey());
  }
}

// The shared secret as the openssl command derives it from the outside peer's
// private key and the helper's public key.
Bytes OpensslSharedSecret(const compat::testing::TempDir& dir, const Bytes& helper_blob) {
  // SubjectPublicKeyInfo of a P-384 key: fixed prefix, then the uncompressed point.
  const Bytes spki = Concat({FromHex("3076301006072a8648ce3d020106052b81040022036200"), Bytes{0x04},
                             Bytes(helper_blob.begin() + 8, helper_blob.end())});
  const std::string base64 = Base64Encode(std::string(spki.begin(), spki.end()));
  std::string pem = "-----BEGIN PUBLIC KEY-----\n";
  for (size_t i = 0; i < base64.size(); i += 64) pem += base64.substr(i, 64) + "\n";
  pem += "-----END PUBLIC KEY-----\n";
  WriteFile(dir / "peer.pem", kPeerPem);
  WriteFile(dir / "helper.pem", pem);
  const std::string command = "openssl pkeyutl -derive -inkey '" + (dir / "peer.pem") + "' -peerkey '" +
                              (dir / "helper.pem") + "' -out '" + (dir / "secret") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::string secret = ReadFile(dir / "secret");
  return Bytes(secret.begin(), secret.end());
}

TEST(CryptPrimitivesTest, EcdhBlobAndKeyDerivationMatchTheOpensslCommand) {
  compat::testing::TempDir dir;
  CKeyExchangeHelper helper;
  Bytes blob;
  ASSERT_TRUE(helper.ExportPublicKey(blob));
  ASSERT_EQ(blob.size(), 104u);
  EXPECT_EQ(Bytes(blob.begin(), blob.begin() + 8), FromHex("45434b3330000000"));

  const Bytes secret = OpensslSharedSecret(dir, blob);
  ASSERT_EQ(secret.size(), 48u);
  const Bytes peer_blob = Concat({Le32(0x334B4345), Le32(48), FromHex(kPeerXY)});
  for (const std::u16string_view algorithm : {std::u16string_view(u"WinAES256"), std::u16string_view(u"Salsa20/20")}) {
    Bytes key;
    ASSERT_TRUE(helper.DeriveKey(peer_blob, key, kLabelInitiatorToResponder, algorithm));
    const Bytes input = Concat({Utf16Le(kLabelInitiatorToResponder), secret, Utf16Le(algorithm)});
    EXPECT_EQ(input.size(), 36u + 48u + 2 * algorithm.size());
    uint8_t expected[32];
    Sha256(input.data(), input.size(), expected);
    EXPECT_EQ(key, Bytes(expected, expected + 32));
  }

  // Refused peer blobs: no key results.
  Bytes bad_magic = peer_blob;
  bad_magic[0] ^= 1;
  Bytes off_curve = peer_blob;
  off_curve[20] ^= 1;
  for (const Bytes& bad : {Bytes(), bad_magic, off_curve}) {
    CKeyExchangeHelper other;
    Bytes key{1};
    EXPECT_FALSE(other.DeriveKey(bad, key, kLabelInitiatorToResponder, u"WinAES256"));
    EXPECT_TRUE(key.empty());
  }
}

}  // namespace
}  // namespace Zantor
