#include "platform/dbi/backup/id_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/base/exception.h"

namespace {

std::vector<uint16_t> OffsetsOf(const TIdSet16& block) {
  const uint16_t* offsets = block.Offsets();
  return offsets == nullptr ? std::vector<uint16_t>{} : std::vector<uint16_t>(offsets, offsets + block.Count());
}

TEST(IdSet16, TwoOffsetsStayInlineInAscendingOrder) {
  TIdSet16 block;
  EXPECT_TRUE(block.Insert(5));
  EXPECT_TRUE(block.Insert(3));
  EXPECT_FALSE(block.Insert(5));
  EXPECT_EQ(block.Mode(), TIdSet16::kInline);
  EXPECT_EQ(block.Count(), 2u);
  EXPECT_EQ(OffsetsOf(block), (std::vector<uint16_t>{3, 5}));
}

TEST(IdSet16, TheThirdOffsetMovesToASortedArrayOfThree) {
  TIdSet16 block;
  block.Insert(40);
  block.Insert(10);
  EXPECT_TRUE(block.Insert(20));
  EXPECT_EQ(block.Mode(), TIdSet16::kSorted);
  EXPECT_EQ(OffsetsOf(block), (std::vector<uint16_t>{10, 20, 40}));
  EXPECT_FALSE(block.Insert(10));
  EXPECT_FALSE(block.Insert(40));
  EXPECT_TRUE(block.Insert(0xFFFF));
  EXPECT_TRUE(block.Insert(0));
  EXPECT_EQ(OffsetsOf(block), (std::vector<uint16_t>{0, 10, 20, 40, 0xFFFF}));
}

TEST(IdSet16, The4097thOffsetSwitchesToTheBitArray) {
  TIdSet16 block;
  // Descending, so every insertion moves the whole array.
  for (uint32_t i = 0; i < TIdSet16::kMaxSorted; ++i) ASSERT_TRUE(block.Insert(uint16_t(60000 - 7 * i)));
  EXPECT_EQ(block.Mode(), TIdSet16::kSorted);
  EXPECT_EQ(block.Count(), 4096u);
  const std::vector<uint16_t> held = OffsetsOf(block);
  EXPECT_TRUE(std::is_sorted(held.begin(), held.end()));

  EXPECT_TRUE(block.Insert(1));
  EXPECT_EQ(block.Mode(), TIdSet16::kBits);
  EXPECT_EQ(block.Count(), 4097u);
  for (uint32_t i = 0; i < TIdSet16::kMaxSorted; ++i) ASSERT_FALSE(block.Insert(uint16_t(60000 - 7 * i))) << i;
  EXPECT_FALSE(block.Insert(1));
  EXPECT_TRUE(block.Insert(2));
  EXPECT_EQ(block.Count(), 4098u);
  EXPECT_TRUE(block.Contains(60000));
  EXPECT_FALSE(block.Contains(59999));
}

TEST(IdSet16, AnUnknownModeRaises) {
  TIdSet16 block;
  block.SetModeForTest(3);
  try {
    block.Insert(1);
    FAIL() << "no exception";
  } catch (const Zantor::ZantorException& e) {
    EXPECT_STREQ(e.what(), "Invalid mode!");
  }
  block.SetModeForTest(TIdSet16::kInline);
}

TEST(IdSet16, ARefusedGrowthLeavesTheBlockAsItWas) {
  struct Hook {
    ~Hook() { TIdSet16::RefuseAllocationForTest = nullptr; }
  } restore;
  struct Case {
    uint32_t filled;  // offsets 0, 2, 4, ... before the refused insertion
    uint8_t mode;
  };
  for (const Case& c : {Case{2, TIdSet16::kInline}, Case{3, TIdSet16::kSorted}, Case{4096, TIdSet16::kSorted}}) {
    TIdSet16 block;
    for (uint32_t i = 0; i < c.filled; ++i) block.Insert(uint16_t(2 * i));
    const std::vector<uint16_t> before = OffsetsOf(block);
    TIdSet16::RefuseAllocationForTest = [](uint64_t) { return true; };
    EXPECT_THROW(block.Insert(1), Zantor::OutOfMemoryException) << c.filled;
    TIdSet16::RefuseAllocationForTest = nullptr;
    EXPECT_EQ(block.Mode(), c.mode);
    EXPECT_EQ(block.Count(), c.filled);
    EXPECT_EQ(OffsetsOf(block), before);
    EXPECT_TRUE(block.Insert(1));
  }
}

TEST(IdSet, BlocksAreTheIdsWithoutTheirLow16Bits) {
  TIdSet set;
  EXPECT_TRUE(set.Insert(0x10000));
  EXPECT_TRUE(set.Insert(0x1FFFF));
  EXPECT_EQ(set.Blocks().size(), 1u);
  EXPECT_TRUE(set.Insert(0xFFFF));
  EXPECT_EQ(set.Blocks().size(), 2u);
  EXPECT_FALSE(set.Insert(0x1FFFF));
  EXPECT_EQ(set.Count(), 3u);
  EXPECT_EQ(OffsetsOf(set.Blocks().at(0x10000)), (std::vector<uint16_t>{0, 0xFFFF}));
  EXPECT_EQ(OffsetsOf(set.Blocks().at(0)), (std::vector<uint16_t>{0xFFFF}));
}

TEST(IdSet, ANegativeIdFormsABlockOrderedBeforeThePositiveOnes) {
  TIdSet set;
  set.Insert(5);
  set.Insert(0x7FFFFFFFFFFF0001);
  EXPECT_TRUE(set.Insert(-1));
  EXPECT_TRUE(set.Insert(INT64_MIN));
  std::vector<int64_t> keys;
  for (const auto& [key, block] : set.Blocks()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<int64_t>{INT64_MIN, -0x10000, 0, 0x7FFFFFFFFFFF0000}));
  EXPECT_EQ(OffsetsOf(set.Blocks().at(-0x10000)), (std::vector<uint16_t>{0xFFFF}));
  EXPECT_FALSE(set.Insert(-1));
  EXPECT_EQ(set.Count(), 4u);
}

TEST(IdSet, AnIdWhoseBlockRaisesIsNotCounted) {
  TIdSet set;
  set.Insert(7);
  set.BlocksForTest().at(0).SetModeForTest(3);
  EXPECT_THROW(set.Insert(8), Zantor::ZantorException);
  EXPECT_EQ(set.Count(), 1u);
  set.BlocksForTest().at(0).SetModeForTest(TIdSet16::kInline);
  EXPECT_TRUE(set.Insert(8));
  EXPECT_EQ(set.Count(), 2u);
}

}  // namespace
