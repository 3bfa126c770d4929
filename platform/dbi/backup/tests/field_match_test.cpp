// The exact test of a condition on one stored value: the engine's field
// definitions of the backup tables, on rows of their record buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/dbi/backup/tests/backup_test_support.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/table_def.h"

namespace {

using Zantor::Sql::CFieldCondition;
using Zantor::Sql::CTableRecordBuffer;

class FieldMatchTest : public ::testing::Test {
 protected:
  Zantor::Sql::CTableDef* Table(const char* name) { return backup_.catalog.FindTable(name); }
  int32_t Index(const char* table, const char* field) { return backup_.catalog.FindField(table, field)->Index; }
  static bool Passes(const CTableRecordBuffer& row, const CFieldCondition& condition) {
    return Zantor::Sql::MatchesConditions(row, {condition});
  }

  BackupCatalog backup_;
};

TEST_F(FieldMatchTest, KindTableOnAnInt64) {
  CTableRecordBuffer row(Table("EventData"));
  ASSERT_TRUE(row.SetInt64(Index("EventData", "EventInt64_A"), 5));
  struct Case {
    const char* condition;
    bool passes;
  };
  const Case cases[] = {
      {"IS NULL", false},
      {"IS NOT NULL", true},
      {"= 5", true},
      {"<> 5", false},
      {">= 5", true},
      {"<= 4", false},
      {"> 4", true},
      {"< 5", false},
      {"BETWEEN [5, 9]", true},
      {"BETWEEN [1, 5)", false},
      {"BETWEEN (4, 5]", true},
      {"BETWEEN (5, 6)", false},
      {"NOT BETWEEN [3, 7]", false},
      {"NOT BETWEEN [6, 9]", true},
      {"NOT BETWEEN [1, 5)", true},
      {"NOT BETWEEN (5, 9]", true},
      {"NOT BETWEEN (4, 6)", false},
      {"IN (1, 5)", true},
      {"IN (1 TO 4, 6 TO 9)", false},
      {"IN (5 TO 5)", true},
      {"NOT IN (5)", false},
      {"NOT IN (1 TO 4)", true},
  };
  for (const Case& c : cases) {
    const CFieldCondition condition = backup_.Condition("EventData", std::string("EventData.EventInt64_A ") + c.condition);
    EXPECT_EQ(Passes(row, condition), c.passes) << c.condition;
  }
  CFieldCondition beyond = backup_.Condition("EventData", "EventData.EventInt64_A = 6");
  beyond.kind = 18;
  EXPECT_TRUE(Passes(row, beyond));
}

TEST_F(FieldMatchTest, OperandsAreTakenByTheColumnsWidth) {
  CTableRecordBuffer samples(Table("Samples"));
  ASSERT_TRUE(samples.SetUInt8(Index("Samples", "MediaClass"), 1));
  CFieldCondition byte = backup_.Condition("Samples", "Samples.MediaClass = 1");
  byte.value.number = 257;
  EXPECT_TRUE(Passes(samples, byte));
  byte.value.number = 258;
  EXPECT_FALSE(Passes(samples, byte));

  CTableRecordBuffer channels(Table("MediaChannels"));
  ASSERT_TRUE(channels.SetUInt32(Index("MediaChannels", "GlobalNumber"), 0xFFFFFFFF));
  ASSERT_TRUE(channels.SetBool(Index("MediaChannels", "ChannelActive"), true));
  CFieldCondition number = backup_.Condition("MediaChannels", "MediaChannels.GlobalNumber > 4294967294");
  EXPECT_TRUE(Passes(channels, number));
  number.value.number = 0x1FFFFFFFE;  // low 32 bits 0xFFFFFFFE
  EXPECT_TRUE(Passes(channels, number));
  CFieldCondition active = backup_.Condition("MediaChannels", "MediaChannels.ChannelActive = TRUE");
  EXPECT_TRUE(Passes(channels, active));
  active.value.number = 0x100;  // any bit set is true
  EXPECT_TRUE(Passes(channels, active));
  EXPECT_FALSE(Passes(channels, backup_.Condition("MediaChannels", "MediaChannels.ChannelActive = FALSE")));

  CTableRecordBuffer data(Table("EventData"));
  ASSERT_TRUE(data.SetInt32(Index("EventData", "EventInt32_A"), -1));
  CFieldCondition int32 = backup_.Condition("EventData", "EventData.EventInt32_A = -1");
  EXPECT_TRUE(Passes(data, int32));
  int32.value.number = 0xFFFFFFFF;  // signed low 32 bits: -1
  EXPECT_TRUE(Passes(data, int32));
}

TEST_F(FieldMatchTest, ANaNSatisfiesNoComparison) {
  CTableRecordBuffer row(Table("EventData"));
  ASSERT_TRUE(row.SetDouble(Index("EventData", "EventDouble_A"), std::nan("")));
  const char* const comparisons[] = {
      "= 1.0",          "<> 1.0",          ">= 1.0",       "<= 1.0",       "> 1.0",          "< 1.0",
      "BETWEEN [0, 2]", "BETWEEN [0, 2)",  "BETWEEN (0, 2]", "BETWEEN (0, 2)", "NOT BETWEEN [0, 2]",
      "NOT BETWEEN [0, 2)", "NOT BETWEEN (0, 2]", "NOT BETWEEN (0, 2)", "IN (1.0, 3 TO 4)", "NOT IN (1.0)",
  };
  for (const char* text : comparisons) {
    const CFieldCondition condition = backup_.Condition("EventData", std::string("EventData.EventDouble_A ") + text);
    EXPECT_FALSE(Passes(row, condition)) << text;
  }
  EXPECT_TRUE(Passes(row, backup_.Condition("EventData", "EventData.EventDouble_A IS NOT NULL")));

  // A NaN operand satisfies no comparison either.
  row.NewRow();
  ASSERT_TRUE(row.SetDouble(Index("EventData", "EventDouble_A"), 1.0));
  CFieldCondition differs = backup_.Condition("EventData", "EventData.EventDouble_A <> 2.0");
  EXPECT_TRUE(Passes(row, differs));
  differs.value.SetDouble(std::nan(""));
  EXPECT_FALSE(Passes(row, differs));
}

TEST_F(FieldMatchTest, DateTimesCompareInUtcOrLocalTicks) {
  // 2026-12-18 10:00 in milliseconds since 1601, stored with bias -60.
  constexpr int64_t kStored = 13442061600000;
  CTableRecordBuffer row(Table("EventData"));
  ASSERT_TRUE(row.SetDateTime(Index("EventData", "EventDataTime"), kStored, -60));
  const auto ticks = [](const char* zone, int64_t value) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s(EventData.EventDataTime) = \"$%llX\"", zone,
                  static_cast<unsigned long long>(value));
    return std::string(text);
  };
  EXPECT_TRUE(Passes(row, backup_.Condition("EventData", ticks("UTC", kStored * 10000))));
  EXPECT_TRUE(Passes(row, backup_.Condition("EventData", ticks("GMT", kStored * 10000))));
  EXPECT_FALSE(Passes(row, backup_.Condition("EventData", ticks("UTC", (kStored + 3600000) * 10000))));
  EXPECT_TRUE(Passes(row, backup_.Condition("EventData", ticks("LOCAL", (kStored + 3600000) * 10000))));
  EXPECT_FALSE(Passes(row, backup_.Condition("EventData", ticks("LOCAL", kStored * 10000))));
}

}  // namespace
