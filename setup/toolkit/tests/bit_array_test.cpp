#include <gtest/gtest.h>

#include "setup/toolkit/bit_array.h"

namespace {

void ExpectOutOfRange(const std::function<void()>& call) {
  try {
    call();
    ADD_FAILURE() << "no error";
  } catch (const TBitArrayException& e) {
    EXPECT_STREQ(e.what(), "TBitArray: Bit-Index out of range\n");
    EXPECT_EQ(e.Category(), EXCEPTION_CATEGORY_BITARRAY);
  }
}

TEST(BitArray, OneOrTwoWordsAreInlineMoreAreOutside) {
  TBitArray bits(64);
  EXPECT_TRUE(bits.UsesInlineWords());
  EXPECT_EQ(bits.WordCount(), 2);
  bits.Set(63);
  bits.Resize(65);
  EXPECT_FALSE(bits.UsesInlineWords());
  EXPECT_EQ(bits.WordCount(), 3);
  EXPECT_EQ(bits.BitCount(), 65);
  EXPECT_FALSE(bits.Test(64));
  EXPECT_TRUE(bits.Test(63));  // the inline words moved out with their bits
  bits.Resize(300);
  EXPECT_EQ(bits.WordCount(), 10);
  EXPECT_EQ(bits.GetWord(9), 0u);
  bits.Resize(33);
  EXPECT_TRUE(bits.UsesInlineWords());
  EXPECT_EQ(bits.GetWord(1), 0u);
  bits.Resize(0);
  EXPECT_EQ(bits.WordCount(), 0);
  EXPECT_FALSE(bits.UsesInlineWords());
  TBitArray none;
  EXPECT_EQ(none.BitCount(), 0);
  ExpectOutOfRange([&] { none.Test(0); });
}

TEST(BitArray, IndexesBeyondTheCountRaiseOrGrow) {
  TBitArray bits(64);
  ExpectOutOfRange([&] { bits.Test(70); });
  ExpectOutOfRange([&] { bits.Set(70); });
  ExpectOutOfRange([&] { bits.Test(-1); });
  EXPECT_EQ(bits.BitCount(), 64);
  bits.SetGrow(true);
  EXPECT_FALSE(bits.Test(70));
  EXPECT_EQ(bits.BitCount(), 64);  // reading does not grow
  bits.Set(70);
  EXPECT_EQ(bits.BitCount(), 71);
  EXPECT_TRUE(bits.Test(70));
  EXPECT_FALSE(bits.Test(69));
  ExpectOutOfRange([&] { bits.Set(-3); });
  bits.Clear(100);  // writing false grows too
  EXPECT_EQ(bits.BitCount(), 101);
}

TEST(BitArray, ShrinkingDropsTheBitsBeyondTheCount) {
  TBitArray bits(64);
  bits.Set(50);
  bits.Set(5);
  bits.Resize(40);
  bits.Resize(64);
  EXPECT_FALSE(bits.Test(50));
  EXPECT_TRUE(bits.Test(5));
  bits.ClearAll();
  EXPECT_FALSE(bits.Test(5));
}

TEST(BitArray, CopiesOwnTheirWords) {
  TBitArray a(100);
  a.Set(99);
  a.SetGrow(true);
  TBitArray b(a);
  b.Clear(99);
  EXPECT_TRUE(a.Test(99));
  EXPECT_TRUE(b.Grow());
  TBitArray c(2);
  c = a;
  EXPECT_EQ(c.WordCount(), 4);
  EXPECT_TRUE(c.Test(99));
  c = c;
  EXPECT_TRUE(c.Test(99));
  a.Toggle(99);
  EXPECT_FALSE(a.Test(99));
}

}  // namespace
