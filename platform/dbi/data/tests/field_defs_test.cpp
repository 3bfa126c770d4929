// Field descriptions: names, keys and look-ups.
#include "platform/dbi/data/field_defs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "framework/base/exception.h"
#include "platform/dbi/sql/select_analysis.h"

namespace {

// Gives an output record with recognisable contents. A look-up that fails must leave the caller's
// record alone, and the tests see this by finding Type 99 and the name UNTOUCHED still in place.
TSQLFieldDef Marked() {
  TSQLFieldDef field;
  field.Type = 99;
  std::strcpy(field.TableName, "UNTOUCHED");
  return field;
}

// Pins the byte layout that code reading a record as raw memory depends on: four little-endian
// 32-bit values (type, two attributes, index), then the table name at offset 16 and the field name
// at 64. The name fields are thus 48 bytes apart, and any added or moved member shifts these
// offsets.
TEST(FieldDefs, RecordLayoutAndUpperCasedNames) {
  Zantor::ReferencePointer<TPlxSQLFieldDefs> fields(new TPlxSQLFieldDefs);
  fields->Add(6, 17, 0, "VCAData", "ChannelID");
  fields->Add(11, 0, 3, "Events", "StartTime_ä");
  ASSERT_EQ(fields->Count(), 2u);
  const TSQLFieldDef& field = fields->Field(1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&field);
  const uint8_t head[] = {11, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, head, sizeof head), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 16), "EVENTS");
  // ASCII letters only: the UTF-8 bytes stay.
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 64), "STARTTIME_ä");
  // The first record keeps its own attribute, and its index is the position in the list, counted
  // from 0, not a value the caller passed.
  EXPECT_EQ(fields->Field(0).Attribute1, 17);
  EXPECT_EQ(fields->Field(0).Index, 0);
}

// Find takes the table first. With a null or empty second part the first argument must be the
// whole key, so "ChannelID" alone finds nothing. A non-empty second part always counts:
// "Events.Flag" with "X" is a miss and does not fall back to the qualified name.
TEST(FieldDefs, FindByQualifiedOrTwoPartKey) {
  Zantor::ReferencePointer<TPlxSQLFieldDefs> fields(new TPlxSQLFieldDefs);
  fields->Add(1, 0, 0, "Events", "Flag");
  fields->Add(6, 5, 0, "VCAData", "ChannelID");
  fields->Add(7, 0, 0, "vcadata", "CHANNELID");  // same key: the first index stays
  struct {
    const char* name;
    const char* field_name;
    int32_t index;  // -1: not found
  } cases[] = {
      {"vcadata", "channelid", 1},
      {"VCAData.ChannelID", "", 1},
      {"VCAData.ChannelID", nullptr, 1},
      {"vCaDaTa.cHaNnElId", nullptr, 1},
      {"ChannelID", "", -1},
      {"ChannelID", nullptr, -1},
      {"VCAData", "", -1},
      {"Events", "Flag", 0},
      {"Events.Flag", "X", -1},
      {"", "", -1},
      {nullptr, nullptr, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " / " + (c.field_name ? c.field_name : "(null)"));
    TSQLFieldDef out = Marked();
    const bool found = fields->Find(out, c.name, c.field_name);
    EXPECT_EQ(found, c.index >= 0);
    if (found) {
      EXPECT_EQ(out.Index, c.index);
      // Compares the whole record, including the bytes behind the names' terminators, so the
      // output has to be a full copy of the stored record.
      EXPECT_EQ(std::memcmp(&out, &fields->Field(size_t(c.index)), sizeof out), 0);
    } else {
      EXPECT_EQ(out.Type, 99);
      EXPECT_STREQ(out.TableName, "UNTOUCHED");
    }
  }
  // The duplicate key still has its own entry in the list. Only the look-up by key prefers the
  // earlier index.
  EXPECT_EQ(fields->Count(), 3u);
}

// FindField takes the field first, the reverse of Find. Without a table name it also matches on
// the bare field name, and the lowest index wins: "flag" gives 0 although VCAData has a Flag at 1.
// With a table name both parts must match.
TEST(FieldDefs, FindFieldByFieldAndOptionalTableName) {
  Zantor::ReferencePointer<TPlxSQLFieldDefs> fields(new TPlxSQLFieldDefs);
  fields->Add(1, 0, 0, "Events", "Flag");
  fields->Add(6, 0, 0, "VCAData", "Flag");
  fields->Add(7, 0, 0, "VCAData", "ChannelID");
  struct {
    const char* field_name;
    const char* table_name;
    int32_t index;  // -1: not found
  } cases[] = {
      {"flag", "vcadata", 1},
      {"Flag", "Events", 0},
      {"flag", nullptr, 0},  // the first field so named
      {"flag", "", 0},
      {"vcadata.flag", nullptr, 1},  // the whole key
      {"channelid", nullptr, 2},
      {"ChannelID", "Events", -1},
      {"Missing", nullptr, -1},
      {nullptr, nullptr, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field_name ? c.field_name : "(null)") + " / " +
                 (c.table_name ? c.table_name : "(null)"));
    TSQLFieldDef out = Marked();
    const bool found = fields->FindField(out, c.field_name, c.table_name);
    EXPECT_EQ(found, c.index >= 0);
    // On a miss the output's index is not consulted; -1 stands in for it, so one comparison serves
    // both outcomes.
    EXPECT_EQ(found ? out.Index : -1, c.index);
    if (!found) {
      EXPECT_STREQ(out.TableName, "UNTOUCHED");
    }
  }
}

TEST(FieldDefs, NamesOf48CharactersOrMoreAppendNothing) {
  Zantor::ReferencePointer<TPlxSQLFieldDefs> fields(new TPlxSQLFieldDefs);
  // 47 characters and the terminator exactly fill the 48 bytes of a name, so this is the longest
  // name that fits.
  const std::string longest(47, 'T');
  fields->Add(6, 0, 0, longest.c_str(), longest.c_str());
  EXPECT_STREQ(fields->Field(0).TableName, longest.c_str());
  // Puts the 48-character name first in the table's place, then in the field's, with a short valid
  // name in the other, so each of the two length checks is reached on its own.
  for (const bool table_too_long : {true, false}) {
    const std::string name(48, 'N');
    try {
      fields->Add(6, 0, 0, table_too_long ? name.c_str() : "T", table_too_long ? "F" : name.c_str());
      ADD_FAILURE() << "added";
    } catch (const Zantor::SystemException& e) {
      EXPECT_EQ(e.ErrorCode(), 122);
      EXPECT_EQ(e.ClassValue(), 2);
      EXPECT_NE(e.Message().find("] in TSQLFieldDef::TSQLFieldDef"), std::string::npos) << e.Message();
    }
  }
  // The failed calls left no half-made entry: the count is still that of the one valid field.
  EXPECT_EQ(fields->Count(), 1u);
  TSQLFieldDef out;
  EXPECT_FALSE(fields->Find(out, "T", "F"));
  // The qualified key can be 47 + 1 + 47 = 95 characters long, so the look-up must cope with keys
  // well beyond the size of a single name.
  EXPECT_TRUE(fields->Find(out, (longest + "." + longest).c_str(), nullptr));
}

TEST(FieldDefs, AssignCopiesListAndKeys) {
  Zantor::ReferencePointer<TPlxSQLFieldDefs> source(new TPlxSQLFieldDefs);
  Zantor::ReferencePointer<TPlxSQLFieldDefs> target(new TPlxSQLFieldDefs);
  source->Add(6, 0, 0, "A", "X");
  source->Add(9, 0, 0, "A", "Y");
  target->Add(1, 0, 0, "OLD", "Z");
  target->Assign(*source);
  // Emptying the source after the copy shows that the target shares neither records nor keys with
  // it.
  source->ClearFields();
  ASSERT_EQ(target->Count(), 2u);
  TSQLFieldDef out;
  // Assign replaces the earlier contents, and the old key has to go too; a stale key would point
  // at an index that now belongs to another field.
  EXPECT_FALSE(target->Find(out, "OLD", "Z"));
  ASSERT_TRUE(target->Find(out, "a", "y"));
  EXPECT_EQ(out.Type, 9);
  EXPECT_EQ(source->Count(), 0u);
}

TEST(FieldDefs, ColumnsOfTheLocalEngine) {
  Zantor::Sql::CResultColumn first;
  first.TableName = "Events";
  first.FieldName = "Name";
  first.Type = 10;
  first.MaxLength = 64;
  first.IsXml = 1;
  Zantor::Sql::CResultColumn second;
  second.TableName = "Events";
  second.FieldName = "Id";
  second.Type = 7;
  // The column array carries no count; the null pointer at its end stops the walk.
  Zantor::Sql::CResultColumn* const columns[] = {&first, &second, nullptr};
  Zantor::ReferencePointer<TPlxSQLFieldDefs> fields(new TPlxSQLFieldDefs);
  fields->AddColumns(columns);
  // A null array is accepted and adds nothing, so the count below stays at 2.
  fields->AddColumns(nullptr);
  ASSERT_EQ(fields->Count(), 2u);
  EXPECT_EQ(fields->Field(0).Type, 10);
  // The column's maximum length arrives in Attribute1 and its XML flag in Attribute2; the names
  // are upper-cased as with Add.
  EXPECT_EQ(fields->Field(0).Attribute1, 64);
  EXPECT_EQ(fields->Field(0).Attribute2, 1);
  EXPECT_STREQ(fields->Field(1).FieldName, "ID");
  EXPECT_EQ(fields->Field(1).Index, 1);
}

// A set that may not be looked into: the check runs before every look-up.
class ClosedFields : public TPlxSQLFieldDefs {
 protected:
  void CheckAccess() const override { throw Zantor::ZantorException("closed", 1, 1007); }
};

TEST(FieldDefs, TheAccessCheckRunsBeforeALookup) {
  Zantor::ReferencePointer<ClosedFields> fields(new ClosedFields);
  // Adding is not subject to the check, so the field is really there. The throw below therefore
  // comes from the check, not from a miss, which would return false.
  fields->Add(6, 0, 0, "A", "X");
  TSQLFieldDef out;
  EXPECT_THROW(fields->Find(out, "A", "X"), Zantor::ZantorException);
}

TEST(FieldDefs, FieldNotFoundTexts) {
  // The calls are wrapped in functions so that one table can hold both the narrow and the wide
  // variant. A null or empty field name also drops the dot, and wide names end up as narrow text
  // with their non-ASCII letters kept.
  struct {
    std::function<void()> raise;
    const char* text;
  } cases[] = {
      {[] { RaiseFieldNotFound("Events", "Name"); }, "Field Events.Name not found."},
      {[] { RaiseFieldNotFound("Events.Name", ""); }, "Field Events.Name not found."},
      {[] { RaiseFieldNotFound("Events", nullptr); }, "Field Events not found."},
      {[] { RaiseFieldNotFoundW(u"Ereignisse", u"Größe"); }, "Field Ereignisse.Größe not found."},
      {[] { RaiseFieldNotFoundW(u"Ereignisse", nullptr); }, "Field Ereignisse not found."},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << "nothing raised";
    } catch (const Zantor::ZantorException& e) {
      EXPECT_EQ(e.Message(), c.text);
      EXPECT_EQ(e.ClassValue(), 1007);
      EXPECT_EQ(e.ErrorCode(), 2);
      EXPECT_EQ(e.ClassText(), "EDBI");
    }
  }
}

}  // namespace
