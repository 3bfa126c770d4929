#include <gtest/gtest.h>

#include <cstring>

#include "actiondb/db_exception.h"
#include "actiondb/tab_file.h"
#include "actiondb/tab_page.h"
#include "base/bit_array.h"
#include "test_support.h"

namespace {



// 112-byte keyed records: the key, then a filler byte derived from it.
std::vector<uint8_t> Record(int64_t key, int32_t size = 112) {
  std::vector<uint8_t> r(size_t(size), uint8_t(key * 3));
  for (int i = 0; i < 8; ++i) r[size_t(i)] = uint8_t(uint64_t(key) >> (8 * i));
  return r;
}

class TabPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("TaviDB.mdb");
    CDB_TabFile().Create(path.c_str(), 0, false);
    file = std::make_unique<CDB_TabFile>(&env);
    file->Open(path.c_str());
  }
  void TearDown() override { file->Close(); }
  TDB_PagedFile& paged() { return file->PagedFile(); }

  // A formatted writable page of kind 3 with the given keys.
  void Fill(CDB_TabPage& page, int32_t number, std::initializer_list<int64_t> keys) {
    page.Map(number, 0, 0);
    page.Format();
    for (int64_t k : keys) ASSERT_TRUE(page.Append(Record(k, page.RecordSizeOfPage()).data()));
  }

  TempDir dir;
  std::string path;
  RecordingEnv env;
  std::unique_ptr<CDB_TabFile> file;
};

}  // namespace

TEST_F(TabPageTest, CapacityFollowsTheRecordSize) {
  const std::pair<int32_t, int32_t> cases[] = {{112, 1133}, {24, 5290}, {96, 1322}, {32, 3968}, {0x1F000, 1}};
  for (auto [size, capacity] : cases) EXPECT_EQ(CDB_TabPage(paged(), true, size, 3).Capacity(), capacity) << size;
}

TEST_F(TabPageTest, AFlushedPageMatchesTheLayout) {
  CDB_TabPage page(paged(), true, 112, DBID_Actions);
  Fill(page, 2, {7, 8, 9});
  page.MarkDeleted(1);
  page.SetBlobEnd(0);
  page.Unmap();

  int64_t at = kPageArea + 2 * int64_t(kPageSize);
  std::vector<uint8_t> h = ReadBytes(path, at, 4096);
  EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "TAB1");
  EXPECT_EQ(LeU32(h, 4), 4096u);
  EXPECT_EQ(LeU32(h, 8), FileCrc(h.data() + 12, 4084));
  EXPECT_EQ(h[12], 3);
  EXPECT_EQ(LeU32(h, 16), 112u);
  EXPECT_EQ(LeU32(h, 20), 3u);
  EXPECT_EQ(h[96], 0x02) << "record 1 deleted";
  for (size_t i = 97; i < 4096; ++i) ASSERT_EQ(h[i], 0) << i;
  EXPECT_EQ(ReadBytes(path, at + 4096 + 112, 112), Record(8));
}

TEST_F(TabPageTest, RecordsReachTheDiskBeforeTheirHeader) {
  CDB_TabPage page(paged(), true, 112, DBID_Actions);
  Fill(page, 0, {1, 2, 3});
  env.ops.clear();
  page.Flush();
  std::string order;
  for (const EnvOp& op : env.ops) {
    if (op.kind == 'W') order += op.offset == kPageArea ? 'H' : 'D';
    if (op.kind == 'S') order += 'S';
  }
  EXPECT_EQ(order, "DSH");
  page.Unmap();
}

TEST_F(TabPageTest, DeletedMarks) {
  CDB_TabPage page(paged(), true, 24, DBID_Data);
  Fill(page, 0, {1});
  page.Flush();
  EXPECT_FALSE(page.IsHeaderDirty());
  page.MarkDeleted(0);
  page.MarkDeleted(15999);
  EXPECT_TRUE(page.IsHeaderDirty());
  EXPECT_EQ(page.DeletedCount(), 2);
  EXPECT_TRUE(page.IsDeleted(15999));
  EXPECT_FALSE(page.IsDeleted(15998));
  page.Flush();
  EXPECT_FALSE(page.IsHeaderDirty());
  page.MarkDeleted(15999);
  EXPECT_FALSE(page.IsHeaderDirty()) << "a set mark changes nothing";
  for (int32_t bad : {-1, 16000, 1 << 30}) {
    try {
      page.MarkDeleted(bad);
      FAIL() << bad;
    } catch (const TBitArrayException& e) {
      EXPECT_EQ(e.Category(), 230);
      EXPECT_STREQ(e.Message(), "TStaticBitArray: Bit-Index out of range\n");
    }
    EXPECT_THROW(page.IsDeleted(bad), TBitArrayException);
  }
  page.Unmap();
  std::vector<uint8_t> h = ReadBytes(path, kPageArea, 4096);
  EXPECT_EQ(h[96], 1);
  EXPECT_EQ(h[96 + 1999], 0x80);
}

TEST_F(TabPageTest, DeletedCountCountsMarksAtEveryWordEdge) {
  CDB_TabPage page(paged(), true, 24, DBID_Data);
  Fill(page, 0, {1});
  int32_t marked = 0;
  for (int32_t index : {1, 7, 8, 62, 63, 64, 127, 128, 8000, 15935, 15936, 15943, 15944, 15998, 15999}) {
    page.MarkDeleted(index);
    EXPECT_EQ(page.DeletedCount(), ++marked) << index;
  }
  for (int32_t index = 0; index < 16000; ++index) page.MarkDeleted(index);
  EXPECT_EQ(page.DeletedCount(), 16000);
  page.Unmap();
}

// Every record marked, at any count and any word edge; one live record
// anywhere keeps the page; a mark past the records stands for no record.
TEST_F(TabPageTest, AllDeletedNeedsTheMarkOfEveryRecord) {
  for (int32_t count : {0, 1, 7, 8, 9, 63, 64, 65, 130}) {
    CDB_TabPage page(paged(), true, 24, DBID_Data);
    page.Map(0, 0, 0);
    page.Format();
    for (int32_t i = 0; i < count; ++i) ASSERT_TRUE(page.Append(Record(i + 1, 24).data()));
    EXPECT_TRUE(page.AllDeleted() == (count == 0)) << count;
    for (int32_t live : {0, count / 2, count - 1}) {
      if (live < 0 || live >= count) continue;
      for (int32_t i = 0; i < count; ++i) {
        if (i != live) page.MarkDeleted(i);
      }
      EXPECT_FALSE(page.AllDeleted()) << count << " records, " << live << " live";
      page.ClearDeleted(0);
    }
    for (int32_t i = 0; i < count; ++i) page.MarkDeleted(i);
    EXPECT_TRUE(page.AllDeleted()) << count;
    page.Unmap();
  }
  CDB_TabPage page(paged(), true, 24, DBID_Data);
  Fill(page, 0, {1, 2, 3});
  for (int32_t i : {0, 1, 5}) page.MarkDeleted(i);
  EXPECT_EQ(page.DeletedCount(), 3);
  EXPECT_FALSE(page.AllDeleted()) << "record 2 is live";
  page.Unmap();
}

TEST_F(TabPageTest, CompactKeepsLiveRecordsInOrder) {
  CDB_TabPage page(paged(), true, 112, DBID_Actions);
  Fill(page, 0, {1, 2, 3, 4, 5});
  for (int i : {0, 2, 4}) page.MarkDeleted(i);
  EXPECT_EQ(page.Compact(), 2);
  EXPECT_EQ(page.RecordCount(), 2);
  EXPECT_EQ(page.KeyAt(0), 2);
  EXPECT_EQ(page.KeyAt(1), 4);
  EXPECT_EQ(std::memcmp(page.Record(1), Record(4).data(), 112), 0);
  EXPECT_EQ(page.DeletedCount(), 0);
  EXPECT_EQ(page.Compact(), 2) << "nothing deleted, nothing changes";
  page.Unmap();
}

TEST_F(TabPageTest, FindByKey) {
  CDB_TabPage page(paged(), true, 112, DBID_Actions);
  Fill(page, 0, {10, 20, 30, 40, 50});
  page.MarkDeleted(2);
  struct Case {
    int mode;
    int64_t key;
    bool found;
    int32_t index;
  };
  const Case cases[] = {
      {0, 10, true, 0},   {0, 50, true, 4},   {0, 30, false, 2},  {0, 35, false, 3}, {0, 5, false, 0},
      {0, 60, false, 5},  {1, 10, true, 1},   {1, 45, true, 4},   {1, 50, false, 5}, {1, 5, true, 0},
      {1, 30, true, 3},   {2, 10, false, -1}, {2, 11, true, 0},   {2, 50, true, 3},  {2, 99, true, 4},
      {2, 30, true, 1},   {0, -7, false, 0},  {1, INT64_MIN, true, 0},
  };
  for (const Case& c : cases) {
    int32_t index = -99;
    EXPECT_EQ(page.Find(&index, c.key, c.mode), c.found) << c.mode << "/" << c.key;
    EXPECT_EQ(index, c.index) << c.mode << "/" << c.key;
  }
  int64_t first = 0, last = 0;
  EXPECT_TRUE(page.KeyRange(&first, &last));
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 50);
  page.Unmap();

  CDB_TabPage empty(paged(), true, 112, DBID_Actions);
  Fill(empty, 1, {});
  int32_t index = -99;
  EXPECT_FALSE(empty.Find(&index, 1, 0));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(empty.KeyRange(&first, &last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  empty.Unmap();
}

TEST_F(TabPageTest, LoadedRecordsAreReadOnceAndFollowTheMapping) {
  {
    CDB_TabPage writer(paged(), true, 112, DBID_Actions);
    Fill(writer, 1, {});
    for (int64_t key = 1; key <= 1000; ++key) ASSERT_TRUE(writer.Append(Record(key).data()));
    Fill(writer, 2, {2001, 2002, 2003});
    writer.Unmap();
  }
  CDB_TabPage reader(paged(), false, 112, DBID_Actions);
  reader.Map(1, 0, 0);
  env.ops.clear();
  reader.LoadRecords(10, reader.RecordCount());
  EXPECT_EQ(env.Count('R'), 1) << "records 10..999 span 28 blocks: one read";
  for (int32_t i = 0; i < 1000; ++i) {
    ASSERT_EQ(std::memcmp(reader.Record(i), Record(i + 1).data(), 112), 0) << i;
    ASSERT_TRUE(reader.InView(i)) << i;
  }
  EXPECT_EQ(env.Count('R'), 1) << "records 0..9 share the first block with record 10";

  reader.Map(2, 0, 0);
  EXPECT_FALSE(reader.InView(0));
  EXPECT_EQ(std::memcmp(reader.Record(2), Record(2003).data(), 112), 0);
  EXPECT_EQ(std::memcmp(reader.Record(0), Record(2001).data(), 112), 0);
  reader.Unmap();
  EXPECT_FALSE(reader.InView(0));
}

TEST_F(TabPageTest, ValidityNeedsMagicCrcRecordSizeAndKind) {
  {
    CDB_TabPage page(paged(), true, 112, DBID_Actions);
    Fill(page, 0, {1});
    page.Unmap();
  }
  CDB_TabPage actions(paged(), false, 112, DBID_Actions);
  CDB_TabPage alarm_actions(paged(), false, 112, DBID_AlarmActions);
  CDB_TabPage alarms(paged(), false, 96, DBID_Actions);
  actions.Map(0, 0, 0);
  alarm_actions.Map(0, 0, 0);
  alarms.Map(0, 0, 0);
  EXPECT_TRUE(actions.IsValidFor());
  EXPECT_TRUE(alarm_actions.IsValid()) << "right magic, size and CRC";
  EXPECT_FALSE(alarm_actions.IsValidFor()) << "kind 3 is not kind 4";
  EXPECT_FALSE(alarms.IsValid()) << "another record size";
  actions.Unmap();
  alarm_actions.Unmap();
  alarms.Unmap();

  file->Close();
  WriteBytesAt(path, kPageArea + 20, {9});  // record count, CRC now wrong
  file->Open(path.c_str());
  CDB_TabPage page(paged(), false, 112, DBID_Actions);
  page.Map(0, 0, 0);
  EXPECT_FALSE(page.IsValidFor());
  page.Unmap();
  CDB_TabPage unmapped(paged(), false, 112, DBID_Actions);
  EXPECT_FALSE(unmapped.IsValidFor());
}

TEST_F(TabPageTest, ReadOnlyPagesRefuseChanges) {
  {
    CDB_TabPage page(paged(), true, 112, DBID_Actions);
    Fill(page, 0, {1, 2});
    page.Unmap();
  }
  CDB_TabPage page(paged(), false, 112, DBID_Actions);
  page.Map(0, 0, 0);
  auto record = Record(3);
  EXPECT_EQ(ErrorOf([&] { page.Append(record.data()); }), 151);
  EXPECT_EQ(ErrorOf([&] { page.Compact(); }), 151);
  EXPECT_EQ(ErrorOf([&] { page.MarkDeleted(0); }), 151);
  EXPECT_EQ(ErrorOf([&] { page.FormatChecked(); }), 151);
  EXPECT_EQ(page.RecordCount(), 2);
  page.Unmap();
  EXPECT_EQ(ErrorOf([&] { page.RecordCount(); }), 152);
  EXPECT_EQ(ErrorOf([&] { page.MarkHeaderDirty(); }), 152);
}

TEST_F(TabPageTest, AppendStopsAtCapacity) {
  CDB_TabPage page(paged(), true, 0x10000, DBID_Data);  // (0x20000 - 4096) / 0x10000 = 1
  Fill(page, 0, {1});
  EXPECT_FALSE(page.HasRoom(0));
  EXPECT_FALSE(page.Append(Record(2, 0x10000).data()));
  EXPECT_EQ(page.RecordCount(), 1);
  page.Unmap();
}

TEST_F(TabPageTest, MovingRecordsBetweenPages) {
  CDB_TabPage a(paged(), true, 112, DBID_Actions), b(paged(), true, 112, DBID_Actions),
      c(paged(), true, 112, DBID_Actions);
  Fill(a, 0, {1, 2, 3});
  Fill(b, 1, {4, 5, 6, 7, 8});
  Fill(c, 2, {9});
  EXPECT_TRUE(a.CanTakeAll(b));
  int32_t out = 0;
  EXPECT_TRUE(b.CanSpreadThree(a, c, &out));
  EXPECT_EQ(out, 1133 - 3);
  a.MoveFrom(b, 2);
  EXPECT_EQ(a.RecordCount(), 5);
  EXPECT_EQ(a.KeyAt(3), 4);
  EXPECT_EQ(a.KeyAt(4), 5);
  EXPECT_EQ(b.RecordCount(), 3);
  EXPECT_EQ(b.KeyAt(0), 6);
  EXPECT_EQ(b.KeyAt(2), 8);
  EXPECT_EQ(std::memcmp(b.Record(2), Record(8).data(), 112), 0);
  a.MoveFrom(b, 100);
  EXPECT_EQ(a.RecordCount(), 8);
  EXPECT_EQ(b.RecordCount(), 0);
  a.Unmap();
  b.Unmap();
  c.Unmap();
}

TEST_F(TabPageTest, FullPagesCannotTakeMore) {
  CDB_TabPage a(paged(), true, 0x8000, DBID_Data), b(paged(), true, 0x8000, DBID_Data),
      c(paged(), true, 0x8000, DBID_Data);  // 3 records per page
  Fill(a, 0, {1, 2});
  Fill(b, 1, {3, 4});
  Fill(c, 2, {5, 6, 7});
  EXPECT_FALSE(a.CanTakeAll(b));
  b.MarkDeleted(0);
  EXPECT_TRUE(a.CanTakeAll(b)) << "deleted records do not count";
  int32_t out = -1;
  EXPECT_FALSE(b.CanSpreadThree(a, c, &out));
  EXPECT_EQ(out, -1);
  a.Unmap();
  b.Unmap();
  c.Unmap();
}

TEST_F(TabPageTest, ReferenceCounts) {
  constexpr int kCounter = 16, kKind = 20;
  struct Step {
    uint8_t kind;
    int32_t delta;
    int32_t counter;
    uint8_t record_kind;
    bool deleted;
  };
  const std::vector<std::vector<Step>> cases = {
      {{3, 1, 1, 3, false}, {4, 1, 2, 0, false}},
      {{3, 1, 1, 3, false}, {3, 1, 2, 3, false}},
      {{3, 1, 1, 3, false}, {3, 1, 2, 3, false}, {3, 0, 0, 3, true}},
      {{4, 1, 1, 4, false}, {4, -1, 0, 4, true}},
      {{0, 0, 0, 0, true}},
  };
  int32_t page_number = 0;
  for (const auto& steps : cases) {
    CDB_TabPage page(paged(), true, 24, DBID_Data);
    std::vector<uint8_t> record(24, 0);
    record[0] = 1;
    page.Map(page_number++, 0, 0);
    page.Format();
    ASSERT_TRUE(page.Append(record.data()));
    for (const Step& s : steps) {
      EXPECT_EQ(page.AdjustRefCount(0, kCounter, s.kind, kKind, s.delta), s.counter);
      EXPECT_EQ(int32_t(LeU32(std::vector<uint8_t>(page.Record(0), page.Record(0) + 24), kCounter)), s.counter);
      EXPECT_EQ(page.Record(0)[kKind], s.record_kind);
      EXPECT_EQ(page.IsDeleted(0), s.deleted);
    }
    page.Unmap();
  }
}

TEST_F(TabPageTest, IdlePagesAreUnmapped) {
  const TQsmNativeDateTime now{1000, 740000};
  const std::pair<int64_t, bool> cases[] = {{0, true}, {29999, true}, {30000, true}, {30001, false}};
  for (auto [idle, stays] : cases) {
    CDB_TabPage page(paged(), false, 112, DBID_Actions);
    page.Map(0, 0, 0);
    page.SetLastUse(CDB_TabPage::SubMs(now, idle));
    page.UnmapIfIdle(now);
    EXPECT_EQ(page.IsMapped(), stays) << idle;
    page.Unmap();
  }
  CDB_TabPage page(paged(), false, 112, DBID_Actions);
  page.Map(0, 0, 0);
  page.UnmapIfIdle();
  EXPECT_TRUE(page.IsMapped()) << "a new page object has just been used";
  page.Unmap();
}

TEST(TabPageTime, AddAndSubtractMilliseconds) {
  struct Case {
    TQsmNativeDateTime from;
    int64_t ms;
    TQsmNativeDateTime to;
  };
  const Case cases[] = {
      {{86399999, 10}, 86400000, {86399999, 11}},
      {{0, 10}, -1, {86399999, 9}},
      {{86399999, 10}, 1, {0, 11}},
      {{5, 10}, 0, {5, 10}},
      {{0, 10}, -86400000 * int64_t(3) - 1, {86399999, 6}},
      {{100, 10}, 86400000 * int64_t(1000) + 50, {150, 1010}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CDB_TabPage::AddMs(c.from, c.ms), c.to) << c.ms;
    EXPECT_EQ(CDB_TabPage::SubMs(c.to, c.ms), c.from) << c.ms;
  }
}

TEST_F(TabPageTest, BlobEndIsThePageSizeOnEmptyPages) {
  CDB_TabPage_Blob page(paged(), true, 24, DBID_Data, 8);
  page.Map(0, 0, 0);
  page.Format();
  page.SetBlobEnd(kPageSize);
  EXPECT_EQ(page.BlobEnd(), kPageSize);
  page.SetBlobEnd(0);
  EXPECT_EQ(page.BlobEnd(), kPageSize) << "no records";
  std::vector<uint8_t> record(24, 1);
  page.Append(record.data());
  page.SetBlobEnd(kPageSize - 48);
  EXPECT_EQ(page.BlobEnd(), kPageSize - 48);
  EXPECT_EQ(page.BlobHeaderSize(), 8);
  page.Unmap();
}

TEST_F(TabPageTest, APageDestroyedWhileMappedStaysValid) {
  {
    CDB_TabPage page(paged(), true, 112, DBID_Actions);
    Fill(page, 6, {61, 62});
  }
  file->Close();
  file->Open(path.c_str());
  CDB_TabPage page(paged(), false, 112, DBID_Actions);
  page.Map(6, 0, 0);
  EXPECT_TRUE(page.IsValidFor());
  EXPECT_EQ(page.RecordCount(), 2);
  EXPECT_EQ(page.KeyAt(1), 62);
  page.Unmap();
}
