// The table set's registration and look-ups, and the WITH condition tests on
// stored rows.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/tests/sql_tables.h"
#include "platform/dbi/sql/text_case.h"

namespace Zantor::Sql {
namespace {

// The order of registration decides everything checked here. A table takes the next free index in
// the set and a field the next one in its table. A field's Id holds the table index in the upper
// 16 bits and the field index in the lower 16. Names are kept in upper case, so a look-up by name
// ignores ASCII case.
TEST(TableSetTest, RegistrationGivesIndexesAndPackedIds) {
  CSQLTableSet set;
  CTableDef* first = set.RegisterTable(new TestTable("Samples"));
  CTableDef* channels = set.RegisterTable(new TestTable("MediaChannels"));
  CFieldDef* id = set.RegisterField(new CInt64FieldDef(channels, "ChannelID", 0));
  CFieldDef* name = set.RegisterField(new CStringFieldDef(channels, "Name", 1024));
  EXPECT_EQ(first->Index, 0);
  EXPECT_EQ(channels->Index, 1);
  EXPECT_EQ(channels->Name, "MEDIACHANNELS");
  EXPECT_EQ(id->Index, 0);
  // Table 1, field 0 gives 1 << 16 | 0 = 0x10000, and the next field of the same table gives
  // 0x10001.
  EXPECT_EQ(id->Id, 0x10000);
  EXPECT_EQ(name->Index, 1);
  EXPECT_EQ(name->Id, 0x10001);
  EXPECT_EQ(name->Name, "NAME");

  EXPECT_EQ(set.FindTable("mediachannels"), channels);
  // A look-up needs the whole name; a prefix of a registered one finds nothing.
  EXPECT_EQ(set.FindTable("MediaChannel"), nullptr);
  EXPECT_EQ(set.FindField("mediaCHANNELS", "channelid"), id);
  // The field exists, but in the other table. FindField keeps to the table it is given, whereas
  // AnyTableHasField below looks through the whole set.
  EXPECT_EQ(set.FindField("Samples", "channelid"), nullptr);
  EXPECT_TRUE(set.AnyTableHasField("name"));
  EXPECT_FALSE(set.AnyTableHasField("time"));

  std::string table_name, field_name;
  // FieldNames takes the packed id apart again: 0x10001 is table 1, field 1. Both halves are
  // checked against the registered counts, so an id past either end returns false.
  EXPECT_TRUE(set.FieldNames(0x10001, &table_name, &field_name));
  EXPECT_EQ(table_name, "MEDIACHANNELS");
  EXPECT_EQ(field_name, "NAME");
  EXPECT_FALSE(set.FieldNames(0x10002, &table_name, &field_name));  // past the fields
  EXPECT_FALSE(set.FieldNames(0x20000, &table_name, &field_name));  // past the tables
  EXPECT_FALSE(set.FieldNames(0x00000, &table_name, &field_name));  // a table without fields

  set.ClearTables();
  EXPECT_EQ(set.TableCount(), 0u);
  EXPECT_EQ(set.FindTable("MediaChannels"), nullptr);
  // Indexes start again at 0 after ClearTables, so ids kept from before the call no longer name
  // the same fields.
  EXPECT_EQ(set.RegisterTable(new TestTable("Events"))->Index, 0);
}

TEST(TableSetTest, IndexesAreClippedAt65535) {
  CSQLTableSet set;
  CTableDef* table = set.RegisterTable(new TestTable("Wide"));
  CFieldDef* field = nullptr;
  // The last pass registers the field at position 65536, which no longer fits in the 16 bits that
  // an Id has for it.
  for (int i = 0; i < 65537; ++i) field = set.RegisterField(new CInt32FieldDef(table, "F" + std::to_string(i)));
  EXPECT_EQ(table->FieldCount(), 65537u);
  // Position 65535 has this index by right, and the field after it is clipped to the same number.
  // From here on an index, and the Id made from it, no longer names one field alone.
  EXPECT_EQ(table->Fields[65535]->Index, 65535);
  EXPECT_EQ(field->Index, 65535);
  EXPECT_EQ(field->Id, 65535);
  CTableRecordBuffer buffer(table);
  // The buffer has offsets for indexes 0 to 65534 only. The shared index 65535 therefore has no
  // place in a row, and a write to it is refused instead of landing in another field.
  EXPECT_EQ(buffer.Offsets().size(), 65535u);
  EXPECT_FALSE(buffer.SetInt32(65535, 1));
  EXPECT_TRUE(buffer.SetInt32(65534, 1));
}

TEST(TextCaseTest, NamesByAsciiValuesByUnicode) {
  // The two UTF-8 bytes of the last letter stay as they are, because only a to z change in a name.
  EXPECT_EQ(UpperName("aBz_9\xC3\xA4"), "ABZ_9\xC3\xA4");
  // Values are folded by Unicode, one UTF-16 unit to one: the Latin and Greek letters change,
  // while the sharp s, whose upper case would be two letters, and the unpaired surrogate stay.
  EXPECT_EQ(UpperText(u"abc\u00E4\u03B1\u00DF\xD800"), u"ABC\u00C4\u0391\u00DF\xD800");
}

// A row of the fixture table; the conditions are built against its fields.
class ConditionTest : public ::testing::Test {
 protected:
  // The fields get the indexes 0 to 7 in this order. None of the tests stores a value in absent_,
  // which makes it the null field of every row.
  ConditionTest() {
    table_ = set_.RegisterTable(new TestTable("T"));
    text_ = set_.RegisterField(new CStringFieldDef(table_, "Text", 1024));
    time_ = set_.RegisterField(new CDateTimeFieldDef(table_, "Time"));
    number_ = set_.RegisterField(new CInt32FieldDef(table_, "Number"));
    ratio_ = set_.RegisterField(new CDoubleFieldDef(table_, "Ratio"));
    vector_ = set_.RegisterField(new CInt64VectorFieldDef(table_, "Ids"));
    blob_ = set_.RegisterField(new CBlobFieldDef<TZbkBlobDesc>(table_, "Data"));
    absent_ = set_.RegisterField(new CInt64FieldDef(table_, "Absent"));
    xml_ = set_.RegisterField(new CStringFieldDef(table_, "Xml", 8192, 1));
  }

  // Whether one condition passes on `buffer`.
  bool Passes(const CTableRecordBuffer& buffer, const CFieldCondition& condition) {
    return MatchesConditions(buffer, {condition});
  }

  // Sets the single operand only. Tests of intervals and lists fill in lower, upper, singles and
  // ranges themselves.
  static CFieldCondition Int(CFieldDef* field, int32_t kind, int64_t value) {
    CFieldCondition condition;
    condition.field = field;
    condition.kind = kind;
    condition.value.number = value;
    return condition;
  }

  static CFieldCondition Text(CFieldDef* field, int32_t kind, std::u16string value) {
    CFieldCondition condition;
    condition.field = field;
    condition.kind = kind;
    // The literal of a text condition has to be in upper case already. The test folds the stored
    // side: a stored aBc equals the literal abc only because both become ABC.
    condition.value.text = UpperText(value);
    return condition;
  }

  CSQLTableSet set_;
  CTableDef* table_;
  CFieldDef *text_, *time_, *number_, *ratio_, *vector_, *blob_, *absent_, *xml_;
};

// The outcomes fix the kinds: 2 is equal, 3 not equal, 4 at least, 5 at most, 6 greater and 7
// less. Order goes unit by unit and not by length, so AB is less than B, while a string that is
// the start of another comes before it, so A is not greater than AB.
TEST_F(ConditionTest, Strings) {
  CTableRecordBuffer buffer(table_);
  struct Case {
    std::u16string stored;
    int32_t kind;
    std::u16string literal;
    bool passes;
  };
  const Case cases[] = {
      {u"aBc", 2, u"abc", true},   {u"aBc", 3, u"abc", false}, {u"A", 7, u"B", true},
      {u"AB", 7, u"B", true},      {u"B", 7, u"B", false},     {u"AB", 6, u"A", true},
      {u"A", 6, u"AB", false},     {u"", 7, u"A", true},       {u"\u00E4x", 2, u"\u00C4X", true},
      {u"b", 4, u"B", true},       {u"a", 5, u"B", true},      {u"c", 5, u"B", false},
  };
  for (const Case& c : cases) {
    buffer.NewRow();
    ASSERT_TRUE(buffer.SetString(text_->Index, c.stored));
    EXPECT_EQ(Passes(buffer, Text(text_, c.kind, c.literal)), c.passes)
        << std::string(c.stored.begin(), c.stored.end()) << " kind " << c.kind;
  }
}

// Kinds 8 to 11 are the interval with both bounds, without the upper, without the lower and
// without either. Kinds 12 to 15 are their negations in the same order: 13 negates 10 <= x < 20,
// so 20 passes and 19 fails. Kinds 16 and 17 are IN and NOT IN, and 18 passes for a stored value
// whatever its operands.
TEST_F(ConditionTest, IntervalsAndLists) {
  struct Case {
    int32_t kind;
    int64_t x;
    bool passes;
  };
  // Bounds 10 and 20; IN lists the single 5 and the range 30 TO 40.
  const Case cases[] = {
      {8, 10, true},   {8, 20, true},   {8, 21, false},  {9, 10, true},   {9, 20, false},  {10, 10, false},
      {10, 20, true},  {11, 15, true},  {11, 10, false}, {12, 10, false}, {12, 9, true},   {12, 21, true},
      {13, 20, true},  {13, 19, false}, {14, 10, true},  {14, 11, false}, {15, 20, true},  {15, 15, false},
      {16, 5, true},   {16, 30, true},  {16, 40, true},  {16, 41, false}, {17, 41, true},  {17, 35, false},
      {18, 0, true},   {4, 9, false},   {4, 10, true},
  };
  CTableRecordBuffer buffer(table_);
  for (const Case& c : cases) {
    buffer.NewRow();
    // Both fields hold the same number, so one table of cases serves the integer and the double
    // comparison.
    ASSERT_TRUE(buffer.SetInt32(number_->Index, static_cast<int32_t>(c.x)));
    ASSERT_TRUE(buffer.SetDouble(ratio_->Index, static_cast<double>(c.x)));
    CFieldCondition condition = Int(number_, c.kind, 10);
    condition.lower.number = 10;
    condition.upper.number = 20;
    condition.singles.push_back({5, {}});
    condition.ranges.push_back({{30, {}}, {40, {}}});
    EXPECT_EQ(Passes(buffer, condition), c.passes) << "kind " << c.kind << " x " << c.x;

    condition.field = ratio_;
    // A double field reads its operands as doubles, so each cell a kind may use is converted, the
    // list entries included. A cell left out would still hold an integer.
    for (TSqlValueCell* cell : {&condition.value, &condition.lower, &condition.upper, &condition.singles[0],
                                &condition.ranges[0].first, &condition.ranges[0].second}) {
      cell->SetDouble(static_cast<double>(cell->number));
    }
    EXPECT_EQ(Passes(buffer, condition), c.passes) << "double kind " << c.kind << " x " << c.x;
  }
}

// The interval of every comparison kind holds for exactly the values the
// condition's own test passes, the extreme values and their neighbours as
// operands and as values.
TEST(Int64IntervalTest, HoldsWhereTheConditionPasses) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // The extremes catch bounds that would overflow: greater than kMax must give an empty interval,
  // not one that wraps round to kMin. The neighbours 10 and 11 have no integer strictly between
  // them, so the open interval is empty and its negation holds everywhere. Pairs with a above b
  // are covered too.
  const int64_t values[] = {kMin, kMin + 1, kMin + 2, -2, -1, 0, 1, 2, 10, 11, kMax - 2, kMax - 1, kMax};
  for (int32_t kind = kCondEqual; kind <= kCondNotBetween + 3; ++kind) {
    for (const int64_t a : values) {
      for (const int64_t b : values) {
        CFieldCondition condition;
        condition.kind = kind;
        condition.value.number = a;
        condition.lower.number = a;
        condition.upper.number = b;
        TInt64Interval interval;
        // Not equal and the negated intervals have a form as well, although they pass on both
        // sides of a gap.
        ASSERT_TRUE(Int64IntervalOf(condition, interval)) << kind;
        for (const int64_t x : values) {
          ASSERT_EQ(interval.Holds(x), MatchesValue(x, condition)) << "kind " << kind << " a " << a << " b " << b
                                                                   << " x " << x;
        }
      }
    }
  }
  // Null tests and lists cannot be put as one interval. The false return tells the caller to go on
  // testing the condition itself.
  for (const int32_t kind : {kCondIsNull, kCondIsNotNull, kCondIn, kCondNotIn}) {
    CFieldCondition condition;
    condition.kind = kind;
    TInt64Interval interval;
    EXPECT_FALSE(Int64IntervalOf(condition, interval)) << kind;
  }
}

TEST_F(ConditionTest, DateTimeLocalAndUtc) {
  // 2026-12-18 10:00 UTC in milliseconds since 1601, stored with bias -60.
  constexpr int64_t kTenUtc = 13442061600000;
  constexpr int64_t kHour = 3600000;
  CTableRecordBuffer buffer(table_);
  ASSERT_TRUE(buffer.SetDateTime(time_->Index, kTenUtc, -60));
  // Local time is UTC minus the bias in minutes, so a bias of -60 makes 10:00 UTC 11:00 local.
  // Operands count 100 ns units and the stored time milliseconds, hence the factor 10000.
  CFieldCondition local = Int(time_, 2, (kTenUtc + kHour) * 10000);
  EXPECT_TRUE(Passes(buffer, local));
  local.value.number = kTenUtc * 10000;
  EXPECT_FALSE(Passes(buffer, local));
  CFieldCondition utc = Int(time_, 2, kTenUtc * 10000);
  // With gmt set the bias is left out of the comparison, and the stored 10:00 matches as it is.
  utc.gmt = true;
  EXPECT_TRUE(Passes(buffer, utc));
  utc.kind = 7;
  EXPECT_FALSE(Passes(buffer, utc));

  // A positive bias shifts the other way; earlier than 1601 compares signed.
  buffer.NewRow();
  ASSERT_TRUE(buffer.SetDateTime(time_->Index, 0, 60));
  // 0 minus 60 minutes is -3600000 ms, or -36000000000 in operand units. Read as unsigned it would
  // be a huge time and the less-than test below would fail.
  EXPECT_TRUE(Passes(buffer, Int(time_, 2, -kHour * 10000)));
  EXPECT_TRUE(Passes(buffer, Int(time_, 7, 0)));
}

TEST_F(ConditionTest, AbsentFieldsAndBlobs) {
  CTableRecordBuffer buffer(table_);
  const TZbkBlobDesc blob{};
  ASSERT_TRUE(buffer.SetBlob(blob_->Index, blob));
  EXPECT_TRUE(Passes(buffer, Int(absent_, kCondIsNull, 0)));
  EXPECT_FALSE(Passes(buffer, Int(absent_, kCondIsNotNull, 0)));
  // A null field fails every kind but the null test, the negated ones and 18 included. A stored
  // blob passes them all, because its content is not compared with the operand.
  for (int32_t kind = 2; kind <= 18; ++kind) {
    EXPECT_FALSE(Passes(buffer, Int(absent_, kind, 0))) << kind;
    EXPECT_TRUE(Passes(buffer, Int(blob_, kind, 0))) << kind;
  }
  EXPECT_FALSE(Passes(buffer, Int(blob_, kCondIsNull, 0)));
  EXPECT_TRUE(Passes(buffer, Int(blob_, kCondIsNotNull, 0)));
  // The first failure decides; an empty list passes.
  EXPECT_FALSE(MatchesConditions(buffer, {Int(blob_, 2, 0), Int(absent_, 2, 0)}));
  EXPECT_TRUE(MatchesConditions(buffer, {}));
}

// A vector passes equal, greater or IN when at least one element does. The negated kinds pass when
// no element meets the positive form: 3 and 7 fail "not equal 7" although 3 differs from 7.
TEST_F(ConditionTest, Vectors) {
  struct Case {
    std::vector<int64_t> stored;
    int32_t kind;
    int64_t value;
    bool in_range;  // IN (5 TO 8) instead of the value
    bool passes;
  };
  const Case cases[] = {
      {{3, 7}, 2, 7, false, true},   {{3, 7}, 3, 7, false, false}, {{3, 7}, 3, 5, false, true},
      {{3, 7}, 16, 0, true, true},   {{3, 7}, 17, 0, true, false}, {{3, 4}, 17, 0, true, true},
      {{}, 2, 1, false, false},      {{}, 3, 1, false, true},      {{}, 17, 0, true, true},
      {{3, 7}, 6, 6, false, true},   {{3, 7}, 6, 7, false, false}, {{}, 18, 0, false, true},
  };
  CTableRecordBuffer buffer(table_);
  for (const Case& c : cases) {
    buffer.NewRow();
    // An empty vector is a stored value and not a null. It has no element that could match, so
    // equal fails on it, but not equal, NOT IN and 18 pass, all of which fail on an absent field.
    ASSERT_TRUE(buffer.SetVector(vector_->Index, c.stored));
    CFieldCondition condition = Int(vector_, c.kind, c.value);
    if (c.in_range) condition.ranges.push_back({{5, {}}, {8, {}}});
    EXPECT_EQ(Passes(buffer, condition), c.passes) << "kind " << c.kind << " size " << c.stored.size();
  }
}

TEST_F(ConditionTest, XmlMethods) {
  CTableRecordBuffer buffer(table_);
  ASSERT_TRUE(buffer.SetString(xml_->Index, u"<a>x</a>"));
  // The exist method gives the number 0 for this text, so equal to 0 passes and equal to 1 fails.
  CFieldCondition exist = Int(xml_, 2, 0);
  exist.xml_method = kXmlExist;
  exist.value_type = kTypeInt64;
  EXPECT_TRUE(Passes(buffer, exist));
  exist.value.number = 1;
  EXPECT_FALSE(Passes(buffer, exist));

  CFieldCondition value = Text(xml_, 2, u"");
  value.xml_method = kXmlValue;
  value.value.text = u"<a>x</a>";  // the text unchanged, not upper-cased
  value.value_type = kTypeString;
  EXPECT_TRUE(Passes(buffer, value));
  // The value method compares as string without folding case, unlike a plain text condition.
  value.value.text = u"<A>X</A>";
  EXPECT_FALSE(Passes(buffer, value));
  // Asked for as a date or a double, the same text counts as zero. As kTypeInt32 it fails even
  // against a zero operand, so the value type decides whether there is a result to compare.
  value.value.number = 0;
  value.value_type = kTypeDateTime;
  EXPECT_TRUE(Passes(buffer, value));
  value.value_type = kTypeDouble;
  value.value.SetDouble(0.0);
  EXPECT_TRUE(Passes(buffer, value));
  value.value_type = kTypeInt32;
  EXPECT_FALSE(Passes(buffer, value));
}

}  // namespace
}  // namespace Zantor::Sql
