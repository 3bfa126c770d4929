// The backup tables over a real file opened by the reader: the fetch
// directions at the ends and outside the lists, the abort checks, and the
// names the slot buffers log with.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "framework/base/abort_interface.h"
#include "framework/base/huge_stream.h"
#include "platform/dbi/backup/backup_headers.h"
#include "platform/dbi/backup/backup_reader.h"
#include "platform/dbi/backup/backup_table.h"
#include "platform/dbi/backup/checksums.h"
#include "platform/dbi/backup/index_records.h"
#include "platform/dbi/backup/tests/backup_test_support.h"
#include "platform/dbi/backup/tests/samples_file.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/session.h"
#include "platform/dbi/sql/testing/memory_table.h"

namespace {

using Zantor::ReferencePointer;
using Zantor::Sql::CSQLCatalog;
using Zantor::Sql::CSQLSession;
using Zantor::Sql::CTableCursor;

// An abort interface that answers true from its `from`-th test on.
class CountingAbort : public Zantor::IAbortInterface {
 public:
  // A large threshold such as 1000 turns the object into a plain counter, because the moves tested
  // here ask only a handful of times.
  explicit CountingAbort(int from) : from_(from) {}
  int32_t SetAbortLevel(int32_t) override { return -1; }
  // The current call is counted before it is compared, so with a threshold of 2 the first call
  // sees 1 and answers false, and the second sees 2 and answers true. The count only grows, so
  // once the answer is true it stays true.
  bool Aborted(int32_t) override { return ++tests_ >= from_; }
  // Public so that a test can check how often a move asked, and not just what it returned.
  int tests_ = 0;

 private:
  int from_;
};

// Opens backup bytes through the real reader and keeps the catalogue, stream, reader and session
// alive for the test body. Open must come before Table and Cursor, because the names they look up
// resolve against the tables that opening the file registers.
class BackupTables : public ::testing::Test {
 protected:
  // The ASSERT macros need a function returning void. A failed one leaves this helper only, and
  // the test body goes on.
  void Open(const std::vector<uint8_t>& bytes) {
    // An anonymous file in memory gives the stream a real descriptor without a path on disk to
    // clean up.
    const int fd = memfd_create("backup-table", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    stream_ = new Zantor::THugeHandleStream(fd);
    // Zero means success. The call fills reader_ and registers the backup tables in catalog_.
    ASSERT_EQ(OpenBackupFile(reader_, &catalog_, stream_.Get(), nullptr, nullptr, nullptr), 0);
  }
  TBackupTableBase& Table(const char* name) {
    // The cast gives null both for a name that is not registered and for a table of another kind,
    // so one check covers the two.
    auto* table = dynamic_cast<TBackupTableBase*>(catalog_.FindTable(name));
    EXPECT_NE(table, nullptr) << name;
    return *table;
  }
  // A session over the table whose cursor the moves use, with `abort` attached.
  CTableCursor& Cursor(const char* text) {
    Zantor::Sql::TSqlError error;
    EXPECT_TRUE(catalog_.OpenSession(text, session_, error)) << text;
    // The statements used here name one table, so the first cursor is the one over it.
    CTableCursor& cursor = *session_->Statement.Analysis.Cursors.front();
    // The tests call ReadRow and MoveRow on the table directly, with no Fetch in between, so the
    // link from the cursor to its statement is set by hand.
    cursor.Statement = &session_->Statement;
    return cursor;
  }

  // Members are destroyed in reverse order: the session reference goes first, then the reader and
  // its stream, and the catalogue they were opened against goes last.
  CSQLCatalog catalog_{u"backup-table-test"};
  ReferencePointer<Zantor::THugeHandleStream> stream_;
  ReferencePointer<TDBILocalDevice> reader_;
  ReferencePointer<CSQLSession> session_;
};

// The bytes hold Samples records alone, so Events is registered but has nothing to read. An empty
// table must answer false in each direction, not just when stepping.
TEST_F(BackupTables, EveryDirectionOfATableWithoutSlotsFindsNoRow) {
  Open(SamplesFile({true, true}));
  TBackupTableBase& events = Table("Events");
  CTableCursor& cursor = Cursor("select * from Events");
  const Zantor::FileTime now{};
  for (int32_t direction : {TSqlCustomTable::kReadFirst, TSqlCustomTable::kReadNext, TSqlCustomTable::kReadLast,
                            TSqlCustomTable::kReadPrior, TSqlCustomTable::kReadAt}) {
    // ReadRow takes the position by reference, so each direction gets a fresh one. Slot 0, record
    // 0 is the smallest valid looking place, and even that does not exist here.
    int64_t position = BackupRowPosition(0, 0);
    EXPECT_FALSE(events.ReadRow(direction, now, position, cursor)) << direction;
  }
  EXPECT_EQ(events.SlotReads(), 0u);
}

// The file has one slot with records 0 to 2. A position packs a slot and a record number, and
// kReadAt has to check both before it touches the slot.
TEST_F(BackupTables, TheCurrentRowOutsideTheListIsFalseWithoutARead) {
  Open(SamplesFile({true, true, true}));
  TBackupTableBase& samples = Table("Samples");
  CTableCursor& cursor = Cursor("select * from Samples");
  const Zantor::FileTime now{};
  const struct {
    // The pairs cover one past the last record (0, 3), one before the first (0, -1), the slot
    // after the only one (1, 0), negative slots, and a record number far too large.
    int32_t slot, record;
  } outside[] = {{0, 3}, {0, -1}, {1, 0}, {-1, -1}, {-2, -1}, {0, 1000000}};
  for (const auto& at : outside) {
    int64_t position = BackupRowPosition(at.slot, at.record);
    EXPECT_FALSE(samples.ReadRow(TSqlCustomTable::kReadAt, now, position, cursor)) << at.slot << "," << at.record;
  }
  // Still zero, so the refusals were decided without loading the slot.
  EXPECT_EQ(samples.SlotReads(), 0u);
  // Record 2 is the last one inside the list, the neighbour of the refused (0, 3). A successful
  // kReadAt leaves the position as it was given.
  int64_t position = BackupRowPosition(0, 2);
  EXPECT_TRUE(samples.ReadRow(TSqlCustomTable::kReadAt, now, position, cursor));
  EXPECT_EQ(position, BackupRowPosition(0, 2));
  // Stepping through the slot reads it once.
  position = Zantor::Sql::kBeforeFirst;
  bool found = false;
  int rows = 0;
  while (samples.MoveRow(TSqlCustomTable::kMoveNext, position, found, cursor) && found) ++rows;
  // Running off the end is not a failure: the move returns true with found false, which ends the
  // loop, and the position becomes kAfterLast.
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(position, Zantor::Sql::kAfterLast);
  // The total includes the kReadAt above, so that read, the three found rows and the final move
  // together cost one load of the slot.
  EXPECT_EQ(samples.SlotReads(), 1u);
}

// After Close the tables are still registered and a move over them still completes. It returns
// true with found false, which means no more rows, whereas false would mean an abort.
TEST_F(BackupTables, AClosedReaderGivesNoRowsAndReadsNothing) {
  Open(SamplesFile({true, true}));
  TBackupTableBase& samples = Table("Samples");
  CTableCursor& cursor = Cursor("select * from Samples");
  // Closed after the cursor is compiled, so that the moves below are the first to meet the closed
  // reader.
  reader_->Close();
  for (int32_t kind : {TSqlCustomTable::kMoveNext, TSqlCustomTable::kMovePrior}) {
    // Each direction starts from its own outer end: next from before the first row, prior from
    // after the last.
    int64_t position = kind == TSqlCustomTable::kMoveNext ? Zantor::Sql::kBeforeFirst : Zantor::Sql::kAfterLast;
    // Preset to true so that the check below proves the move wrote false itself.
    bool found = true;
    EXPECT_TRUE(samples.MoveRow(kind, position, found, cursor)) << kind;
    EXPECT_FALSE(found);
  }
  EXPECT_EQ(samples.SlotReads(), 0u);
}

// Records 0 to 2 are damaged and record 3 is sound, so a single move has to skip three records.
// The abort is asked along the way, otherwise a long damaged stretch could not be interrupted.
TEST_F(BackupTables, AnAbortBetweenDamagedRecordsEndsTheMove) {
  Open(SamplesFile({false, false, false, true}));
  TBackupTableBase& samples = Table("Samples");
  CTableCursor& cursor = Cursor("select * from Samples");
  {
    // Without an abort the sound fourth record is found.
    CountingAbort never(1000);
    // Declared after `never` and so destroyed before it. The block ends both before `second` is
    // attached below.
    const CSQLSession::AbortAttachment attached(*session_, &never);
    int64_t position = Zantor::Sql::kBeforeFirst;
    bool found = false;
    EXPECT_TRUE(samples.MoveRow(TSqlCustomTable::kMoveNext, position, found, cursor));
    EXPECT_TRUE(found);
    EXPECT_EQ(position, BackupRowPosition(0, 3));
    EXPECT_EQ(never.tests_, 4);  // before the fetch and after each damaged record
  }
  // Asked after the first damaged record: the move ends as aborted.
  CountingAbort second(2);
  // The test before the fetch counts 1 and answers false. The test after record 0 counts 2 and
  // answers true, so the move stops there and does not reach the sound record 3.
  const CSQLSession::AbortAttachment attached(*session_, &second);
  int64_t position = Zantor::Sql::kBeforeFirst;
  bool found = true;
  // False with found false is an abort. An ordinary end of rows would return true with found
  // false.
  EXPECT_FALSE(samples.MoveRow(TSqlCustomTable::kMoveNext, position, found, cursor));
  EXPECT_FALSE(found);
  EXPECT_EQ(second.tests_, 2);
}

// Builds a table with an empty slot list by hand and puts it in the catalogue under the name
// VCAData. Having no rows must not skip the abort test, or a statement over such a table would
// report a normal end after an abort.
TEST_F(BackupTables, TheOlderVcaTableAnswersNoRowButStillSeesAnAbort) {
  Open(SamplesFile({true}));
  using OlderVca = TDbiBackupTable<TMrvFactory, MirraneCompatibility::TCompatVCADataRecord,
                                   MirraneCompatibility::TCompatEmptyIndexRecord>;
  const std::vector<TBackupSlotEntry> none;
  // Drops the tables registered by Open, so that VCAData can only resolve to the table made here.
  // The check on cursor.Table below confirms it.
  catalog_.ClearTables();
  auto* vca = new OlderVca("VCAData", *reader_, none);
  RegisterVCADataFields(catalog_, vca);
  CTableCursor& cursor = Cursor("select * from VCAData");
  ASSERT_EQ(cursor.Table, vca);
  {
    CountingAbort never(1000);
    const CSQLSession::AbortAttachment attached(*session_, &never);
    int64_t position = Zantor::Sql::kBeforeFirst;
    bool found = true;
    EXPECT_TRUE(vca->MoveRow(TSqlCustomTable::kMoveNext, position, found, cursor));
    EXPECT_FALSE(found);
    // One test in total: the abort is asked before the fetch, and with no record to skip it is not
    // asked again.
    EXPECT_EQ(never.tests_, 1);
  }
  // True from the very first test, and still true for the second direction because the same
  // counter goes on.
  CountingAbort at_once(1);
  const CSQLSession::AbortAttachment attached(*session_, &at_once);
  for (int32_t kind : {TSqlCustomTable::kMoveNext, TSqlCustomTable::kMovePrior}) {
    int64_t position = kind == TSqlCustomTable::kMoveNext ? Zantor::Sql::kBeforeFirst : Zantor::Sql::kAfterLast;
    bool found = true;
    EXPECT_FALSE(vca->MoveRow(kind, position, found, cursor)) << kind;
    EXPECT_FALSE(found);
  }
}

// The SampleIDs of every row of the statement, forward or backward.
std::vector<int64_t> SampleIds(CSQLCatalog& catalog, const char* text, bool backward) {
  // A session of its own for each call, so one scan leaves no position behind for the next.
  ReferencePointer<CSQLSession> session;
  Zantor::Sql::TSqlError error;
  EXPECT_TRUE(catalog.OpenSession(text, session, error)) << text << ": " << error.text;
  std::vector<int64_t> ids;
  // The failed open is already recorded above. Returning an empty list avoids using a session that
  // does not exist.
  if (!session) return ids;
  // The first fetch goes to the first or last row, and later ones step on from the current place
  // by the sign of count. The loop has no condition of its own and ends at the return inside it.
  for (int32_t mode = backward ? CSQLSession::kFetchLast : CSQLSession::kFetchFirst;;
       mode = CSQLSession::kFetchCurrent) {
    int32_t count = backward ? -1 : 1;
    int64_t position = 0;
    Zantor::Sql::CResultColumns columns = nullptr;
    Zantor::Sql::TSQLBookmark bookmark;
    EXPECT_TRUE(session->Fetch(mode, count, position, columns, nullptr, error, bookmark)) << text;
    // Past the last row Fetch still returns true but leaves columns null. The variable is new in
    // each round, so null cannot be left over from an earlier row.
    if (columns == nullptr) return ids;
    const uint8_t* data = columns[0]->Buffer->FieldData(columns[0]->FieldIndex);
    // Stays -1 when the column is null, so a missing value shows up in the list instead of being
    // dropped.
    int64_t id = -1;
    if (data != nullptr) std::memcpy(&id, data, sizeof id);
    ids.push_back(id);
  }
}

// Twelve records, three of them damaged, and their channels.
const std::vector<bool> kSound = {true, false, true, true, false, true, true, true, false, true, true, true};
// Entry i belongs to the record with SampleID i + 1. Channel 3 is on IDs 1, 2, 4, 7, 9, 10 and 12.
// IDs 2, 5 and 9 are damaged, so a scan for channel 3 returns 1, 4, 7, 10 and 12.
const std::vector<uint64_t> kChannels = {3, 3, 2, 3, 2, 7, 3, 0, 3, 3, 2, 3};

// A WITH condition on Samples and the SampleIDs it finds, forward.
struct ConditionCase {
  const char* condition;
  std::vector<int64_t> ids;
};

// Each case's rows as the table's own test and as the program (NOTOPT) find
// them, both ways.
void ExpectFound(CSQLCatalog& catalog, std::span<const ConditionCase> cases) {
  for (const ConditionCase& c : cases) {
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(std::string(c.condition) + (backward ? " backward" : ""));
      std::vector<int64_t> expected = c.ids;
      // Scanning backward must give the same rows in reverse order, so the cases list only the
      // forward order.
      if (backward) expected.assign(c.ids.rbegin(), c.ids.rend());
      const std::string with = std::string("select SampleID from Samples with ") + c.condition;
      EXPECT_EQ(SampleIds(catalog, with.c_str(), backward), expected);
      EXPECT_EQ(SampleIds(catalog, ("NOTOPT " + with).c_str(), backward), expected);
    }
  }
}

// The conditions a table tests itself (on their columns, before a record's
// checksum) find the rows the same conditions find in the program (NOTOPT),
// damaged records and other channels among them, both ways.
TEST_F(BackupTables, ConditionsTheTableTestsFindWhatTheProgramFinds) {
  Open(SamplesFile(kSound, kChannels));
  // For the IN case, channels 2 and 7 to 9 are on IDs 3, 5, 6 and 11. The half-open range [3, 11)
  // drops 11 and the damage drops 5, which leaves 3 and 6. The closed range in NOT BETWEEN [2, 11]
  // excludes both ends, which leaves 1 and 12.
  const ConditionCase cases[] = {
      {"Samples.ChannelID = 3", {1, 4, 7, 10, 12}},
      {"Samples.ChannelID <> 3 AND Samples.SampleID > 2", {3, 6, 8, 11}},
      {"Samples.ChannelID IN (2, 7 TO 9) AND Samples.SampleID BETWEEN [3, 11)", {3, 6}},
      {"Samples.SampleID NOT BETWEEN [2, 11]", {1, 12}},
      {"Samples.BackLink IS NULL AND Samples.ChannelID = 0", {8}},
  };
  ExpectFound(catalog_, cases);
  // A WHERE program on a column the statement does not select reads it all the same.
  EXPECT_EQ(SampleIds(catalog_, "select SampleID from Samples where ChannelID = 3 and UTC(Time) > \"$1\"", false),
            (std::vector<int64_t>{1, 4, 7, 10, 12}));
}

// The columns the table tests where they lie in the record (the IDs,
// TimeStamp, Time in UTC and local time, presence) find what the program
// finds; odd records carry a bias of 60 minutes.
TEST_F(BackupTables, ConditionsOnFixedColumnsFindWhatTheProgramFinds) {
  std::vector<TStoredDateTime> times;
  // Times rise by one second per record, 11 seconds in all, far less than the 60 minute bias.
  // Local time is UTC less the bias, so the biased records, those with even SampleIDs, fall before
  // the first record's time in LOCAL but not in UTC.
  for (int16_t i = 0; i < 12; ++i) times.push_back(StoredTime(13'000'000'000'000 + i * 1000, i % 2 == 1 ? 60 : 0));
  Open(SamplesFile(kSound, kChannels, times));
  // $1CDDA4FACCD0000 is the first record's time, $1CDDA4FAFC7F080 the sixth's.
  const ConditionCase cases[] = {
      {"Samples.TimeStamp < 0", {1, 3}},
      {"Samples.TimeStamp BETWEEN [0, 50)", {4, 6, 7, 8}},
      {"UTC(Samples.Time) >= \"$1CDDA4FAFC7F080\"", {6, 7, 8, 10, 11, 12}},
      {"LOCAL(Samples.Time) < \"$1CDDA4FACCD0000\"", {4, 6, 8, 10, 12}},
      {"LOCAL(Samples.Time) >= \"$1CDDA4FACCD0000\" AND UTC(Samples.Time) < \"$1CDDA4FAFC7F080\"", {1, 3}},
      {"Samples.SampleID IS NOT NULL AND Samples.ChannelID = 2", {3, 11}},
      {"Samples.SampleID IS NULL", {}},
      {"Samples.TimeStamp IS NOT NULL AND Samples.SampleID > 9", {10, 11, 12}},
  };
  ExpectFound(catalog_, cases);
}

// A condition the statement changes in place between scans (its kind or
// value) is tested as it is now, not as the table's plan first saw it.
TEST_F(BackupTables, AConditionChangedBetweenScansIsTestedAsItIsNow) {
  // No damaged records here, so the expected lists follow from the channels alone. They hold
  // record numbers from 0, not SampleIDs.
  const std::vector<bool> sound(kChannels.size(), true);
  Open(SamplesFile(sound, kChannels));
  TBackupTableBase& samples = Table("Samples");
  CTableCursor& cursor = Cursor("select SampleID from Samples with Samples.ChannelID = 3");
  // The loop below edits entry 0, so the statement must have compiled to exactly one condition.
  ASSERT_EQ(cursor.Conditions.size(), 1u);
  const struct {
    int32_t kind;
    int64_t value;
    std::vector<int32_t> records;
  } cases[] = {
      {Zantor::Sql::kCondEqual, 3, {0, 1, 3, 6, 8, 9, 11}},
      {Zantor::Sql::kCondEqual, 2, {2, 4, 10}},
      {Zantor::Sql::kCondGreater, 3, {5}},
      {Zantor::Sql::kCondLessEqual, 0, {7}},
      {Zantor::Sql::kCondIsNull, 0, {}},
      {Zantor::Sql::kCondNotEqual, 3, {2, 4, 5, 7, 10}},
  };
  const Zantor::FileTime now{};
  for (const auto& c : cases) {
    // Changed on the same cursor without compiling again, so anything the table kept from an
    // earlier scan would show as wrong rows. For example, after Equal 3, the change to Greater 3
    // must find only record 5, on channel 7.
    cursor.Conditions[0].kind = c.kind;
    cursor.Conditions[0].value.number = c.value;
    std::vector<int32_t> records;
    int64_t position = Zantor::Sql::kBeforeFirst;
    // kReadFirst starts each scan afresh, and kReadNext goes on from the position the last read
    // wrote back. The first false ends the scan.
    for (int32_t direction = TSqlCustomTable::kReadFirst; samples.ReadRow(direction, now, position, cursor);
         direction = TSqlCustomTable::kReadNext) {
      records.push_back(BackupRowRecord(position));
    }
    EXPECT_EQ(records, c.records) << c.kind << " " << c.value;
  }
}

TEST(BackupTableRegistration, AnOpenReplacesTheCataloguesTables) {
  const std::vector<uint8_t> bytes = SamplesFile({true});
  CSQLCatalog catalog(u"backup-table-test");
  // A table registered before the open stands in for leftovers of earlier use of the catalogue.
  catalog.RegisterTable(new Zantor::Sql::CMemoryTable("Earlier"));
  const int fd = memfd_create("backup-table", 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  ReferencePointer<Zantor::THugeHandleStream> stream = new Zantor::THugeHandleStream(fd);
  ReferencePointer<TDBILocalDevice> reader;
  ASSERT_EQ(OpenBackupFile(reader, &catalog, stream.Get(), nullptr, nullptr, nullptr), 0);
  // The open clears what was there, not merely entries whose names clash: Earlier is not the name
  // of a backup table.
  EXPECT_EQ(catalog.FindTable("Earlier"), nullptr);
  // Goes through the schema list instead of fixed names, so a schema added there is checked here
  // too.
  for (const TBackupTableSchema& schema : BackupTableSchemas()) {
    EXPECT_NE(dynamic_cast<TBackupTableBase*>(catalog.FindTable(schema.name)), nullptr) << schema.name;
  }
}

// BufferDestructorName is called on the type, so no table or file is needed. Each template
// argument is spelled with `struct` in front and its namespace where it has one, and commas have
// no space after them.
TEST(BackupTableNames, TheSlotBuffersLogWithTheirInstancesNames) {
  using namespace MirraneCompatibility;
  const std::string tail = "::TSlotDataBuffer::~TSlotDataBuffer";
  const std::pair<std::string, std::string> cases[] = {
      {TDbiBackupTable<TPlxFactory, TPlxSamplesRecord, TSamplesIndexRecord>::BufferDestructorName(),
       "TDbiBackupTable<struct TPlxFactory,struct TPlxSamplesRecord,struct TSamplesIndexRecord>"},
      {TDbiBackupTable<TPlxFactory, TPlxMediaChannelsRecord, TBasicIndexRecord>::BufferDestructorName(),
       "TDbiBackupTable<struct TPlxFactory,struct TPlxMediaChannelsRecord,struct TBasicIndexRecord>"},
      {TDbiBackupTable<TMrvFactory, TCompatMediaChannelsRecord, TBasicIndexRecord>::BufferDestructorName(),
       "TDbiBackupTable<struct TMrvFactory,struct MirraneCompatibility::TCompatMediaChannelsRecord,"
       "struct TBasicIndexRecord>"},
      {TDbiBackupTable<TMrvFactory, TCompatEventDataRecord, TCompatEventDataIndexDbiRecord>::BufferDestructorName(),
       "TDbiBackupTable<struct TMrvFactory,struct MirraneCompatibility::TCompatEventDataRecord,"
       "struct MirraneCompatibility::TCompatEventDataIndexDbiRecord>"},
      {TDbiBackupTable<TMrvFactory, TCompatVCADataRecord, TCompatEmptyIndexRecord>::BufferDestructorName(),
       "TDbiBackupTable<struct TMrvFactory,struct MirraneCompatibility::TCompatVCADataRecord,"
       "struct MirraneCompatibility::TCompatEmptyIndexRecord>"},
  };
  // The part after the template arguments is the same for each instance, so the cases give only
  // the head.
  for (const auto& [name, head] : cases) EXPECT_EQ(name, head + tail);
}

}  // namespace
