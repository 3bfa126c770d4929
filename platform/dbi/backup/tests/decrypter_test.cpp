/*
 * Checks that TDBIDecrypter undoes what the matching encrypter wrote with RC4, AES and Salsa20,
 * and that it derives its key, picks its cipher and wipes its secrets as expected. The tests build
 * a decrypter from key material, select a cipher kind, then decrypt a buffer given its length and
 * the low and high halves of its position. AES is also compared with a cipher object built by
 * hand, so that a mistake shared by encrypter and decrypter would show. The AES object counter and
 * the destruction hook are static and shared by all tests.
 */
#include "platform/dbi/backup/decrypter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/base/digests.h"
#include "framework/comm/crypto_primitives.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/encrypter.h"
#include "platform/dbi/backup/tests/backup_test_support.h"

namespace {

using Zantor::ReferencePointer;

// The length has to be given: a length of 0 would make the constructor measure the material as
// text. A refused kind is reported, but the decrypter is still returned.
ReferencePointer<TDBIDecrypter> Make(const std::string& material, uint32_t kind) {
  ReferencePointer<TDBIDecrypter> d(new TDBIDecrypter(material.data(), uint32_t(material.size())));
  EXPECT_TRUE(d->SelectCipher(kind));
  return d;
}

TEST(Decrypter, Rc4RestartsItsKeyStreamAtEveryCall) {
  const auto d = Make("backup key", kBackupCipherRc4);
  ReferencePointer<TDBIEncrypter> e(CreateEncrypter("backup key", 10, kEncrypterRc4, nullptr));
  std::vector<uint8_t> cipher = Pattern(300);
  e->Encrypt(cipher.data(), uint32_t(cipher.size()));
  std::vector<uint8_t> a = cipher, b = cipher;
  // The two positions differ, yet both copies come back whole, because RC4 takes no account of the
  // position.
  d->Decrypt(a.data(), uint32_t(a.size()), 1, 2);
  d->Decrypt(b.data(), uint32_t(b.size()), 99, 0);
  EXPECT_EQ(a, Pattern(300));
  EXPECT_EQ(b, Pattern(300));
}

TEST(Decrypter, EachKindReadsWhatTheEncrypterWroteAtItsPosition) {
  for (uint32_t kind : {kBackupCipherRc4, kBackupCipherAes, kBackupCipherSalsa20}) {
    // The last position, 2^32 + 16, splits into a low half of 16 and a high half of 1. If AES or
    // Salsa20 dropped the high half, it would decrypt as if at 16 and the data would not match.
    for (uint64_t p : {uint64_t(0), uint64_t(4096), (uint64_t(1) << 32) + 16}) {
      SCOPED_TRACE(std::to_string(kind) + " at " + std::to_string(p));
      ReferencePointer<TDBIEncrypter> e(CreateEncrypter("k3y", 3, kind, nullptr));
      const auto d = Make("k3y", kind);
      std::vector<uint8_t> data = Pattern(4096);
      e->SetPosition(p);
      e->Encrypt(data.data(), uint32_t(data.size()));
      EXPECT_NE(data, Pattern(4096));
      d->Decrypt(data.data(), uint32_t(data.size()), uint32_t(p), uint32_t(p >> 32));
      EXPECT_EQ(data, Pattern(4096));
    }
  }
}

TEST(Decrypter, AesUsesTheRestartVectorAndTheDigestKey) {
  const auto d = Make("material", kBackupCipherAes);
  uint8_t key[32];
  Zantor::Sha256("material", 8, key);
  EXPECT_EQ(std::memcmp(d->Key, key, 32), 0);
  const std::array<uint8_t, 16> iv = AesRestartVector(0, 0);
  const uint8_t expected_iv[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(iv.data(), expected_iv, 16), 0);
  uint8_t start[16];
  std::memcpy(start, expected_iv, 16);
  Zantor::WinAesCipher reference(key, 32, start);
  std::vector<uint8_t> cipher = Pattern(64);
  reference.Encrypt(cipher.data(), 64, cipher.data());
  d->Decrypt(cipher.data(), 64, 0, 0);
  EXPECT_EQ(cipher, Pattern(64));
  // 15 bytes are not a whole number of 16-byte AES blocks, so the call throws.
  std::vector<uint8_t> part(15);
  try {
    d->Decrypt(part.data(), 15, 0, 0);
    FAIL() << "no exception";
  } catch (const Zantor::EZantorCryptography& e) {
    EXPECT_STREQ(e.what(), "Unable to decrypt data.");
  }
}

TEST(Decrypter, SelectCipherKeepsOneObjectPerKindAndRefusesUnknownKinds) {
  ReferencePointer<TDBIDecrypter> d(new TDBIDecrypter("abc", 3));
  EXPECT_EQ(d->CipherKind, 0u);
  // The counter is static and other tests raise it as well, so only the difference from this
  // reading counts.
  const uint32_t before = TDBIDecrypter::AesObjectsCreated.load();
  EXPECT_TRUE(d->SelectCipher(2));
  EXPECT_TRUE(d->SelectCipher(2));
  EXPECT_EQ(TDBIDecrypter::AesObjectsCreated.load(), before + 1);
  Zantor::WinAesCipher* aes = d->Aes.get();
  // A refused kind leaves the selection as it was, here at 2.
  EXPECT_FALSE(d->SelectCipher(4));
  EXPECT_FALSE(d->SelectCipher(0xFFFFFFFF));
  EXPECT_EQ(d->CipherKind, 2u);
  // Other kinds keep the objects made before; back at 2 the AES object is new.
  EXPECT_TRUE(d->SelectCipher(3));
  EXPECT_TRUE(d->Salsa);
  EXPECT_TRUE(d->SelectCipher(1));
  EXPECT_EQ(d->Aes.get(), aes);
  EXPECT_TRUE(d->SelectCipher(2));
  EXPECT_EQ(TDBIDecrypter::AesObjectsCreated.load(), before + 2);
  // Kind 0 leaves data alone.
  ReferencePointer<TDBIDecrypter> none(new TDBIDecrypter("abc", 3));
  std::vector<uint8_t> data = Pattern(33);
  none->Decrypt(data.data(), 33, 0, 0);
  EXPECT_EQ(data, Pattern(33));
}

TEST(Decrypter, KeyFromTheFileIdentity) {
  uint8_t id[16];
  for (int i = 0; i < 16; ++i) id[i] = uint8_t(i);
  uint8_t material[32], key[32];
  // The identifier is hashed twice: its digest is the material, and the digest of that material is
  // the AES key.
  Zantor::Sha256(id, 16, material);
  Zantor::Sha256(material, 32, key);
  ReferencePointer<TDBIDecrypter> d(TDBIDecrypter::CreateFromFileIdentity(id));
  EXPECT_EQ(std::memcmp(d->Key, key, 32), 0);
  ASSERT_TRUE(d->SelectCipher(kBackupCipherAes));
  // The vector belongs to position 4096, so the data below has to be decrypted at 4096 too.
  const std::array<uint8_t, 16> iv = AesRestartVector(4096, 0);
  uint8_t start[16];
  std::memcpy(start, iv.data(), 16);
  Zantor::WinAesCipher reference(key, 32, start);
  std::vector<uint8_t> data = Pattern(32);
  reference.Encrypt(data.data(), 32, data.data());
  d->Decrypt(data.data(), 32, 4096, 0);
  EXPECT_EQ(data, Pattern(32));
  // RC4 is keyed with the material SHA-256(identifier).
  ReferencePointer<TDBIEncrypter> rc4(CreateEncrypter(material, 32, kEncrypterRc4, id));
  ASSERT_TRUE(d->SelectCipher(kBackupCipherRc4));
  data = Pattern(50);
  rc4->Encrypt(data.data(), 50);
  d->Decrypt(data.data(), 50, 0, 0);
  EXPECT_EQ(data, Pattern(50));
}

TEST(Decrypter, TextMaterialStopsAt256Bytes) {
  std::string text(300, 'q');
  // RC4 repeats its key while it builds its state, so a text of one repeated letter would act the
  // same at any length. The running alphabet tells a length of 100 from one of 256.
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
  // With length 0 the material is zero-terminated text, and of these 300 bytes the first 256 are
  // used.
  ReferencePointer<TDBIDecrypter> d(new TDBIDecrypter(text.data(), 0));
  ASSERT_TRUE(d->SelectCipher(kBackupCipherRc4));
  ReferencePointer<TDBIEncrypter> e(CreateEncrypter(text.data(), 256, kEncrypterRc4, nullptr));
  std::vector<uint8_t> data = Pattern(64);
  e->Encrypt(data.data(), 64);
  d->Decrypt(data.data(), 64, 0, 0);
  EXPECT_EQ(data, Pattern(64));
}

// Findings of the destruction hook, kept outside the decrypter because it no longer exists when
// the test checks them.
struct Wiped {
  bool called = false;
  bool key_zero = false;
  bool permutations_zero = false;
};
Wiped g_wiped;

TEST(Decrypter, DestructionWipesTheKeyAndBothPermutations) {
  g_wiped = {};
  TDBIDecrypter::OnDestroyed = [](const TDBIDecrypter& d) {
    g_wiped.called = true;
    // The zero block is as large as Rc4State and serves for Key too, which holds as long as Key is
    // no larger.
    const uint8_t zero[sizeof d.Rc4State] = {};
    g_wiped.key_zero = std::memcmp(d.Key, zero, sizeof d.Key) == 0;
    g_wiped.permutations_zero = std::memcmp(&d.Rc4State, zero, sizeof d.Rc4State) == 0;
  };
  {
    // Leaving this block drops the last reference, so the hook runs before the checks below.
    ReferencePointer<TDBIDecrypter> d(new TDBIDecrypter("secret", 6));
    ASSERT_TRUE(d->SelectCipher(kBackupCipherRc4));
    std::vector<uint8_t> data(8);
    d->Decrypt(data.data(), 8, 0, 0);
  }
  // Left in place, the hook would also run for the decrypters of later tests.
  TDBIDecrypter::OnDestroyed = nullptr;
  EXPECT_TRUE(g_wiped.called);
  EXPECT_TRUE(g_wiped.key_zero);
  EXPECT_TRUE(g_wiped.permutations_zero);
}

}  // namespace
