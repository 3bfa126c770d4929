#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "actiondb/db_bytes.h"
#include "actiondb/tab_page.h"
#include "base/multi_lock.h"
#include "pool_fixture.h"

using namespace tavidb;

namespace {


class TabTest : public PoolTest {
 protected:
  // Writes an actions page by hand: records of size bytes with the keys, zeros behind.
  static void WritePage(CDB_TabFile& file, int32_t number, int32_t size, std::initializer_list<int64_t> keys) {
    CDB_TabPage page(file.PagedFile(), true, size, DBID_Actions);
    page.Map(number, 0, 0);
    page.Format();
    for (int64_t key : keys) {
      std::vector<uint8_t> r(size_t(size), 0);
      PutI64(r.data(), key);
      ASSERT_TRUE(page.Append(r.data()));
    }
    page.Unmap();
  }

  // Writes n plain actions with fresh keys.
  void Log(int n) {
    std::vector<uint8_t> bytes = PlainBytes();
    for (int i = 0; i < n; ++i) {
      int64_t key = pool->Actions().NextKey();
      pool->Actions().InsertAction(key, TQsmNativeDateTime{1000, 739000}, bytes.data(), int32_t(bytes.size()),
                                   nullptr, 0, 0, 0);
    }
  }
  std::vector<int64_t> Walk(int64_t key, int64_t bound, int mode) {
    std::vector<int64_t> keys;
    CDB_TabPagePtr page(pool->Actions().NewPageObject(false));
    TDB_TabPosition position;
    const uint8_t* r = pool->Actions().Fetch(key, bound, mode, position, *page);
    while (r) {
      keys.push_back(GetI64(r));
      position.Record += mode == CDB_Tab::kPrevious ? -1 : 1;
      r = pool->Actions().FetchFrom(bound, mode, position, *page);
    }
    return keys;
  }
};

}  // namespace

TEST_F(TabTest, KeysContinueAfterAReopen) {
  Open();
  Log(10);
  Reopen();
  EXPECT_EQ(pool->Actions().NextKey(), 11);
}

TEST_F(TabTest, KeysHandedOutBeforeACrashAreNeverHandedOutAgain) {
  Open();
  Log(10);
  for (int i = 0; i < 10; ++i) pool->Actions().NextKey();  // queued, never written
  pool->FlushAll();
  // The file as a crash leaves it: written back, never closed.
  std::string crashed = dir.File("crashed.mdb");
  CopyFile(path, crashed);
  CDB_LogQueue other_queue;
  CDB_TabPool after_crash(nullptr, nullptr, TDB_Resolvers(), crashed.c_str(), other_queue);
  EXPECT_GT(after_crash.Actions().NextKey(), 20);
  // A clean close keeps the exact counter.
  Reopen();
  EXPECT_EQ(pool->Actions().NextKey(), 21);
}

TEST_F(TabTest, FetchWalksForwardAndBackwardWithinTheBound) {
  Open();
  Log(10);
  struct Case {
    int64_t key, bound;
    int mode;
    bool delete_seven;
    std::vector<int64_t> expected;
  };
  const Case cases[] = {
      {5, 7, CDB_Tab::kNext, false, {6, 7}},
      {5, 0, CDB_Tab::kNext, false, {6, 7, 8, 9, 10}},
      {5, 3, CDB_Tab::kPrevious, false, {4, 3}},
      {1, 0, CDB_Tab::kPrevious, false, {}},
      {10, 0, CDB_Tab::kNext, false, {}},
      {5, 3, CDB_Tab::kNext, false, {}},
      {5, 7, CDB_Tab::kNext, true, {6}},
      {9, 0, CDB_Tab::kPrevious, true, {8, 6, 5, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    if (c.delete_seven) pool->Actions().Delete(7);
    EXPECT_EQ(Walk(c.key, c.bound, c.mode), c.expected) << c.key << " " << c.bound << " " << c.mode;
  }
  CDB_TabPagePtr page(pool->Actions().NewPageObject(false));
  TDB_TabPosition position;
  EXPECT_EQ(pool->Actions().Fetch(7, 0, CDB_Tab::kExact, position, *page), nullptr);
  ASSERT_NE(pool->Actions().Fetch(8, 0, CDB_Tab::kExact, position, *page), nullptr);
}

// A scan that goes on from the last record's position finds exactly the records
// that searching each key afresh finds, across pages and deleted records.
TEST_F(TabTest, FetchFromACursorFindsWhatAFreshSearchFinds) {
  Open();
  Log(3 * 1170 + 40);
  ASSERT_GE(pool->Actions().PageCount(), 3);
  for (int64_t key : {1, 2, 500, 1169, 1170, 1171, 2000, 3549, 3550}) pool->Actions().Delete(key);
  CDB_TabPagePtr searching(pool->Actions().NewPageObject(false));
  CDB_TabPagePtr walking(pool->Actions().NewPageObject(false));
  uint8_t a[kActionRecordSize], b[kActionRecordSize];
  for (int mode : {CDB_Tab::kNext, CDB_Tab::kPrevious}) {
    for (int64_t bound : {int64_t(0), int64_t(1800)}) {
      int64_t key_a = mode == CDB_Tab::kNext ? 0 : INT64_MAX;
      int64_t key_b = key_a;
      TDB_TabPosition cursor{-1, 0};
      int steps = 0;
      for (;; ++steps) {
        bool found_a = pool->Actions().GetAction(key_a, bound, mode, *searching, a);
        bool found_b = pool->Actions().GetAction(key_b, bound, mode, *walking, b, &cursor);
        ASSERT_EQ(found_a, found_b) << mode << " " << bound << " after " << key_a;
        if (!found_a) break;
        key_a = GetI64(a);
        key_b = GetI64(b);
        ASSERT_EQ(key_a, key_b);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0);
      }
      EXPECT_EQ(cursor.Entry, -1);
      EXPECT_GT(steps, 1000) << mode << " " << bound;
    }
  }
}

// The page list searched by halves gives the entry the walks over the whole
// list give: in a healthy table, and in one with a page whose keys lie inside
// another page's range (its list no longer ascends by highest key).
TEST_F(TabTest, LocateFindsTheEntryTheWalkOverThePageListFinds) {
  using Entry = TDB_TabPageContentsEntry;
  // The walks Locate makes over an unordered list.
  auto walk = [](const std::vector<Entry>& entries, int mode, int64_t key) {
    const int32_t n = int32_t(entries.size());
    if (mode == CDB_Tab::kNext) {
      for (int32_t i = 0; i < n; ++i)
        if (entries[size_t(i)].Highest > key) return i;
      return -1;
    }
    for (int32_t i = n; i-- > 0;) {
      const Entry& e = entries[size_t(i)];
      if (mode == CDB_Tab::kExact ? e.Lowest <= key && key <= e.Highest : e.Lowest < key) return i;
    }
    return -1;
  };
  auto check_all_keys = [&](const char* table) {
    CDB_Tab& actions = pool->Actions();
    CDB_TabPagePtr page(actions.NewPageObject(false));
    const int64_t last = actions.Entries().back().Highest;
    for (int mode : {CDB_Tab::kExact, CDB_Tab::kNext, CDB_Tab::kPrevious}) {
      for (int64_t key = -1; key <= last + 2; ++key) {
        TDB_TabPosition position{-1, 0};
        const bool hit = actions.Locate(mode, key, *page, &position);
        const int32_t expected = walk(actions.Entries(), mode, key);
        ASSERT_EQ(position.Entry, expected) << table << ": mode " << mode << " key " << key;
        if (expected < 0) {
          ASSERT_FALSE(hit);
        }
      }
    }
  };
  Open();
  Log(3 * 1133 + 40);
  ASSERT_EQ(pool->Actions().PageCount(), 4);
  for (int64_t key : {1, 1133, 1134, 2000, 3439}) pool->Actions().Delete(key);
  check_all_keys("healthy");
  Close();
  {
    CDB_TabFile file;
    file.Open(path.c_str());
    WritePage(file, 60, 112, {1500, 1550, 1600});
  }
  Reopen();
  ASSERT_EQ(pool->Actions().PageCount(), 5);
  check_all_keys("a page inside another");
}

TEST_F(TabTest, DeletingTheLastLiveRecordGivesThePageBack) {
  Open();
  Log(1133 + 5);
  ASSERT_EQ(pool->Actions().PageCount(), 2);
  int32_t second = pool->Actions().Entries()[1].Page;
  EXPECT_TRUE(pool->Actions().Delete(3));
  EXPECT_EQ(pool->Actions().PageCount(), 2);
  EXPECT_TRUE(pool->Actions().NeedsPack());
  bool dropped = false;
  for (int64_t key = 1134; key <= 1138; ++key) ASSERT_TRUE(pool->Actions().Delete(key, &dropped));
  EXPECT_TRUE(dropped);
  EXPECT_FALSE(pool->Actions().Delete(1135));
  EXPECT_EQ(pool->Actions().PageCount(), 1);
  EXPECT_EQ(pool->PageMap().Get(second), DBID_None);
  pool->FlushAll();
  std::vector<uint8_t> header = ReadBytes(path, kPageArea + second * kPageSize, 4096);
  EXPECT_EQ(header[12], 0);             // no table owns it on disk either
  EXPECT_EQ(LeU32(header, 20), 0u);     // and it holds no records
}

// Records of a page the write page left go to the file ahead of the flush
// point; the header that counts them only at the flush, after the sync.
TEST_F(TabTest, RecordsOfALeftPageAreWrittenBeforeTheHeaderThatCountsThem) {
  Open();
  Log(1133 + 5);
  ASSERT_EQ(pool->Actions().PageCount(), 2);
  const int64_t first = kPageArea + pool->Actions().Entries()[0].Page * kPageSize;
  const int64_t last = kPageArea + pool->Actions().Entries()[1].Page * kPageSize;
  pool->FlushRetiredBodies();
  pool->WaitForWriter();
  std::vector<uint8_t> body = ReadBytes(path, first + 4096, 2 * 112);
  EXPECT_EQ(LeU64(body, 0), 1u);
  EXPECT_EQ(LeU64(body, 112), 2u);
  EXPECT_EQ(LeU32(ReadBytes(path, first, 4096), 20), 0u) << "the header went ahead of the flush";
  EXPECT_EQ(LeU64(ReadBytes(path, last + 4096, 8), 0), 0u) << "the write page is written at the flush";
  pool->FlushAll();
  EXPECT_EQ(LeU32(ReadBytes(path, first, 4096), 20), 1133u);
  EXPECT_EQ(LeU64(ReadBytes(path, last + 4096, 8), 0), 1134u);
}

// At a flush point the records are written at once; the sync and the headers
// that count them follow on the header writer's thread while logging goes on.
TEST_F(TabTest, HeadersFollowTheirRecordsOnTheWriterWhileLoggingGoesOn) {
  RecordingEnv recording;
  env = &recording;
  Open();
  Log(1133 + 5);
  ASSERT_EQ(pool->Actions().PageCount(), 2);
  const int64_t first = kPageArea + pool->Actions().Entries()[0].Page * kPageSize;
  std::mutex lock;
  std::condition_variable changed;
  bool held = false, go_on = false;
  recording.before_write = [&](int64_t offset) {
    if (offset != first) return;
    std::unique_lock<std::mutex> guard(lock);
    held = true;
    changed.notify_all();
    changed.wait_for(guard, std::chrono::seconds(10), [&] { return go_on; });
  };
  pool->FlushOverlapped();
  {
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return held; }));
  }
  // The header write is held: the records are in the file, the header is not.
  EXPECT_EQ(LeU64(ReadBytes(path, first + 4096 + 1132 * 112, 8), 0), 1133u);
  EXPECT_EQ(LeU32(ReadBytes(path, first, 4096), 20), 0u);
  // The left page went from the table's pages at the flush point; a reader
  // still finds its records, not the old header in the file.
  EXPECT_EQ(Walk(0, 3, CDB_Tab::kNext), (std::vector<int64_t>{1, 2, 3}));
  Log(2000);
  pool->FlushRetiredBodies();
  {
    std::lock_guard<std::mutex> guard(lock);
    go_on = true;
  }
  changed.notify_all();
  pool->FlushAll();
  env = TDB_Env::Default();
  EXPECT_EQ(LeU32(ReadBytes(path, first, 4096), 20), 1133u);
  // No header write of a page before a sync that follows the page's record writes.
  std::set<int64_t> unsynced;
  for (const EnvOp& op : recording.ops) {
    if (op.kind == 'S') unsynced.clear();
    if (op.kind != 'W' || op.offset < kPageArea) continue;
    const int64_t page = (op.offset - kPageArea) / kPageSize;
    if (op.offset == kPageArea + page * kPageSize)
      EXPECT_EQ(unsynced.count(page), 0u) << "header of page " << page << " ahead of its records";
    else
      unsynced.insert(page);
  }
  Reopen();
  EXPECT_EQ(pool->Actions().NextKey(), 1133 + 5 + 2000 + 1);
  EXPECT_EQ(Walk(1129, 1136, CDB_Tab::kNext), (std::vector<int64_t>{1130, 1131, 1132, 1133, 1134, 1135, 1136}));
}

// A header that could not be written stays to be written: the next flush does.
TEST_F(TabTest, AHeaderTheWriterCouldNotWriteIsWrittenByTheNextFlush) {
  RecordingEnv recording;
  env = &recording;
  Open();
  Log(10);
  const int64_t page = kPageArea + pool->Actions().Entries()[0].Page * kPageSize;
  std::atomic<bool> fail{true};
  recording.before_write = [&](int64_t offset) {
    if (offset == page && fail.exchange(false)) recording.FaultAtWrite(1, RecordingEnv::Fault::kFail);
  };
  pool->FlushOverlapped();
  pool->FlushAll();
  EXPECT_FALSE(fail.load());
  EXPECT_EQ(LeU32(ReadBytes(path, page, 4096), 20), 10u);
  recording.before_write = nullptr;
  Close();
  env = TDB_Env::Default();
}

TEST_F(TabTest, UnusablePagesAreLeftOutWithTheirBytesUntouched) {
  Open();
  Log(3);
  Close();
  // Page 5: keys out of order; page 6: a record size no table uses. Both have valid headers.
  {
    CDB_TabFile file;
    file.Open(path.c_str());
    WritePage(file, 5, 112, {50, 40});
    WritePage(file, 6, 100, {60});
  }
  std::vector<uint8_t> before = ReadBytes(path, kPageArea + 5 * kPageSize, 2 * kPageSize);
  Reopen();
  EXPECT_EQ(pool->Actions().PageCount(), 1);
  for (int32_t page : {5, 6}) {
    EXPECT_EQ(pool->PageMap().Get(page), DBID_None) << page;
    EXPECT_TRUE(pool->PageMap().IsDamaged(page)) << page;
  }
  EXPECT_EQ(pool->Actions().NextKey(), 4);
  pool->FlushAll();
  EXPECT_EQ(ReadBytes(path, kPageArea + 5 * kPageSize, 2 * kPageSize), before);
}

// A pack pass leaves the tables without deletions alone: it takes no lock for
// them, so it cannot hold up the log thread or a reader.
TEST_F(TabTest, APackPassTakesTheLockOnlyForTablesWithDeletions) {
  Open();
  Log(1133 + 5);
  pool->Pack(nullptr);  // the pass after the start looks at every table
  // True when a pack pass ends while a reader holds the lock (within wait).
  auto pack_beside_a_reader = [&](std::chrono::milliseconds wait) {
    pool->MultiLock().LockShared();
    std::atomic<bool> done{false};
    std::thread packer([&] {
      pool->Pack(nullptr);
      done = true;
    });
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (!done && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool finished = done;
    pool->MultiLock().UnlockShared();
    packer.join();
    return finished;
  };
  EXPECT_TRUE(pack_beside_a_reader(std::chrono::seconds(10)));
  for (int64_t key = 1; key <= 1130; ++key) ASSERT_TRUE(pool->Actions().Delete(key));
  EXPECT_FALSE(pack_beside_a_reader(std::chrono::milliseconds(100)));
  EXPECT_EQ(pool->Actions().PageCount(), 1);
}

TEST_F(TabTest, PackingMergesPagesWhoseRecordsFitIntoOne) {
  Open();
  Log(1133 + 5);
  for (int64_t key = 1; key <= 1130; ++key) ASSERT_TRUE(pool->Actions().Delete(key));
  pool->Actions().Pack(0, true, nullptr, &pool->MultiLock(), true);
  ASSERT_EQ(pool->Actions().PageCount(), 1);
  EXPECT_EQ(pool->Actions().Entries()[0].Lowest, 1131);
  EXPECT_EQ(pool->Actions().Entries()[0].Highest, 1138);
  int32_t free_after = pool->FreePages();
  Reopen();
  EXPECT_EQ(pool->FreePages(), free_after);
  std::vector<int64_t> keys;
  CDB_TabPagePtr page(pool->Actions().NewPageObject(false));
  for (int64_t key = 1131; key <= 1138; ++key) {
    TDB_TabPosition position;
    const uint8_t* r = pool->Actions().Fetch(key, 0, CDB_Tab::kExact, position, *page);
    ASSERT_NE(r, nullptr) << key;
  }
}

// Appending reads nothing back from the file, and writes nothing between flush
// points: a new page's header goes out with its records at the flush.
TEST_F(TabTest, AppendsNeitherReadPagesBackNorWriteBeforeTheFlush) {
  RecordingEnv recording;
  env = &recording;
  Open();
  recording.ops.clear();  // the open read the page headers
  Log(2 * 1133 + 5);
  ASSERT_EQ(pool->Actions().PageCount(), 3);
  EXPECT_EQ(recording.Count('R'), 0);
  EXPECT_EQ(recording.Count('W'), 0);
  pool->FlushAll();
  EXPECT_EQ(recording.Count('R'), 0);
  for (const TDB_TabPageContentsEntry& e : pool->Actions().Entries())
    EXPECT_EQ(LeU32(ReadBytes(path, kPageArea + e.Page * kPageSize, 4096), 12) & 0xFF, uint32_t(DBID_Actions))
        << "page " << e.Page;
  Close();
  env = TDB_Env::Default();
  Reopen();
  EXPECT_EQ(Walk(2 * 1133 + 2, 0, CDB_Tab::kNext), (std::vector<int64_t>{2 * 1133 + 3, 2 * 1133 + 4, 2 * 1133 + 5}));
}

// The pack after the start is for the pages found at the start; appending
// alone leaves a pack nothing to merge.
TEST_F(TabTest, OnlyTablesWithPagesAtTheStartOrDeletionsNeedAPack) {
  Open();
  EXPECT_FALSE(pool->Actions().NeedsPack());
  Log(1133 + 5);
  EXPECT_FALSE(pool->Actions().NeedsPack());
  EXPECT_FALSE(pool->Data().NeedsPack()) << "data pages left with room";
  Reopen();
  EXPECT_TRUE(pool->Actions().NeedsPack());
  EXPECT_TRUE(pool->Data().NeedsPack());
  EXPECT_FALSE(pool->Desc().NeedsPack());
  pool->Pack(nullptr);
  EXPECT_FALSE(pool->Actions().NeedsPack());
  ASSERT_TRUE(pool->Actions().Delete(3));
  EXPECT_TRUE(pool->Actions().NeedsPack());
}

// A pack after a deletion looks only at the pages a step could merge with the
// page that lost the record: the others have not changed since the last pack.
TEST_F(TabTest, APackAfterADeletionReadsOnlyThePagesBesideThatPage) {
  RecordingEnv recording;
  env = &recording;
  Open();
  Log(8 * 1133);
  Reopen();
  pool->Pack(nullptr);  // the pass after the start looks at every page
  const std::vector<TDB_TabPageContentsEntry> entries = pool->Actions().Entries();
  ASSERT_EQ(entries.size(), 8u);
  auto pages_read = [&] {
    std::set<int64_t> pages;
    for (const EnvOp& op : recording.ops)
      if (op.kind == 'R' && op.offset >= kPageArea) pages.insert((op.offset - kPageArea) / kPageSize);
    return pages;
  };
  recording.ops.clear();
  ASSERT_TRUE(pool->Actions().Delete(entries[5].Lowest + 7));
  pool->Pack(nullptr);
  EXPECT_FALSE(pages_read().empty()) << "the compacted page is read";
  for (int64_t page : pages_read()) {
    const bool beside = page == entries[3].Page || page == entries[4].Page || page == entries[5].Page ||
                        page == entries[6].Page || page == entries[7].Page;
    EXPECT_TRUE(beside) << "page " << page << " read";
  }
  EXPECT_EQ(pool->Actions().PageCount(), 8);
  // What the pack compacted is there after a reopen, the deleted record gone.
  Close();
  env = TDB_Env::Default();
  Reopen();
  EXPECT_EQ(Walk(entries[5].Lowest + 4, entries[5].Lowest + 9, CDB_Tab::kNext),
            (std::vector<int64_t>{entries[5].Lowest + 5, entries[5].Lowest + 6, entries[5].Lowest + 8,
                                  entries[5].Lowest + 9}));
  // Marks made outside the table's calls still bring a pass over every page.
  env = &recording;
  Reopen();
  pool->Pack(nullptr);
  recording.ops.clear();
  pool->Actions().NotePackDue();
  pool->Pack(nullptr);
  EXPECT_GE(pages_read().size(), 6u);
  Close();
  env = TDB_Env::Default();
}
