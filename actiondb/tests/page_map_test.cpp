#include <gtest/gtest.h>

#include "actiondb/db_exception.h"
#include "actiondb/page_map.h"
#include "actiondb/tab_file.h"
#include "actiondb/tab_page.h"
#include "test_support.h"

namespace {


std::vector<uint8_t> Record(int64_t key) {
  std::vector<uint8_t> r(112, uint8_t(key * 5));
  for (int i = 0; i < 8; ++i) r[size_t(i)] = uint8_t(uint64_t(key) >> (8 * i));
  return r;
}

// Writes pages of the given kinds, each with records keyed page * 100 + 1 .. + n.
void WritePages(const std::string& path, const std::vector<std::pair<int32_t, uint8_t>>& pages, int n = 3) {
  CDB_TabFile file;
  file.Open(path.c_str());
  for (auto [number, kind] : pages) {
    CDB_TabPage page(file.PagedFile(), true, 112, kind);
    page.Map(number, 0, 0);
    page.Format();
    for (int i = 1; i <= n; ++i) ASSERT_TRUE(page.Append(Record(number * 100 + i).data()));
    page.Unmap();
  }
}

// True when page holds kind's records number * 100 + 1 .. + n, readable by key.
void ExpectReadable(CDB_TabFile& file, int32_t number, uint8_t kind, int n) {
  CDB_TabPage page(file.PagedFile(), false, 112, kind);
  page.Map(number, 0, 0);
  EXPECT_TRUE(page.IsValidFor()) << number;
  EXPECT_EQ(page.RecordCount(), n) << number;
  for (int i = 1; i <= n; ++i) {
    int32_t index = -1;
    EXPECT_TRUE(page.Find(&index, number * 100 + i, 0)) << number;
    EXPECT_EQ(index, i - 1);
    EXPECT_EQ(std::vector<uint8_t>(page.Record(index), page.Record(index) + 112), Record(number * 100 + i));
  }
  page.Unmap();
}

}  // namespace

TEST(PageMap, ClaimSetAndClear) {
  CDB_ContentsOfAllPages map;
  map.Init(-5);
  EXPECT_EQ(map.Size(), 0);
  EXPECT_THROW(map.ClaimFree(DBID_Data), DB_Exception);
  map.Init(4);
  EXPECT_EQ(map.Free(), 4);
  EXPECT_EQ(map.ClaimFree(DBID_Actions), 0);
  map.Set(2, DBID_Alarm);
  EXPECT_EQ(map.ClaimFree(DBID_Data), 1);
  EXPECT_EQ(map.Used(), 3);
  map.Set(2, DBID_Desc);
  EXPECT_EQ(map.Used(), 3) << "changing a kind is no new page";
  map.Clear(0);
  map.Clear(0);
  EXPECT_EQ(map.Used(), 2);
  map.Set(1, DBID_None);
  EXPECT_EQ(map.Used(), 1);
  EXPECT_EQ(map.ClaimFree(DBID_Alarm), 0) << "always the lowest free page";
  EXPECT_EQ(map.ClaimFree(DBID_Alarm), 1);
  EXPECT_EQ(map.ClaimFree(DBID_Alarm), 3);
  EXPECT_EQ(map.Get(3), DBID_Alarm);
  try {
    map.ClaimFree(DBID_Alarm);
    FAIL();
  } catch (const DB_Exception& e) {
    EXPECT_EQ(e.Code(), 320);
  }
  EXPECT_EQ(map.Used(), 4);
  for (int32_t bad : {-1, 4}) {
    try {
      map.Get(bad);
      FAIL();
    } catch (const EException& e) {
      EXPECT_EQ(e.Category(), 200);
      EXPECT_STREQ(e.Message(), "Collection error; index out of range!");
    }
  }
}

TEST(PageMap, LoadsKindsFromThePageHeaders) {
  TempDir dir;
  std::string path = dir.File("TaviDB.mdb");
  CDB_TabFile().Create(path.c_str(), 0, false);
  WritePages(path, {{0, DBID_Actions}, {3, DBID_Alarm}, {15, DBID_Data}});
  CDB_TabFile file;
  file.Open(path.c_str());
  CDB_ContentsOfAllPages map;
  map.LoadFromFile(file);
  EXPECT_EQ(map.Size(), 16);
  EXPECT_EQ(map.Used(), 3);
  EXPECT_EQ(map.Get(0), DBID_Actions);
  EXPECT_EQ(map.Get(3), DBID_Alarm);
  EXPECT_EQ(map.Get(15), DBID_Data);
  EXPECT_EQ(map.Get(1), DBID_None);
  EXPECT_EQ(map.DamagedCount(), 0);
}

// A page whose header fails its check is left out and left alone; the other
// pages open with their records.
TEST(PageMap, ADamagedPageHeaderIsSkippedNotErased) {
  TempDir dir;
  std::string path = dir.File("TaviDB.mdb");
  CDB_TabFile().Create(path.c_str(), 0, false);
  WritePages(path, {{0, DBID_Actions}, {1, DBID_Actions}, {2, DBID_Actions}, {5, DBID_Alarm}});
  const int64_t damaged_at = kPageArea + kPageSize;
  WriteBytesAt(path, damaged_at + 21, {0x7F});  // record count of page 1
  const std::vector<uint8_t> damaged = ReadBytes(path, damaged_at, kPageSize);

  {
    CDB_TabFile file;
    file.Open(path.c_str());
    CDB_ContentsOfAllPages map;
    map.LoadFromFile(file);
    EXPECT_EQ(map.Get(0), DBID_Actions);
    EXPECT_EQ(map.Get(1), DBID_None);
    EXPECT_TRUE(map.IsDamaged(1));
    EXPECT_EQ(map.Get(2), DBID_Actions);
    EXPECT_EQ(map.Get(5), DBID_Alarm);
    EXPECT_EQ(map.Used(), 3);
    EXPECT_EQ(map.DamagedCount(), 1);
    ExpectReadable(file, 0, DBID_Actions, 3);
    ExpectReadable(file, 2, DBID_Actions, 3);
    ExpectReadable(file, 5, DBID_Alarm, 3);

    // New pages go to undamaged free pages first; the damaged one comes last.
    std::vector<int32_t> claimed;
    while (map.Free() > 0) claimed.push_back(map.ClaimFree(DBID_Data));
    EXPECT_EQ(claimed.front(), 3);
    EXPECT_EQ(claimed.back(), 1);
    EXPECT_EQ(claimed.size(), 13u);
  }
  EXPECT_EQ(ReadBytes(path, damaged_at, kPageSize), damaged) << "opening wrote nothing to the damaged page";
}

TEST(PageMap, AnUnreadablePageHeaderIsSkipped) {
  TempDir dir;
  std::string path = dir.File("TaviDB.mdb");
  CDB_TabFile().Create(path.c_str(), 0, false);
  WritePages(path, {{0, DBID_Actions}, {15, DBID_Actions}});

  // An env whose reads of page 7's header fail.
  class BadSectorEnv : public RecordingEnv {
   public:
    std::unique_ptr<TDB_EnvFile> Open(const std::string& p, Disposition d, int o, int* err) override {
      class File : public TDB_EnvFile {
       public:
        explicit File(std::unique_ptr<TDB_EnvFile> f) : f_(std::move(f)) {}
        int ReadAt(int64_t offset, void* bytes, int64_t count, int64_t* done) override {
          if (offset == kPageArea + 7 * kPageSize) return EIO;
          return f_->ReadAt(offset, bytes, count, done);
        }
        int WriteAt(int64_t offset, const void* bytes, int64_t count, int64_t* done) override {
          return f_->WriteAt(offset, bytes, count, done);
        }
        int GetSize(int64_t* size) override { return f_->GetSize(size); }
        int Truncate(int64_t size) override { return f_->Truncate(size); }
        int Sync() override { return f_->Sync(); }

       private:
        std::unique_ptr<TDB_EnvFile> f_;
      };
      auto f = TDB_Env::Default()->Open(p, d, o, err);
      return f ? std::make_unique<File>(std::move(f)) : nullptr;
    }
  } env;
  CDB_TabFile file(&env);
  file.Open(path.c_str());
  CDB_ContentsOfAllPages map;
  map.LoadFromFile(file);
  EXPECT_TRUE(map.IsDamaged(7));
  EXPECT_EQ(map.Get(0), DBID_Actions);
  EXPECT_EQ(map.Get(15), DBID_Actions);
  ExpectReadable(file, 15, DBID_Actions, 3);
}

// A page write-back cut off at any of its writes leaves a page whose header
// either describes records that are all on disk or fails its check.
TEST(PageMap, AnInterruptedPageWriteNeverShowsRecordsThatAreNotThere) {
  TempDir dir;
  std::string path = dir.File("TaviDB.mdb");
  CDB_TabFile().Create(path.c_str(), 0, false);
  WritePages(path, {{4, DBID_Actions}}, 3);
  std::string pristine = dir.File("pristine.mdb");
  CopyFile(path, pristine);

  struct Case {
    int64_t at;     // the write that breaks
    int64_t tear;   // bytes of it that land (-1: half)
    const char* outcome;
  };
  // Write 1 is the run of record blocks, write 2 the header.
  const Case cases[] = {{1, -1, "old"}, {1, 0, "old"}, {2, 10, "damaged"}, {2, -1, "new"}, {3, -1, "new"}};
  for (const Case& c : cases) {
    const int64_t at = c.at;
    CopyFile(pristine, path);
    RecordingEnv env;
    {
      CDB_TabFile file(&env);
      file.Open(path.c_str());
      CDB_TabPage page(file.PagedFile(), true, 112, DBID_Actions);
      page.Map(4, 0, 0);
      // Enough records to span several blocks.
      for (int i = 4; i <= 100; ++i) ASSERT_TRUE(page.Append(Record(400 + i).data()));
      env.FaultAtWrite(at, RecordingEnv::Fault::kTear, c.tear);
      try {
        page.Unmap();
      } catch (const EException&) {
      }
    }
    CDB_TabFile file;
    file.Open(path.c_str());
    CDB_ContentsOfAllPages map;
    map.LoadFromFile(file);
    if (map.IsDamaged(4)) {
      EXPECT_STREQ(c.outcome, "damaged") << at;
      continue;
    }
    ASSERT_EQ(map.Get(4), DBID_Actions) << at;
    CDB_TabPage page(file.PagedFile(), false, 112, DBID_Actions);
    page.Map(4, 0, 0);
    int32_t count = page.RecordCount();
    EXPECT_EQ(count, std::string(c.outcome) == "old" ? 3 : 100) << "fault at write " << at;
    for (int32_t i = 0; i < count; ++i)
      ASSERT_EQ(std::vector<uint8_t>(page.Record(i), page.Record(i) + 112), Record(401 + i)) << at << "/" << i;
    page.Unmap();
  }
}
