// Stored records of both layouts turned into rows of the six tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dbi/backup/row_from_record.h"
#include "platform/dbi/backup/row_text.h"
#include "platform/dbi/backup/tests/backup_test_support.h"
#include "platform/dbi/backup/variable_parts.h"

namespace {

using namespace MirraneCompatibility;

constexpr uint32_t kRecordAreaSize = 0x8000;

// A slot data area of `count` records of `record_size`, parts placed from
// the end down.
class RecordSlot {
 public:
  RecordSlot(uint32_t record_size, uint32_t count) : bytes_(kRecordAreaSize), records_end_(record_size * count) {}

  // Places the bytes at the offset and returns it.
  uint32_t Put(uint32_t offset, const void* data, size_t size) {
    std::memcpy(bytes_.data() + offset, data, size);
    return offset;
  }
  // Places the bytes just below the previous part.
  uint32_t Push(const void* data, size_t size) {
    top_ -= uint32_t(size);
    top_ &= ~3u;
    return Put(top_, data, size);
  }
  uint32_t PushIds48(const std::vector<uint64_t>& ids) {
    std::vector<uint8_t> bytes;
    for (uint64_t id : ids) {
      for (int b = 0; b < 6; ++b) bytes.push_back(uint8_t(id >> (8 * b)));
    }
    return Push(bytes.data(), bytes.size());
  }
  uint32_t PushText(const std::u16string& text) { return Push(text.data(), text.size() * 2); }
  TSlotDataArea Area() const { return {bytes_.data(), kRecordAreaSize, records_end_}; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t records_end_;
  uint32_t top_ = kRecordAreaSize;
};

class Conversions : public ::testing::Test {
 protected:
  template <typename Record, typename... Run>
  std::string Row(const char* table, const Record& record, const RecordSlot& slot, Run... run_base) {
    Zantor::Sql::CTableRecordBuffer row(backup_.catalog.FindTable(table));
    row.SetInt64(0, 999);  // cleared by the conversion
    RowFromRecord(record, slot.Area(), row, run_base...);
    return BackupRowText(row);
  }
  // Column `index` of a TSV line.
  static std::string Column(const std::string& line, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) start = line.find('\t', start) + 1;
    const size_t end = line.find('\t', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }

  BackupCatalog backup_;
};

TPlxSamplesRecord Sample() {
  TPlxSamplesRecord r;
  r.SampleID = StoredId(0x10000000A);
  r.ChannelID = StoredId(3);
  r.TimeStamp = -12;
  r.Time = StoredTime(13000000000000, -60);
  r.MediaClass = 1;
  r.MediaSubClass = 2;
  r.DifferentialType = 3;
  r.MediaFlags = 0x81;
  return r;
}

TEST_F(Conversions, PlatformSamplesColumnByColumn) {
  RecordSlot slot(72, 1);
  TPlxSamplesRecord r = Sample();
  r.EventIDs = EncodeShortReference(slot.PushIds48({5, 0xFFFFFFFFFFFF}), 2);
  r.EventTypeIDs = EncodeShortReference(slot.PushIds48({9}), 1);
  r.PrehistEventTypeID = StoredId(4);
  r.BackLink = StoredId(77);
  r.SampleDataLength = 100;
  r.SampleDataUnit = 5;
  r.RingNo = 2;
  r.RingArchiveLevel = 0x81;
  EXPECT_EQ(Row("Samples", r, slot, uint64_t(0x201000)),
            "4294967306\t3\t-12\t13000000000000/-60\t1\t2\t3\t129\t[5,281474976710655]\t2101328:100:4294967306\t77\t"
            "[9,4]\t\\N\t4\t2\t1\t513");
}

TEST_F(Conversions, SamplesEventIDsWithAndWithoutThePrehistoryID) {
  struct Case {
    uint64_t prehistory;
    int list;  // 0: count 0, 1: {3, 4}, 2: a reference into the record area
    const char* event_ids;
    const char* prehist_column;
  };
  const Case cases[] = {
      {7, 0, "[7]", "7"},     {0, 0, "\\N", "\\N"},     {17, 1, "[3,4,17]", "17"},
      {0, 1, "[3,4]", "\\N"}, {0, 2, "[]", "\\N"},      {8, 2, "[8]", "8"},
  };
  for (const Case& c : cases) {
    RecordSlot slot(72, 2);
    TPlxSamplesRecord r = Sample();
    r.PrehistEventID = StoredId(c.prehistory);
    if (c.list == 1) r.EventIDs = EncodeShortReference(slot.PushIds48({3, 4}), 2);
    if (c.list == 2) r.EventIDs = EncodeShortReference(100, 2);
    const std::string line = Row("Samples", r, slot, uint64_t(0));
    EXPECT_EQ(Column(line, 8), c.event_ids) << c.prehistory << " " << c.list;
    EXPECT_EQ(Column(line, 12), c.prehist_column);
    EXPECT_EQ(Column(line, 11), "\\N");
  }
}

TEST_F(Conversions, ListsAreCutAt256ElementsAndAtTheAreasEnd) {
  RecordSlot slot(72, 1);
  std::vector<uint64_t> ids(300);
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = i + 1;
  TPlxSamplesRecord r = Sample();
  r.EventIDs = EncodeShortReference(slot.PushIds48(ids), 300);
  r.EventTypeIDs = EncodeShortReference(kRecordAreaSize - 60, 40);
  Zantor::Sql::CTableRecordBuffer row(backup_.catalog.FindTable("Samples"));
  RowFromRecord(r, slot.Area(), row, 0);
  uint32_t count;
  std::memcpy(&count, row.FieldData(8), 4);
  EXPECT_EQ(count, 256u);
  int64_t last;
  std::memcpy(&last, row.FieldData(8) + 4 + 255 * 8, 8);
  EXPECT_EQ(last, 256);
  std::memcpy(&count, row.FieldData(11), 4);
  EXPECT_EQ(count, 10u);
}

TEST_F(Conversions, RingNumberAndArchiveLevelOnlyWithBit7) {
  RecordSlot slot(72, 1);
  TPlxSamplesRecord r = Sample();
  r.RingNo = 0;
  r.RingArchiveLevel = 0x83;
  std::string line = Row("Samples", r, slot, uint64_t(0));
  EXPECT_EQ(Column(line, 14) + " " + Column(line, 15) + " " + Column(line, 16), "0 3 3");
  r.RingNo = 5;
  r.RingArchiveLevel = 0x03;
  line = Row("Samples", r, slot, uint64_t(0));
  EXPECT_EQ(Column(line, 14) + " " + Column(line, 15) + " " + Column(line, 16), "\\N \\N \\N");
}

TEST_F(Conversions, PlatformEvents) {
  RecordSlot slot(64, 1);
  TPlxEventsRecord r;
  r.EventID = StoredId(11);
  r.EventTypeID = StoredId(12);
  r.StartTime = StoredTime(5000, 60);
  r.StopTime = StoredTime(0, 0);
  r.PrehistTime = StoredTime(0, 1);  // not all zero: present
  r.StopHintID = StoredId(0);
  r.ForeignKey = 0;
  r.Flags = 1;
  r.MediaChannels = EncodeShortReference(slot.PushIds48({1, 2, 3}), 3);
  EXPECT_EQ(Row("Events", r, slot), "11\t12\t5000/60\t0/1\t\\N\t\\N\t0\t[1,2,3]");
  r.Flags = 0;
  r.ForeignKey = 9;
  r.StopHintID = StoredId(40);
  r.MediaChannels = 0;
  EXPECT_EQ(Row("Events", r, slot), "11\t12\t5000/60\t0/1\t\\N\t40\t\\N\t\\N");
}

TEST_F(Conversions, PlatformEventDataByPresenceBits) {
  RecordSlot slot(168, 1);
  TPlxEventDataRecord r;
  r.EventDataID = StoredId(21);
  r.EventID = StoredId(22);
  r.EventTypeID = StoredId(23);
  r.EventDataTime = StoredTime(777, -30);
  r.EventDataKind = -4;
  for (int i = 0; i < 4; ++i) r.EventInt32[i] = i + 1, r.EventInt64[i] = -(i + 1);
  r.EventDouble[0] = 0.5;
  r.EventDouble[1] = -2.25;
  r.EventTime_A = StoredTime(1, 2);
  r.EventTime_B = StoredTime(3, 4);
  for (int i = 0; i < 8; ++i) r.Texts[i] = EncodeShortReference(slot.PushText(std::u16string(1, u'a' + i)), 1);
  r.EventDataLength = 0;
  r.Presence = 0;
  EXPECT_EQ(Row("EventData", r, slot, uint64_t(64)),
            "21\t22\t23\t777/-30\t-4"
            "\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t"
                "\\N\t\\N");
  r.Presence = 0xFFFFF;
  r.EventDataLength = 8;
  r.EventDataUnit = 2;
  EXPECT_EQ(Row("EventData", r, slot, uint64_t(64)),
            "21\t22\t23\t777/-30\t-4\t1\t2\t3\t4\t-1\t-2\t-3\t-4\t0.5\t-2.25\t1/2\t3/4\ta\tb\tc\td\te\tf\tg\th\t96:8:21");
  r.Presence = 1 << 13;
  r.Texts[1] = EncodeShortReference(8, 1);  // inside the record area
  const std::string line = Row("EventData", r, slot, uint64_t(64));
  EXPECT_EQ(Column(line, 17), "\\N");
  EXPECT_EQ(Column(line, 18), "");
}

TEST_F(Conversions, PlatformVCAData) {
  RecordSlot slot(96, 1);
  TPlxVCADataRecord r;
  r.DataID = StoredId(31);
  r.ChannelID = StoredId(32);
  r.DataKind = 0xFFFFFFFF;
  r.StartTime = StoredTime(10, 0);
  r.EndTime = StoredTime(20, 0);
  r.XLeft = 1.5;
  r.YTop = 2.5;
  r.XRight = 3.5;
  r.YBottom = 4.5;
  const std::string xml = "<a>\xE2\x82\xAC</a>";
  r.Data = EncodeLongReference(slot.Push(xml.data(), xml.size()), uint32_t(xml.size()));
  r.Presence = 0x15;
  EXPECT_EQ(Row("VCAData", r, slot), "31\t4294967295\t10/0\t20/0\t32\t1.5\t\\N\t3.5\t\\N\t" + xml);
}

TEST_F(Conversions, PlatformEventTypesAndMediaChannels) {
  RecordSlot slot(48, 2);
  TPlxEventTypesRecord t;
  t.EventTypeID = StoredId(41);
  t.EventName = EncodeShortReference(slot.PushText(u"Alarm"), 5);
  t.Description = EncodeShortReference(40, 3);  // inside the record area: empty
  EXPECT_EQ(Row("EventTypes", t, slot), "41\tAlarm\t");

  TPlxMediaChannelsRecord m;
  m.ChannelID = StoredId(51);
  m.GlobalNumber = 52;
  m.ChannelName = EncodeShortReference(slot.PushText(u"Cam"), 3);
  const std::string dewarp(20000, 'd');
  m.DewarpSettings = EncodeLongReference(slot.Push(dewarp.data(), dewarp.size()), 20000);
  m.Flags = 0;
  m.PrivacyMaskingMode = 3;
  const std::string line = Row("MediaChannels", m, slot);
  EXPECT_EQ(Column(line, 4), std::string(16000, 'd'));
  EXPECT_EQ(Column(line, 0) + "|" + Column(line, 1) + "|" + Column(line, 2) + "|" + Column(line, 3) + "|" +
                Column(line, 5) + "|" + Column(line, 6) + "|" + Column(line, 7),
            "51|52|Cam|||\\N|1");
  m.Flags = 1;
  EXPECT_EQ(Column(Row("MediaChannels", m, slot), 6), "3");
}

TEST_F(Conversions, OlderSamplesWithFullIds) {
  RecordSlot slot(80, 1);
  TCompatSamplesRecord r;
  r.Flags = 0;
  r.SampleID = StoredId(61);
  r.ChannelID = StoredId(62);
  r.TimeStamp = 63;
  r.Time = StoredTime(64, 1);
  r.MediaClass = 6;
  r.MediaSubClass = 7;
  r.DifferentialType = 8;
  r.MediaFlags = 9;
  const int64_t events[] = {-1, 0x123456789ABCDEF};
  r.EventIDs = EncodeCompatReference(slot.Push(events, sizeof events), 2);
  r.SampleDataLength = 100;
  r.SampleDataUnit = 5;
  r.BackLink = StoredId(0);
  r.PrehistEventID = StoredId(0);
  r.PrehistEventTypeID = StoredId(66);
  EXPECT_EQ(Row("Samples", r, slot, uint64_t(0x201000)),
            "61\t62\t63\t64/1\t6\t7\t8\t\\N\t[-1,81985529216486895]\t2101328:100:61\t\\N\t[66]\t\\N\t66\t\\N\t\\N\t\\N");
  r.Flags = 2;
  r.PrehistEventID = StoredId(5);
  r.EventTypeIDs = EncodeCompatReference(slot.Push(events, 8), 1);
  const std::string line = Row("Samples", r, slot, uint64_t(0));
  EXPECT_EQ(Column(line, 7), "9");
  EXPECT_EQ(Column(line, 8), "[-1,81985529216486895,5]");
  EXPECT_EQ(Column(line, 11), "[-1,66]");
}

TEST_F(Conversions, OlderEventsForeignKeyFromItsThreeParts) {
  struct Case {
    uint8_t flags;
    uint32_t low;
    uint16_t mid, high;
    const char* foreign_key;
  };
  const Case cases[] = {
      {1, 0, 0, 0, "0"},
      {0, 0, 0, 0, "\\N"},
      {1, 1, 2, 3, "844433520066561"},  // 0x0003000200000001
      {0, 1, 2, 3, "8589934593"},       // 48 bits without the flag
  };
  for (const Case& c : cases) {
    RecordSlot slot(64, 1);
    TCompatEventsRecord r;
    r.Flags = c.flags;
    r.EventID = StoredId(71);
    r.EventTypeID = StoredId(72);
    r.StartTime = StoredTime(73, 0);
    r.StopHintID = StoredId(74);
    r.ForeignKeyLow = c.low;
    r.ForeignKeyMid = c.mid;
    r.ForeignKeyHigh = c.high;
    const int64_t channels[] = {75};
    r.MediaChannels = EncodeCompatReference(slot.Push(channels, 8), 1);
    EXPECT_EQ(Row("Events", r, slot), std::string("71\t72\t73/0\t\\N\t\\N\t74\t") + c.foreign_key + "\t[75]");
  }
}

TEST_F(Conversions, OlderEventDataTypesAndChannels) {
  RecordSlot slot(144, 1);
  TCompatEventDataRecord d;
  d.Presence = 0x2001 | 0x0400;  // EventInt32_A, EventTime_A, EventString_B
  d.EventDataID = StoredId(81);
  d.EventID = StoredId(82);
  d.EventTypeID = StoredId(83);
  d.EventDataTime = StoredTime(84, 0);
  d.EventInt32[0] = 85;
  d.EventTime_A = StoredTime(86, 1);
  d.EventString_A = EncodeCompatReference(slot.PushText(u"no"), 2);
  d.EventString_B = EncodeCompatReference(slot.PushText(u"yes"), 3);
  d.EventDataLength = 4;
  d.EventDataUnit = 1;
  d.EventDataKind = 0x80000000;
  EXPECT_EQ(Row("EventData", d, slot, uint64_t(0)),
            "81\t82\t83\t84/0\t-2147483648\t85\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t86/1\t\\N\t\\N\tyes\t\\N\t"
            "\\N\t\\N\t\\N\t\\N\t\\N\t16:4:81");

  TCompatEventTypesRecord t;
  t.EventTypeID = StoredId(91);
  t.EventName = EncodeCompatReference(slot.PushText(u"Door"), 4);
  EXPECT_EQ(Row("EventTypes", t, slot), "91\tDoor\t");

  TCompatMediaChannelsRecord m;
  m.Flags = 1;
  m.ChannelID = StoredId(92);
  m.PrivacyMaskingMode = 2;
  const std::string privacy = "\xC3\xBC";
  m.PrivacyMaskingSettings = EncodeCompatReference(slot.Push(privacy.data(), privacy.size()), 2);
  m.GlobalNumber = 93;
  m.ChannelName = EncodeCompatReference(slot.PushText(u"Gate"), 4);
  m.Description = EncodeCompatReference(slot.PushText(u"d"), 1);
  EXPECT_EQ(Row("MediaChannels", m, slot), "92\t93\tGate\td\t\t" + privacy + "\t2\t1");
}

}  // namespace
