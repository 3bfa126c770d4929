#include <gtest/gtest.h>

#include <string>

#include "io/decode_escapes.h"

namespace {

struct EscapeCase {
  const char* text;
  std::string bytes;
};

TEST(DecodeEscapes, GivesTheBytesOfEachRule) {
  const EscapeCase cases[] = {
      {"AZ0000\\r\\n", std::string("AZ0000\r\n")},
      {"\\x41", "A"},
      {"\\x4G", "\\x4G"},
      {"\\X7e", "~"},
      {"\\101", "A"},
      {"\\181", "\\181"},
      {"\\777", std::string(1, '\xff')},
      {"\\q", "\\q"},
      {"end\\", "end\\"},
      {"\\x00z", std::string("\0z", 2)},
      {"\\\"\\'\\\\\\a\\b\\f\\n\\r\\t\\v", std::string("\"'\\\a\b\f\n\r\t\v")},
      {"\\12", "\\12"},
      {"", ""},
  };
  for (const EscapeCase& c : cases) {
    char out[64];
    const int n = DecodeEscapes(out, sizeof out, c.text);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.bytes) << c.text;
  }
}

TEST(DecodeEscapes, StopsAtTheOutputSize) {
  char out[8] = {};
  EXPECT_EQ(DecodeEscapes(out, 3, "0123456789"), 3);
  EXPECT_EQ(std::string(out, 3), "012");
  EXPECT_EQ(DecodeEscapes(out, 1, "\\r\\n"), 1);
  EXPECT_EQ(out[0], '\r');
}

TEST(DecodeEscapes, DigitHelpers) {
  EXPECT_TRUE(IsOctalDigit('7'));
  EXPECT_FALSE(IsOctalDigit('8'));
  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('A'), 10);
  EXPECT_EQ(HexDigitValue('g'), -1);
  EXPECT_FALSE(IsHexDigit(' '));
}

}  // namespace
