#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/digests.h"
#include "framework/comm/crypto_primitives.h"
#include "platform/dbi/backup/decrypter.h"
#include "platform/dbi/backup/encrypter.h"
#include "platform/dbi/backup/tests/backup_test_support.h"

namespace {

using Zantor::ReferencePointer;

std::vector<uint8_t> Encrypted(TDBIEncrypter& encrypter, std::vector<uint8_t> data) {
  encrypter.Encrypt(data.data(), uint32_t(data.size()));
  return data;
}

TEST(Encrypter, AesRefusesPartBlocksBeforeChangingAnything) {
  ReferencePointer<TDBIEncrypter> used(CreateEncrypter("k", 1, kEncrypterAes, nullptr));
  ReferencePointer<TDBIEncrypter> fresh(CreateEncrypter("k", 1, kEncrypterAes, nullptr));
  std::vector<uint8_t> part(15, 0x5A);
  try {
    used->Encrypt(part.data(), uint32_t(part.size()));
    FAIL() << "no exception";
  } catch (const Zantor::EZantorCryptography& e) {
    EXPECT_STREQ(e.what(), "Unable to encrypt data.");
  }
  EXPECT_EQ(part, std::vector<uint8_t>(15, 0x5A));
  // The chaining value is still the first one.
  const std::vector<uint8_t> block(16, 1);
  EXPECT_EQ(Encrypted(*used, block), Encrypted(*fresh, block));
}

TEST(Encrypter, EmptyRangesChangeNothing) {
  for (uint32_t kind : {kEncrypterRc4, kEncrypterAes, kEncrypterSalsa20}) {
    ReferencePointer<TDBIEncrypter> a(CreateEncrypter("key", 3, kind, nullptr));
    ReferencePointer<TDBIEncrypter> b(CreateEncrypter("key", 3, kind, nullptr));
    uint8_t none = 0;
    a->Encrypt(&none, 0);
    EXPECT_EQ(Encrypted(*a, std::vector<uint8_t>(32, 0)), Encrypted(*b, std::vector<uint8_t>(32, 0))) << kind;
  }
}

TEST(Encrypter, KindsAndKeyIds) {
  const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  struct Case {
    uint32_t kind;
    uint32_t expected;
    const uint8_t* key_id;
  };
  const Case cases[] = {{0, kEncrypterAes, nullptr},          {1, kEncrypterRc4, id},
                        {2, kEncrypterAes, id},               {3, kEncrypterSalsa20, nullptr},
                        {0xFFFFFFFF, kEncrypterAes, nullptr}};
  for (const Case& c : cases) {
    ReferencePointer<TDBIEncrypter> encrypter(CreateEncrypter("key", 3, c.kind, c.key_id));
    EXPECT_EQ(encrypter->Kind, c.expected) << c.kind;
    EXPECT_EQ(encrypter->HasKeyID, c.key_id != nullptr) << c.kind;
    const uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(encrypter->KeyID, c.key_id ? c.key_id : zero, 16), 0) << c.kind;
  }
}

TEST(BackupEncrypter, AGivenKeyIsUsedAsItIsWithoutKeyId) {
  for (uint32_t kind : {0u, kEncrypterRc4, kEncrypterAes, kEncrypterSalsa20, 77u}) {
    for (uint32_t flags : {0u, kBackupRandomKey}) {
      SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(flags));
      ReferencePointer<TDBIEncrypter> chosen(CreateBackupEncrypter("secret", 6, kind, flags));
      ReferencePointer<TDBIEncrypter> direct(CreateEncrypter("secret", 6, kind, nullptr));
      ASSERT_TRUE(chosen);
      EXPECT_EQ(chosen->Kind, direct->Kind);
      EXPECT_EQ(chosen->Kind, kind == kEncrypterRc4 || kind == kEncrypterSalsa20 ? kind : kEncrypterAes);
      EXPECT_FALSE(chosen->HasKeyID);
      EXPECT_EQ(Encrypted(*chosen, Pattern(64)), Encrypted(*direct, Pattern(64)));
    }
  }
}

TEST(BackupEncrypter, NoKeyWithoutTheFlagIsUnencrypted) {
  for (uint32_t flags : {0u, 2u, 0xFFFFFFFEu}) {
    EXPECT_EQ(CreateBackupEncrypter(nullptr, 0, kEncrypterAes, flags), nullptr) << flags;
    EXPECT_EQ(CreateBackupEncrypter(nullptr, 16, kEncrypterRc4, flags), nullptr) << flags;
  }
}

// A drawn key: SHA-256 of the 16 key-ID bytes, so a reader rebuilds it from
// the key ID; two devices never share it.
TEST(BackupEncrypter, ADrawnKeyDiffersPerDeviceAndReadsBackFromItsKeyId) {
  for (uint32_t kind : {kEncrypterRc4, kEncrypterAes, kEncrypterSalsa20}) {
    SCOPED_TRACE(kind);
    ReferencePointer<TDBIEncrypter> first(CreateBackupEncrypter(nullptr, 0, kind, kBackupRandomKey | 6));
    ReferencePointer<TDBIEncrypter> second(CreateBackupEncrypter(nullptr, 0, kind, kBackupRandomKey));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->HasKeyID && second->HasKeyID);
    EXPECT_EQ(first->Kind, kind);
    EXPECT_NE(std::memcmp(first->KeyID, second->KeyID, 16), 0);
    first->SetPosition(4096);
    second->SetPosition(4096);
    std::vector<uint8_t> a = Encrypted(*first, Pattern(256));
    std::vector<uint8_t> b = Encrypted(*second, Pattern(256));
    EXPECT_NE(a, b);
    EXPECT_NE(a, Pattern(256));
    // The key is the digest of the key ID.
    uint8_t digest[32];
    Zantor::Sha256(first->KeyID, 16, digest);
    ReferencePointer<TDBIEncrypter> rebuilt(CreateEncrypter(digest, 32, kind, nullptr));
    rebuilt->SetPosition(4096);
    EXPECT_EQ(Encrypted(*rebuilt, Pattern(256)), a);
    for (auto* device : {&first, &second}) {
      uint8_t id[16];
      std::memcpy(id, (*device)->KeyID, 16);
      ReferencePointer<TDBIDecrypter> reader(TDBIDecrypter::CreateFromFileIdentity(id));
      ASSERT_TRUE(reader->SelectCipher(kind));
      std::vector<uint8_t> data = device == &first ? a : b;
      reader->Decrypt(data.data(), uint32_t(data.size()), 4096, 0);
      EXPECT_EQ(data, Pattern(256));
    }
    // One device's data does not read back with the other's key.
    uint8_t other[16];
    std::memcpy(other, second->KeyID, 16);
    ReferencePointer<TDBIDecrypter> wrong(TDBIDecrypter::CreateFromFileIdentity(other));
    ASSERT_TRUE(wrong->SelectCipher(kind));
    wrong->Decrypt(a.data(), uint32_t(a.size()), 4096, 0);
    EXPECT_NE(a, Pattern(256));
  }
}

}  // namespace
