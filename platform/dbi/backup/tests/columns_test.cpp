// Column checks of server data sets, emulated rows and the EventData filter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/backup/columns.h"
#include "platform/dbi/data/field_defs.h"

namespace {

struct NamedColumn {
  const char* name;
  int32_t type;
};

// A data set's descriptions: the table's required columns with their types,
// `change` applied (a name mapped to another type, 0 drops the column).
void Describe(TPlxSQLFieldDefs& data_set, TBackupTableKind table, const char* changed = nullptr,
              int32_t changed_type = 0, bool with_optional = true) {
  for (const TBackupColumnRequirement& column : BackupColumnRequirements(table)) {
    // A requirement of type 0 marks an optional column. It is described as UInt8 here, unless
    // with_optional is false and the next line drops it.
    int32_t type = column.type == 0 ? kServerTypeUInt8 : column.type;
    if (column.type == 0 && !with_optional) continue;
    // Applied after the default type is chosen, so a change can also retype or drop an optional
    // column.
    if (changed != nullptr && std::strcmp(changed, column.name) == 0) type = changed_type;
    if (type == 0) continue;
    data_set.Add(type, 0, 0, kBackupTableDirectory[table].name, column.name);
  }
}

// The check goes through the requirements in their order and stops at the first failure, so the
// number of descriptors tells where it stopped: a mistyped MediaClass gives 5, a missing SampleID
// gives 1. A missing optional column still gets its descriptor, which is why Samples without
// RingNo reaches 16 as well.
TEST(BackupColumns, RequiredColumnsWithTheirTypesOptionalOnesOnlyLookedUp) {
  struct Case {
    TBackupTableKind table;
    const char* changed;
    int32_t type;
    bool optional;
    bool passes;
    size_t checked;  // descriptors filled, the failing one included
  };
  const Case cases[] = {
      {kKindSamples, nullptr, 0, true, true, 16},
      {kKindSamples, "RingNo", 0, true, true, 16},
      {kKindSamples, nullptr, 0, false, true, 16},
      {kKindSamples, "MediaClass", kServerTypeUInt32, true, false, 5},
      {kKindSamples, "SampleID", 0, true, false, 1},
      {kKindSamples, "BackLink", kServerTypeInt32, true, false, 14},
      {kKindEvents, nullptr, 0, true, true, 8},
      {kKindEvents, "StopHintID", kServerTypeInt32, true, false, 6},
      {kKindEventData, nullptr, 0, true, true, 26},
      {kKindEventData, "EventDataKind", kServerTypeInt64, true, false, 5},
      {kKindVCAData, "DataKind", kServerTypeInt32, true, false, 2},
      {kKindEventTypes, nullptr, 0, true, true, 3},
      {kKindMediaChannels, "DewarpSettings", 0, true, true, 7},
      {kKindMediaChannels, nullptr, 0, false, true, 7},
      {kKindMediaChannels, "GlobalNumber", kServerTypeInt64, true, false, 2},
  };
  for (const Case& c : cases) {
    TPlxSQLFieldDefs data_set;
    Describe(data_set, c.table, c.changed, c.type, c.optional);
    // A new vector for each case, so the count cannot include descriptors of the case before.
    std::vector<TBackupColumnDesc> columns;
    SCOPED_TRACE(std::string(kBackupTableDirectory[c.table].name) + " " + (c.changed ? c.changed : "-"));
    EXPECT_EQ(CheckBackupColumns(c.table, data_set, columns), c.passes);
    EXPECT_EQ(columns.size(), c.checked);
  }
}

// Descriptors follow the order of the requirements, while Index is the position in the data set.
// ChannelID is descriptor 0 but was added second, so its index is 1; Description is descriptor 3
// with index 0.
TEST(BackupColumns, DescriptorsCarryTypeIndexAndNameOrZero) {
  TPlxSQLFieldDefs data_set;
  data_set.Add(kServerTypeString, 0, 0, "MediaChannels", "Description");
  data_set.Add(kServerTypeInt64, 0, 0, "MediaChannels", "ChannelID");
  data_set.Add(kServerTypeString, 0, 0, "MediaChannels", "ChannelName");
  data_set.Add(kServerTypeUInt32, 0, 0, "MediaChannels", "GlobalNumber");
  std::vector<TBackupColumnDesc> columns;
  ASSERT_TRUE(CheckBackupColumns(kKindMediaChannels, data_set, columns));
  ASSERT_EQ(columns.size(), 7u);
  EXPECT_EQ(columns[0].Type, kServerTypeInt64);
  EXPECT_EQ(columns[0].Index, 1);
  EXPECT_STREQ(columns[0].Name, "ChannelID");
  EXPECT_EQ(columns[3].Index, 0);
  EXPECT_EQ(columns[4].Type, 0);  // DewarpSettings not there
  EXPECT_STREQ(columns[4].Name, "DewarpSettings");
}

// Copied with memcpy because a value follows a 2-byte field number and need not be aligned.
int64_t Int64At(const uint8_t* value) {
  int64_t v;
  std::memcpy(&v, value, 8);
  return v;
}

// A text is a 32-bit count of UTF-16 units followed by the units; the count leaves out the closing
// zero unit.
std::u16string TextAt(const uint8_t* value) {
  uint32_t count;
  std::memcpy(&count, value, 4);
  std::u16string text(count, u'\0');
  std::memcpy(text.data(), value + 4, count * 2);
  return text;
}

// Widens char by char, which is right for ASCII text alone.
std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

// The field numbers of an encoded row, in order, up to 0xFFFF.
std::vector<uint16_t> FieldNumbers(const TBufferedFieldRow& row, const std::vector<int32_t>& types) {
  std::vector<uint16_t> numbers;
  const uint8_t* p = row.Encoded().Data();
  for (size_t i = 0;; ++i) {
    uint16_t number;
    std::memcpy(&number, p, 2);
    p += 2;
    if (number == 0xFFFF) break;
    numbers.push_back(number);
    // The encoding carries no types, so the step to the next field depends on this list. It needs
    // one type for each value written, in order, with columns that have no value left out.
    if (types[i] == kServerTypeInt64) {
      p += 8;
    } else {
      uint32_t count;
      std::memcpy(&count, p, 4);
      p += 4 + count * 2 + 2;
    }
  }
  // The end mark has to be the last thing in the row; a wrong step above would show up here.
  EXPECT_EQ(size_t(p - row.Encoded().Data()), size_t(row.Encoded().DataSize()));
  return numbers;
}

TEST(EmulatedRows, EventTypeInTheDataSetsColumnOrder) {
  TPlxSQLFieldDefs data_set;
  data_set.Add(kServerTypeString, 0, 0, "EventTypes", "Description");
  data_set.Add(kServerTypeInt32, 0, 0, "EventTypes", "Other");
  // Spelled in lower case on purpose: the emulated row must still find it as EventName.
  data_set.Add(kServerTypeString, 0, 0, "EventTypes", "eventname");
  data_set.Add(kServerTypeInt64, 0, 0, "EventTypes", "EventTypeID");
  const TBufferedFieldRow::PtrType row = EmulateEventType(data_set, 17);
  ASSERT_EQ(row->FieldCount(), 4u);
  EXPECT_EQ(TextAt(row->FieldValue(0)), u"EventType not found, emulated record!");
  EXPECT_EQ(row->FieldValue(1), nullptr);
  EXPECT_EQ(TextAt(row->FieldValue(2)), u"Event#17");
  EXPECT_EQ(Int64At(row->FieldValue(3)), 17);
  // Numbers count the values written, not the columns. "Other" has no value, so columns 0, 2 and 3
  // are numbered 0, 1 and 2.
  EXPECT_EQ(FieldNumbers(*row, {kServerTypeString, kServerTypeString, kServerTypeInt64}),
            (std::vector<uint16_t>{0, 1, 2}));
  // The exact encoding of the first value: number 0, count 37, the units, a zero unit.
  const uint8_t* bytes = row->Encoded().Data();
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 37);
  EXPECT_EQ(bytes[6], 'E');
  EXPECT_EQ(bytes[7], 0);
  // The units start at byte 6, after the 2-byte number and the 4-byte count. 37 units take 74
  // bytes, so the zero unit lies at bytes 80 and 81.
  EXPECT_EQ(bytes[6 + 74], 0);
  EXPECT_EQ(bytes[6 + 75], 0);
}

TEST(EmulatedRows, MediaChannelTakesTheLowWordAsGlobalNumber) {
  TPlxSQLFieldDefs data_set;
  for (const char* name : {"ChannelID", "GlobalNumber", "ChannelName", "Description", "DewarpSettings"}) {
    data_set.Add(std::strcmp(name, "ChannelID") == 0 || std::strcmp(name, "GlobalNumber") == 0 ? kServerTypeInt64
                                                                                                 : kServerTypeString,
                 0, 0, "MediaChannels", name);
  }
  const int64_t id = 0x500000007;
  const TBufferedFieldRow::PtrType row = EmulateMediaChannel(data_set, id);
  EXPECT_EQ(Int64At(row->FieldValue(0)), id);
  // The low 32 bits of 0x500000007 are 7. The name below keeps the whole ID, 21474836487.
  EXPECT_EQ(Int64At(row->FieldValue(1)), 7);
  EXPECT_EQ(TextAt(row->FieldValue(2)), Wide("Channel#" + std::to_string(id)));
  EXPECT_EQ(TextAt(row->FieldValue(3)), u"MediaChannel not found, emulated record!");
  EXPECT_EQ(row->FieldValue(4), nullptr);
  // Index 5 is past the five columns and reads as null, just like a column without a value.
  EXPECT_EQ(row->FieldValue(5), nullptr);
}

TEST(EventDataFilter, TextsWithAndWithoutAStopHint) {
  TEventDataFieldDefs defs;
  defs.SetKey({kServerTypeInt64, 0, "EventDataID"});
  // The range starts after the event's own ID and ends 5000 past the stop hint: 250 + 5000 = 5250.
  // A hint of 0 gives no upper end.
  EXPECT_EQ(defs.CreateFilterSQL(100, 250), "with EventData.EventID = 100 and EventData.EventDataID between(100,5250]");
  EXPECT_EQ(defs.CreateFilterSQL(100, 0), "with EventData.EventID = 100 and EventData.EventDataID > 100");
  EXPECT_EQ(defs.CreateFilterSQL(-5, 0), "with EventData.EventID = -5 and EventData.EventDataID > -5");
  defs.SetKey({kServerTypeInt32, 0, "EventDataID"});
  // A key that is not Int64 gives an empty text and no error, so the caller has to look for it.
  EXPECT_EQ(defs.CreateFilterSQL(100, 250), "");
}

TEST(EventDataFilter, ATextPast400CharactersRaises) {
  TEventDataFieldDefs defs;
  // The text before the key name takes 41 characters with event ID 1, so 380 more make 421 and
  // pass the limit.
  const std::string long_name(380, 'K');
  defs.SetKey({kServerTypeInt64, 0, long_name.c_str()});
  try {
    defs.CreateFilterSQL(1, 0);
    FAIL() << "no exception";
  } catch (const Zantor::ZantorException& e) {
    EXPECT_NE(std::string(e.what()).find("TEventDataFieldDefs::CreateFilterSQL"), std::string::npos) << e.what();
  }
}

TEST(EventDataFilter, TheKeyComesFromTheColumnCheck) {
  TPlxSQLFieldDefs data_set;
  Describe(data_set, kKindEventData);
  TEventDataFieldDefs defs;
  // No SetKey here: the check itself must take the key from the data set, or the filter text could
  // not name EventDataID.
  ASSERT_TRUE(defs.Check(data_set));
  EXPECT_EQ(defs.CreateFilterSQL(7, 9), "with EventData.EventID = 7 and EventData.EventDataID between(7,5009]");
}

}  // namespace
