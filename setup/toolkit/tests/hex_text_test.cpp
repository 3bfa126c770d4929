/*
 * Checks the conversions between bytes, hexadecimal text and 64-bit numbers, mostly at their
 * edges: embedded zero bytes, malformed input, wrap-around and the extreme values.
 */
#include "setup/toolkit/hex_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(HexText, BytesBecomeUpperCasePairsAndBack) {
  // The explicit length 5 is needed because the last byte is zero and would otherwise be taken as
  // the end of the string.
  const std::string bytes("\x01\x02\x0A\xFF\x00", 5);
  EXPECT_EQ(BytesToHexText(bytes), "01020AFF00");
  // Two digits for each of the five bytes plus the terminating zero make 11.
  char buffer[11];
  BytesToHexText(bytes.data(), buffer, bytes.size());
  EXPECT_STREQ(buffer, "01020AFF00");
  EXPECT_EQ(HexTextToBytes("01020aff00"), bytes);
  EXPECT_EQ(HexTextToBytes("  0A0b"), std::string("\x0A\x0B"));
  EXPECT_EQ(HexTextToBytes(""), "");
  // A dangling digit or a foreign character ends the block.
  EXPECT_EQ(HexTextToBytes("0A0"), std::string("\x0A"));
  EXPECT_EQ(HexTextToBytes("0AG1"), std::string("\x0A"));
}

// Reading stops at the first foreign character and wraps modulo 2^64. So 18446744073709551616,
// which is 2^64, gives 0, and "-80" in base 16 gives 2^64 - 128.
TEST(HexText, TextToInt64ReadsBothBasesAndWraps) {
  struct Case {
    const char* text;
    int base;
    uint64_t value;
  } cases[] = {
      {"", 10, 0},
      {"  42", 10, 42},
      {"-1", 10, std::numeric_limits<uint64_t>::max()},
      {"12ab", 10, 12},
      {"ff", 16, 255},
      {"FFxx", 16, 255},
      {"18446744073709551615", 10, std::numeric_limits<uint64_t>::max()},
      {"18446744073709551616", 10, 0},
      {"10000000000000000", 16, 0},
      {"-80", 16, static_cast<uint64_t>(-128)},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToInt64(c.text, c.base), c.value) << c.text;
}

TEST(HexText, DecimalTextOfTheExtremes) {
  EXPECT_EQ(Int64ToText(0), "0");
  EXPECT_EQ(Int64ToText(-56), "-56");
  EXPECT_EQ(Int64ToText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(UInt64ToText(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
}
