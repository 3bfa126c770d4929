#include "base/md5.h"
#include "base/static_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The test suite of RFC 1321, appendix A.5.
TEST(MD5Test, Rfc1321TestSuite) {
  struct Case {
    const char* text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    TMD5Result result;
    EXPECT_STREQ(MD5Text(result, c.text), c.digest) << '"' << c.text << '"';
    EXPECT_EQ(result.Text[32], '\0');
  }
}

TEST(MD5Test, DigestBytesMatchTheText) {
  TMD5Result result;
  MD5Text(result, "abc");
  const uint8_t expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(std::memcmp(result.Digest, expected, 16), 0);
}

TEST(MD5Test, PaddingBoundaries) {
  // Lengths around the 56- and 64-byte boundaries of the padding, digested in
  // one piece and in uneven pieces, must agree; known values anchor two of them.
  struct Known {
    size_t length;
    const char* digest;
  };
  const Known known[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},
      {56, "3b0c8ac703f828b04c6c197006d17218"},
      {64, "014842d480b571495a4a0363793f7367"},
  };
  for (const Known& k : known) {
    TMD5Result result;
    const std::string text(k.length, 'a');
    EXPECT_STREQ(MD5Text(result, text.c_str()), k.digest) << k.length;
  }
  for (size_t length = 0; length < 200; ++length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('A' + i % 26));
    TMD5Result whole;
    MD5Text(whole, text.data(), text.size());
    CMD5 md5;
    for (size_t pos = 0; pos < length;) {
      const size_t piece = 1 + (pos * 7) % 13;
      const size_t take = piece < length - pos ? piece : length - pos;
      md5.Update(text.data() + pos, take);
      pos += take;
    }
    uint8_t digest[16];
    md5.Final(digest);
    ASSERT_EQ(std::memcmp(digest, whole.Digest, 16), 0) << length;
  }
}

TEST(MD5Test, StaticStringIsDigestedOverItsLength) {
  CStringXXX<32> text;
  text.SetText("a\0b", 3);
  EXPECT_EQ(text.Length(), 3);
  TMD5Result with_nul;
  TMD5Result bytes;
  TMD5Result cut;
  MD5Text(with_nul, text);
  MD5Text(bytes, "a\0b", 3);
  MD5Text(cut, "a");
  EXPECT_STREQ(with_nul.Text, bytes.Text);
  EXPECT_STRNE(with_nul.Text, cut.Text);
  EXPECT_STREQ(with_nul.Text, "70350f6027bce3713f6b76473084309b") << "MD5 of the bytes 61 00 62";
}

TEST(MD5Test, NullTextCountsAsEmpty) {
  TMD5Result result;
  EXPECT_STREQ(MD5Text(result, static_cast<const char*>(nullptr)), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
