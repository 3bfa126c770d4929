// Byte sets, flag unions and text summaries, and the kinds beyond 17 on
// every summary.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dbi/backup/index_byte_set.h"
#include "platform/dbi/backup/index_flags_or.h"
#include "platform/dbi/backup/index_range.h"
#include "platform/dbi/backup/index_text_summary.h"
#include "platform/dbi/backup/index_value_set.h"
#include "platform/dbi/backup/tests/backup_test_support.h"

namespace {

using Zantor::Sql::CFieldCondition;

class SmallSummaryTest : public ::testing::Test {
 protected:
  // MediaClass is a byte column, so the parser makes conditions with byte operands.
  CFieldCondition Byte(const std::string& text) {
    return backup_.Condition("Samples", "Samples.MediaClass " + text);
  }

  BackupCatalog backup_;
};

TEST_F(SmallSummaryTest, ByteSetKinds) {
  TIndexByteSet set;
  set.Add(9);
  set.Add(3);
  // Each value is one bit, value / 8 giving the byte and value % 8 the bit: 3 sets bit 3 of byte
  // 0, and 9 sets bit 1 of byte 1.
  EXPECT_EQ(RecordBytes(set)[0], 0x08);
  EXPECT_EQ(RecordBytes(set)[1], 0x02);
  // {3, 9}: lo 3, hi 9.
  const CanMatchCase cases[] = {
      {"IS NULL", false},
      {"IS NOT NULL", true},
      {"= 3", true},
      {"= 4", false},
      {"<> 3", true},
      {">= 9", true},
      {">= 10", false},
      {"<= 3", true},
      {"<= 2", false},
      {"> 8", true},
      {"> 9", false},
      {"< 4", true},
      {"< 3", false},
      {"BETWEEN [4, 8]", true},  // by lo and hi only
      {"BETWEEN [10, 20]", false},
      {"BETWEEN (9, 20]", false},
      {"BETWEEN [0, 3)", false},
      {"BETWEEN (2, 4)", true},
      {"NOT BETWEEN [3, 9]", false},
      {"NOT BETWEEN [3, 9)", true},
      {"NOT BETWEEN (3, 9]", true},
      {"NOT BETWEEN (2, 10)", false},
      {"IN (4, 5)", false},
      {"IN (4, 9)", true},
      {"IN (10 TO 20)", false},
      {"IN (0 TO 3)", true},
      {"NOT IN (3)", true},
      {"NOT IN (0 TO 9)", false},
  };
  // An empty set refuses each of these kinds, IS NULL included: CanMatch gets no record count here
  // and cannot tell that records lack a value.
  const TIndexByteSet empty;
  for (const CanMatchCase& c : cases) {
    const CFieldCondition condition = Byte(c.condition);
    EXPECT_EQ(set.CanMatch(condition), c.can_match) << c.condition;
    EXPECT_FALSE(empty.CanMatch(condition)) << c.condition;
  }

  TIndexByteSet one_two;
  one_two.Add(1);
  one_two.Add(2);
  TIndexByteSet one;
  one.Add(1);
  // Excluding 1 leaves 2 in the first set and nothing in the second.
  EXPECT_TRUE(one_two.CanMatch(Byte("<> 1")));
  EXPECT_FALSE(one.CanMatch(Byte("<> 1")));
  // An operand is taken as its low 8 bits.
  CFieldCondition wide = Byte("= 2");
  // 257 is 0x101, whose low 8 bits are 1, so it finds the only value of the set.
  wide.value.number = 257;
  EXPECT_TRUE(one.CanMatch(wide));
}

TEST_F(SmallSummaryTest, FlagsOrAnswersOnlyThePresenceKinds) {
  TIndexFlagsOr flags;
  const CFieldCondition is_null = backup_.Condition("Samples", "Samples.MediaFlags IS NULL");
  const CFieldCondition present = backup_.Condition("Samples", "Samples.MediaFlags IS NOT NULL");
  const CFieldCondition equal = backup_.Condition("Samples", "Samples.MediaFlags = 200");
  // Without an Add the count is 0 of 1 record, so the presence kinds are already decided; equality
  // stays true even then.
  EXPECT_TRUE(flags.CanMatch(is_null, 1));
  EXPECT_FALSE(flags.CanMatch(present, 1));
  EXPECT_TRUE(flags.CanMatch(equal, 1));
  flags.Add(4);
  flags.Add(1);
  // The flags are joined to 4 | 1 = 5, followed by the count of 2 as a 32-bit number.
  EXPECT_EQ(RecordBytes(flags), (std::vector<uint8_t>{5, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_TRUE(flags.CanMatch(is_null, 3));
  EXPECT_FALSE(flags.CanMatch(is_null, 2));
  EXPECT_TRUE(flags.CanMatch(present, 2));
  // 200 shares no bit with 5, yet the answer is true, because the union is not used to judge
  // values.
  EXPECT_TRUE(flags.CanMatch(equal, 2));
}

TEST(TextSummaryTest, CountsTextsAndTheirUnits) {
  TIndexTextSummary texts;
  // A null text is not counted, whatever length comes with it.
  texts.Add(nullptr, 3);
  EXPECT_EQ(RecordBytes(texts), std::vector<uint8_t>(72, 0));
  // An empty text counts but has no units, so Min and Max stay invalid.
  texts.Add(u"", 0);
  EXPECT_EQ(texts.TextCount(), 1u);
  EXPECT_FALSE(texts.MinMaxValid());
  texts.Add(u"AZ", 2);
  EXPECT_EQ(texts.TextCount(), 2u);
  EXPECT_TRUE(texts.MinMaxValid());
  EXPECT_EQ(texts.Min, 0x41);
  EXPECT_EQ(texts.Max, 0x5A);
  std::vector<uint8_t> expected(72, 0);
  expected[0] = 2;
  // The top bit of the first 32-bit word says that Min and Max are valid, so the text count has to
  // be read without it.
  expected[3] = 0x80;
  expected[4] = 0x41;
  expected[6] = 0x5A;
  // The bits start at byte 8, one per unit value: 0x41 is 65, which is bit 1 of byte 16.
  expected[8 + 0x41 / 8] |= 1 << (0x41 % 8);
  expected[8 + 0x5A / 8] |= 1 << (0x5A % 8);
  EXPECT_EQ(RecordBytes(texts), expected);
  // Units above 0x1FF share the bits of their low 9 bits.
  texts.Add(u"\u0241", 1);
  // Max keeps the whole unit, while the bit comes from 0x241 & 0x1FF = 0x41 and was already set by
  // A.
  EXPECT_EQ(texts.Max, 0x241);
  EXPECT_EQ(RecordBytes(texts)[8 + 0x41 / 8], expected[8 + 0x41 / 8]);
  EXPECT_EQ(texts.TextCount(), 3u);
}

TEST_F(SmallSummaryTest, KindsBeyond17AlwaysMatch) {
  CFieldCondition beyond = Byte("= 1");
  const TIndexByteSet bytes;
  const TIndexFlagsOr flags;
  const TIndexRange<int64_t> range;
  const TIndexCountedRange counted;
  const TIndexValueSet<int32_t, 32> empty_set;
  TIndexValueSet<int32_t, 26> full_set;
  // 27 distinct values are one more than the set has room for, so a set that has overflowed is
  // covered too.
  for (int32_t x = 0; x < 27; ++x) full_set.Add(x);
  // The negative kind matters as well: a test for kinds above 17 alone would let it through.
  for (int32_t kind : {18, 19, 1000, -1}) {
    beyond.kind = kind;
    EXPECT_TRUE(bytes.CanMatch(beyond)) << kind;
    EXPECT_TRUE(flags.CanMatch(beyond, 1)) << kind;
    // With no values a known kind other than 0 would be refused, but an unknown kind must not
    // cause a skip.
    EXPECT_TRUE(range.CanMatch(beyond, 1, 0)) << kind;
    EXPECT_TRUE(counted.CanMatch(beyond, 1)) << kind;
    EXPECT_TRUE(empty_set.CanMatch(beyond, 1)) << kind;
    EXPECT_TRUE(full_set.CanMatch(beyond, 27)) << kind;
  }
}

}  // namespace
