// Text digests, the encoded password forms and the internal form.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/base64.h"
#include "framework/base/exception.h"
#include "framework/base/digests.h"
#include "platform/dbi/server/passwords.h"
#include "platform/dbi/server/tests/password_test_support.h"

namespace {

const std::u16string kSha512OfNothing =
    u"cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
    u"47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e";
// SHA-512 of "abc" (FIPS 180-4 example).
const std::u16string kSha512OfAbc =
    u"ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
    u"2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";

std::string Encode(std::u16string_view text, int32_t mode, const std::vector<uint8_t>* key = nullptr) {
  std::string encoded;
  const uint8_t none = 0;
  const void* data = key == nullptr ? nullptr : key->empty() ? &none : key->data();
  EXPECT_TRUE(EncodeString(text.data(), text.size(), data, key == nullptr ? 0 : key->size(), mode, encoded));
  return encoded;
}

// The digest text, or "false".
std::u16string Decode(const std::string& encoded, const std::vector<uint8_t>* key = nullptr) {
  std::u16string digest = u"left over";
  const bool ok = key == nullptr ? DecodeStringToDigest(encoded.data(), encoded.size(), nullptr, 0, digest)
                                 : DecodeStringToDigest(std::vector<uint8_t>(encoded.begin(), encoded.end()), *key,
                                                        digest);
  if (!ok) {
    EXPECT_EQ(digest, u"") << encoded;
    return u"false";
  }
  return digest;
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out(2 * bytes.size() + 1, '\0');
  Zantor::HexDigits(bytes.data(), bytes.size(), out.data());
  out.pop_back();
  return out;
}

TEST(PasswordDigest, TextAndBytes) {
  EXPECT_EQ(DigestText(u""), kSha512OfNothing);
  EXPECT_EQ(DigestBytes(nullptr, 0), kSha512OfNothing);
  EXPECT_EQ(DigestBytes("abc", 3), kSha512OfAbc);
  EXPECT_EQ(DigestText(u"abc"), DigestBytes("a\0b\0c\0", 6));
  EXPECT_NE(DigestText(u"abc"), kSha512OfAbc);
}

using EncodedPasswordTest = PasswordTest;

TEST_F(EncodedPasswordTest, PlainFormIsFixedAndOpensToTheDigest) {
  for (const std::u16string text : {u"", u"Passwort", u"p\u00e4ss \u20ac\U0001F600"}) {
    const std::string encoded = Encode(text, kEncodePlain);
    ASSERT_EQ(encoded.size(), 101u);
    EXPECT_EQ(encoded[0], 'N');
    EXPECT_EQ(encoded.substr(87, 2), "==");
    EXPECT_EQ(Encode(text, kEncodePlain), encoded);
    EXPECT_EQ(Decode(encoded), DigestText(text));
  }
}

TEST_F(EncodedPasswordTest, ModeSelectsTheForm) {
  const struct {
    int32_t mode;
    char letter;
  } rows[] = {{INT32_MIN, 'M'}, {-1, 'M'}, {0, 'M'}, {1, 'U'}, {2, 'N'}, {255, 'N'}, {INT32_MAX, 'N'}};
  for (const auto& row : rows) {
    const std::string encoded = Encode(u"x", row.mode);
    EXPECT_EQ(encoded[0], row.letter) << row.mode;
    EXPECT_EQ(Decode(encoded), DigestText(u"x")) << row.mode;
  }
  EXPECT_EQ(Encode(u"x", 255), Encode(u"x", 2));
}

TEST_F(EncodedPasswordTest, ProtectedFormsDifferOnEveryCallAndNeedTheirKey) {
  const std::vector<uint8_t> key = {1, 2, 3, 4, 5};
  const std::vector<uint8_t> other = {1, 2, 3, 4, 6};
  for (int32_t mode : {kEncodeMachineScope, kEncodeUserScope}) {
    const std::string first = Encode(u"secret", mode, &key);
    const std::string second = Encode(u"secret", mode, &key);
    EXPECT_NE(first, second);
    EXPECT_EQ(Decode(first, &key), DigestText(u"secret"));
    EXPECT_EQ(Decode(second, &key), DigestText(u"secret"));
    EXPECT_EQ(Decode(first, &other), u"false");
    EXPECT_EQ(Decode(first), u"false");
  }
}

TEST_F(EncodedPasswordTest, KeyOfLengthZeroIsTheDefaultKey) {
  const std::vector<uint8_t> empty;
  EXPECT_EQ(Encode(u"abc", kEncodePlain, &empty), Encode(u"abc", kEncodePlain));
  EXPECT_EQ(Decode(Encode(u"abc", kEncodeMachineScope, &empty)), DigestText(u"abc"));
  EXPECT_EQ(Decode(Encode(u"abc", kEncodePlain), &empty), DigestText(u"abc"));
  const std::vector<uint8_t> key = {0x00, 0x11, 0x22, 0x33};
  EXPECT_NE(Encode(u"abc", kEncodePlain, &key), Encode(u"abc", kEncodePlain));
}

// The plain form's check: another key gives an error, not another digest. The
// first 89 characters are the form without the check, which earlier readers
// take and which still opens, unchecked.
TEST_F(EncodedPasswordTest, PlainFormRefusesAnotherKey) {
  const std::vector<uint8_t> key = {0x00, 0x11, 0x22, 0x33};
  const std::vector<uint8_t> other = {0x00, 0x11, 0x22, 0x34};
  const std::string encoded = Encode(u"abc", kEncodePlain, &key);
  EXPECT_EQ(Decode(encoded, &key), DigestText(u"abc"));
  EXPECT_EQ(Decode(encoded, &other), u"false");
  EXPECT_EQ(Decode(encoded), u"false");
  const std::string unchecked = encoded.substr(0, 89);
  EXPECT_EQ(Decode(unchecked, &key), DigestText(u"abc"));
  const std::u16string wrong = Decode(unchecked, &other);
  EXPECT_EQ(wrong.size(), kPasswordDigestTextLength);
  EXPECT_NE(wrong, DigestText(u"abc"));
  // The earlier Base64 reading ends at the padding: it takes the same 64 bytes.
  std::vector<uint8_t> whole;
  std::vector<uint8_t> first;
  ASSERT_TRUE(Zantor::Base64Decode(encoded.substr(1), whole));
  ASSERT_TRUE(Zantor::Base64Decode(unchecked.substr(1), first));
  EXPECT_EQ(whole, first);
  EXPECT_EQ(whole.size(), kPasswordDigestLength);
  // A check that is changed, cut or lengthened is refused.
  std::string changed = encoded;
  changed[92] = changed[92] == 'A' ? 'B' : 'A';
  for (const std::string& text : {changed, encoded.substr(0, 100), encoded + "A", unchecked + "=", unchecked + "*"}) {
    EXPECT_EQ(Decode(text, &key), u"false") << text;
  }
}

TEST_F(EncodedPasswordTest, BrokenTextsDecodeToFalse) {
  const std::string plain = Encode(u"abc", kEncodePlain);
  const std::string machine = Encode(u"abc", kEncodeMachineScope);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Zantor::Base64Decode(plain.substr(1), bytes));
  const std::string short_plain = "N" + Zantor::Base64Encode(bytes.data(), 63, 0);
  bytes.push_back(0);
  const std::string long_plain = "N" + Zantor::Base64Encode(bytes.data(), 65, 0);
  std::vector<uint8_t> blob;
  ASSERT_TRUE(Zantor::Base64Decode(machine.substr(1), blob));
  blob.back() ^= 1;
  const std::string tampered = "M" + Zantor::Base64Encode(blob.data(), blob.size(), 0);
  const std::string rows[] = {
      "",                                   // empty
      "N",                                  // no bytes
      "X" + plain.substr(1),                // unknown form
      "n" + plain.substr(1),                // letters are case-sensitive
      short_plain,                          // 63 bytes
      long_plain,                           // 65 bytes
      "N" + plain.substr(1, 40) + "*" + plain.substr(41),  // not Base64
      "M" + plain.substr(1),                // 64 bytes that are no protected blob
      "U" + plain.substr(1),
      tampered,                             // blob changed
      "M" + Zantor::Base64Encode("HZDP\x01\x00", 6, 0),  // header only
  };
  for (const std::string& row : rows) EXPECT_EQ(Decode(row), u"false") << row;
}

TEST_F(EncodedPasswordTest, InternalFormIsTheHexOfThePlainFormsBytes) {
  EXPECT_EQ(Wide(InternalEncodeString(u"abc", nullptr, 0)), DigestText(u"abc"));
  const uint8_t zero = 0;
  EXPECT_EQ(Wide(InternalEncodeString(u"abc", &zero, 0)), DigestText(u"abc")) << "no default key here";
  const std::vector<uint8_t> key = {0x00, 0x11, 0x22, 0x33};
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(Zantor::Base64Decode(Encode(u"abc", kEncodePlain, &key).substr(1), bytes));
  EXPECT_EQ(InternalEncodeString(u"abc", key.data(), key.size()), Hex(bytes));
  // Only the first 56 key bytes count.
  std::vector<uint8_t> long_key(56, 0x5a);
  const std::string cut = InternalEncodeString(u"abc", long_key.data(), long_key.size());
  long_key.push_back(0x01);
  EXPECT_EQ(InternalEncodeString(u"abc", long_key.data(), long_key.size()), cut);
}

TEST_F(EncodedPasswordTest, DefaultKeyIsASetting) {
  const std::string built_in = Encode(u"abc", kEncodePlain);
  const std::vector<uint8_t> key = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe,
                                    0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  SetBinary("DefaultPasswordKey", std::string(key.begin(), key.end()));
  const std::string configured = Encode(u"abc", kEncodePlain);
  EXPECT_NE(configured, built_in);
  EXPECT_EQ(configured, Encode(u"abc", kEncodePlain, &key));
  EXPECT_EQ(Decode(configured), DigestText(u"abc"));
}

TEST_F(EncodedPasswordTest, MisshapenDefaultKeyIsRefusedNotReplaced) {
  const std::string built_in = Encode(u"abc", kEncodePlain);
  for (const bool text : {false, true}) {
    if (text) {
      SetString("DefaultPasswordKey", "0123456789abcdef");
    } else {
      SetBinary("DefaultPasswordKey", std::string(15, 'k'));
    }
    std::string encoded = "left over";
    try {
      EncodeString(u"abc", 3, nullptr, 0, kEncodePlain, encoded);
      ADD_FAILURE() << "no error";
    } catch (const Zantor::ZantorException& e) {
      EXPECT_EQ(e.ClassValue(), Zantor::kClassInvalidParameter);
      EXPECT_NE(e.Message().find("DefaultPasswordKey"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(encoded, "");
    EXPECT_EQ(Decode(built_in), u"false");
  }
}

TEST(PasswordHex, HexToBytes) {
  const struct {
    const char* text;
    size_t count;
    bool ok;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {"00ff7F", 3, true, {0x00, 0xff, 0x7f}},
      {"aBcD", 2, true, {0xab, 0xcd}},
      {"abcdef", 2, true, {0xab, 0xcd}},  // only the pairs asked for
      {"", 0, true, {}},
      {"abc", 2, false, {}},
      {"0g", 1, false, {}},
      {"-1", 1, false, {}},
      {" 1", 1, false, {}},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> out(row.count);
    EXPECT_EQ(HexToBytes(row.text, row.count, out.data()), row.ok) << row.text;
    if (row.ok) {
      EXPECT_EQ(out, row.bytes) << row.text;
    }
  }
}

}  // namespace
