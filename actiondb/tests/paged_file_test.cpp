#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "actiondb/db_exception.h"
#include "actiondb/mapped_page.h"
#include "actiondb/paged_file.h"
#include "test_support.h"

namespace {

// A file of 64 blocks whose block i is filled with the byte i + 1.
class FilePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("blocks.bin");
    std::vector<uint8_t> bytes(64 * 4096);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i / 4096 + 1);
    TDB_FlatFile f;
    f.Create(path.c_str(), 0, false);
    f.Write(bytes.data(), int64_t(bytes.size()));
    f.Close();
    file = std::make_unique<TDB_FlatFile>(&env);
    file->Open(path.c_str(), 0);
  }
  std::vector<EnvOp> Ops(char kind) const {
    std::vector<EnvOp> out;
    for (const EnvOp& op : env.ops)
      if (op.kind == kind) out.push_back(op);
    return out;
  }
  TempDir dir;
  std::string path;
  RecordingEnv env;
  std::unique_ptr<TDB_FlatFile> file;
};

}  // namespace

TEST_F(FilePageTest, BlockAndPageSizesAreChecked) {
  struct Case {
    int32_t size;
    int32_t block;
    int32_t code;
  };
  const Case cases[] = {
      {8192, 4096, 0},   {0x100000, 0x100000, 0}, {8192, 8192, 0},      {8192, 2048, 101}, {9000, 3000, 101},
      {8192, 0, 101},    {8192, -4096, 101},     {0x200000, 0x200000, 101}, {0, 4096, 102},   {-4096, 4096, 102},
      {5000, 4096, 102}, {4096, 8192, 102},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorOf([&] { TDB_FilePage(*file, 0, c.size, c.block); }), c.code) << c.size << "/" << c.block;
}

TEST_F(FilePageTest, BlockRangesOutsideThePageAreRefused) {
  TDB_FilePage page(*file, 0, 4 * 4096, 4096);
  const std::pair<int32_t, int32_t> ranges[] = {{-1, 0}, {0, 4}, {4, 4}, {0, -1}, {5, 2}};
  for (auto [first, last] : ranges) {
    EXPECT_EQ(ErrorOf([&] { page.Load(first, last); }), 103);
    EXPECT_EQ(ErrorOf([&] { page.MarkDirty(first, last); }), 103);
    EXPECT_EQ(ErrorOf([&] { page.Flush(first, last); }), 103);
  }
  EXPECT_TRUE(env.ops.empty());
}

TEST_F(FilePageTest, LoadsOnlyMissingBlocksInRuns) {
  TDB_FilePage page(*file, 8 * 4096, 8 * 4096, 4096);
  page.Load(2, 5);
  page.Load(0, 7);
  page.Load(0, 7);
  auto reads = Ops('R');
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0].offset, 10 * 4096);
  EXPECT_EQ(reads[0].count, 4 * 4096);
  EXPECT_EQ(reads[1].offset, 8 * 4096);
  EXPECT_EQ(reads[1].count, 2 * 4096);
  EXPECT_EQ(reads[2].offset, 14 * 4096);
  EXPECT_EQ(reads[2].count, 2 * 4096);
  for (int b = 0; b < 8; ++b) EXPECT_EQ(page.Data()[b * 4096 + 100], 9 + b);
}

TEST_F(FilePageTest, DirtyBlocksAreNotReadAndAreWrittenInRuns) {
  TDB_FilePage page(*file, 0, 8 * 4096, 4096);
  page.MarkDirty(1, 2);
  page.MarkDirty(5, 5);
  page.MarkDirty(2, 2);
  EXPECT_EQ(page.DirtyCount(), 3);
  std::memset(page.Data() + 4096, 0xA1, 2 * 4096);
  std::memset(page.Data() + 5 * 4096, 0xA5, 4096);
  page.Load(1, 1);
  EXPECT_TRUE(Ops('R').empty()) << "a dirty block is loaded already";
  page.FlushAll();
  auto writes = Ops('W');
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].offset, 4096);
  EXPECT_EQ(writes[0].count, 2 * 4096);
  EXPECT_EQ(writes[1].offset, 5 * 4096);
  EXPECT_EQ(page.DirtyCount(), 0);
  page.FlushAll();
  EXPECT_EQ(Ops('W').size(), 2u) << "clean blocks are not written";
  EXPECT_EQ(ReadBytes(path, 2 * 4096 + 7, 1)[0], 0xA1);
  EXPECT_EQ(ReadBytes(path, 5 * 4096, 1)[0], 0xA5);
  EXPECT_EQ(ReadBytes(path, 3 * 4096, 1)[0], 4) << "untouched blocks stay";
}

TEST_F(FilePageTest, SetOffsetKeepsOrForgetsLoadedBlocks) {
  TDB_FilePage page(*file, 0, 2 * 4096, 4096);
  page.Load(0, 1);
  page.SetOffset(0);
  page.Load(0, 1);
  EXPECT_EQ(Ops('R').size(), 1u);

  page.MarkDirty(0, 0);
  page.Data()[0] = 0xEE;
  page.SetOffset(10 * 4096);
  EXPECT_EQ(Ops('W').size(), 1u) << "moving writes back first";
  EXPECT_EQ(ReadBytes(path, 0, 1)[0], 0xEE);
  EXPECT_FALSE(page.IsLoaded(0));
  page.Load(0, 1);
  EXPECT_EQ(Ops('R').back().offset, 10 * 4096);
  EXPECT_EQ(page.Data()[4096], 12);
}

TEST_F(FilePageTest, FailedTransfersLeaveTheirBlocksAsTheyWere) {
  TDB_FilePage page(*file, 0, 4 * 4096, 4096);
  page.MarkDirty(0, 0);
  page.Data()[0] = 0x5A;
  env.FaultAtWrite(1, RecordingEnv::Fault::kFail);
  try {
    page.FlushAll();
    FAIL();
  } catch (const EException& e) {
    EXPECT_EQ(e.Category(), 100);
  }
  EXPECT_TRUE(page.IsDirty(0));
  env.ClearFault();
  page.FlushAll();
  EXPECT_FALSE(page.IsDirty(0));
  EXPECT_EQ(ReadBytes(path, 0, 1)[0], 0x5A);

  // A range behind the end of the file: a short read, the blocks stay unloaded.
  TDB_FilePage tail(*file, 62 * 4096, 4 * 4096, 4096);
  EXPECT_EQ(ErrorOf([&] { tail.Load(0, 3); }), 12);
  EXPECT_FALSE(tail.IsLoaded(0));
  tail.Load(0, 1);
  EXPECT_EQ(tail.Data()[4096], 64);
}

// The writer's body writes run without the page lock: a reader loads blocks of
// another page while such a write is held, and the blocks are clean only once
// written.
TEST_F(FilePageTest, WritesOutsideTheLockLetReadersIn) {
  TDB_FilePage page(*file, 0, 8 * 4096, 4096);
  page.MarkDirty(2, 3);
  std::memset(page.Data() + 2 * 4096, 0x77, 2 * 4096);
  std::mutex m;
  std::condition_variable cv;
  bool writing = false, released = false, read = false;
  env.before_write = [&](int64_t) {
    std::unique_lock<std::mutex> lock(m);
    writing = true;
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
  };
  std::thread writer([&] { page.FlushOutsideLock(1, 7); });
  TDB_FilePage other(*file, 16 * 4096, 2 * 4096, 4096);
  std::thread reader;
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return writing; }));
    EXPECT_TRUE(page.IsDirty(2));
  }
  reader = std::thread([&] {
    other.Load(0, 1);
    std::lock_guard<std::mutex> lock(m);
    read = true;
    cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return read; })) << "the reader waited for the write";
    released = true;
    cv.notify_all();
  }
  writer.join();
  reader.join();
  env.before_write = nullptr;
  EXPECT_EQ(other.Data()[4096], 18);
  EXPECT_EQ(page.DirtyCount(), 0);
  EXPECT_EQ(ReadBytes(path, 3 * 4096, 1)[0], 0x77);
}

// A failed run and the runs behind it stay dirty; the runs before it are clean.
TEST_F(FilePageTest, AFailedWriteOutsideTheLockKeepsItsBlocksDirty) {
  struct Case {
    int64_t fault_at;
    std::vector<bool> dirty;  // blocks 2, 3, 5
  } cases[] = {{1, {true, true, true}}, {2, {false, false, true}}};
  for (const Case& c : cases) {
    TDB_FilePage page(*file, 0, 8 * 4096, 4096);
    page.MarkDirty(2, 3);
    page.MarkDirty(5, 5);
    env.FaultAtWrite(c.fault_at, RecordingEnv::Fault::kFail);
    EXPECT_NE(ErrorOf([&] { page.FlushOutsideLock(0, 7); }), 0);
    env.ClearFault();
    EXPECT_EQ(page.IsDirty(2), c.dirty[0]) << c.fault_at;
    EXPECT_EQ(page.IsDirty(3), c.dirty[1]) << c.fault_at;
    EXPECT_EQ(page.IsDirty(5), c.dirty[2]) << c.fault_at;
    page.FlushAll();
  }
}

// Runs written by another thread: their blocks become clean only when nothing
// changed on the page meanwhile; otherwise the next flush writes them again.
TEST_F(FilePageTest, BodyRunsWrittenElsewhereCleanTheirBlocksOnlyWhenUnchanged) {
  enum class Then { kNothing, kChange, kFail, kFlushedMeanwhile };
  struct Case {
    Then then;
    bool dirty_after;     // blocks 2..3
    int32_t dirty_count;  // after the finish
  } cases[] = {{Then::kFail, true, 2},  // first: the file still holds its old bytes
               {Then::kNothing, false, 0},
               {Then::kChange, true, 3},
               {Then::kFlushedMeanwhile, false, 0}};
  for (const Case& c : cases) {
    TDB_FilePage page(*file, 0, 8 * 4096, 4096);
    CAutoCriticalSection guard(TDB_PageLock());
    std::memset(page.BytesForWriteLocked(2 * 4096, 2 * 4096), 0x55, 2 * 4096);
    std::vector<TDB_BodyRun> runs;
    page.TakeBodyRunsLocked(1, 7, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Position, 2 * 4096);
    EXPECT_EQ(runs[0].Length, 2 * 4096);
    EXPECT_EQ(page.Pins(), 1);
    std::vector<TDB_BodyRun> again;
    page.TakeBodyRunsLocked(1, 7, again);
    EXPECT_TRUE(again.empty()) << "runs still on their way";
    if (c.then == Then::kChange) page.BytesForWriteLocked(5 * 4096, 1)[0] = 0x66;
    if (c.then == Then::kFlushedMeanwhile) page.FlushAll();
    if (c.then != Then::kFail) {
      file->WriteAt(runs[0].Position, runs[0].Bytes, runs[0].Length);
      runs[0].Written = true;
    }
    page.FinishBodyRunLocked(runs[0]);
    page.Unpin();
    EXPECT_EQ(page.IsDirty(2), c.dirty_after) << int(c.then);
    EXPECT_EQ(page.IsDirty(3), c.dirty_after) << int(c.then);
    EXPECT_EQ(page.DirtyCount(), c.dirty_count) << int(c.then);
    EXPECT_EQ(ReadBytes(path, 3 * 4096, 1)[0], c.then == Then::kFail ? 4 : 0x55) << int(c.then);
    page.FlushAll();
    EXPECT_EQ(page.DirtyCount(), 0);
  }
}

TEST_F(FilePageTest, DataIsSyncedBeforeTheHeaderIsWritten) {
  TDB_FilePage page(*file, 0, 8 * 4096, 4096);
  page.MarkDirty(0, 0);
  page.MarkDirty(3, 4);
  page.SetHeaderBlocks(1);
  page.FlushAll();
  std::string order;
  for (const EnvOp& op : env.ops) {
    if (op.kind == 'W') order += op.offset == 0 ? 'H' : 'D';
    if (op.kind == 'S') order += 'S';
  }
  EXPECT_EQ(order, "DSH");

  env.ops.clear();
  page.MarkDirty(0, 0);
  page.FlushAll();
  EXPECT_EQ(env.Count('S'), 0) << "a header alone needs no sync";
  EXPECT_EQ(env.Count('W'), 1);
}

// A page whose old bytes are of no use is taken as zeros without a read, also
// in a buffer that held other bytes before.
TEST_F(FilePageTest, ZeroUnloadedReadsNothingAndLeavesNoOldBytes) {
  TDB_FilePage page(*file, 0, 4 * 4096, 4096);
  page.Load(0, 0);
  page.MarkDirty(2, 2);
  std::memset(page.Data() + 2 * 4096, 0x77, 4096);
  page.DiscardDirty();  // block 2 holds 0x77 but counts as not loaded
  env.ops.clear();
  page.ZeroUnloaded();
  EXPECT_TRUE(Ops('R').empty());
  for (int b = 0; b < 4; ++b) EXPECT_TRUE(page.IsLoaded(b)) << b;
  EXPECT_EQ(page.Data()[100], 1) << "a loaded block keeps its bytes";
  for (int b = 1; b < 4; ++b) EXPECT_EQ(page.Data()[b * 4096 + 5], 0) << b;
  EXPECT_EQ(page.DirtyCount(), 0) << "nothing is written for it";
  page.FlushAll();
  EXPECT_TRUE(Ops('W').empty());

  // Buffers of pages that went are used again; they come back as zeros here too.
  for (int round = 0; round < 3; ++round) {
    TDB_FilePage again(*file, 8 * 4096, 4 * 4096, 4096);
    again.Load(1, 1);
    again.ZeroUnloaded();
    EXPECT_EQ(again.Data()[0], 0);
    EXPECT_EQ(again.Data()[4096], 10);
    EXPECT_EQ(again.Data()[3 * 4096 + 4095], 0);
    std::memset(again.Data() + 2 * 4096, 0x55, 4096);  // left behind in the buffer
  }
}

namespace {

// A paged file of 8 KiB pages behind a 4 KiB reserved area.
class PagedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("paged.bin");
    paged = std::make_unique<TDB_PagedFile>(&env);
    paged->Create(path.c_str(), 0, false);
    paged->SetLayout(8192, 4096);
    paged->SetPageCount(4);
  }
  TempDir dir;
  std::string path;
  RecordingEnv env;
  std::unique_ptr<TDB_PagedFile> paged;
};

class HookedPage : public TDB_MappedPage {
 public:
  using TDB_MappedPage::TDB_MappedPage;
  std::string calls;

 protected:
  void OnMapped() override { calls += "M"; }
  void OnUnmapping() override { calls += "U"; }
  void OnFlush() override { calls += "F"; }
};

}  // namespace

TEST_F(PagedFileTest, LayoutAndPageCount) {
  EXPECT_EQ(FileSize(path), 4096 + 4 * 8192);
  EXPECT_EQ(paged->PageCount(), 4);
  EXPECT_EQ(paged->PageCountForSize(4096 + 3 * 8192 + 8191), 3);
  EXPECT_EQ(paged->PageCountForSize(4095), 0) << "shorter than the reserved area";
  EXPECT_EQ(paged->PageCountForSize(-1), 0);
  EXPECT_EQ(ErrorOf([&] { paged->SetLayout(8192 + 100, 4096); }), 133);
  EXPECT_EQ(ErrorOf([&] { paged->SetLayout(8192, 4097); }), 132);
  EXPECT_EQ(ErrorOf([&] { paged->SetPageCount(-1); }), 121);
  EXPECT_EQ(FileSize(path), 4096 + 4 * 8192) << "a refused count changes nothing";
  EXPECT_EQ(ErrorOf([&] { paged->PageCountForSize(int64_t(1) << 62); }), 121) << "no wrap of the int32 count";

  TDB_PagedFile closed;
  EXPECT_EQ(ErrorOf([&] { closed.PageCountForSize(100000); }), 131);
  EXPECT_EQ(ErrorOf([&] { closed.SetPageCount(1); }), 131);
  paged->SetPageCount(2);
  EXPECT_EQ(FileSize(path), 4096 + 2 * 8192);
  EXPECT_EQ(paged->PageCount(), 2);
}

TEST_F(PagedFileTest, PagesOutsideTheFileAreACollectionError) {
  HookedPage page(*paged, false);
  for (int32_t number : {-1, 4, 1000}) {
    try {
      page.Map(number, 0, 1);
      FAIL() << number;
    } catch (const EException& e) {
      EXPECT_EQ(e.Category(), 200);
      EXPECT_EQ(e.Code(), -1);
      EXPECT_STREQ(e.Message(), "Collection error; index out of range!");
    }
    EXPECT_FALSE(page.IsMapped());
  }
}

TEST_F(PagedFileTest, MappedPagesShareOneFilePage) {
  HookedPage writer(*paged, true), reader(*paged, false), other(*paged, true);
  writer.Map(1, 0, 100);
  EXPECT_EQ(writer.calls, "M");
  size_t reads = env.ops.size();
  writer.Map(1, 0, 8192);
  EXPECT_EQ(writer.calls, "M") << "mapping the mapped page calls no hook";
  EXPECT_EQ(env.ops.size(), reads) << "and loads nothing";

  reader.Map(1, 0, 0);
  other.Map(1, 0, 0);
  EXPECT_EQ(&writer.FilePage(), &reader.FilePage());
  EXPECT_EQ(paged->PagesInMemory(), 1);
  EXPECT_EQ(ErrorOf([&] { reader.WriteBytes(0, 1); }), 151);

  std::memcpy(writer.WriteBytes(8000, 5), "hello", 5);
  EXPECT_EQ(std::memcmp(reader.ReadBytes(8000, 5), "hello", 5), 0);
  writer.Flush();
  EXPECT_EQ(writer.calls, "MF");
  EXPECT_EQ(other.calls, "MF");
  EXPECT_EQ(reader.calls, "M") << "read-only users are not asked";
  EXPECT_EQ(ReadBytes(path, 4096 + 8192 + 8000, 5), std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}));
  writer.Flush();
  EXPECT_EQ(writer.calls, "MF") << "nothing dirty, no hooks";

  HookedPage second(*paged, true);
  second.Map(2, 0, 1);
  EXPECT_EQ(paged->PagesInMemory(), 2);
  second.Map(3, 0, 1);
  EXPECT_EQ(second.calls, "MUM");
  EXPECT_EQ(paged->PagesInMemoryMax(), 2);

  writer.UnmapAll();
  EXPECT_FALSE(writer.IsMapped());
  EXPECT_FALSE(reader.IsMapped());
  EXPECT_FALSE(other.IsMapped());
  EXPECT_EQ(reader.calls, "MU");
  EXPECT_EQ(paged->PagesInMemory(), 1);
  second.Unmap();
  EXPECT_EQ(paged->PagesInMemory(), 0);
  EXPECT_EQ(ErrorOf([&] { second.ReadBytes(0, 1); }), 152);
  EXPECT_EQ(ErrorOf([&] { second.WriteBytes(0, 1); }), 152);
}

// A reader leaves the writers' changes alone: its unmap (or its move to another
// page) neither writes them nor syncs; the writer's own flush does.
TEST_F(PagedFileTest, AReaderNeverWritesBackTheWritersChanges) {
  HookedPage writer(*paged, true), reader(*paged, false);
  writer.Map(1, 0, 0);
  reader.Map(1, 0, 0);
  writer.WriteBytes(4096, 3)[0] = 0x42;
  env.ops.clear();
  reader.Map(2, 0, 0);
  reader.Map(1, 0, 0);
  reader.Unmap();
  EXPECT_TRUE(env.ops.empty());
  EXPECT_EQ(writer.calls, "M") << "the writer was not asked to update its bytes";
  EXPECT_NE(ReadBytes(path, 4096 + 8192 + 4096, 1)[0], 0x42);
  writer.Unmap();
  EXPECT_EQ(ReadBytes(path, 4096 + 8192 + 4096, 1)[0], 0x42);
}

TEST_F(PagedFileTest, APageStillMappedAtDestructionIsWrittenBack) {
  {
    HookedPage page(*paged, true);
    page.Map(0, 0, 0);
    page.WriteBytes(10, 1)[0] = 0x42;
  }
  EXPECT_EQ(paged->PagesInMemory(), 0);
  EXPECT_EQ(ReadBytes(path, 4096 + 10, 1)[0], 0x42);
}

TEST(FlatFile, GrowingWithZeroFillWritesChunksOf8MiB) {
  TempDir dir;
  RecordingEnv env;
  TDB_FlatFile file(&env);
  std::string path = dir.File("grow.bin");
  file.Create(path.c_str(), 0, false);
  file.Write("abc", 3);
  file.SetSize(3 + 0x800000 * 2 + 100, true);
  std::vector<int64_t> sizes;
  for (const EnvOp& op : env.ops)
    if (op.kind == 'W') sizes.push_back(op.count);
  EXPECT_EQ(sizes, (std::vector<int64_t>{3, 0x800000, 0x800000, 100}));
  EXPECT_EQ(FileSize(path), 3 + 0x800000 * 2 + 100);
  EXPECT_EQ(ReadBytes(path, 0x800000 + 5, 3), std::vector<uint8_t>(3, 0));
  EXPECT_EQ(env.ops.back().kind, 'S');

  env.ops.clear();
  file.SetSize(10, true);
  EXPECT_EQ(env.Count('W'), 0) << "shrinking writes nothing";
  EXPECT_EQ(FileSize(path), 10);
  EXPECT_EQ(ReadBytes(path, 0, 3), std::vector<uint8_t>({'a', 'b', 'c'}));
  EXPECT_EQ(ErrorOf([&] { file.SetSize(-1, false); }), 22) << "EINVAL, no wrap";
}

// The page lock re-entered by its holder stays held until the outermost leave,
// however it was entered first.
TEST(PageLock, NestedHoldsKeepOtherThreadsOutUntilTheLastLeave) {
  TDB_PageMutex& lock = TDB_PageLock();
  auto free_for_another_thread = [&lock] {
    bool entered = false;
    std::thread other([&] {
      entered = lock.TryEnter();
      if (entered) lock.Leave();
    });
    other.join();
    return entered;
  };
  {
    TDB_PageGuard outer;
    {
      TDB_PageGuard inner;
      EXPECT_FALSE(free_for_another_thread());
    }
    EXPECT_FALSE(free_for_another_thread()) << "the inner leave let go of the lock";
  }
  EXPECT_TRUE(free_for_another_thread());
  {
    CAutoCriticalSection plain(lock);  // entered as a plain section first
    {
      TDB_PageGuard inner;
    }
    EXPECT_FALSE(free_for_another_thread());
    {
      TDB_PageGuard again;
      CAutoCriticalSection plain_inside(lock);
    }
    EXPECT_FALSE(free_for_another_thread());
  }
  EXPECT_TRUE(free_for_another_thread());
}
