/*
 * Runs the containers of a backup session against a scripted source, and checks what they ask of
 * it and which records end up in the file. A test sets answers by table and exact statement text,
 * calls Begin, drives the containers through context_, and then reads the lines that Finish
 * returns, with Records picking those of one table. An answer must be in place before its
 * statement is sent, and a changed column or failing open before Begin. The Placement tests look
 * at the cluster and slot a record lands in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dbi/backup/tests/backup_session_fixture.h"
#include "platform/dbi/data/dbi_errors.h"

namespace {

using backup_test::BackupSession;
using backup_test::Field;
using backup_test::MediaChunk;
using namespace scripted;

// The sample ID also serves as time stamp and shifts the time, so rows with different IDs differ
// in those columns too.
Row SampleRow(int64_t sample_id, std::vector<int64_t> events, int64_t channel = 5) {
  return {{"SampleID", I64(sample_id)},      {"ChannelID", I64(channel)},       {"TimeStamp", I64(sample_id)},
          {"Time", Time(1000 + sample_id, 60)}, {"MediaClass", U8(1)},           {"MediaSubClass", U8(0)},
          {"DifferentialType", U8(0)},       {"MediaFlags", U8(0)},             {"EventIDs", List(events)},
          {"SampleData", Blob(Bytes(20, 0xAB))}};
}

Row EventRow(int64_t event_id, int64_t event_type) {
  return {{"EventID", I64(event_id)}, {"EventTypeID", I64(event_type)}, {"StartTime", Time(5000, 0)}};
}

Row EventDataRow(int64_t id, int64_t event_id, Bytes blob = {}) {
  Row row{{"EventDataID", I64(id)}, {"EventID", I64(event_id)}, {"EventDataTime", Time(7000, 0)},
          {"EventDataKind", I32(3)}};
  // Without bytes the column is left out of the row altogether, not set to an empty blob.
  if (!blob.empty()) row["EventData"] = Blob(blob);
  return row;
}

class Containers : public BackupSession {};

TEST_F(Containers, AMissingEventIsLookedUpOnceForEverySampleOfIt) {
  Begin();
  EXPECT_EQ(WriteSamples({SampleRow(100, {7})}), std::vector<uint64_t>{100});
  // The search asks for IDs from 7 upwards, 32 rows at a time, so one request can also bring
  // events that later samples need.
  EXPECT_EQ(source_->Statements("Events"), std::vector<std::string>{"with Events.EventID >= 7"});
  EXPECT_EQ(source_->requests.back().rows, 32);
  EXPECT_EQ(WriteSamples({SampleRow(101, {7})}), std::vector<uint64_t>{101});
  // Still one statement after the second sample: the failed search for event 7 is remembered and
  // not repeated.
  EXPECT_EQ(source_->Statements("Events"), std::vector<std::string>{"with Events.EventID >= 7"});
  // The missing event stays in the map with the value 0, which is what keeps it from being asked
  // for again.
  EXPECT_EQ(context_->Events.Written().at(7), 0u);

  const std::vector<std::string> lines = Finish();
  const auto samples = Records(lines, kKindSamples);
  ASSERT_EQ(samples.size(), 2u);
  // The samples keep the ID of the event although no event record is written for it.
  EXPECT_EQ(Field(samples[0], "EventIDs"), "[7]");
  EXPECT_EQ(Field(samples[1], "EventIDs"), "[7]");
  EXPECT_TRUE(Records(lines, kKindEvents).empty());
  // The channel exists only as its ID: an emulated row.
  const auto channels = Records(lines, kKindMediaChannels);
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(Field(channels[0], "ChannelName"), "Channel#5");
}

TEST_F(Containers, AnEventTypeTheServerLacksIsWrittenAsAnEmulatedRow) {
  Table("Events").answers["with Events.EventID >= 7"] = {EventRow(7, 55), EventRow(8, 55)};
  Begin();
  WriteSamples({SampleRow(100, {7, 8})});
  // Event 8 came with event 7's search.
  EXPECT_EQ(source_->Statements("Events"), std::vector<std::string>{"with Events.EventID >= 7"});
  // Both events have type 55, yet it is asked for once. No answer is scripted for it, so an
  // emulated row takes its place.
  EXPECT_EQ(source_->Statements("EventTypes"), std::vector<std::string>{"with EventTypes.EventTypeID >= 55"});
  // Event data is asked for event by event, even though the two events arrived in one answer.
  EXPECT_EQ(source_->Statements("EventData"),
            (std::vector<std::string>{"with EventData.EventID = 7 and EventData.EventDataID > 7",
                                      "with EventData.EventID = 8 and EventData.EventDataID > 8"}));

  const std::vector<std::string> lines = Finish();
  const auto events = Records(lines, kKindEvents);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(Field(events[0], "EventID"), "7");
  EXPECT_EQ(Field(events[1], "EventTypeID"), "55");
  const auto types = Records(lines, kKindEventTypes);
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(Field(types[0], "EventTypeID"), "55");
  EXPECT_EQ(Field(types[0], "EventName"), "Event#55");
  // The dump writes space, comma and exclamation mark as percent codes.
  EXPECT_EQ(Field(types[0], "Description"), "EventType%20not%20found%2C%20emulated%20record%21");
}

TEST_F(Containers, ASourceWithoutVcaDataInitialisesAndWritesNone) {
  // Failing to open this one table is tolerated; the same failure on Events fails the session in
  // the test below.
  Table("VCAData").open_fails = true;
  Begin();
  EXPECT_TRUE(context_->VCAData.Columns().empty());
  // With no columns known the call returns without sending a statement.
  context_->VCAData.WriteRecords("with VCAData.ChannelID = 5", *context_);
  EXPECT_TRUE(source_->Statements("VCAData").empty());
  EXPECT_TRUE(Records(Finish(), kKindVCAData).empty());
}

TEST_F(Containers, InitializeFailsForAMissingOrMistypedRequiredColumn) {
  struct Case {
    const char* table;
    const char* column;
    int32_t type;  // 0: left out
    bool initialized;
  };
  const Case cases[] = {
      {"Events", "StopHintID", 0, false},
      {"Events", "ForeignKey", kServerTypeInt32, false},
      {"EventTypes", "EventName", 0, false},
      {"Samples", "RingNo", 0, true},  // optional
      {"MediaChannels", "PrivacyMaskingMode", 0, true},
  };
  for (const Case& c : cases) {
    // The old columns are put back at the end of the round, so each case differs from the full
    // source in one column.
    const auto saved = AlterColumn(c.table, c.column, c.type);
    Begin(c.initialized);
    Table(c.table).columns = saved;
  }
  // A failed open of any other table fails the session.
  Table("Events").open_fails = true;
  Begin(false);
}

TEST_F(Containers, FetchSamplesGopNeedsAKeyPictureFirst) {
  // A type of 0 makes a key picture. The back link of a dependent picture must name the key
  // picture of its group.
  const auto picture = [](int64_t id, uint8_t type, int64_t back_link) {
    return Row{{"SampleID", I64(id)},           {"ChannelID", I64(5)},       {"MediaClass", U8(0)},
               {"MediaSubClass", U8(8)},        {"DifferentialType", U8(type)}, {"BackLink", I64(back_link)},
               {"SampleData", Blob(MediaChunk(96, 1))}};
  };
  const std::string statement = "with Samples.SampleID between[10, 20) and Samples.ChannelID = 5";
  Table("Samples").answers[statement] = {picture(10, 1, 3), picture(11, 1, 10)};
  Begin();
  std::vector<TSamplesContainer::TSample> rows;
  // Starts at 9 so that the 0 expected later must have been written by the call.
  uint8_t kind = 9;
  // The answer starts with a picture of type 1, so there is nothing to decode from and no row is
  // returned, though two were fetched.
  EXPECT_EQ(context_->Samples.FetchSamplesGOP(rows, kind, 10, 20, 5, 8), 0u);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(source_->requests.back().statement, statement);
  EXPECT_EQ(source_->requests.back().rows, 400);
  EXPECT_EQ(source_->requests.back().bytes, -1);

  // A key picture first; a row of another group and an unusable one are left out.
  auto short_blob = picture(13, 1, 10);
  short_blob["SampleData"] = Blob(MediaChunk(96, 1, 200));
  Table("Samples").answers[statement] = {picture(10, 0, 0), picture(11, 1, 10), picture(12, 1, 4), short_blob,
                                         picture(14, 1, 10)};
  EXPECT_EQ(context_->Samples.FetchSamplesGOP(rows, kind, 10, 20, 5, 8), 18u);
  EXPECT_EQ(kind, 0);
  // Rows 10, 11 and 14 stay. Row 12 links to 4 and not to 10, and row 13 has the unusable blob.
  // Row 14 shows that a row left out does not end the group.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].SampleID, 14u);
}

TEST_F(Containers, BulkFetchesAskForTheWritersByteLimit) {
  struct Case {
    uint64_t max_bytes_per_second;
    int32_t bytes;
  };
  // Without a limit (0) the request asks for 0x1000000 bytes, 16 MiB; a limit of 500000 is passed
  // on as it is.
  for (const Case& c : {Case{0, 0x1000000}, Case{500000, 500000}, Case{0x1000000, 0x1000000}}) {
    Begin();
    context_->MaxBytesPerSecond = c.max_bytes_per_second;
    // Drops requests made earlier, so that index 0 below is the one sent by WriteRecords.
    source_->requests.clear();
    context_->EventData.WriteRecords("with EventData.EventID = 1", *context_);
    ASSERT_EQ(source_->requests.size(), 1u);
    EXPECT_EQ(source_->requests[0].rows, 8000);
    EXPECT_EQ(source_->requests[0].bytes, c.bytes) << c.max_bytes_per_second;
    EXPECT_EQ(source_->requests[0].third, 5000);
    EXPECT_EQ(source_->requests[0].step, 1);
  }
}

TEST_F(Containers, BulkWritingContinuesInTheOtherBufferUntilTheEnd) {
  std::vector<Row> rows;
  // One row more than the 8000 a request asks for, so a second, continued request has to bring the
  // last one.
  for (int64_t id = 1; id <= 8001; ++id) rows.push_back(EventDataRow(id, 1));
  Table("EventData").answers["with EventData.EventID = 1"] = rows;
  Begin();
  context_->EventData.WriteRecords("with EventData.EventID = 1", *context_);
  ASSERT_EQ(source_->requests.size(), 2u);
  EXPECT_FALSE(source_->requests[0].continued);
  EXPECT_TRUE(source_->requests[1].continued);
  const auto records = Records(Finish(), kKindEventData);
  ASSERT_EQ(records.size(), 8001u);
  EXPECT_EQ(Field(records.back(), "EventDataID"), "8001");
}

TEST_F(Containers, VcaRowsAlreadyInTheIdSetAreNotWrittenAgain) {
  const auto vca = [](int64_t id) { return Row{{"DataID", I64(id)}, {"ChannelID", I64(5)}}; };
  // 0x10001 has the same low 16 bits as 1. A set that compared those bits alone would take it for
  // a duplicate.
  Table("VCAData").answers["with VCAData.ChannelID = 5"] = {vca(1), vca(2), vca(0x10001)};
  Begin();
  TIdSet ids;
  ids.Insert(2);
  context_->VCAData.WriteRecords("with VCAData.ChannelID = 5", *context_, &ids);
  // The first call put the IDs it wrote into the set, so this one finds each row there and writes
  // nothing.
  context_->VCAData.WriteRecords("with VCAData.ChannelID = 5", *context_, &ids);
  EXPECT_EQ(ids.Count(), 3u);
  const auto records = Records(Finish(), kKindVCAData);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(Field(records[0], "DataID"), "1");
  EXPECT_EQ(Field(records[1], "DataID"), "65537");
}

TEST_F(Containers, ColumnValuesAsText) {
  std::vector<int64_t> many;
  for (int64_t i = 0; i < 40; ++i) many.push_back(1000000 + i);
  Table("Events").answers["with Events.EventID >= 7"] = {
      {{"EventID", I64(7)}, {"EventTypeID", I64(55)}, {"MediaChannels", List(many)}}};
  Begin();
  std::u16string text;
  // No rows are loaded yet, so even record 0 is out of range. The inner handler checks text and
  // code, then rethrows so that the outer macro still sees the exception.
  EXPECT_THROW(
      {
        try {
          context_->Events.ColumnValueAsText(0, 1, text);
        } catch (const EDBI& e) {
          EXPECT_STREQ(e.what(), "RecordIndex out of range.");
          EXPECT_EQ(e.ErrorCode(), 3);
          throw;
        }
      },
      EDBI);
  context_->Events.Request("with Events.EventID >= 7", BackupFetchParams(32, -1, -1));
  ASSERT_TRUE(context_->Events.ColumnValueAsText(0, 6, text));
  // The 40 numbers of 7 digits with their separators would take 319 characters. The text is cut to
  // fit 127, and the dots at the end mark the cut.
  EXPECT_LE(text.size(), 127u);
  EXPECT_EQ(text.substr(0, 16), u"1000000;1000001;");
  EXPECT_EQ(text.substr(text.size() - 3), u"...");
  ASSERT_TRUE(context_->Events.ColumnValueAsText(0, 0, text));
  EXPECT_EQ(text, u"7");
  // A NULL gives false and also empties the text, which still held "7" from the call before.
  EXPECT_FALSE(context_->Events.ColumnValueAsText(0, 2, text));  // NULL
  EXPECT_TRUE(text.empty());

  try {
    context_->EventData.ColumnValueAsText(0, 30, text);
    FAIL() << "no exception";
  } catch (const EDBI& e) {
    EXPECT_STREQ(e.what(), "FieldIndex out of range.");
    EXPECT_EQ(e.ErrorCode(), 4);
  }
}

// ---- Placement ----

class Placement : public BackupSession {
 protected:
  // Fills up to a total of count and does not add count more. If a slot is refused, the assertion
  // leaves the function, so the loop cannot run on without progress.
  void FillSlots(uint32_t count) {
    while (cluster_->Slots.SlotCount < count) {
      TBackupSlotState slot;
      ASSERT_TRUE(cluster_->AllocateSlot(kKindEventTypes, 32, slot));
    }
  }
  // The source has no answer for the type IDs used here, so the container writes an emulated row,
  // which takes up a slot like a real one.
  uint64_t WriteEventType(uint64_t id) {
    context_->EventTypes.WriteDependendRecord(id, *context_);
    return id;
  }
  // The cluster and slot of the dumped event type.
  static std::string WhereIs(const std::vector<std::string>& lines, uint64_t id,
                             TBackupTableKind kind = kKindEventTypes) {
    for (const std::string& line : Records(lines, kind)) {
      // Kinds other than event types are matched by ChannelID, so kind has to name a table that
      // has this column.
      if (Field(line, kind == kKindEventTypes ? "EventTypeID" : "ChannelID") == std::to_string(id)) {
        return line.substr(0, line.find(" kind="));
      }
    }
    return "nowhere";
  }
};

TEST_F(Placement, The64thSlotOpensANewClusterOutsideTheVcaPhase) {
  Begin();
  FillSlots(63);
  EXPECT_EQ(WriteEventType(300), 300u);
  EXPECT_EQ(cluster_->ClusterCount, 1u);
  // Row 300 found 63 slots taken, so the cluster was closed and the count began again with this
  // row's slot.
  EXPECT_EQ(cluster_->Slots.SlotCount, 1u);
  const std::vector<std::string> lines = Finish();
  EXPECT_EQ(lines[0], "cluster=0 slots=63 run_base=4096");
  EXPECT_EQ(WhereIs(lines, 300), "cluster=1 slot=0");
}

TEST_F(Placement, InsideTheVcaPhaseSlotsGoOnUpTo127) {
  Begin();
  FillSlots(63);
  // Set by hand, without running the VCA hook; it lifts the limit of 63 slots.
  cluster_->InVcaPhase = true;
  WriteEventType(300);
  EXPECT_EQ(cluster_->Slots.SlotCount, 64u);
  FillSlots(127);
  // Another table needs a slot: none is left.
  uint64_t channel = 301;
  context_->MediaChannels.WriteDependendRecord(channel, *context_);
  // With all 127 slots taken the cluster is closed even inside the phase, and channel 301 moves to
  // the next one.
  EXPECT_EQ(cluster_->ClusterCount, 1u);
  cluster_->InVcaPhase = false;
  const std::vector<std::string> lines = Finish();
  EXPECT_EQ(WhereIs(lines, 300), "cluster=0 slot=63");
  EXPECT_EQ(WhereIs(lines, 301, kKindMediaChannels), "cluster=1 slot=0");
  EXPECT_EQ(lines[0].substr(0, 20), "cluster=0 slots=127 ");
}

TEST_F(Placement, ABlobTheRunRefusesClosesTheClusterAndStartsTheNextRun) {
  Table("EventData").answers["with EventData.EventID = 1"] = {EventDataRow(1, 1, Bytes(40, 0x11)),
                                                              EventDataRow(2, 1, Bytes(20, 0x22))};
  Begin();
  // Four units are 64 bytes. The 40-byte blob pads to 48 and takes three, so the 20-byte blob,
  // which needs two, no longer fits.
  cluster_->RunLimitUnits = 4;
  context_->EventData.WriteRecords("with EventData.EventID = 1", *context_);
  EXPECT_EQ(cluster_->ClusterCount, 1u);
  const auto records = Records(Finish(), kKindEventData);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].substr(0, 24), "cluster=0 slot=0 kind=2 ");
  EXPECT_EQ(Field(records[0], "blob"), std::string(80, '1'));
  EXPECT_EQ(records[1].substr(0, 24), "cluster=1 slot=0 kind=2 ");
  // Units are counted from the start of the run, so the first blob of the new run is at unit 0
  // again.
  EXPECT_EQ(Field(records[1], "EventDataUnit"), "0");
  EXPECT_EQ(Field(records[1], "blob"), std::string(40, '2'));
}

}  // namespace
