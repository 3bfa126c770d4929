// Range summaries and counted ranges against conditions compiled by the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dbi/backup/index_range.h"
#include "platform/dbi/backup/tests/backup_test_support.h"

namespace {

using Zantor::Sql::CFieldCondition;

// Conditions are compiled from text against the catalog, so their operands reach the ranges in the
// form the parser gives them.
class RangeTest : public ::testing::Test {
 protected:
  CFieldCondition Int64(const std::string& text) {
    return backup_.Condition("EventData", "EventData.EventInt64_A " + text);
  }

  BackupCatalog backup_;
};

TEST_F(RangeTest, KindsOnTheBounds) {
  TIndexRange<int64_t> range;
  // Start gives both bounds the first value and Widen moves the bound that a new value passes: 15
  // becomes [10, 15], then [10, 20], while 12 lies inside and changes nothing.
  range.Start(15);
  range.Widen(10);
  range.Widen(20);
  range.Widen(12);
  ASSERT_EQ(range.Min, 10);
  ASSERT_EQ(range.Max, 20);
  // [10, 20] taken by three of three records.
  const CanMatchCase cases[] = {
      {"IS NULL", false},
      {"IS NOT NULL", true},
      {"= 10", true},
      {"= 21", false},
      {"= 9", false},
      {"<> 5", true},
      {">= 20", true},
      {">= 21", false},
      {"<= 10", true},
      {"<= 9", false},
      {"> 19", true},
      {"> 20", false},
      {"< 11", true},
      {"< 10", false},
      {"BETWEEN [21, 30]", false},
      {"BETWEEN [20, 30]", true},
      {"BETWEEN (20, 30]", false},
      {"BETWEEN [0, 10)", false},
      {"BETWEEN [0, 10]", true},
      {"BETWEEN (0, 11)", true},
      {"NOT BETWEEN [10, 20]", false},
      {"NOT BETWEEN [11, 20]", true},
      {"NOT BETWEEN [10, 20)", true},
      {"NOT BETWEEN (10, 20]", true},
      {"NOT BETWEEN (9, 21)", false},
      {"IN (5, 25)", false},
      {"IN (5, 15)", true},
      {"IN (0 TO 9, 21 TO 30)", false},
      {"IN (0 TO 10)", true},
      {"NOT IN (10 TO 20)", false},
      {"NOT IN (15)", true},
      {"NOT IN (11 TO 20)", true},
  };
  // The two numbers passed to CanMatch are the records of the slot and how many of them have a
  // value.
  for (const CanMatchCase& c : cases) {
    const CFieldCondition condition = Int64(c.condition);
    EXPECT_EQ(range.CanMatch(condition, 3, 3), c.can_match) << c.condition;
    // Without values only kind 0 can match.
    EXPECT_EQ(range.CanMatch(condition, 3, 0), condition.kind == 0) << c.condition;
  }
  // Two values in three records leave one NULL.
  EXPECT_TRUE(range.CanMatch(Int64("IS NULL"), 3, 2));
}

// With Min equal to Max the excluded value is the whole range, so <> 5 cannot match. NOT IN (5, 6)
// still answers true although 5 is excluded: true may be too wide and only costs a read, while a
// wrong false would lose rows.
TEST_F(RangeTest, ASingleValue) {
  TIndexRange<int64_t> five;
  five.Start(5);
  EXPECT_FALSE(five.CanMatch(Int64("<> 5"), 1, 1));
  EXPECT_TRUE(five.CanMatch(Int64("<> 6"), 1, 1));
  EXPECT_FALSE(five.CanMatch(Int64("NOT IN (5)"), 1, 1));
  EXPECT_TRUE(five.CanMatch(Int64("NOT IN (5, 6)"), 1, 1));
}

TEST_F(RangeTest, IdRangesLayoutAndOrder) {
  TIndexRange<TDbeInt48> ids;
  ids.Start(TDbeInt48::FromBits(0x1000000000));
  ids.Widen(TDbeInt48::FromBits(0xFFFFFFFF));
  ids.Widen(TDbeInt48::FromBits(0x123456789ABC));
  uint8_t bytes[12];
  std::memcpy(bytes, &ids, sizeof(bytes));
  // Each bound is six little-endian bytes, Min first, with no padding. Order goes by number:
  // compared from the first stored byte, 0x1000000000 would come below 0xFFFFFFFF.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12}));
  const auto id = [&](const std::string& text) { return backup_.Condition("Samples", "Samples.SampleID " + text); };
  EXPECT_TRUE(ids.CanMatch(id("> 4294967295"), 3, 3));
  EXPECT_FALSE(ids.CanMatch(id("< 4294967295"), 3, 3));
  EXPECT_FALSE(ids.CanMatch(id("> 20015998343868"), 3, 3));
  // A negative operand lies below every ID; read as unsigned it would lie above Max and give
  // false.
  EXPECT_TRUE(ids.CanMatch(id("> -1"), 3, 3));
}

TEST_F(RangeTest, TimeAndDoubleRanges) {
  TIndexRange<TIndexTime> times;
  times.Start({25501368320});
  times.Widen({26038239232});
  // The operand is hexadecimal and equals 26038239232, exactly Max, so > fails at the bound while
  // < still has Min to match.
  const CFieldCondition after =
      backup_.Condition("EventData", "LOCAL(EventData.EventDataTime) > \"$610000000\"");
  EXPECT_FALSE(times.CanMatch(after, 2, 2));
  const CFieldCondition before =
      backup_.Condition("EventData", "LOCAL(EventData.EventDataTime) < \"$610000000\"");
  EXPECT_TRUE(times.CanMatch(before, 2, 2));

  TIndexRange<double> ratios;
  ratios.Start(-0.5);
  ratios.Widen(2.5);
  const auto ratio = [&](const std::string& text) {
    return backup_.Condition("VCAData", "VCAData.XLeft " + text);
  };
  EXPECT_TRUE(ratios.CanMatch(ratio("> 2.4"), 2, 2));
  EXPECT_FALSE(ratios.CanMatch(ratio("> 2.5"), 2, 2));
  // The closed end at -0.5 touches Min, and one shared value is enough.
  EXPECT_TRUE(ratios.CanMatch(ratio("BETWEEN [-1, -0.5]"), 2, 2));
}

TEST_F(RangeTest, CountedRangesKeepTheirOwnCount) {
  TIndexCountedRange stops;
  const auto stop = [&](const std::string& text) { return backup_.Condition("Events", text); };
  const CFieldCondition is_null = stop("UTC(Events.StopTime) IS NULL");
  const CFieldCondition present = stop("UTC(Events.StopTime) IS NOT NULL");
  const CFieldCondition late = stop("UTC(Events.StopTime) >= \"$400\"");
  // Nothing has been added, so both records count as NULL and only IS NULL can match.
  EXPECT_TRUE(stops.CanMatch(is_null, 2));
  EXPECT_FALSE(stops.CanMatch(present, 2));
  EXPECT_FALSE(stops.CanMatch(late, 2));

  // The first Add has to start the range; widening from zero would leave Min at 0 instead of
  // 0x100.
  for (int64_t ticks : {0x300, 0x100, 0x500}) stops.Add({ticks});
  EXPECT_EQ(stops.Count, 3u);
  EXPECT_EQ(stops.Range.Min.Ticks, 0x100);
  EXPECT_EQ(stops.Range.Max.Ticks, 0x500);
  // Three values in four records leave a NULL, three in three leave none.
  EXPECT_TRUE(stops.CanMatch(is_null, 4));
  EXPECT_FALSE(stops.CanMatch(is_null, 3));
  EXPECT_TRUE(stops.CanMatch(present, 3));
  EXPECT_TRUE(stops.CanMatch(late, 3));
  uint8_t bytes[20];
  // Min is stored at 0, Max at 8 and the count at 16, so byte 1 comes from 0x100 and byte 9 from
  // 0x500.
  std::memcpy(bytes, &stops, sizeof(bytes));
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(bytes[9], 0x05);
  EXPECT_EQ(bytes[16], 3);
}

}  // namespace
