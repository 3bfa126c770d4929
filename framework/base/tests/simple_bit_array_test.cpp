// The fixed-size bit array: its stored words and the index check.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/base/simple_bit_array.h"

namespace Zantor {
namespace {

TEST(SimpleBitArrayTest, BitsLieInLittleEndianWords) {
  TSimpleBitArray<256> bits;
  static_assert(sizeof(bits) == 32);
  EXPECT_FALSE(bits.Any());
  EXPECT_FALSE(bits.Set(33));
  EXPECT_TRUE(bits.Set(33));
  EXPECT_FALSE(bits.Set(255));
  uint32_t words[8];
  std::memcpy(words, &bits, sizeof(words));
  EXPECT_EQ(words[1], 1u << 1);
  EXPECT_EQ(words[7], 1u << 31);
  EXPECT_TRUE(bits.Test(33));
  EXPECT_FALSE(bits.Test(32));
  bits.Clear(33);
  EXPECT_FALSE(bits.Test(33));
  EXPECT_TRUE(bits.Any());
  bits.ClearAll();
  EXPECT_FALSE(bits.Any());
}

TEST(SimpleBitArrayTest, AnIndexAtOrPastTheSizeThrows) {
  TSimpleBitArray<256> bits;
  for (uint32_t index : {256u, 257u, 0xFFFFFFFFu}) {
    try {
      bits.Set(index);
      ADD_FAILURE() << index;
    } catch (const TBitArrayException& e) {
      EXPECT_STREQ(e.what(), "TSimpleBitArray: Bit-Index out of range\n");
    }
    EXPECT_THROW(bits.Test(index), TBitArrayException);
    EXPECT_THROW(bits.Clear(index), TBitArrayException);
  }
  EXPECT_FALSE(bits.Any());
}

}  // namespace
}  // namespace Zantor
