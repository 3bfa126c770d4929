#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/base/blowfish.h"
#include "framework/base/exception.h"
#include "framework/base/signer.h"
#include "framework/base/stream_ciphers.h"

namespace Zantor {
namespace {

int32_t BlowfishCode(const std::function<void()>& call) {
  try {
    call();
  } catch (const EBlowFish& e) {
    return e.ErrorCode();
  }
  return -1;
}

TEST(BlowFish, ChainingAndModes) {
  const uint8_t key[] = {1, 2, 3, 4, 5, 6, 7, 8};
  CBlowFish cipher(key, sizeof key);
  uint8_t blocks[16] = {};
  cipher.EncryptRaw(blocks, sizeof blocks);
  EXPECT_NE(0, std::memcmp(blocks, blocks + 8, 8));
  uint8_t ecb[16];
  std::memcpy(ecb, blocks, 16);
  cipher.DecryptRaw(ecb, 16);
  const uint8_t zero[8] = {};
  EXPECT_EQ(0, std::memcmp(ecb, zero, 8));
  EXPECT_NE(0, std::memcmp(ecb + 8, zero, 8));
  uint8_t cbc[16];
  cipher.DecryptRaw(cbc, blocks, 16);
  EXPECT_EQ(0, std::memcmp(cbc, zero, 8));
  EXPECT_EQ(0, std::memcmp(cbc + 8, zero, 8));
  EXPECT_EQ(1, BlowfishCode([&] { cipher.EncryptRaw(blocks, 12); }));
  EXPECT_EQ(1, BlowfishCode([&] { cipher.DecryptRaw(blocks, 7); }));
}

TEST(BlowFish, KeyForms) {
  const char* text = "secret key";
  CBlowFish from_text(text, 0), explicit_length(text, uint32_t(std::strlen(text)));
  uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8];
  std::memcpy(b, a, 8);
  from_text.EncryptRaw(a, 8);
  explicit_length.EncryptRaw(b, 8);
  EXPECT_EQ(0, std::memcmp(a, b, 8));

  uint8_t long_key[60];
  for (int i = 0; i < 60; ++i) long_key[i] = uint8_t(i * 7 + 1);
  CBlowFish sixty(long_key, 60), fifty_six(long_key, 56);
  std::memset(a, 0, 8), std::memset(b, 0, 8);
  sixty.EncryptRaw(a, 8);
  fifty_six.EncryptRaw(b, 8);
  EXPECT_EQ(0, std::memcmp(a, b, 8));

  for (auto make : {+[] { CBlowFish c(nullptr, 4); }, +[] { CBlowFish c("", 0); }}) {
    try {
      make();
      ADD_FAILURE() << "an empty key was taken";
    } catch (const ZantorException& e) {
      EXPECT_EQ(e.ClassValue(), kClassInvalidParameter);
      EXPECT_STREQ(e.what(), "Parameter Key invalid in function Zantor::CBlowFish::Initialize");
    }
  }
}

TEST(BlowFish, DecryptRemovesPadsAndRefusesBadOnes) {
  const uint8_t key[] = {9, 9, 9};
  CBlowFish cipher(key, sizeof key);
  // "hello" + three pad bytes of 3, encrypted block by block.
  std::string text = std::string("hello") + "\x03\x03\x03";
  cipher.EncryptRaw(text.data(), 8);
  cipher.Decrypt(text);
  EXPECT_EQ(text, "hello");

  std::string bad(16, '\x09');
  cipher.EncryptRaw(bad.data(), 8);
  cipher.EncryptRaw(bad.data() + 8, 8);
  EXPECT_EQ(2, BlowfishCode([&] { cipher.Decrypt(bad); }));
  std::string odd(7, 'x');
  EXPECT_EQ(2, BlowfishCode([&] { cipher.Decrypt(odd); }));
  std::u16string six(6, u'a');
  EXPECT_EQ(2, BlowfishCode([&] { cipher.Decrypt(six); }));
  EXPECT_EQ(six, std::u16string(6, u'a'));  // refused before decrypting

  // UTF-16: "ab" + two pad units whose high byte is 4 (4 bytes = 2 units).
  std::u16string wide = {u'a', u'b', char16_t(0x0404), char16_t(0x0404)};
  std::string bytes(8, '\0');
  for (size_t i = 0; i < 4; ++i) bytes[2 * i] = char(wide[i] & 0xFF), bytes[2 * i + 1] = char(wide[i] >> 8);
  cipher.EncryptRaw(bytes.data(), 8);
  for (size_t i = 0; i < 4; ++i) wide[i] = char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
  cipher.Decrypt(wide);
  EXPECT_EQ(wide, u"ab");
  std::string empty;
  cipher.Decrypt(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(Salsa20, ContinuesTheKeyStreamAcrossCalls) {
  uint8_t key[32] = {0x80};
  Salsa20 whole(key, 32, 0, 0), pieces(key, 32, 0, 0);
  std::vector<uint8_t> a(300, 0), b(300, 0);
  whole.DeEncrypt(a.data(), a.data(), 300);
  size_t at = 0;
  for (uint32_t n : {10u, 60u, 100u, 64u, 1u, 65u}) {
    pieces.DeEncrypt(b.data() + at, b.data() + at, n);
    at += n;
  }
  EXPECT_EQ(a, b);
  // Exactly one block leaves nothing over; the next call starts a new block.
  Salsa20 blocks(key, 32, 0, 0);
  std::vector<uint8_t> c(128, 0);
  blocks.DeEncrypt(c.data(), c.data(), 64);
  blocks.DeEncrypt(c.data() + 64, c.data() + 64, 64);
  EXPECT_TRUE(std::equal(c.begin(), c.end(), a.begin()));
  blocks.Restart(0, 0);
  std::vector<uint8_t> d(64, 0);
  blocks.DeEncrypt(d.data(), d.data(), 64);
  EXPECT_TRUE(std::equal(d.begin(), d.end(), a.begin()));
  // Another nonce, another stream.
  blocks.Restart(1, 0);
  std::vector<uint8_t> e(64, 0);
  blocks.DeEncrypt(e.data(), e.data(), 64);
  EXPECT_FALSE(std::equal(e.begin(), e.end(), a.begin()));
}

TEST(Salsa20, ArgumentChecksInOrder) {
  uint8_t key[32] = {};
  Salsa20 cipher(key, 32, 0, 0);
  uint8_t buffer[4] = {};
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { cipher.DeEncrypt(nullptr, nullptr, 0); }, "Parameter OutData invalid in function Salsa20::DeEncrypt"},
      {[&] { cipher.DeEncrypt(buffer, nullptr, 0); }, "Parameter InData invalid in function Salsa20::DeEncrypt"},
      {[&] { cipher.DeEncrypt(buffer, buffer, 0); }, "Parameter Size invalid in function Salsa20::DeEncrypt"},
  };
  for (const auto& [call, text] : cases) {
    try {
      call();
      ADD_FAILURE() << text;
    } catch (const ZantorException& e) {
      EXPECT_STREQ(e.what(), text);
    }
  }
  EXPECT_THROW(Salsa20(key, 31, 0, 0), ZantorException);
}

// The key stream block by block, as plain scalar code: the routine the
// cipher's output must match byte for byte.
class ScalarSalsa20 {
 public:
  ScalarSalsa20(const uint8_t* key, uint32_t nonce0, uint32_t nonce1, uint64_t block = 0) {
    state_[0] = 0x61707865, state_[5] = 0x3320646e, state_[10] = 0x79622d32, state_[15] = 0x6b206574;
    for (int i = 0; i < 4; ++i) {
      state_[1 + i] = Load(key + 4 * i);
      state_[11 + i] = Load(key + 16 + 4 * i);
    }
    state_[6] = nonce0, state_[7] = nonce1, state_[8] = uint32_t(block), state_[9] = uint32_t(block >> 32);
  }

  std::vector<uint8_t> Stream(size_t length) {
    std::vector<uint8_t> out;
    while (out.size() < length) {
      uint32_t x[16];
      std::memcpy(x, state_, sizeof x);
      for (int round = 0; round < 10; ++round) {
        Quarter(x[0], x[4], x[8], x[12]), Quarter(x[5], x[9], x[13], x[1]);
        Quarter(x[10], x[14], x[2], x[6]), Quarter(x[15], x[3], x[7], x[11]);
        Quarter(x[0], x[1], x[2], x[3]), Quarter(x[5], x[6], x[7], x[4]);
        Quarter(x[10], x[11], x[8], x[9]), Quarter(x[15], x[12], x[13], x[14]);
      }
      for (int i = 0; i < 16; ++i) {
        const uint32_t v = x[i] + state_[i];
        for (int b = 0; b < 4; ++b) out.push_back(uint8_t(v >> (8 * b)));
      }
      if (++state_[8] == 0) ++state_[9];
    }
    out.resize(length);
    return out;
  }

 private:
  static uint32_t Load(const uint8_t* p) { return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
  static uint32_t Rotl(uint32_t v, int n) { return v << n | v >> (32 - n); }
  static void Quarter(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) {
    b ^= Rotl(a + d, 7), c ^= Rotl(b + a, 9), d ^= Rotl(c + b, 13), a ^= Rotl(d + c, 18);
  }
  uint32_t state_[16];
};

TEST(Salsa20, MatchesTheScalarRoutineForAnySplitOfTheData) {
  // The reference itself gives the published first block of key 80 00 .. 00.
  uint8_t published_key[32] = {0x80};
  const std::vector<uint8_t> first = ScalarSalsa20(published_key, 0, 0).Stream(64);
  const uint8_t published[16] = {0xe3, 0xbe, 0x8f, 0xdd, 0x8b, 0xec, 0xa2, 0xe3,
                                 0xea, 0x8e, 0xf9, 0x47, 0x5b, 0x29, 0xa6, 0xe7};
  ASSERT_TRUE(std::equal(published, published + 16, first.begin()));
  EXPECT_EQ(first[63], 0x17);

  std::mt19937 random(164);
  auto below = [&](uint32_t n) { return uint32_t(random() % n); };
  for (int trial = 0; trial < 300; ++trial) {
    uint8_t key[32];
    for (uint8_t& byte : key) byte = uint8_t(random());
    const uint32_t nonce0 = uint32_t(random()), nonce1 = trial % 7 == 0 ? 0xFFFFFFFFu : uint32_t(random());
    // Mostly short data, some packet-sized, some whole blocks.
    const uint32_t length = trial % 5 == 0 ? 1 + below(140000) : trial % 5 == 1 ? 64 * (1 + below(40)) : 1 + below(3000);
    std::vector<uint8_t> data(length);
    for (uint8_t& byte : data) byte = uint8_t(random());
    std::vector<uint8_t> expected = ScalarSalsa20(key, nonce0, nonce1).Stream(length);
    for (uint32_t i = 0; i < length; ++i) expected[i] ^= data[i];

    // Pieces of random sizes around the block length and beyond, in place or
    // into another buffer.
    Salsa20 cipher(key, 32, nonce0, nonce1);
    std::vector<uint8_t> out(data);
    const bool in_place = trial % 2 == 0;
    const std::vector<uint8_t> source(data);
    uint32_t at = 0;
    while (at < length) {
      const uint32_t kind = below(4);
      uint32_t piece = kind == 0 ? 1 + below(70) : kind == 1 ? 64 * (1 + below(4)) : kind == 2 ? 1 + below(1500)
                                                                                          : 1 + below(length);
      piece = std::min(piece, length - at);
      ASSERT_EQ(cipher.DeEncrypt(out.data() + at, (in_place ? out.data() : source.data()) + at, piece), piece);
      at += piece;
    }
    ASSERT_EQ(out, expected) << "trial " << trial << ", length " << length;

    // A restart anywhere in a block begins the new nonce's stream.
    const uint32_t other = uint32_t(random());
    cipher.Restart(other, nonce1);
    std::vector<uint8_t> again(1 + below(700), 0);
    const uint32_t split = below(uint32_t(again.size()));
    if (split > 0) cipher.DeEncrypt(again.data(), again.data(), split);
    cipher.DeEncrypt(again.data() + split, again.data() + split, uint32_t(again.size()) - split);
    ASSERT_EQ(again, ScalarSalsa20(key, other, nonce1).Stream(again.size())) << "trial " << trial;
  }
}

TEST(Salsa20, BlockNumbersCarryIntoTheirHighWord) {
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = uint8_t(7 * i + 1);
  // Streams that cross a 2^32 block boundary at each position of a group of
  // blocks, and the 64-bit counter's wrap to 0.
  const uint64_t starts[] = {0xFFFFFFFFull - 20, 0xFFFFFFF0ull, 0xFFFFFFF1ull, 0xFFFFFFFFull, 0x1FFFFFFF8ull,
                             0xFFFFFFFFFFFFFFF9ull};
  for (const uint64_t start : starts) {
    Salsa20 cipher(key, 32, 5, 6);
    cipher.Restart(5, 6, start);
    std::vector<uint8_t> out(64 * 40 + 5, 0);
    cipher.DeEncrypt(out.data(), out.data(), 3);
    cipher.DeEncrypt(out.data() + 3, out.data() + 3, uint32_t(out.size()) - 3);
    std::vector<uint8_t> expected = ScalarSalsa20(key, 5, 6, start).Stream(out.size());
    EXPECT_EQ(out, expected) << std::hex << start;
  }
}

TEST(Rc4, KeyFormsAndNullKey) {
  Rc4 text_key, explicit_key, null_key;
  text_key.SetKey("Key", 0);
  explicit_key.SetKey("Key", 3);
  null_key.SetKey(nullptr, 0);
  uint8_t a[20] = {}, b[20] = {}, c[20] = {};
  text_key.Process(a, 13);
  text_key.Process(a + 13, 7);
  explicit_key.Process(b, 20);
  EXPECT_EQ(0, std::memcmp(a, b, 20));
  null_key.Process(c, 3);
  // Identity permutation: the first key stream byte is S[1 + 1] = 2.
  EXPECT_EQ(c[0], 2);
}

TEST(RsaPrivateEncrypt, RefusesKeysThatCannotTakeTheBlock) {
  RsaPrivateKeyRecord key{};
  const uint8_t input[34] = {};
  uint8_t out[128];
  uint32_t length = 0;
  for (uint32_t bits : {0u, 1025u, 4096u, 352u}) {
    key.modulus_bits = bits;
    EXPECT_EQ(RsaPrivateEncrypt(out, &length, input, sizeof input, key), kRsaModulusTooShort) << bits;
  }
  // 45 bytes are enough for the length test; a zero modulus is below any block.
  key.modulus_bits = 360;
  EXPECT_EQ(RsaPrivateEncrypt(out, &length, input, sizeof input, key), kRsaBlockNotBelowModulus);
  DigestSigner signer;
  key.modulus_bits = 352;
  EXPECT_EQ(signer.Finish(out, &length, key), kSignerKeyOperationFailed);
}

}  // namespace
}  // namespace Zantor
