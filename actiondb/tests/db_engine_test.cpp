/*
 * Runs the logging engine on temporary database files and checks it from three sides: the keys and
 * error codes a caller gets, the page headers read straight from disk, and the file opened again
 * through a separate pool. A log call hands out a key and queues a request, and the log thread
 * writes the record later. Tests therefore stop the engine or poll with a deadline before they
 * judge the file. Before opening a second pool on the file they destroy the engine. The last tests
 * compare records byte for byte, also with several callers logging at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "actiondb/db_bytes.h"
#include "actiondb/db_crc32.h"
#include "actiondb/db_engine.h"
#include "actiondb/db_exception.h"
#include "base/thread.h"
#include "pool_fixture.h"

namespace {

const TQsmNativeDateTime kTime{3600000, 739000};

class EngineTest : public ::testing::Test {
 protected:
  // The page count is widened to 64 bits before the multiplication, so the byte size does not
  // overflow for large counts.
  void Create(int32_t pages = 64, bool ring = false) {
    path = dir.File("TaviDB.mdb");
    CDB_TabFile().Create(path.c_str(), int64_t(pages) * kPageSize, ring);
  }
  // The engine receives pointers to the fixture's messages and names, so it must be gone before
  // the fixture is. Held by a local of the test body, it is. A constructor that throws passes
  // through here to the caller.
  std::unique_ptr<CDB_Engine> Start() {
    TDB_EngineSetup setup;
    setup.ServerContext = &messages;
    setup.ActionCallback = MessageLog::Callback;
    setup.Resolvers = Names::Resolvers(&names);
    setup.Path = path;
    return std::make_unique<CDB_Engine>(setup);
  }
  // Action records on disk, read from the page headers alone.
  int32_t ActionRecordsOnDisk() {
    // Counts what has arrived in the file, not what the pool still holds in memory, so it can be
    // called while the engine runs.
    int32_t records = 0;
    // The division drops a tail shorter than one page.
    int64_t pages = (FileSize(path) - kPageArea) / kPageSize;
    for (int64_t page = 0; page < pages; ++page) {
      std::vector<uint8_t> h = ReadBytes(path, kPageArea + page * kPageSize, 4096);
      // A page counts only if it starts with this word and byte 12 names the action table. The
      // word at offset 20 is its record count.
      if (LeU32(h, 0) == 0x31424154 && h[12] == DBID_Actions) records += int32_t(LeU32(h, 20));
    }
    return records;
  }

  TempDir dir;
  std::string path;
  MessageLog messages;
  Names names;
};

}  // namespace

TEST_F(EngineTest, StoppingWritesWhatIsQueuedAndEndsEveryThread) {
  Create();
  int32_t threads_before = CThread::LiveThreadCount();
  auto engine = Start();
  // Compared with the count taken before the start, so threads that already lived do not matter.
  EXPECT_EQ(CThread::LiveThreadCount(), threads_before + 3);
  std::vector<uint8_t> bytes = SwitchBytes(4, 9);
  // Keys on a new file start at 1 and rise by one per call, in call order, even though the records
  // are written later.
  for (int i = 1; i <= 100; ++i)
    EXPECT_EQ(engine->LogAction(bytes.data(), int32_t(bytes.size()), kTime, "t", 0, 0, 0), i);
  engine->Stop();
  // A thread object goes with its thread's last step, right after its end was signalled.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The deadline turns a thread that never ends into a failed check below instead of an endless
  // loop.
  while (CThread::LiveThreadCount() != threads_before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(CThread::LiveThreadCount(), threads_before);
  engine.reset();
  // All 100 requests must be on disk though nothing waited for the log thread: the stop itself has
  // to drain the queue.
  EXPECT_EQ(ActionRecordsOnDisk(), 100);
}

// A stop tells whether everything on its way reached the file: the write-back
// inside the pool's destructors only logs, the stop reports the first error.
TEST_F(EngineTest, StoppingReportsTheFirstWriteBackThatFailed) {
  Create();
  std::vector<uint8_t> bytes = SwitchBytes(4, 9);
  // Both rounds use the same file, so the broken one opens what the healthy one closed, with 50
  // records already in it.
  for (bool broken : {false, true}) {
    // Declared before the engine and so destroyed after it: the engine writes through this object
    // until its own end.
    RecordingEnv env;
    TDB_EngineSetup setup;
    setup.ServerContext = &messages;
    setup.ActionCallback = MessageLog::Callback;
    setup.Path = path;
    setup.Env = &env;
    auto engine = std::make_unique<CDB_Engine>(setup);
    for (int i = 0; i < 50; ++i) engine->LogAction(bytes.data(), int32_t(bytes.size()), kTime, "t", 0, 0, 0);
    // From the next write on the disk is gone: that write tears, every later
    // write and sync fails, whether the log thread or the stop makes it.
    if (broken) env.FaultAtWrite(1, RecordingEnv::Fault::kTear);
    EXPECT_EQ(engine->Stop(), broken ? EIO : 0);
    // The error is handed out once. A second stop returns 0 even after a first one that returned
    // EIO.
    EXPECT_EQ(engine->Stop(), 0) << "stopped already: nothing more to write";
  }
}

TEST_F(EngineTest, ALoggedActionReachesTheDiskWithinASecond) {
  Create();
  auto engine = Start();
  std::vector<uint8_t> bytes = PlainBytes();
  engine->LogAction(bytes.data(), int32_t(bytes.size()), kTime, nullptr, 0, 0, 0);
  // The wait is longer than the 1.5 seconds allowed below, which separates late from never: a
  // record arriving after 2 seconds passes the count check and fails the time check.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  auto started = std::chrono::steady_clock::now();
  // The engine is not stopped here, so the record has to reach the file through the engine's own
  // periodic work and not through the write-back of a stop.
  while (ActionRecordsOnDisk() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ActionRecordsOnDisk(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
}

TEST_F(EngineTest, AlarmsAndTheirActionsTakeTheirOwnKeys) {
  Create();
  auto engine = Start();
  std::vector<uint8_t> bytes = PlainBytes();
  // Three key sequences run side by side: alarms get 1 and 2, actions tied to alarm 1 get 1 and 2,
  // and the action without an alarm gets 1 again.
  EXPECT_EQ(engine->LogAlarm(kTime, 1, 2, "alarm"), 1);
  EXPECT_EQ(engine->LogAlarm(kTime, 1, 2, nullptr), 2);
  EXPECT_EQ(engine->LogAction(bytes.data(), int32_t(bytes.size()), kTime, nullptr, 1, 1, 0), 1);
  EXPECT_EQ(engine->LogAction(bytes.data(), int32_t(bytes.size()), kTime, nullptr, 1, 3, 0), 2);
  EXPECT_EQ(engine->LogAction(bytes.data(), int32_t(bytes.size()), kTime, nullptr, 0, 0, 0), 1);
  // An acknowledge of an alarm that does not exist gets a key but is not
  // written, and the host hears nothing of it.
  EXPECT_EQ(engine->LogAction(bytes.data(), int32_t(bytes.size()), kTime, nullptr, 99, 3, 0), 3);
  engine->Stop();
  EXPECT_EQ(messages.Lines(), std::vector<std::string>());
  // The engine lets go of the file before a second pool opens it.
  engine.reset();
  CDB_LogQueue queue;
  CDB_TabPool pool(nullptr, nullptr, TDB_Resolvers(), path.c_str(), queue);
  TDB_PoolInfo info;
  pool.GetInfo(info);
  // Two alarms and one plain action were stored, so the next keys are 3 and 2, found again from
  // the file alone.
  EXPECT_EQ(info.NextAlarmId, 3);
  EXPECT_EQ(info.NextActionId, 2);
  EXPECT_EQ(info.Alarm[2], 2);
  // Still 2, although key 3 was handed out: the action for alarm 99 left no record.
  EXPECT_EQ(info.AlarmActions[2], 2);
}

TEST_F(EngineTest, AFullFileWithoutRingModeRefusesLogCalls) {
  Create(16, false);
  auto engine = Start();
  // Filling goes straight into the data table, past the queue, so the test decides exactly when
  // space runs out.
  std::vector<uint8_t> big(100000, 1);
  {
    // The pool is changed directly here, which needs the exclusive lock. The block ends before the
    // log calls so that they do not meet a lock held by their own thread.
    CAutoExclusiveLock guard(engine->Pool().MultiLock());
    // Ends with fewer than three free pages, the state in which both kinds of log call must
    // refuse.
    while (engine->Pool().FreePages() >= 3)
      engine->Pool().Data().AddData(big.data(), int32_t(big.size()), DBID_Actions);
  }
  // The refusal must come out of the call itself, as an exception to the caller, and not later as
  // a message from the log thread.
  for (int kind : {0, 1}) {
    try {
      if (kind == 0)
        engine->LogAlarm(kTime, 1, 1, "x");
      else
        engine->LogAction(big.data(), 10, kTime, nullptr, 0, 0, 0);
      FAIL() << kind;
    } catch (const DB_Exception& e) {
      EXPECT_EQ(e.Code(), DBERR_TABPOOL_FILE_IS_FULL);
    }
  }
  // Refused calls leave no trace: both tables still report last key 0, as on a new file.
  EXPECT_EQ(engine->Pool().Alarm().LastKey(), 0);
  EXPECT_EQ(engine->Pool().Actions().LastKey(), 0);
}

TEST_F(EngineTest, AnotherFormatVersionStartsNoThread) {
  Create();
  std::vector<uint8_t> header = ReadBytes(path, 0, 4096);
  PutLeU32(header, 28, 0x00010001);
  // The checksum at offset 8 covers bytes 12 to 4095. Without sealing it again the header would
  // count as damaged, and the version check would not be what refuses the file.
  PutLeU32(header, 8, FileCrc(header.data() + 12, 4096 - 12));
  WriteBytesAt(path, 0, header);
  int32_t threads_before = CThread::LiveThreadCount();
  try {
    Start();
    FAIL();
  } catch (const DB_Exception& e) {
    EXPECT_EQ(e.Code(), DBERR_START_OLD_VERSION);
  }
  // Compared at once, without the waiting loop used after a stop: no thread may have been started
  // before the version was refused.
  EXPECT_EQ(CThread::LiveThreadCount(), threads_before);
}

TEST_F(EngineTest, ReadersUnderTheSharedLockSeeOrderedRecordsWhileTheRingTurns) {
  // Sixteen pages are far too few for 12000 records with texts, so old pages have to be given up
  // while the reader walks.
  Create(16, true);
  auto engine = Start();
  CDB_TabPool& pool = engine->Pool();
  std::atomic<bool> done{false};
  std::atomic<int64_t> reads{0};
  std::atomic<int64_t> disorder{0};
  std::thread reader([&] {
    // The reader has a page object of its own, since a walk maps pages through it.
    CDB_TabPagePtr page(pool.Actions().NewPageObject(false));
    while (!done.load()) {
      TDB_PoolInfo info;
      pool.GetInfo(info);  // takes the lock itself: never while holding it
      // Held for the whole walk, so the writer cannot take a page away between two fetches.
      CAutoMultiLock shared(pool.MultiLock());
      TDB_TabPosition position;
      int64_t previous = 0;
      // Keys start at 1, so asking for the next one from 0 gives the oldest record still present,
      // whatever the ring has dropped.
      const uint8_t* r = pool.Actions().Fetch(0, 0, CDB_Tab::kNext, position, *page);
      // At most 50 records per lock, so the log thread gets its turn with the exclusive lock.
      for (int i = 0; r && i < 50; ++i) {
        int64_t key = tavidb::GetI64(r);
        // Equal keys count as disorder too: each record must have a strictly higher key than the
        // one before.
        if (key <= previous) ++disorder;
        previous = key;
        ++reads;
        ++position.Record;
        r = pool.Actions().FetchFrom(0, CDB_Tab::kNext, position, *page);
      }
      // Comes before the shared lock ends with the loop body: no page stays mapped once the writer
      // may reuse it.
      page->Unmap();
    }
  });
  int32_t busy = 0;
  engine->SetBusyMarker(&busy);
  // The marker is a plain integer written by other threads, hence the atomic load. Pausing while
  // it is set keeps the queue from growing without limit when the log thread falls behind.
  for (int i = 0; i < 12000; ++i) {
    while (__atomic_load_n(&busy, __ATOMIC_RELAXED) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<uint8_t> bytes = SwitchBytes(i % 16 + 1, i % 5 + 1);
    engine->LogAction(bytes.data(), int32_t(bytes.size()), kTime, "a text that fills the data pages", 0, 0, 0);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Requests the log thread has taken but not reported as done still count, so zero means written
  // and not merely picked up. The reader keeps running until then.
  while (engine->Queue().Count() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  done = true;
  reader.join();
  // Proves that the ring did turn; otherwise the order check would say nothing about reused pages.
  EXPECT_GT(pool.ActionRingCounter(), 0);
  engine->Stop();
  // Guards the next check: without a single read, zero disorder would mean nothing.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(disorder.load(), 0);
  engine.reset();
  CDB_LogQueue queue;
  CDB_TabPool reopened(nullptr, nullptr, TDB_Resolvers(), path.c_str(), queue);
  // Dropping old pages does not set keys back: after 12000 actions the next key is 12001, however
  // few records remain.
  EXPECT_EQ(reopened.Actions().NextKey(), 12001);
  EXPECT_GT(reopened.Actions().PageCount(), 0);
  const auto& entries = reopened.Actions().Entries();
  EXPECT_EQ(entries.back().Highest, 12000);
  // Each page's key range must lie wholly above the one before, so the ranges neither overlap nor
  // run backwards.
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].Highest, entries[i].Lowest);
}

#include "actiondb/db_main.h"

namespace {

// DB_GetInfos may come from another thread than the setup calls; the setup
// usage it reports is always one a closed stream left.
TEST_F(EngineTest, InfosReadFromAnotherThreadWhileSetupsAreWritten) {
  Create(16);
  TDB_EngineSetup setup;
  setup.Path = path;
  CDB_Main main(setup);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    DB_Infos infos;
    while (!done) {
      main.GetInfos(infos);
      // Usage is in thousandths of a percent: 100 bytes in a capacity of 1000000 would give 10.
      // Only 0, before the first close, and this full value are allowed; any other number would
      // come from a stream still being written.
      EXPECT_TRUE(infos.SetupUsage == 0 || infos.SetupUsage == int32_t(int64_t(100) * 100000 / infos.SetupCapacity));
    }
  });
  const std::vector<uint8_t> bytes(100, 0x5A);
  // Every round writes the same 100 bytes, so the reader's expected value stays the same
  // throughout.
  for (int i = 0; i < 20; ++i) {
    main.OpenSetup(true);
    main.WriteSetup(bytes.data(), int32_t(bytes.size()));
    main.CloseSetup();
  }
  done = true;
  reader.join();
  DB_Infos infos;
  main.GetInfos(infos);
  // After the last close 0 is no longer accepted.
  EXPECT_EQ(infos.SetupUsage, int32_t(int64_t(100) * 100000 / infos.SetupCapacity));
}

}  // namespace

namespace {

// The creation time and the two reserved header words are reported as the
// header holds them, whoever wrote the file.
TEST_F(EngineTest, InfosCarryTheHeaderWordsAsStored) {
  Create(16);
  std::vector<uint8_t> header = ReadBytes(path, 0, 4096);
  PutLeU32(header, 12, 1234567);
  PutLeU32(header, 16, 739001);
  PutLeU32(header, 20, 0xA1B2C3D4);
  PutLeU32(header, 24, 77);
  // Computed after the last changed word, because all four lie in the range the checksum covers.
  PutLeU32(header, 8, FileCrc(header.data() + 12, 4096 - 12));
  WriteBytesAt(path, 0, header);
  TDB_EngineSetup setup;
  setup.Path = path;
  CDB_Main main(setup);
  DB_Infos infos;
  main.GetInfos(infos);
  // Looks at the structure as raw bytes, so the test also fixes its layout: the four header words
  // must come first, in file order and without gaps.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&infos);
  const std::vector<uint8_t> record(bytes, bytes + sizeof infos);
  EXPECT_EQ(LeU32(record, 0), 1234567u);
  EXPECT_EQ(LeU32(record, 4), 739001u);
  EXPECT_EQ(LeU32(record, 8), 0xA1B2C3D4u);
  EXPECT_EQ(LeU32(record, 12), 77u);
}

}  // namespace

// The caller reads the action; the record must be the one the log thread writes
// when it reads the action itself, and an unreadable one is still lost with 303.
TEST_F(EngineTest, ActionsReadByTheCallerWriteTheSameRecordsAsActionsReadByTheLogThread) {
  // The third entry is no readable action. It shows that a failure costs only its own record and
  // that the fourth still gets key 4.
  const std::vector<std::vector<uint8_t>> actions = {SwitchBytes(4, 9), PlainBytes(), {1, 2, 3}, SwitchBytes(0, 5)};
  Create();
  auto engine = Start();
  for (const auto& bytes : actions) engine->LogAction(bytes.data(), int32_t(bytes.size()), kTime, "t", 0, 0, 0);
  engine->Stop();
  engine.reset();
  std::vector<std::string> lines = messages.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("action 3: 303"), std::string::npos) << lines[0];

  std::string direct = dir.File("direct.mdb");
  CDB_TabFile().Create(direct.c_str(), 64 * kPageSize, false);
  CDB_LogQueue queue;
  CDB_TabPool logged(nullptr, nullptr, TDB_Resolvers(), path.c_str(), queue);
  // Inserting resolves names, so this pool gets the same resolvers as the engine had. The other
  // pool only reads and needs none.
  CDB_TabPool read_here(nullptr, nullptr, Names::Resolvers(&names), direct.c_str(), queue);
  CAutoExclusiveLock guard(read_here.MultiLock());
  for (size_t i = 0; i < actions.size(); ++i) {
    // The key is used up even when the insert below throws, which keeps the keys of both files in
    // step.
    int64_t key = read_here.Actions().NextKey();
    try {
      read_here.Actions().InsertAction(key, kTime, actions[i].data(), int32_t(actions[i].size()), "t", 0, 0, 0);
    } catch (const DB_Exception& e) {
      EXPECT_EQ(e.Code(), DBERR_LOG_CANNOT_READ_ACTION);
    }
  }
  CDB_TabPagePtr page_a(logged.Actions().NewPageObject(false)), page_b(read_here.Actions().NewPageObject(false));
  for (int64_t key = 1; key <= int64_t(actions.size()); ++key) {
    // Zeroed so that the compare below is also defined for key 3, which neither file holds.
    uint8_t a[tavidb::kActionRecordSize] = {}, b[tavidb::kActionRecordSize] = {};
    bool in_a = logged.Actions().GetAction(key, 0, CDB_Tab::kExact, *page_a, a);
    bool in_b = read_here.Actions().GetAction(key, 0, CDB_Tab::kExact, *page_b, b);
    EXPECT_EQ(in_a, key != 3) << key;
    EXPECT_EQ(in_a, in_b) << key;
    // Compares the whole record, including its references to text and data, so both ways must also
    // have stored those at the same keys.
    EXPECT_EQ(std::vector<uint8_t>(a, a + sizeof a), std::vector<uint8_t>(b, b + sizeof b)) << key;
  }
}

// Callers on several threads: their keys reach the log thread in ascending
// order, and requests reused once written, with texts and binary forms of
// changing sizes (none, short, long), still leave every key with exactly what
// its caller logged.
TEST_F(EngineTest, ConcurrentCallersFindEveryRecordUnderItsKeyWithWhatTheyLogged) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 1500;
  struct Logged {
    int64_t key;
    // Points into forms, which outlives the threads and the checks.
    const std::vector<uint8_t>* bytes;
    std::string text;
  };
  const std::vector<std::vector<uint8_t>> forms = {SwitchBytes(4, 9), PlainBytes(), SwitchBytes(0, 5),
                                                   SwitchBytes(7, 1234567)};
  Create(128);
  auto engine = Start();
  // Sized before the threads start, with one list per caller, so they append without a lock.
  std::vector<std::vector<Logged>> logged(kThreads);
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Shifted by the thread number, so neighbouring callers log different forms: at i = 0
        // thread 0 takes form 0 and thread 1 form 1.
        const std::vector<uint8_t>& bytes = forms[size_t(i + t) % forms.size()];
        std::string text;
        if (i % 3 == 1) text = "caller " + std::to_string(t) + " action " + std::to_string(i);
        // Every third text is long, 200 to 699 letters plus the number: i = 500 gives 200 letters
        // and "500". A reused request that kept part of an earlier text would show here.
        if (i % 3 == 2) text = std::string(size_t(200 + i % 500), char('a' + t)) + std::to_string(i);
        int64_t key = engine->LogAction(bytes.data(), int32_t(bytes.size()), kTime,
                                        text.empty() ? nullptr : text.c_str(), 0, 0, 0);
        logged[size_t(t)].push_back({key, &bytes, text});
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  engine->Stop();
  engine.reset();
  EXPECT_EQ(messages.Lines(), std::vector<std::string>());

  CDB_LogQueue queue;
  CDB_TabPool pool(nullptr, nullptr, TDB_Resolvers(), path.c_str(), queue);
  CAutoMultiLock shared(pool.MultiLock());
  CDB_TabPagePtr page(pool.Actions().NewPageObject(false)), data_page(pool.Data().NewPageObject(false));
  int32_t records = 0;
  for (const auto& list : logged) {
    for (const Logged& l : list) {
      uint8_t r[tavidb::kActionRecordSize] = {};
      ASSERT_TRUE(pool.Actions().GetAction(l.key, 0, CDB_Tab::kExact, *page, r)) << l.key;
      int32_t length = 0;
      const uint8_t* data = pool.Data().GetData(tavidb::GetI64(r + tavidb::kActData), *data_page, &length);
      ASSERT_NE(data, nullptr) << l.key;
      // Checked before the text is fetched, because that call uses the same page object and may
      // map another page.
      EXPECT_EQ(std::vector<uint8_t>(data, data + length), *l.bytes) << l.key;
      const char* text = pool.Data().GetText(tavidb::GetI64(r + tavidb::kActText), *data_page);
      // No text and an empty text count as the same, since the callers passed null for an empty
      // one.
      EXPECT_EQ(text ? std::string(text) : std::string(), l.text) << l.key;
      ++records;
    }
  }
  EXPECT_EQ(records, kThreads * kPerThread);
  // Together with the lookups above this rules out extra records: 6000 calls, 6000 records on
  // disk.
  EXPECT_EQ(ActionRecordsOnDisk(), kThreads * kPerThread);
}
