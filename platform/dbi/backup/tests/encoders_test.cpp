/*
 * Feeds scripted table rows through the backup writer and checks the records that come out. A test
 * sets the answers a table gives to exact query statements, calls Begin, and writes samples or
 * dependent records; Records then turns what Finish returns into text, from which Field picks
 * single values. In a field name, # asks for a length and @ for the place of the stored data. The
 * later tests cover reference repair, where a picture whose reference was not written gets the
 * pictures it needs appended to its own blob.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dbi/backup/plx_vca.h"
#include "platform/dbi/backup/tests/backup_session_fixture.h"

namespace {

using backup_test::BackupSession;
using backup_test::Field;
using backup_test::MediaChunk;
using namespace scripted;

// The first value past the ID range: valid IDs run from 1 to k48 - 1.
constexpr int64_t k48 = int64_t(1) << 48;

// The values bring wrong widths and signs to light: the time needs more than 32 bits, the time
// stamp is negative, and the flags 0x84 must read back as 132, not as a negative byte.
Row Sample(int64_t sample_id) {
  return {{"SampleID", I64(sample_id)}, {"ChannelID", I64(5)},     {"TimeStamp", I64(-2)},
          {"Time", Time(0x0102030405, -60)}, {"MediaClass", U8(1)}, {"MediaSubClass", U8(2)},
          {"DifferentialType", U8(3)},  {"MediaFlags", U8(0x84)}, {"SampleData", Blob(Bytes(40, 0xCD))}};
}

std::string Hex(const Bytes& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

class Encoders : public BackupSession {};

TEST_F(Encoders, RingNoAndArchiveLevelOnlyWhenBothArePresentBytes) {
  Begin();
  Row ring = Sample(10);
  ring["RingNo"] = U8(0);
  ring["ArchiveLevel"] = U8(3);
  // A ring number without a level is not stored: the 4 reads back as 0.
  Row no_level = Sample(11);
  no_level["RingNo"] = U8(4);
  WriteSamples({ring, no_level});
  const auto samples = Records(Finish(), kKindSamples);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(Field(samples[0], "RingNo"), "0");
  // 131 is 0x80 + 3. The high bit tells a present pair, even one with ring 0, from the zeros of an
  // absent one.
  EXPECT_EQ(Field(samples[0], "RingArchiveLevel"), "131");
  EXPECT_EQ(Field(samples[1], "RingNo"), "0");
  EXPECT_EQ(Field(samples[1], "RingArchiveLevel"), "0");
  // The other fields as the row has them.
  EXPECT_EQ(Field(samples[0], "SampleID"), "10");
  EXPECT_EQ(Field(samples[0], "TimeStamp"), "-2");
  EXPECT_EQ(Field(samples[0], "Time"), std::to_string(0x0102030405) + "/-60");
  EXPECT_EQ(Field(samples[0], "MediaFlags"), "132");
  EXPECT_EQ(Field(samples[0], "blob"), Hex(Bytes(40, 0xCD)));
  // The channel's time registered in 100-ns units.
  ASSERT_EQ(vca_times_.size(), 2u);
  // The row's time counts milliseconds, and 10000 units of 100 ns make one of them.
  EXPECT_EQ(vca_times_[0], (std::pair<uint64_t, uint64_t>{5, uint64_t(0x0102030405) * 10000}));
}

TEST_F(Encoders, WithoutAnArchiveLevelColumnBothStayZero) {
  struct Case {
    const char* column;
    int32_t type;  // 0: the column is left out
  };
  // A missing level column, a level column that is not a byte and a missing ring column each
  // disable the pair on their own, although the row still carries both values.
  for (const Case& c : {Case{"ArchiveLevel", 0}, Case{"ArchiveLevel", kServerTypeUInt32}, Case{"RingNo", 0}}) {
    const auto saved = AlterColumn("Samples", c.column, c.type);
    Begin();
    Row row = Sample(10);
    row["RingNo"] = U8(2);
    // The value follows the column's altered type, so that row and column description agree.
    row["ArchiveLevel"] = c.type == 0 ? U8(3) : U32(3);
    WriteSamples({row});
    const auto samples = Records(Finish(), kKindSamples);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(Field(samples.back(), "RingNo"), "0") << c.column << " " << c.type;
    EXPECT_EQ(Field(samples.back(), "RingArchiveLevel"), "0") << c.column << " " << c.type;
    // The columns are put back because the next pass alters the same table in another way.
    Table("Samples").columns = saved;
  }
}

TEST_F(Encoders, IdListsTakeTheValidAmongTheFirst256Entries) {
  std::vector<int64_t> ids;
  for (int64_t i = 1; i <= 300; ++i) ids.push_back(i);
  // Indexes 9, 19 and 39 get invalid IDs. Index 29 gets the largest valid one, which must be kept.
  ids[9] = 0;
  ids[19] = k48;
  ids[29] = k48 - 1;
  ids[39] = -5;
  Begin();
  Row row = Sample(10);
  row["EventIDs"] = List(ids);
  row["EventTypeIDs"] = List({0, 77});
  WriteSamples({row});
  std::string expected;
  // The 256 entries are counted before the invalid ones are dropped. That leaves 256 - 3 = 253
  // IDs, and the entries after the 256th do not move up to fill the gaps.
  for (int i = 0; i < 256; ++i) {
    if (i == 9 || i == 19 || i == 39) continue;
    expected += (expected.empty() ? "" : ",") + std::to_string(ids[i]);
  }
  const auto samples = Records(Finish(), kKindSamples);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(Field(samples[0], "EventIDs"), "[" + expected + "]");
  EXPECT_EQ(Field(samples[0], "EventTypeIDs"), "[77]");
  // Each valid event was looked up.
  EXPECT_EQ(source_->Statements("Events").size(), 253u);
}

// Readers give a sample's EventIDs (EventTypeIDs) as the stored list followed
// by its PrehistEventID (PrehistEventTypeID); such a row is stored without
// that last entry so that it reads back unchanged.
TEST_F(Encoders, AListEndingWithThePrehistIdStoresItOnce) {
  std::vector<int64_t> full;
  for (int64_t i = 1; i <= 256; ++i) full.push_back(i);
  full.push_back(999);
  Begin();
  Row trailing = Sample(10);
  trailing["EventIDs"] = List({3, 4, 17});
  trailing["PrehistEventID"] = I64(17);
  trailing["EventTypeIDs"] = List({5, 9});
  trailing["PrehistEventTypeID"] = I64(9);
  // 17 is the Prehist ID here too, but it does not end the list, so the list is stored whole.
  Row inside = Sample(11);
  inside["EventIDs"] = List({17, 3});
  inside["PrehistEventID"] = I64(17);
  // Taking away the only entry leaves an empty list.
  Row only = Sample(12);
  only["EventIDs"] = List({17});
  only["PrehistEventID"] = I64(17);
  // This list has 257 entries, 1 to 256 and then 999. Without the trailing Prehist ID exactly 256
  // remain, and all of them are stored.
  Row long_list = Sample(13);
  long_list["EventIDs"] = List(full);
  long_list["PrehistEventID"] = I64(999);
  // With no PrehistEventID in the row, a 17 at the end is an entry like the others.
  Row without = Sample(14);
  without["EventIDs"] = List({3, 17});
  WriteSamples({trailing, inside, only, long_list, without});
  // The Prehist event is still pulled in.
  EXPECT_EQ(context_->Events.Written().count(17), 1u);
  const auto samples = Records(Finish(), kKindSamples);
  ASSERT_EQ(samples.size(), 5u);
  EXPECT_EQ(Field(samples[0], "EventIDs"), "[3,4]");
  EXPECT_EQ(Field(samples[0], "PrehistEventID"), "17");
  EXPECT_EQ(Field(samples[0], "EventTypeIDs"), "[5]");
  EXPECT_EQ(Field(samples[0], "PrehistEventTypeID"), "9");
  EXPECT_EQ(Field(samples[1], "EventIDs"), "[17,3]");
  EXPECT_EQ(Field(samples[2], "EventIDs"), "[]");
  std::string first_256;
  for (int i = 1; i <= 256; ++i) first_256 += (i > 1 ? "," : "") + std::to_string(i);
  EXPECT_EQ(Field(samples[3], "EventIDs"), "[" + first_256 + "]");
  EXPECT_EQ(Field(samples[4], "EventIDs"), "[3,17]");
}

TEST_F(Encoders, EqualListsOfTwoSamplesShareOneCopy) {
  Begin();
  Row a = Sample(10);
  a["EventIDs"] = List({7, 8});
  Row b = Sample(11);
  b["EventIDs"] = List({7, 8});
  // The same IDs in another order are a different list and get a copy of their own.
  Row c = Sample(12);
  c["EventIDs"] = List({8, 7});
  WriteSamples({a, b, c});
  const auto samples = Records(Finish(), kKindSamples);
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(Field(samples[0], "EventIDs@"), Field(samples[1], "EventIDs@"));
  EXPECT_NE(Field(samples[0], "EventIDs@"), Field(samples[2], "EventIDs@"));
  EXPECT_EQ(Field(samples[2], "EventIDs"), "[8,7]");
}

TEST_F(Encoders, AKeyOutsideTheIdRangeRaises) {
  Begin();
  for (int64_t key : {int64_t(0), k48, int64_t(-1)}) {
    Row row = Sample(key);
    // For key 0 the column is removed, so this pass shows that a missing key is refused like a key
    // out of range.
    if (key == 0) row.erase("SampleID");
    try {
      WriteSamples({row});
      ADD_FAILURE() << key;
    } catch (const Zantor::ZantorException& e) {
      EXPECT_STREQ(e.what(), "TDbeInt48: Value out of range.") << key;
    }
  }
  // Other ID columns are copied as they are.
  Row row = Sample(10);
  // For these columns the low 48 bits are stored without a check: 2^48 + 3 becomes 3, and -1
  // becomes 2^48 - 1.
  row["BackLink"] = I64(k48 + 3);
  row["PrehistEventTypeID"] = I64(-1);
  WriteSamples({row});
  const auto samples = Records(Finish(), kKindSamples);
  // The three rows that raised left no record behind, and the session could still write the valid
  // one.
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(Field(samples[0], "BackLink"), "3");
  EXPECT_EQ(Field(samples[0], "PrehistEventTypeID"), std::to_string(k48 - 1));
}

TEST_F(Encoders, EventDataPresenceBitsFollowThePresentColumns) {
  // Writing an event also asks for its EventData rows, so both tables need an answer. The second
  // row has nothing but its IDs.
  Table("EventData").answers["with EventData.EventID = 7 and EventData.EventDataID > 7"] = {
      {{"EventDataID", I64(30)}, {"EventID", I64(7)}, {"EventDataKind", I32(-4)}, {"EventString_B", Text(u"")},
       {"FirstUser", Text(u"x")}, {"EventInt32_C", I32(-9)}, {"EventInt64_A", I64(k48)}, {"EventDouble_B", F64(2.5)},
       {"EventTime_A", Time(123, 5)}, {"EventData", Blob(Bytes(20, 0x5A))}},
      {{"EventDataID", I64(31)}, {"EventID", I64(7)}}};
  Table("Events").answers["with Events.EventID >= 7"] = {{{"EventID", I64(7)}, {"EventTypeID", I64(55)}}};
  Begin();
  // The key goes in by reference and is compared afterwards: the statement asks for EventID >= 7,
  // so the event found could be a later one.
  uint64_t event = 7;
  EXPECT_TRUE(context_->Events.WriteDependendRecord(event, *context_));
  EXPECT_EQ(event, 7u);
  const auto records = Records(Finish(), kKindEventData);
  ASSERT_EQ(records.size(), 2u);
  const uint32_t presence = uint32_t(std::stoul(Field(records[0], "Presence")));
  // Five bits stand against eight value columns in the row, so a present column does not
  // necessarily set a bit here.
  EXPECT_EQ(presence, 0x10000u | 0x4u | 0x10u | 0x200u | 0x400u);
  EXPECT_EQ(Field(records[0], "FirstUser"), "x");
  EXPECT_EQ(Field(records[0], "EventInt32_C"), "-9");
  EXPECT_EQ(Field(records[0], "EventInt64_A"), std::to_string(k48));
  EXPECT_EQ(Field(records[0], "EventDouble_B"), "2.5");
  EXPECT_EQ(Field(records[0], "EventTime_A"), "123/5");
  EXPECT_EQ(Field(records[0], "EventDataKind"), "-4");
  EXPECT_EQ(Field(records[0], "blob"), Hex(Bytes(20, 0x5A)));
  EXPECT_EQ(Field(records[1], "Presence"), "0");
  EXPECT_EQ(Field(records[1], "EventDataLength"), "0");
}

TEST_F(Encoders, VcaDataTextsAreCutToTheirUtf8Limit) {
  struct Case {
    std::u16string text;
    uint32_t bytes;
  };
  // 9000 one-byte letters are cut to the limit of 8192 bytes. The 3000 euro signs need 9000 bytes;
  // 8192 / 3 leaves 2730 whole characters, which take 8190 bytes.
  const Case cases[] = {
      {std::u16string(9000, u'a'), 8192},
      {std::u16string(3000, u'\u20AC'), 8190},  // three bytes each: no cut inside a character
      {u"", 0},
  };
  std::vector<Row> rows;
  int64_t id = 1;
  for (const Case& c : cases) rows.push_back({{"DataID", I64(id++)}, {"Data", Text(c.text)}, {"XRight", F64(0.5)}});
  // A row with only its key must set no presence bit.
  rows.push_back({{"DataID", I64(id++)}});
  Table("VCAData").answers["with VCAData.ChannelID = 5"] = rows;
  Begin();
  context_->VCAData.WriteRecords("with VCAData.ChannelID = 5", *context_);
  const auto records = Records(Finish(), kKindVCAData);
  ASSERT_EQ(records.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Field(records[i], "Data#"), std::to_string(cases[i].bytes)) << i;
    // Both bits are expected in all three rows, the one with the empty text included: an empty
    // text counts as present, unlike a missing column.
    EXPECT_EQ(Field(records[i], "Presence"), std::to_string(0x10 | 0x4)) << i;
    EXPECT_EQ(Field(records[i], "XRight"), "0.5");
  }
  EXPECT_EQ(Field(records[3], "Presence"), "0");
}

TEST_F(Encoders, PrivacyMaskingModeComesFromTheChannelStateFirst) {
  const auto channel = [](int64_t id, Row extra) {
    Row row{{"ChannelID", I64(id)}, {"GlobalNumber", U32(uint32_t(40 + id))}, {"ChannelName", Text(u"Cam")},
            {"DewarpSettings", Text(u"row dewarp")}};
    // insert does not replace a key that is already there, so extra can add columns but not change
    // those above.
    row.insert(extra.begin(), extra.end());
    return row;
  };
  for (int64_t id : {5, 6, 7}) {
    // The rows of channels 5 and 6 say mode 1; the row of channel 7 has no mode column.
    Table("MediaChannels").answers["with MediaChannels.ChannelID >= " + std::to_string(id)] = {
        channel(id, id == 7 ? Row{} : Row{{"PrivacyMaskingMode", U8(1)}})};
  }
  Begin();
  // The state is filled before the channel's record is written, because mode and settings are
  // taken from it at that moment. Its status is stored as 2 and wins over the 1 in the row.
  BackupWriter::TPrivacyEncoder& masked = privacy_->ChannelState(5);
  masked.PrivacyStatus = kPrivacyNotApplied;
  masked.DewarpSettings = u"state dewarp";
  masked.PrivacyMaskingSettings = u"zones";
  for (uint64_t id : {5, 6, 7}) context_->MediaChannels.WriteDependendRecord(id, *context_);
  const auto records = Records(Finish(), kKindMediaChannels);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(Field(records[0], "PrivacyMaskingMode"), "2");
  EXPECT_EQ(Field(records[0], "Flags"), "1");
  EXPECT_EQ(Field(records[0], "DewarpSettings"), "state%20dewarp");
  EXPECT_EQ(Field(records[0], "PrivacyMaskingSettings"), "zones");
  EXPECT_EQ(Field(records[0], "GlobalNumber"), "45");
  EXPECT_EQ(Field(records[0], "ChannelName"), "Cam");
  EXPECT_EQ(Field(records[1], "PrivacyMaskingMode"), "1");
  EXPECT_EQ(Field(records[1], "Flags"), "1");
  // The row's "row dewarp" is not stored. The text comes from the channel state, where none was
  // set for channel 6.
  EXPECT_EQ(Field(records[1], "DewarpSettings#"), "0");
  // With neither a status set nor a mode column, the mode is 0 and the flag that the other two
  // channels have is missing.
  EXPECT_EQ(Field(records[2], "PrivacyMaskingMode"), "0");
  EXPECT_EQ(Field(records[2], "Flags"), "0");
}

TEST_F(Encoders, ATextThatDoesNotFitGoesWholeIntoTheNextSlot) {
  // The name has exactly 1024 characters; the description has 1100 and is cut to 1024. At two
  // bytes a character, a record's texts take 2 x 1024 x 2 = 4096 bytes. The code points differ by
  // ID and by column, so that no text repeats another.
  const auto type = [](int64_t id) {
    return Row{{"EventTypeID", I64(id)}, {"EventName", Text(std::u16string(1024, char16_t(0x6100 + id)))},
               {"Description", Text(std::u16string(1100, char16_t(0x6200 + id)))}};
  };
  for (int64_t id = 1; id <= 80; ++id) {
    Table("EventTypes").answers["with EventTypes.EventTypeID >= " + std::to_string(id)] = {type(id)};
  }
  Begin();
  // Each record brings 4096 bytes of texts (no text a byte string of another,
  // whose copy would be reused): the slot fills up after 63.
  TTableSlotWriter& slot = context_->EventTypes.Slot();
  uint64_t id = 1;
  // IsOpen is asked first because the slot is opened only by writing the first record, and Area
  // must not be used before that. The loop ends when another 4096 bytes of text no longer fit.
  while (!slot.IsOpen() || slot.Area->Fits(4096)) {
    uint64_t written = id;
    ASSERT_TRUE(context_->EventTypes.WriteDependendRecord(written, *context_));
    ASSERT_EQ(written, id++);
  }
  // There is still room for a record without texts, so the refusal below is due to the texts
  // alone.
  ASSERT_TRUE(slot.Area->Fits()) << id << " " << slot.Area->RecordCount() << " " << slot.Area->Used();
  const uint32_t count = slot.Area->RecordCount();
  EXPECT_EQ(count, 63u);
  // The next row is requested and encoded by hand to see the refusal itself; WriteDependendRecord
  // would go on to a new slot without showing it.
  context_->EventTypes.Request("with EventTypes.EventTypeID >= " + std::to_string(id), BackupFetchParams(32, -1, -1));
  uint64_t key = 0;
  {
    TPlxDataPacket& buffer = context_->EventTypes.Buffer();
    const TPacketFieldRow row(buffer.RecordAt(0));
    EXPECT_EQ(EncodeEventType(slot, row, context_->EventTypes.Columns(), *context_, key), kEncodeNoRoom);
  }
  // A refused record must leave no trace. Both counts, in the area and in the slot header, have to
  // stay at 63, or a reader would expect a record that was never completed.
  EXPECT_EQ(slot.Area->RecordCount(), count);
  EXPECT_EQ(slot.State.Header->RecordCount, count);
  // The same row now goes through the normal path, which opens slot 1 and encodes it there from
  // the start, with both texts whole.
  uint64_t next = id;
  ASSERT_TRUE(context_->EventTypes.WriteDependendRecord(next, *context_));
  EXPECT_EQ(next, id);
  const auto records = Records(Finish(), kKindEventTypes);
  ASSERT_EQ(records.size(), count + 1);
  EXPECT_EQ(records[count - 1].substr(0, 17), "cluster=0 slot=0 ");
  EXPECT_EQ(records[count].substr(0, 32), "cluster=0 slot=1 kind=3 index=0 ");
  EXPECT_EQ(Field(records[count], "EventTypeID"), std::to_string(id));
  EXPECT_EQ(Field(records[count], "EventName#"), "1024");
  EXPECT_EQ(Field(records[count], "Description#"), "1024");
}

// ---- Reference repair ----

Row Video(int64_t sample_id, uint8_t sub_class, uint8_t type, int64_t back_link, const Bytes& blob) {
  // In these rows type 0 is a key picture, 1 a picture that needs earlier ones, and 4 a blob that
  // brings the needed pictures along. Sub class 4 depends on the one sample named by back_link,
  // sub class 8 on the whole run of samples from back_link up to itself.
  return {{"SampleID", I64(sample_id)},   {"ChannelID", I64(5)},          {"MediaClass", U8(0)},
          {"MediaSubClass", U8(sub_class)}, {"DifferentialType", U8(type)}, {"BackLink", I64(back_link)},
          {"Time", Time(1000, 0)},         {"SampleData", Blob(blob)}};
}

// The four bytes at offset 36 hold the distance from the start of this chunk to the next one, with
// 0 in the last chunk. The chunk must have at least 40 bytes, or the copy would write past its
// end.
Bytes WithNext(Bytes chunk, uint32_t next) {
  std::memcpy(chunk.data() + 36, &next, 4);
  return chunk;
}

// Fills up with zeros to a multiple of 16: 90 bytes become 96, 100 become 112, and 80 stay as they
// are.
Bytes Padded(Bytes bytes) {
  bytes.resize((bytes.size() + 15) / 16 * 16, 0);
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Scripts two references that can be fetched: the single key frame 10, and on channel 5 the chain
// 20 to 22, whose first sample is itself a type 4 blob of two chunks.
class Repair : public BackupSession {
 protected:
  Repair() {
    // The chunks are declared further down but are initialised before this body runs, so they can
    // be used here.
    Table("Samples").answers["with Samples.SampleID = 10"] = {Video(10, 4, 0, 0, key_)};
    const Bytes chain_key = Join({chunk_a_, chunk_b_});
    Table("Samples").answers["with Samples.SampleID between[20, 23) and Samples.ChannelID = 5"] = {
        Video(20, 8, 4, 0, chain_key), Video(21, 8, 1, 20, p21_), Video(22, 8, 1, 20, p22_)};
  }
  ~Repair() override {
    // Binding again once the variables are gone keeps the library of the transcoder test from
    // staying in use for later tests.
    unsetenv("HALCYRA_PLXVCA_CONTROL");
    unsetenv("HALCYRA_LIB_DIR");
    BindPlxVca();
  }
  // The Samples requests of the repair (not the test's own samples query) with their row limit.
  std::vector<std::string> Fetches() const {
    std::vector<std::string> out;
    for (const Request& r : source_->requests) {
      if (r.table == "Samples" && r.statement.rfind("with Samples.Test", 0) != 0) {
        out.push_back(r.statement + " rows " + std::to_string(r.rows));
      }
    }
    return out;
  }
  std::vector<std::string> ControlLines() {
    std::ifstream file(control_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  const Bytes key_ = MediaChunk(100, 0x10);
  const Bytes p11_ = MediaChunk(90, 0x11);
  // The last argument is the distance to the next chunk: in the joined blob chunk_b_ starts at 96,
  // right behind these 96 bytes.
  const Bytes chunk_a_ = MediaChunk(96, 0xA0, 96, 96);
  const Bytes chunk_b_ = MediaChunk(112, 0xB0);
  const Bytes p21_ = MediaChunk(80, 0x21);
  const Bytes p22_ = MediaChunk(96, 0x22);
  const Bytes p23_ = MediaChunk(100, 0x23);
  std::string control_ = temp_ / "plxvca.txt";
};

TEST_F(Repair, APFrameWhoseKeyFrameIsMissingCarriesIt) {
  Begin();
  const Bytes p12 = MediaChunk(70 + 10, 0x12);
  WriteSamples({Video(11, 4, 1, 10, p11_), Video(12, 4, 1, 10, p12)});
  // One fetch serves both samples: once 11 carries the key frame, 12 can refer to 11 and needs no
  // fetch of its own.
  EXPECT_EQ(Fetches(), (std::vector<std::string>{"with Samples.SampleID = 10 rows 1"}));
  const auto samples = Records(Finish(), kKindSamples);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(Field(samples[0], "DifferentialType"), "4");
  // The sample's 90 bytes are padded to 96 so that the next chunk starts on a multiple of 16. The
  // key frame adds its 100 bytes and, being last, gets no padding.
  EXPECT_EQ(Field(samples[0], "SampleDataLength"), "196");
  EXPECT_EQ(Field(samples[0], "blob"), Hex(Join({Padded(WithNext(p11_, 96)), WithNext(key_, 0)})));
  // The repaired sample's own reference was the anchor: it names itself.
  EXPECT_EQ(Field(samples[0], "BackLink"), "11");
  // The next P-frame of the same key frame refers to the repaired sample.
  EXPECT_EQ(Field(samples[1], "DifferentialType"), "1");
  EXPECT_EQ(Field(samples[1], "BackLink"), "11");
  EXPECT_EQ(Field(samples[1], "blob"), Hex(p12));
}

TEST_F(Repair, TheRunLimitIsCheckedForTheWholeRepairedBlob) {
  Begin();
  // 7 units used; the sample's own 6 units would fit the 16, the repaired 13 do not.
  cluster_->RunLimitUnits = 16;
  WriteSamples({Video(5, 4, 0, 0, MediaChunk(100, 0x05)), Video(11, 4, 1, 10, p11_)});
  const auto samples = Records(Finish(), kKindSamples);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].substr(0, 17), "cluster=0 slot=0 ");
  // The repaired blob of 196 bytes takes 13 units of 16 bytes, and 7 + 13 = 20 is over the limit.
  // Checked with its original 90 bytes, 7 + 6 = 13, the sample would have stayed in cluster 0.
  EXPECT_EQ(samples[1].substr(0, 17), "cluster=1 slot=0 ");
  EXPECT_EQ(Field(samples[1], "DifferentialType"), "4");
  EXPECT_EQ(Field(samples[1], "blob"), Hex(Join({Padded(WithNext(p11_, 96)), WithNext(key_, 0)})));
}

TEST_F(Repair, AMissingChainIsAppendedInItsOrder) {
  Begin();
  WriteSamples({Video(23, 8, 1, 20, p23_)});
  EXPECT_EQ(Fetches(),
            (std::vector<std::string>{"with Samples.SampleID between[20, 23) and Samples.ChannelID = 5 rows 400"}));
  const auto samples = Records(Finish(), kKindSamples);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(Field(samples[0], "DifferentialType"), "4");
  // 112 for the sample, 16 x (13 + 5 + 6) for the chain.
  EXPECT_EQ(Field(samples[0], "SampleDataLength"), "496");
  // The sample's own picture leads and the ones it needs follow in decoding order. Sample 20 is
  // laid out the same way, its own chunk_a_ first and the chunk_b_ it depends on second, so the
  // two change places here. Each offset is rewritten to the length of its own chunk, and the last
  // one becomes 0.
  EXPECT_EQ(Field(samples[0], "blob"),
            Hex(Join({Padded(WithNext(p23_, 112)), WithNext(chunk_b_, 112), WithNext(chunk_a_, 96),
                      WithNext(p21_, 80), WithNext(p22_, 0)})));
}

TEST_F(Repair, KeyPicturesAndKnownReferencesNeedNoFetch) {
  Begin();
  // Sample 10 is a key picture, and 11 refers to 10, which was just written. Samples 30 and 31
  // refer to 29, which was not, but a blob of 63 bytes and sub class 5 each rule out a repair.
  WriteSamples({Video(10, 4, 0, 0, key_), Video(11, 4, 1, 10, p11_), Video(30, 4, 1, 29, Bytes(63, 1)),
                Video(31, 5, 1, 29, p11_)});
  EXPECT_TRUE(Fetches().empty());
  const auto samples = Records(Finish(), kKindSamples);
  ASSERT_EQ(samples.size(), 4u);
  for (const std::string& sample : samples) EXPECT_NE(Field(sample, "DifferentialType"), "4");
  EXPECT_EQ(Field(samples[1], "BackLink"), "10");
}

TEST_F(Repair, MediaHeadersAreCheckedAgainstTheBlobBeforeAnyRewrite) {
  // The chunk claims 101 bytes in a blob of 100, so it is fetched but cannot be used.
  Table("Samples").answers["with Samples.SampleID = 40"] = {Video(40, 4, 0, 0, MediaChunk(100, 0x40, 101))};
  Table("Samples").answers["with Samples.SampleID = 50"] = {Video(50, 4, 4, 0, MediaChunk(112, 0x50))};
  // The last argument puts 0x60606060 into the offset field, so a rewrite of that field would show
  // in the result.
  const Bytes short_key = MediaChunk(72, 0x60, 72, 0x60606060);
  Table("Samples").answers["with Samples.SampleID = 60"] = {Video(60, 4, 0, 0, short_key)};
  struct Case {
    int64_t sample_id;
    int64_t back_link;
    Bytes blob;
    const char* fetch;  // "": none
  };
  const Case cases[] = {
      {31, 10, MediaChunk(72, 0x31), ""},                           // too short to carry a next-chunk offset
      {32, 10, MediaChunk(90, 0x32, 500), ""},                      // its chunk size beyond the blob
      {41, 40, MediaChunk(90, 0x41), "with Samples.SampleID = 40 rows 1"},  // the key frame's likewise
      {51, 50, MediaChunk(90, 0x51), "with Samples.SampleID = 50 rows 1"},  // one chunk: nothing after it
  };
  Begin();
  for (const Case& c : cases) {
    // Forgetting the earlier requests makes Fetches return those of this case alone.
    source_->requests.clear();
    WriteSamples({Video(c.sample_id, 4, 1, c.back_link, c.blob)});
    EXPECT_EQ(Fetches(), std::string(c.fetch).empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.fetch})
        << c.sample_id;
  }
  // A key frame too short to be a chunk is appended as it is.
  const Bytes p61 = MediaChunk(90, 0x61);
  WriteSamples({Video(61, 4, 1, 60, p61)});
  const auto samples = Records(Finish(), kKindSamples);
  ASSERT_EQ(samples.size(), 5u);
  EXPECT_EQ(Field(samples[4], "DifferentialType"), "4");
  // The sample's own offset is set to 96, but the 72-byte key frame keeps its 0x60606060, since it
  // is too short for that field to be rewritten.
  EXPECT_EQ(Field(samples[4], "blob"), Hex(Join({Padded(WithNext(p61, 96)), short_key})));
  // A repair that cannot be completed leaves the sample exactly as it came: type, BackLink and
  // blob are unchanged, although the reference is missing from the backup.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Field(samples[i], "DifferentialType"), "1") << i;
    EXPECT_EQ(Field(samples[i], "BackLink"), std::to_string(cases[i].back_link)) << i;
    EXPECT_EQ(Field(samples[i], "blob"), Hex(cases[i].blob)) << i;
  }
}

TEST_F(Repair, WithATranscoderTheFetchedPicturesOnlyFeedItsDecoder) {
  // Both variables have to be set before BindPlxVca is called, because the binding depends on
  // them.
  setenv("HALCYRA_PLXVCA_CONTROL", control_.c_str(), 1);
  setenv("HALCYRA_LIB_DIR", PLXVCA_STANDIN_DIR, 1);
  ASSERT_NE(BindPlxVca(), nullptr);
  Begin();
  BackupWriter::TPrivacyEncoder& state = privacy_->ChannelState(5);
  // The masking settings are in the state before the transcoder is created from it.
  state.PrivacyMaskingSettings = u"zones";
  state.InitTranscoder(true, 90);
  ASSERT_TRUE(state.HasTranscoder());
  WriteSamples({Video(11, 4, 1, 10, p11_), Video(23, 8, 1, 20, p23_)});
  const std::vector<std::string> lines = ControlLines();
  std::vector<std::string> fed;
  for (const std::string& line : lines) {
    if (line.rfind("decompress", 0) == 0) fed.push_back(line);
    // The last word of a transcode line is cut off, so only the call and its size are compared.
    if (line.rfind("transcode", 0) == 0) fed.push_back(line.substr(0, line.rfind(' ')));
  }
  // The key frame of 11, then 11 masked; the chain of 23 piece by piece, then 23.
  EXPECT_EQ(fed, (std::vector<std::string>{"decompress 20", "transcode 10", "decompress 32", "decompress 16",
                                           "decompress 0", "decompress 16", "transcode 20"}));
  const auto samples = Records(Finish(), kKindSamples);
  ASSERT_EQ(samples.size(), 2u);
  // The decoder has already received the key frame, so the masked picture is stored without it and
  // does not become type 4.
  EXPECT_NE(Field(samples[0], "DifferentialType"), "4");
}

}  // namespace
