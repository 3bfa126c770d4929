#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/comm/crypto_primitives.h"
#include "platform/dbi/backup/encrypter.h"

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

}  // namespace
