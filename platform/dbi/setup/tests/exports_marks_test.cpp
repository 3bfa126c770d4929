// The modified marks through the node exports: a write marks its node only
// when the stored content changes, and the marks are cleared in between.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/registry.h"

namespace {

// The tests drive one node, "/A/N" in a registry of its own, through the exports and read its mark
// back with PlxRegNode_Modified. The node is held twice: as the handle that the exports take, and
// as the C++ object that gives access to the root for clearing marks. A test that expects no mark
// has to call ResetMarks after the first write, since creating a value marks the node as well.
class ExportMarks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlxServer_CreateRegistry(0, &registry_));
    ASSERT_TRUE(PlxRegistry_GetNode(registry_, "/A/N", true, &handle_));
    // Relies on the handle carrying the address of the node itself.
    node_ = static_cast<Zantor::TPlxRegNode*>(handle_);
  }
  void TearDown() override { EXPECT_TRUE(PlxRegistry_Destroy(registry_)); }

  // What a setup transfer does to the written nodes.
  void ResetMarks() {
    node_->Registry()->Root()->ClearModified();
    // Proves that clearing from the root reached this sub-node. A failed ASSERT leaves only this
    // helper, so the test body would still go on.
    ASSERT_FALSE(Marked());
  }
  bool Marked() {
    bool modified = false;
    EXPECT_TRUE(PlxRegNode_Modified(handle_, &modified));
    return modified;
  }

  uint32_t registry_ = 0;
  TPlxRegNodeHandle handle_ = nullptr;
  Zantor::TPlxRegNode* node_ = nullptr;
};

// Puts the milliseconds in the low 48 bits and the bias in the top 16, so the milliseconds must
// stay below 2^48. The step through uint16_t keeps a negative bias within its 16 bits: -120
// becomes 0xFF88.
uint64_t DateTimeBits(uint64_t milliseconds, int16_t bias) {
  return milliseconds | (uint64_t{static_cast<uint16_t>(bias)} << 48);
}

TEST_F(ExportMarks, TheSameStringTwiceMarksTheNodeOnce) {
  ASSERT_TRUE(PlxRegNode_WriteString(handle_, "s", "abc", -1));
  EXPECT_TRUE(Marked());
  ResetMarks();
  ASSERT_TRUE(PlxRegNode_WriteString(handle_, "s", "abc", 3));
  EXPECT_FALSE(Marked());
  // Only three characters count, so this is "abc" once more.
  ASSERT_TRUE(PlxRegNode_WriteString(handle_, "s", "abcd", 3));
  EXPECT_FALSE(Marked());
  ASSERT_TRUE(PlxRegNode_WriteString(handle_, "s", "abd", -1));
  EXPECT_TRUE(Marked());
  // The parent is not marked by a change of a value of its sub-node.
  TPlxRegNodeHandle parent = nullptr;
  ASSERT_TRUE(PlxRegNode_ParentNode(handle_, &parent));
  // Starts as true so that the check fails unless the export writes false.
  bool modified = true;
  ASSERT_TRUE(PlxRegNode_Modified(parent, &modified));
  EXPECT_FALSE(modified);
  ASSERT_TRUE(PlxRegNode_SubNodeModified(parent, &modified));
  EXPECT_TRUE(modified);
}

TEST_F(ExportMarks, EqualContentOfEveryWriterLeavesTheMark) {
  const uint16_t words[] = {1, 2, 3};
  const uint64_t when = DateTimeBits(1600000000000, 60);
  // Twelve writers with a value name each: the second run repeats the first exactly, so one writer
  // that marks without comparing is enough to fail the test.
  auto write_all = [&] {
    EXPECT_TRUE(PlxRegNode_WriteBool(handle_, "b", true));
    EXPECT_TRUE(PlxRegNode_WriteInt8(handle_, "i8", 0xFE));
    EXPECT_TRUE(PlxRegNode_WriteUInt16(handle_, "u16", 0xFFFE));
    EXPECT_TRUE(PlxRegNode_WriteInt32(handle_, "i32", 7));
    EXPECT_TRUE(PlxRegNode_WriteInt64(handle_, "i64", -9));
    EXPECT_TRUE(PlxRegNode_WriteFileTime(handle_, "ft", 123456789));
    EXPECT_TRUE(PlxRegNode_WriteDateTime(handle_, "dt", &when));
    EXPECT_TRUE(PlxRegNode_WriteFloat(handle_, "f", 1.5f));
    EXPECT_TRUE(PlxRegNode_WriteDouble(handle_, "d", 2.5));
    EXPECT_TRUE(PlxRegNode_WriteWideString(handle_, "w", u"hé", -1));
    EXPECT_TRUE(PlxRegNode_WriteBytes(handle_, "by", "\x01\x02", 2, 13));
    EXPECT_TRUE(PlxRegNode_WriteWords(handle_, "wo", words, 3, 19));
  };
  write_all();
  ResetMarks();
  write_all();
  EXPECT_FALSE(Marked());
  // Empty content stored over empty content is no change either.
  ASSERT_TRUE(PlxRegNode_WriteBytes(handle_, "empty", nullptr, 0, 13));
  ResetMarks();
  ASSERT_TRUE(PlxRegNode_WriteBytes(handle_, "empty", nullptr, 0, 13));
  EXPECT_FALSE(Marked());
}

TEST_F(ExportMarks, ADateTimeThatDiffersOnlyInItsBiasIsNotStored) {
  const uint64_t first = DateTimeBits(1600000000000, 60);
  ASSERT_TRUE(PlxRegNode_WriteDateTime(handle_, "t", &first));
  ResetMarks();
  // The write reports success, yet the earlier value with bias 60 stays, because only the
  // milliseconds decide whether the content differs.
  const uint64_t other_bias = DateTimeBits(1600000000000, -120);
  ASSERT_TRUE(PlxRegNode_WriteDateTime(handle_, "t", &other_bias));
  EXPECT_FALSE(Marked());
  uint64_t stored = 0;
  bool used = true;
  ASSERT_TRUE(PlxRegNode_ReadDateTime(handle_, "t", &stored, nullptr, &used));
  EXPECT_EQ(stored, first);
  EXPECT_FALSE(used);
  // One millisecond more is a change, and the new bias is then stored along with it.
  const uint64_t later = DateTimeBits(1600000000001, -120);
  ASSERT_TRUE(PlxRegNode_WriteDateTime(handle_, "t", &later));
  EXPECT_TRUE(Marked());
  ASSERT_TRUE(PlxRegNode_ReadDateTime(handle_, "t", &stored, nullptr, nullptr));
  EXPECT_EQ(stored, later);
}

TEST_F(ExportMarks, DrawingAGeneratorMarksTheNodeAndReadingItDoesNot) {
  ASSERT_TRUE(PlxRegNode_CreateGenerator(handle_, "g", 41));
  ResetMarks();
  int64_t drawn = 0;
  // With false the next number is only looked at; with true 41 is handed out and the stored number
  // moves to 42, which is the change that marks the node.
  ASSERT_TRUE(PlxRegNode_ReadGenerator(handle_, "g", false, &drawn, nullptr, nullptr));
  EXPECT_EQ(drawn, 41);
  EXPECT_FALSE(Marked());
  ASSERT_TRUE(PlxRegNode_ReadGenerator(handle_, "g", true, &drawn, nullptr, nullptr));
  EXPECT_EQ(drawn, 41);
  EXPECT_TRUE(Marked());
  ASSERT_TRUE(PlxRegNode_ReadGenerator(handle_, "g", false, &drawn, nullptr, nullptr));
  EXPECT_EQ(drawn, 42);
}

TEST_F(ExportMarks, ANaNAlwaysCountsAsAChange) {
  // A NaN is unequal even to itself, so comparing by value finds a difference although the same
  // NaN is written twice.
  const double nan = __builtin_nan("");
  ASSERT_TRUE(PlxRegNode_WriteDouble(handle_, "d", nan));
  ResetMarks();
  ASSERT_TRUE(PlxRegNode_WriteDouble(handle_, "d", nan));
  EXPECT_TRUE(Marked());
}

}  // namespace
