/*
 * Opens generated backup files through the local server and checks its states, its queries and the
 * records it fills in. SetFileParams names the file, and Connect or ConnectAsync opens it on the
 * connect thread. Data sets and packets then work on the server's engine until Disconnect sets the
 * stop event, which also ends a running fetch. Before a connect, creating data sets or packets
 * throws EDBINotConnected. The LocalMachineRecords tests need no server and check the time zone,
 * date and kernel version records alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "compat/event.h"
#include "compat/wait.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/backup/tests/samples_file.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/fetch_command.h"
#include "platform/dbi/data/local_data_packet.h"
#include "platform/dbi/data/testing/generated_table.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/server/local_machine_records.h"
#include "platform/dbi/server/local_server.h"

namespace {

using Zantor::ReferencePointer;

// A platform backup file of `records` Samples records.
std::vector<uint8_t> BackupFile(uint32_t records) { return SamplesFile(std::vector<bool>(records, true)); }

// Gives each test a temporary folder of its own and removes it with the files written through
// Write.
class LocalFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/halcyra-local-open-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override {
    // The files go first, since rmdir removes only an empty folder.
    for (const std::string& path : written_) std::remove(path.c_str());
    rmdir(folder_.c_str());
  }
  std::u16string Write(const std::vector<uint8_t>& bytes) {
    // The count of files written so far makes the names differ within a test: file0.bak, then
    // file1.bak.
    const std::string path = folder_ + "/file" + std::to_string(written_.size()) + ".bak";
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    written_.push_back(path);
    return Zantor::Utf8ToWide(path);
  }

  std::string folder_;
  std::vector<std::string> written_;
};

// Holds the open at its first progress report until released.
class HeldThread : public TLocalConnectThread {
 public:
  explicit HeldThread(TPlxLocalServer& server) : TLocalConnectThread(server) {}
  // Runs on the connect thread and blocks it in the middle of the open, which lets the test see
  // the running state for as long as it needs. Both events are manual-reset: once released, later
  // reports and a second connect pass straight through.
  void SetProgressPosition(uint64_t position) override {
    reached.Set();
    release.Wait(compat::kInfinite);
    TLocalConnectThread::SetProgressPosition(position);
  }
  compat::Event reached{compat::EventReset::kManual, false};
  compat::Event release{compat::EventReset::kManual, false};
};

class HeldServer : public TPlxLocalServer {
 public:
  HeldServer() : TPlxLocalServer(u"Gehalten", new HeldThread(*this)) {}
  // The cast holds because the constructor installs a HeldThread as the connect thread.
  HeldThread& Held() { return *static_cast<HeldThread*>(ConnectThread()); }
};

TEST_F(LocalFiles, ConnectedIsFalseWhileTheThreadRunsAndTheStopHandleStaysTheSameEvent) {
  ReferencePointer<HeldServer> server(new HeldServer);
  // Taken before the first connect and compared after a connect and after a reconnect. A caller
  // may therefore keep the handle: the event is set and cleared but not replaced.
  const int stop = server->GetStopHandle();
  server->SetFileParams(Write(BackupFile(3)), nullptr, 0);
  server->ConnectAsync();
  ASSERT_TRUE(server->Held().reached.Wait(10000));
  int32_t reason = 0;
  EXPECT_FALSE(server->Connected(&reason));
  // -1 is the reason given while the open is still in progress.
  EXPECT_EQ(reason, -1);
  EXPECT_EQ(server->GetConnectResult(0, nullptr), kConnectRunning);
  server->Held().release.Set();
  EXPECT_EQ(server->GetConnectResult(10000, nullptr), kConnectOk);
  EXPECT_TRUE(server->Connected(&reason));
  EXPECT_EQ(server->GetStopHandle(), stop);
  EXPECT_FALSE(server->StopEvent().IsSet());
  EXPECT_EQ(server->FileInformation().RecordCounts[0], 3u);

  // Disconnect sets the stop event, lets go of the file reader and returns the result to idle.
  server->Disconnect(-1);
  EXPECT_TRUE(server->StopEvent().IsSet());
  EXPECT_FALSE(server->Connected(nullptr));
  EXPECT_FALSE(server->FileReader());
  EXPECT_EQ(server->GetConnectResult(0, nullptr), kConnectIdle);
  // Connects again without another SetFileParams, so the file parameters outlive a disconnect. The
  // connect also clears the stop event; left set, it would end the next fetch at once.
  EXPECT_EQ(server->Connect(nullptr, nullptr), kConnectOk);
  EXPECT_EQ(server->GetStopHandle(), stop);
  EXPECT_FALSE(server->StopEvent().IsSet());
}

// A table of the server's engine whose reads call Disconnect at row 5.
TEST_F(LocalFiles, DisconnectDuringARunningFetchEndsItAsAbortedAndTheReaderLivesOnInThePacket) {
  ReferencePointer<TPlxLocalServer> server(new TPlxLocalServer(u"Archiv"));
  server->SetFileParams(Write(BackupFile(2)), nullptr, 0);
  ASSERT_EQ(server->Connect(nullptr, nullptr), kConnectOk);
  TGeneratedTable& table = *TGeneratedTable::Register(server->Catalog(), "GEN", 1000, 2);
  // The hook runs inside the fetch's own read, so the disconnect arrives while rows are still
  // being read.
  table.OnRead([&](int64_t position) {
    if (position == 5) server->Disconnect(0);
  });
  const ReferencePointer<TPlxDataSet> data_set = server->CreateDataSet();
  data_set->OpenStatement("SELECT ID FROM GEN", 0);
  const ReferencePointer<TPlxDataPacket> packet = server->CreateDataPacket();
  TPlxFetchParams params{};
  params.Size = sizeof params;
  params.MaxRecords = 500;
  packet->Fetch(*data_set, kStatementUtf8, nullptr, 2, &params, {});
  TPlxDataPacketState state{};
  // The stop event is the packet's cancel handle: the wait ends with it.
  EXPECT_FALSE(packet->WaitForTransfer(state, 10000));
  EXPECT_FALSE(server->Connected(nullptr));
  // The table has 1000 rows. Fewer than 100 reads show that the fetch ended soon after row 5
  // instead of running through the table.
  EXPECT_LT(table.ReadCalls(), 100);
  packet->Reset(-1);

  // A new connect: queries run again on the same engine.
  ASSERT_EQ(server->Connect(nullptr, nullptr), kConnectOk);
  const ReferencePointer<TPlxDataSet> again = server->CreateDataSet();
  again->OpenStatement("SELECT SampleID FROM Samples", 0);
  const ReferencePointer<TPlxDataPacket> rows = server->CreateDataPacket();
  rows->Fetch(*again, kStatementUtf8, nullptr, 2, &params, {});
  ASSERT_TRUE(rows->WaitForTransfer(state, 10000));
  // Both records of the backup file arrive, so the earlier stop has no effect on a fetch made
  // after the new connect.
  EXPECT_EQ(state.RecordCount, 2);
  again->DoClose();
  // This data set was opened before the disconnect and is closed only now, after the reconnect,
  // which must still work.
  data_set->DoClose();
}

TEST_F(LocalFiles, TheFetchSeesTheStopAsStatus7FFFFFFF) {
  ReferencePointer<TPlxLocalServer> server(new TPlxLocalServer(u"Archiv"));
  server->SetFileParams(Write(BackupFile(1)), nullptr, 0);
  ASSERT_EQ(server->Connect(nullptr, nullptr), kConnectOk);
  TGeneratedTable& table = *TGeneratedTable::Register(server->Catalog(), "GEN", 1000, 1);
  compat::Event stopped(compat::EventReset::kManual, false);
  table.OnRead([&](int64_t position) {
    if (position == 3) {
      // Sets the event directly instead of calling Disconnect, so the status checked below is the
      // effect of the event alone.
      server->StopEvent().Set();
      stopped.Set();
    }
  });
  const ReferencePointer<TPlxDataSet> data_set = server->CreateDataSet();
  data_set->OpenStatement("SELECT ID FROM GEN", 0);
  const ReferencePointer<TPlxDataPacket> created = server->CreateDataPacket();
  // The cast gives access to StartFetch, Complete and the abort handler of the local packet, so
  // the test can drive the fetch by hand.
  ReferencePointer<TCustomLocalDataPacket> held(dynamic_cast<TCustomLocalDataPacket*>(created.Get()));
  ASSERT_TRUE(held);
  TSQLFetchCommandBaseParams params{};
  params.CursorId = data_set->OpenHandle();
  params.MaxRecords = 500;
  const int done = held->StartFetch(*data_set, params);
  // StartFetch returned a descriptor that becomes readable when the fetch is done. 0 is the index
  // of the only entry waited for; a timeout would give another value.
  ASSERT_EQ(compat::WaitAny({compat::Waitable::Readable(done)}, 10000), 0);
  held->Complete();
  // Proves that the hook was reached, so the status cannot come from a fetch that failed before
  // row 3.
  EXPECT_TRUE(stopped.IsSet());
  EXPECT_EQ(uint32_t(held->Status()), 0x7FFFFFFFu);
  // The rows read before the stop are not delivered as a partial result.
  EXPECT_EQ(held->RecordCount(), 0u);
  EXPECT_EQ(held->AbortHandler().AbortState(), CSQLAbortHandler::kCancelled);
  data_set->DoClose();
}

TEST_F(LocalFiles, RecordsMetadataAndTheOperationsALocalFileLacks) {
  ReferencePointer<TPlxLocalServer> server(new TPlxLocalServer(u"Archiv"));
  // Larger than the 512 bytes the server fills in, which leaves room to notice a write past the
  // end.
  uint8_t info[600];
  auto* record = reinterpret_cast<TPlxServerInfo*>(info);
  record->Size = 600;
  EXPECT_THROW(server->GetServerInfo(record), EDBINotConnected);
  int32_t valid = 0;
  EXPECT_THROW(server->ReadMetaData(0, nullptr, &valid), EDBINotConnected);
  // The flag is set to 1 even though the call threw.
  EXPECT_EQ(valid, 1);
  EXPECT_THROW(server->CreateDataSet(), EDBINotConnected);
  EXPECT_THROW(server->CreateDataPacket(), EDBINotConnected);
  // Unlike the calls above, this one reports the lack by an empty result and not by an exception.
  EXPECT_FALSE(server->CreateClientSetup("x"));
  try {
    server->Ping(5);
    ADD_FAILURE() << "nothing raised";
  } catch (const EDBI& e) {
    EXPECT_EQ(e.Message(), "Command not implemented: Ping");
  }

  server->SetFileParams(Write(BackupFile(1)), nullptr, 0);
  ASSERT_EQ(server->Connect(nullptr, nullptr), kConnectOk);
  // One size above the full record, the exact size, one that cuts it in the middle, and 13, which
  // just includes the byte at offset 12.
  for (const uint32_t size : {600u, 512u, 100u, 13u}) {
    std::memset(info, 0xEE, sizeof info);
    record->Size = size;
    server->GetServerInfo(record);
    const uint32_t written = std::min(size, 512u);
    uint32_t size_field;
    std::memcpy(&size_field, info, 4);
    EXPECT_EQ(size_field, written);
    // Bytes past the written size must keep the 0xEE fill. For size 600 these are 512 to 599, for
    // size 13 they are 13 to 599.
    for (uint32_t at = written; at < sizeof info; ++at) ASSERT_EQ(info[at], 0xEE) << size << " " << at;
    uint8_t identifier[16];
    bool flag = true;
    ASSERT_TRUE(server->FileReader()->GetFileIdentity(identifier, flag));
    // The file identity occupies bytes 32 to 47, so it is complete only from size 48 on.
    if (size >= 48) {
      EXPECT_EQ(std::memcmp(info + 32, identifier, 16), 0);
    }
    if (size > 12) {
      EXPECT_EQ(info[12], 0);
    }
    if (size >= 512) {
      TSystemInfoRecord system;
      // Copied into a typed local, as are the records below, because a byte array does not promise
      // the alignment these structs need.
      std::memcpy(&system, info + 48, sizeof system);
      EXPECT_EQ(system.PageSize, uint32_t(sysconf(_SC_PAGESIZE)));
      EXPECT_EQ(system.MaximumApplicationAddress, 0x7FFFFFFEFFFFu);
      EXPECT_EQ(system.ProcessorType, 8664u);
      TMemoryStatusRecord memory;
      std::memcpy(&memory, info + 96, sizeof memory);
      EXPECT_EQ(memory.Length, 64u);
      EXPECT_GT(memory.TotalPhysical, 0u);
      EXPECT_GE(memory.TotalPageFile, memory.TotalPhysical);
      TOsVersionRecord os;
      std::memcpy(&os, info + 160, sizeof os);
      EXPECT_EQ(os.Size, 284u);
      EXPECT_EQ(os.PlatformId, 2u);
      for (uint32_t at = 13; at < 32; ++at) EXPECT_EQ(info[at], 0) << at;
      // The version record starts at 160 and is 284 bytes long, so it ends at 444. The four bytes
      // up to 448 are a gap that must be zero.
      for (uint32_t at = 444; at < 448; ++at) EXPECT_EQ(info[at], 0) << at;
    }
  }

  uint8_t information[32];
  // A fill other than zero, so the zeros expected below must have been written by the call.
  std::memset(information, 0xEE, sizeof information);
  for (const int32_t kind : {0, 1, 4096}) {
    valid = 7;
    // Once connected the call no longer throws: it returns false, sets the flag to 1 and clears
    // the 32 bytes for each kind tried.
    EXPECT_FALSE(server->ReadMetaData(kind, information, &valid)) << kind;
    EXPECT_EQ(valid, 1);
    for (const uint8_t byte : information) EXPECT_EQ(byte, 0);
  }
}

// Zones set through TZ for one test; the old value comes back.
class Zone {
 public:
  explicit Zone(const char* name) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // Copied into a string, because the setenv below may invalidate the pointer that getenv
    // returned.
    if (had_) old_ = old;
    setenv("TZ", name, 1);
    // Makes the C library read TZ again; the destructor does the same after it has put the old
    // value back.
    tzset();
  }
  ~Zone() {
    // An unset TZ and an empty one are different settings, so an unset variable is removed again
    // and not set to an empty text.
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

std::string Text(const char16_t* units) { return Zantor::WideToUtf8(units); }

TEST(LocalMachineRecords, TheZoneRecordHoldsTheYearsTransitionsAsAbsoluteDates) {
  struct Case {
    const char* zone;
    int32_t bias, daylight_bias;
    const char *standard_name, *daylight_name;
    Zantor::SystemTime daylight_date, standard_date;
  };
  // 2026-06-01 12:00 UTC.
  const int64_t moment = 1780315200;
  // Biases are minutes to add to local time to get UTC: -60 for Berlin, 300 for New York. Each
  // date gives year, month, a weekday of 0 and the day, with the hour on the clock before the
  // change: Berlin leaves summer time at 3:00. In Sydney the daylight date comes later in the year
  // than the standard date. Tokyo and UTC have no change, so both dates stay zero and the two
  // names are equal.
  const Case cases[] = {
      {"Europe/Berlin", -60, -60, "CET", "CEST", {2026, 3, 0, 29, 2, 0, 0, 0}, {2026, 10, 0, 25, 3, 0, 0, 0}},
      {"America/New_York", 300, -60, "EST", "EDT", {2026, 3, 0, 8, 2, 0, 0, 0}, {2026, 11, 0, 1, 2, 0, 0, 0}},
      {"Australia/Sydney", -600, -60, "AEST", "AEDT", {2026, 10, 0, 4, 2, 0, 0, 0}, {2026, 4, 0, 5, 3, 0, 0, 0}},
      {"Asia/Tokyo", -540, 0, "JST", "JST", {}, {}},
      {"UTC", 0, 0, "UTC", "UTC", {}, {}},
  };
  for (const Case& c : cases) {
    const Zone zone(c.zone);
    // The fixed moment picks the year 2026, so the expected dates do not depend on the day the
    // test runs.
    const TDynamicTimeZoneRecord record = MachineTimeZone(moment);
    EXPECT_EQ(record.Zone.Bias, c.bias) << c.zone;
    EXPECT_EQ(record.Zone.StandardBias, 0) << c.zone;
    EXPECT_EQ(record.Zone.DaylightBias, c.daylight_bias) << c.zone;
    EXPECT_EQ(Text(record.Zone.StandardName), c.standard_name) << c.zone;
    EXPECT_EQ(Text(record.Zone.DaylightName), c.daylight_name) << c.zone;
    EXPECT_TRUE(record.Zone.DaylightDate == c.daylight_date) << c.zone << " " << record.Zone.DaylightDate.month << "/"
                                                             << record.Zone.DaylightDate.day << " "
                                                             << record.Zone.DaylightDate.hour;
    EXPECT_TRUE(record.Zone.StandardDate == c.standard_date) << c.zone << " " << record.Zone.StandardDate.month << "/"
                                                             << record.Zone.StandardDate.day << " "
                                                             << record.Zone.StandardDate.hour;
    EXPECT_EQ(Text(record.KeyName), c.zone);
    EXPECT_EQ(record.DynamicDaylightTimeDisabled, 0);
  }
}

TEST(LocalMachineRecords, TheDateTimeRecordCarriesTheKeyNameOnlyFromSize464) {
  // The leading colon is a form TZ allows; the key name must come out without it.
  const Zone zone(":Europe/Berlin");
  for (const uint32_t size : {204u, 300u, 464u, 600u}) {
    // Full size for each case and left without initial values. The empty key name and the zero
    // gaps must therefore be written by the call, even when the stated size is only 204.
    uint8_t record[kLocalDateTimeInfoSize];
    FillDateTimeRecord(record, size);
    uint32_t size_field;
    std::memcpy(&size_field, record, 4);
    // The size field is capped at the full record: 600 becomes 464, while 204 and 300 stay.
    EXPECT_EQ(size_field, std::min(size, 464u));
    Zantor::TZantorDateTime now;
    std::memcpy(&now, record + 8, 8);
    // This bias comes from the current time, so it is -60 in winter and -120 in summer. The zone
    // record below keeps the standard bias of -60 all year.
    EXPECT_TRUE(now.Bias() == -60 || now.Bias() == -120) << now.Bias();
    TTimeZoneRecord zone_record;
    std::memcpy(&zone_record, record + 32, sizeof zone_record);
    EXPECT_EQ(zone_record.Bias, -60);
    char16_t key[128];
    // The key name is 128 units of two bytes, at offsets 204 to 459.
    std::memcpy(key, record + 204, sizeof key);
    EXPECT_EQ(Text(key), size >= 464 ? "Europe/Berlin" : "") << size;
    for (uint32_t at = 4; at < 8; ++at) EXPECT_EQ(record[at], 0);
    for (uint32_t at = 16; at < 32; ++at) EXPECT_EQ(record[at], 0);
  }
}

TEST(LocalMachineRecords, KernelReleasesGiveMajorMinorAndBuild) {
  struct Case {
    const char* release;
    uint32_t major, minor, build;
  };
  // Numbers are read up to the first character that does not fit, so "6.1.0-18-amd64" gives 6, 1,
  // 0. A missing part is 0, as the build of "6.8". With "x.1" the first part is no number, and the
  // 1 after it is not used either. A number too large for 32 bits is held at 0xFFFFFFFF, and the
  // parts after it are still read.
  const Case cases[] = {{"6.1.0-18-amd64", 6, 1, 0},    {"5.15.153.1-microsoft-standard", 5, 15, 153},
                        {"6.8", 6, 8, 0},               {"4.19.305", 4, 19, 305},
                        {"", 0, 0, 0},                  {"x.1", 0, 0, 0},
                        {"99999999999.1.2", 0xFFFFFFFFu, 1, 2}};
  for (const Case& c : cases) {
    // Starting from 9 shows that parts which are missing are set to 0 and not left alone.
    uint32_t major = 9, minor = 9, build = 9;
    KernelVersionNumbers(c.release, major, minor, build);
    EXPECT_EQ(major, c.major) << c.release;
    EXPECT_EQ(minor, c.minor) << c.release;
    EXPECT_EQ(build, c.build) << c.release;
  }
}

}  // namespace

namespace {

TEST_F(LocalFiles, TheLastReleaseOfAnOpenDataSetClosesItsCursor) {
  ReferencePointer<TPlxLocalServer> server(new TPlxLocalServer(u"Archiv"));
  server->SetFileParams(Write(BackupFile(2)), nullptr, 0);
  ASSERT_EQ(server->Connect(nullptr, nullptr), kConnectOk);
  // Declared outside the block, because the cursor number is needed after the data set is gone.
  int32_t cursor = 0;
  {
    // The only reference to the data set. It ends with the block, and no DoClose is called, so the
    // cursor has to be closed by that last release.
    const ReferencePointer<TPlxDataSet> data_set = server->CreateDataSet();
    EXPECT_EQ(data_set->Kind(), TPlxDataSet::kLocalKind);
    EXPECT_EQ(data_set->Server(), server.Get());
    data_set->OpenStatement("SELECT SampleID FROM Samples", 0);
    cursor = data_set->OpenHandle();
    ASSERT_NE(cursor, 0);
    // Confirms that the engine knows the cursor while the data set lives; without this, the check
    // at the end could pass for a number that was not valid to begin with.
    EXPECT_TRUE(OpenEngineCursor(*server, cursor));
  }
  Zantor::Sql::TSqlError error;
  // False means the engine had no such cursor left to close, so the release had already closed it.
  EXPECT_FALSE(CloseEngineCursor(*server, cursor, error));
}

}  // namespace
