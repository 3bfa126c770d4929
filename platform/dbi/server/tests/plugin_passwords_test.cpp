// Plug-in password records and the login text scramble.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/base64.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/server/passwords.h"
#include "platform/dbi/server/tests/password_test_support.h"

namespace {

using Record = std::vector<uint8_t>;

Record Seal(const std::string& text, int32_t reserved) {
  return MrvSecrets::EncodePluginPassword(text.data(), text.size(), reserved);
}

std::string Open(const Record& record) { return MrvSecrets::DecodePluginPassword(record.data(), record.size()); }

using PluginPasswordTest = PasswordTest;

TEST_F(PluginPasswordTest, RecordsOpenToTheirTextWithTheKindsShape) {
  const std::string texts[] = {"", "x", "secret", std::string("nul\0inside", 10), std::string(15, 'a'),
                               std::string(16, 'b'), std::string(300, 'c'), "p\xc3\xa4sswort"};
  for (int32_t reserved : {0, 1}) {
    const uint8_t* tag = reserved == 0 ? kPluginTagA : kPluginTagB;
    for (const std::string& text : texts) {
      const Record record = Seal(text, reserved);
      ASSERT_GE(record.size(), kPluginRecordHeader + text.size());
      EXPECT_EQ(std::memcmp(record.data(), tag, 8), 0);
      EXPECT_EQ(Open(record), text) << reserved << " " << text;
      const size_t padding = record.size() - kPluginRecordHeader - text.size();
      if (reserved == 0) {
        EXPECT_LE(padding, 2u * 63);
      } else {
        EXPECT_EQ((record.size() - 8) % 16, 0u);
        EXPECT_LE(padding, 2u * 63 + 15);
      }
      // The text is sealed, not carried.
      if (text.size() >= 6) {
        EXPECT_EQ(std::search(record.begin(), record.end(), text.begin(), text.end()), record.end());
      }
    }
  }
}

TEST_F(PluginPasswordTest, EveryRecordIsNew) {
  std::set<Record> seen;
  std::set<size_t> sizes;
  for (int i = 0; i < 40; ++i) {
    const Record record = Seal("secret", 0);
    EXPECT_TRUE(seen.insert(record).second);
    sizes.insert(record.size());
  }
  EXPECT_GT(sizes.size(), 1u) << "the padding lengths come from the random bytes";
}

TEST_F(PluginPasswordTest, NullTextIsEmpty) {
  const Record record = MrvSecrets::EncodePluginPassword(nullptr, 12, 1);
  EXPECT_EQ(Open(record), "");
  EXPECT_EQ((record.size() - 8) % 16, 0u);
}

TEST_F(PluginPasswordTest, ReservedOtherThanZeroOrOneIsRefused) {
  for (int32_t reserved : {2, -1, 255}) {
    try {
      Seal("x", reserved);
      ADD_FAILURE() << reserved;
    } catch (const Zantor::ZantorException& e) {
      EXPECT_EQ(e.ClassValue(), 1);
      EXPECT_EQ(e.ErrorCode(), 0);
      EXPECT_STREQ(e.what(), "Parameter Reserved invalid in function MrvSecrets::EncodePluginPassword");
    }
  }
}

TEST_F(PluginPasswordTest, BrokenRecordsOpenToNothing) {
  const Record a = Seal("secret", 0);
  const Record b = Seal("secret", 1);
  Record unknown_tag = a;
  unknown_tag[7] ^= 0x01;
  Record short_b(kPluginTagB, kPluginTagB + 8);
  short_b.resize(28);
  const struct {
    const char* name;
    Record record;
  } rows[] = {
      {"empty", {}},
      {"27 bytes", Record(a.begin(), a.begin() + 27)},
      {"unknown tag", unknown_tag},
      {"kind B of 8 + 20 bytes", short_b},
      {"kind B not whole blocks", Record(b.begin(), b.end() - 1)},
      {"tag of A, body of B", [&] {
         Record r = b;
         std::memcpy(r.data(), kPluginTagA, 8);
         return r;
       }()},
  };
  for (const auto& row : rows) EXPECT_EQ(Open(row.record), "") << row.name;
  EXPECT_EQ(MrvSecrets::DecodePluginPassword(nullptr, 100), "");
}

TEST_F(PluginPasswordTest, TextMustFitTheRecord) {
  // Salsa20 is a stream: flipping sealed bits flips the same opened bits, so
  // the length can be set to anything.
  Record record = Seal("secret", 0);
  const size_t fits = record.size() - kPluginRecordHeader;  // c + text + d
  for (const uint64_t length : {uint64_t(fits) + 1, uint64_t(0xFFFFFFFF), uint64_t(0xFFFFFFE4), uint64_t(0x80000000)}) {
    Record forged = record;
    const uint32_t change = uint32_t(length) ^ 6u;
    for (int i = 0; i < 4; ++i) forged[24 + i] ^= uint8_t(change >> (8 * i));
    EXPECT_EQ(Open(forged), "") << length;
  }
  // A length that fits opens whatever the bytes are.
  Record shorter = record;
  shorter[24] ^= 6u ^ 2u;
  EXPECT_EQ(Open(shorter), "se");
}

TEST_F(PluginPasswordTest, RecordSecretsAreSettings) {
  const Record built_in = Seal("secret", 0);
  const Record built_in_b = Seal("secret", 1);
  SetBinary("PluginKeySourceA", std::string(16, 'A'));
  SetBinary("PluginKeySourceB", std::string(16, 'B'));
  EXPECT_EQ(Open(built_in), "");
  EXPECT_EQ(Open(built_in_b), "");
  EXPECT_EQ(Open(Seal("secret", 0)), "secret");
  EXPECT_EQ(Open(Seal("secret", 1)), "secret");
  const struct {
    const char* name;
    bool dword;
    size_t size;
  } rows[] = {{"PluginKeySourceA", false, 15}, {"PluginNonceA", false, 16}, {"PluginIvB", false, 8},
              {"PluginLengthMaskA", false, 4}, {"PluginLengthMaskB", false, 4}, {"PluginKeySourceB", true, 4}};
  for (const auto& row : rows) {
    const bool kind_a = std::string(row.name).back() == 'A';
    const Record sealed = Seal("secret", kind_a ? 0 : 1);
    if (row.dword) {
      SetDword(row.name, 7);
    } else {
      SetBinary(row.name, std::string(row.size, 'x'));
    }
    try {
      Seal("secret", kind_a ? 0 : 1);
      ADD_FAILURE() << row.name;
    } catch (const Zantor::ZantorException& e) {
      EXPECT_EQ(e.ClassValue(), Zantor::kClassInvalidParameter);
      EXPECT_NE(e.Message().find(row.name), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Open(sealed), "") << row.name;
    EXPECT_EQ(SecretsKey().DeleteValue(row.name), compat::RegistryStatus::kOk);
    if (std::string(row.name).find("KeySource") != std::string::npos) {
      SetBinary(row.name, std::string(16, kind_a ? 'A' : 'B'));
    }
    EXPECT_EQ(Open(sealed), "secret") << row.name;
  }
}

// Pairs (k, t + k) back to the text.
std::u16string Unscramble(const std::u16string& scrambled) {
  std::string utf8;
  EXPECT_TRUE(Zantor::Base64Decode(Zantor::WideToUtf8(scrambled), utf8));
  const std::u16string pairs = Zantor::Utf8ToWide(utf8);
  EXPECT_EQ(pairs.size() % 2, 0u);
  std::u16string text;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) text.push_back(char16_t(pairs[i + 1] - pairs[i]));
  return text;
}

TEST(LoginScramble, EveryScrambleIsNewAndOpens) {
  std::u16string long_text(300, u'q');
  for (const std::u16string& text : {std::u16string(u"Sysadmin"), std::u16string(u"\u00dcber \u20ac"),
                                    std::u16string(u"\uffff\ufff0\u0000x", 4), long_text}) {
    const std::u16string first = ScrambleText(text);
    const std::u16string second = ScrambleText(text);
    EXPECT_NE(first, second);
    EXPECT_EQ(Unscramble(first), text);
    EXPECT_EQ(Unscramble(second), text);
  }
  EXPECT_EQ(ScrambleText(u""), u"");
}

TEST(LoginScramble, KeyIsADigestText) {
  const std::u16string key = MakeScrambleKey();
  ASSERT_EQ(key.size(), kPasswordDigestTextLength);
  EXPECT_EQ(key.find_first_not_of(u"0123456789abcdef"), std::u16string::npos);
  EXPECT_NE(MakeScrambleKey(), key);
}

TEST(LoginScramble, PairsInTheSurrogateRangeAreRefused) {
  // Key characters are '0' to 'f', so these always land on a surrogate.
  for (const std::u16string& text : {std::u16string(u"ab\ud7ff"), std::u16string(u"\U0001F600"),
                                    std::u16string(1, char16_t(0xDC00))}) {
    try {
      ScrambleText(text);
      ADD_FAILURE() << "no error";
    } catch (const Zantor::SystemException& e) {
      EXPECT_EQ(e.ErrorCode(), 1113);
      EXPECT_NE(e.Message().find("WideCharToMultiByte"), std::string::npos);
    }
  }
}

TEST(PasswordRandom, FillRandomDraws) {
  uint8_t first[16] = {};
  uint8_t second[16] = {};
  FillRandom(first);
  FillRandom(second);
  EXPECT_NE(std::memcmp(first, second, 16), 0);
}

}  // namespace
