/*
 * Checks the exception class and the fixed-size bit array, which reports bad indexes through an
 * exception derived from it. The exception tests cover the stored text, code and category, the
 * length limit and the helpers that add the operating system's text. The array tests go through
 * the first and last bit of each word and the limits of the valid range.
 */
#include "base/bit_array.h"
#include "base/exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(EExceptionTest, KeepsTextCodeAndCategory) {
  const EException e("Collection error; index out of range!", -1, 200);
  EXPECT_STREQ(e.Message(), "Collection error; index out of range!");
  EXPECT_STREQ(e.what(), e.Message());
  EXPECT_EQ(e.Code(), -1);
  EXPECT_EQ(e.Category(), 200);
  const EException copy(e);
  EXPECT_STREQ(copy.Message(), e.Message());
  // A null text is taken as an empty message.
  EXPECT_EQ(EException(nullptr).Message()[0], '\0');
}

TEST(EExceptionTest, MessagesAreCutAt511BytesWithoutSplittingUtf8) {
  struct Case {
    std::string text;
    size_t kept;
  };
  const std::string euro = "\xE2\x82\xAC";
  // A character that would cross byte 511 is dropped whole: 510 letters and the three-byte sign
  // would reach 513, so 510 bytes remain, while 508 + 3 = 511 just fits.
  const Case cases[] = {
      {std::string(511, 'a'), 511},
      {std::string(600, 'a'), 511},
      {std::string(510, 'a') + euro, 510},  // the sign would end at 513
      {std::string(508, 'a') + euro, 511},  // fits exactly
      {std::string(509, 'a') + "\xC3\xA9" + "x", 511},
      {std::string(510, 'a') + "\xC3\xA9", 510},
      {std::string(508, 'a') + "\xF0\x9F\x98\x80", 508},
  };
  for (const Case& c : cases) {
    const EException e(c.text.c_str());
    EXPECT_EQ(std::strlen(e.Message()), c.kept) << c.text.size();
    EXPECT_EQ(std::string(e.Message()), c.text.substr(0, c.kept));
  }
}

TEST(EExceptionTest, SystemErrorCarriesCodeAndOperatingSystemText) {
  try {
    RaiseSystemError(ENOENT, "/no/such/file");
    FAIL() << "no exception";
  } catch (const EException& e) {
    EXPECT_EQ(e.Code(), ENOENT);
    EXPECT_EQ(e.Category(), 100);
    EXPECT_EQ(std::string(e.Message()), std::string("/no/such/file\n") + std::strerror(ENOENT));
  }
  // The helper takes its code from errno, so it is set before the call.
  errno = EACCES;
  try {
    RaiseLastSystemError(std::string(2000, 'p').c_str());
    FAIL() << "no exception";
  } catch (const EException& e) {
    EXPECT_EQ(e.Code(), EACCES);
    // The 2000-byte text alone exceeds the limit, so the message is cut but the code survives.
    EXPECT_EQ(std::strlen(e.Message()), 511u);
  }
}

TEST(StaticBitArrayTest, SetClearToggleAndRange) {
  TStaticBitArray<96> bits;
  // The first and last bit of each 32-bit word: bits 0 and 31 give 0x80000001.
  for (int i : {0, 31, 32, 63, 64, 95}) bits.Set(i);
  EXPECT_EQ(bits.GetWord(0), 0x80000001u);
  EXPECT_EQ(bits.GetWord(1), 0x80000001u);
  EXPECT_EQ(bits.GetWord(2), 0x80000001u);
  EXPECT_TRUE(bits.Test(95));
  bits.Clear(95);
  EXPECT_FALSE(bits.Test(95));
  bits.Toggle(50);
  EXPECT_TRUE(bits.Test(50));
  bits.Toggle(50);
  EXPECT_FALSE(bits.Test(50));

  for (int bad : {-1, 96, 1000}) {
    try {
      bits.Set(bad);
      FAIL() << bad;
    } catch (const EException& e) {
      EXPECT_STREQ(e.Message(), "TStaticBitArray: Bit-Index out of range\n");
      EXPECT_EQ(e.Category(), 230);
      EXPECT_EQ(e.Code(), 0);
    }
    EXPECT_THROW(bits.Test(bad), TBitArrayException);
  }
}

TEST(StaticBitArrayTest, WordsOutsideTheBitsStayClear) {
  TStaticBitArray<40> bits;
  bits.SetWord(1, 0xFFFFFFFFu);
  // 40 bits are one full word and 8 bits of the second, so only 0xFF of the value is kept. There
  // is no word 2.
  EXPECT_EQ(bits.GetWord(1), 0xFFu);
  EXPECT_TRUE(bits.Test(39));
  EXPECT_THROW(bits.SetWord(2, 1), TBitArrayException);
}

}  // namespace
