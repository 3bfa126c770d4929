#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "actiondb/db_exception.h"
#include "actiondb/tab_file.h"
#include "base/time_stamp.h"
#include "test_support.h"

namespace {



// The header CRC over bytes 12..4095.
uint32_t HeaderCrc(const std::vector<uint8_t>& h) { return FileCrc(h.data() + 12, 4084); }

int32_t OpenError(const std::string& path) {
  CDB_TabFile file;
  try {
    file.Open(path.c_str());
  } catch (const EException& e) {
    EXPECT_FALSE(file.IsOpen());
    return e.Code();
  }
  EXPECT_TRUE(file.IsOpen());
  return 0;
}

class TabFileTest : public ::testing::Test {
 protected:
  std::string Create(int64_t size, bool ring) {
    std::string path = dir.File("TaviDB.mdb");
    CDB_TabFile().Create(path.c_str(), size, ring);
    return path;
  }
  TempDir dir;
};

}  // namespace

TEST_F(TabFileTest, NewFileMatchesTheLayoutByteForByte) {
  TQsmNativeDateTime before = GetCurrentTimeStamp();
  std::string path = Create(0x400000, true);  // 32 pages
  TQsmNativeDateTime after = GetCurrentTimeStamp();

  EXPECT_EQ(FileSize(path), kPageArea + 32 * kPageSize);
  std::vector<uint8_t> h = ReadBytes(path, 0, 4096);
  ASSERT_EQ(h.size(), 4096u);
  EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "MDB1");
  EXPECT_EQ(LeU32(h, 4), 4096u);
  EXPECT_EQ(LeU32(h, 8), HeaderCrc(h));
  TQsmNativeDateTime created{int32_t(LeU32(h, 12)), int32_t(LeU32(h, 16))};
  EXPECT_FALSE(created < before);
  EXPECT_FALSE(after < created);
  EXPECT_EQ(LeU32(h, 20), 0u);
  EXPECT_EQ(LeU32(h, 24), 0u);
  EXPECT_EQ(LeU32(h, 28), 0x00010002u);
  EXPECT_EQ(LeU32(h, 32), 0x20000u);
  EXPECT_EQ(LeU32(h, 36), 32u);
  EXPECT_EQ(LeU64(h, 40), 4096u);
  EXPECT_EQ(LeU32(h, 48), 0x2000000u);
  EXPECT_EQ(LeU64(h, 52), 0x2001000u);
  EXPECT_EQ(h[60], 1);
  for (size_t i = 61; i < 4096; ++i) ASSERT_EQ(h[i], 0) << i;

  // Both setup slots start invalid (zero headers).
  for (int64_t slot : {int64_t(4096), int64_t(4096 + 0x1000000)}) {
    std::vector<uint8_t> s = ReadBytes(path, slot, 4096);
    for (uint8_t b : s) ASSERT_EQ(b, 0);
  }

  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TabFileTest, OpenReadsTheHeaderFields) {
  std::string path = Create(0x2000000, false);
  CDB_TabFile file;
  file.Open(path.c_str());
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.PageCount(), 256);
  EXPECT_EQ(file.PagedFile().PageCount(), 256);
  EXPECT_EQ(file.PageSize(), 0x20000);
  EXPECT_EQ(file.FormatVersion(), 0x00010002u);
  EXPECT_EQ(file.SetupAreaOffset(), 4096);
  EXPECT_EQ(file.SetupAreaSize(), 0x2000000);
  EXPECT_EQ(file.PageAreaOffset(), 0x2001000);
  EXPECT_FALSE(file.RingMode());
  std::vector<uint8_t> h = ReadBytes(path, 0, 4096);
  EXPECT_EQ(file.CreationTime().Time, int32_t(LeU32(h, 12)));
  EXPECT_EQ(file.CreationTime().Date, int32_t(LeU32(h, 16)));
  file.Close();
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(TabFileTest, PageCountFollowsTheSize) {
  struct Case {
    int64_t size;
    int64_t pages;
  };
  const Case cases[] = {
      {0, 16}, {-1, 16}, {INT64_MIN, 16}, {0x1FFFFF, 16}, {0x200000, 16}, {0x220000, 17},
      {0x23FFFF, 17}, {0x2000000, 256},
  };
  for (const Case& c : cases) {
    TempDir d;
    std::string path = d.File("TaviDB.mdb");
    CDB_TabFile().Create(path.c_str(), c.size, false);
    EXPECT_EQ(FileSize(path), kPageArea + c.pages * kPageSize) << c.size;
    EXPECT_EQ(LeU32(ReadBytes(path, 0, 4096), 36), uint32_t(c.pages)) << c.size;
  }
}

TEST_F(TabFileTest, SizeBeyondThePageCountFieldIsRefused) {
  std::string path = dir.File("TaviDB.mdb");
  for (int64_t size : {(int64_t(INT32_MAX) + 1) * kPageSize, INT64_MAX}) {
    try {
      CDB_TabFile().Create(path.c_str(), size, false);
      FAIL() << size;
    } catch (const DB_Exception& e) {
      EXPECT_EQ(e.Code(), 10);
    }
  }
}

TEST_F(TabFileTest, CreatingOverAnExistingFileFailsAndKeepsIt) {
  std::string path = Create(0, false);
  std::vector<uint8_t> before = ReadBytes(path, 0, 4096);
  try {
    CDB_TabFile().Create(path.c_str(), 0x2000000, true);
    FAIL();
  } catch (const DB_Exception& e) {
    EXPECT_EQ(e.Code(), 10);
    EXPECT_STREQ(e.Message(), " ");
  }
  EXPECT_EQ(ReadBytes(path, 0, 4096), before);
  EXPECT_EQ(FileSize(path), kPageArea + 16 * kPageSize);
}

TEST_F(TabFileTest, CreatingInAMissingFolderFailsWith10) {
  try {
    CDB_TabFile().Create(dir.File("no/such/TaviDB.mdb").c_str(), 0, false);
    FAIL();
  } catch (const DB_Exception& e) {
    EXPECT_EQ(e.Code(), 10);
  }
}

TEST_F(TabFileTest, LongPathsAreUsedWhole) {
  std::string folder = dir.path();
  while (folder.size() < 300) {
    folder += "/" + std::string(60, 'd');
    std::filesystem::create_directory(folder);
  }
  std::string path = folder + "/TaviDB.mdb";
  CDB_TabFile().Create(path.c_str(), 0, false);
  EXPECT_EQ(FileSize(path), kPageArea + 16 * kPageSize);
  CDB_TabFile file;
  file.Open(path.c_str());
  EXPECT_EQ(file.PagedFile().FlatFile().Path(), path);
}

TEST_F(TabFileTest, AnOpenFileIsNotSharedAndNotRecreated) {
  std::string path = Create(0, false);
  CDB_TabFile first;
  first.Open(path.c_str());
  CDB_TabFile second;
  try {
    second.Open(path.c_str());
    FAIL();
  } catch (const DB_Exception&) {
    FAIL() << "a locked file is a system error";
  } catch (const EException& e) {
    EXPECT_EQ(e.Category(), 100);
  }
  EXPECT_FALSE(second.IsOpen());
}

// Each case damages a valid file and names the error opening it must raise.
TEST_F(TabFileTest, DamagedOrTruncatedFilesAreRefused) {
  using Patch = std::function<void(std::vector<uint8_t>& header)>;
  struct Case {
    const char* name;
    Patch patch;       // applied to the header page, then the CRC is left or fixed
    bool fix_crc;      // recompute the CRC after patching
    int64_t new_size;  // 0: keep the length
    int32_t code;
  };
  auto at = [](size_t offset, uint8_t value) { return [=](std::vector<uint8_t>& h) { h[offset] = value; }; };
  auto flip = [](size_t offset) { return [=](std::vector<uint8_t>& h) { h[offset] ^= 0xFF; }; };
  auto u32 = [](size_t offset, uint32_t value) { return [=](std::vector<uint8_t>& h) { PutLeU32(h, offset, value); }; };
  auto u64 = [](size_t offset, uint64_t value) { return [=](std::vector<uint8_t>& h) { PutLeU64(h, offset, value); }; };
  const int64_t full = kPageArea + 16 * kPageSize;
  const Case cases[] = {
      {"intact", [](std::vector<uint8_t>&) {}, false, 0, 0},
      {"magic", at(0, 'X'), true, 0, 11},
      {"header size", u32(4, 4097), true, 0, 11},
      {"stored crc", flip(9), false, 0, 11},
      {"creation time byte", flip(12), false, 0, 11},
      {"ring byte", at(60, 7), false, 0, 11},
      {"last byte", at(4095, 1), false, 0, 11},
      {"page size 4096", u32(32, 4096), true, 0, 11},
      {"page size 524288", u32(32, 524288), true, 0, 11},
      {"page size 0", u32(32, 0), true, 0, 11},
      {"page count one more", u32(36, 17), true, 0, 11},
      {"page count negative", u32(36, 0xFFFFFFFF), true, 0, 11},
      {"page area unaligned", u64(52, 0x2001001), true, 0, 132},
      {"page area negative", u64(52, uint64_t(-4096)), true, 0, 11},
      {"page area inside setup", u64(52, 0x1000000), true, 0, 11},
      {"setup size odd", u32(48, 0x2000000 - 4096), true, 0, 11},
      {"setup size negative", u32(48, 0x80000000u), true, 0, 11},
      {"setup offset zero", u64(40, 0), true, 0, 11},
      {"file one page longer", [](std::vector<uint8_t>&) {}, false, full + kPageSize, 11},
      {"file half a page shorter", [](std::vector<uint8_t>&) {}, false, full - kPageSize / 2, 11},
      {"file cut in the setup area", [](std::vector<uint8_t>&) {}, false, 0x100000, 11},
      {"file cut in the header page", [](std::vector<uint8_t>&) {}, false, 100, 12},
      {"empty file", [](std::vector<uint8_t>&) {}, false, -1, 12},
  };
  for (const Case& c : cases) {
    TempDir d;
    std::string path = d.File("TaviDB.mdb");
    CDB_TabFile().Create(path.c_str(), 0, false);
    std::vector<uint8_t> h = ReadBytes(path, 0, 4096);
    c.patch(h);
    if (c.fix_crc) PutLeU32(h, 8, HeaderCrc(h));
    WriteBytesAt(path, 0, h);
    if (c.new_size != 0) SetFileSize(path, c.new_size < 0 ? 0 : c.new_size);
    EXPECT_EQ(OpenError(path), c.code) << c.name;
  }
}

TEST_F(TabFileTest, OtherKnownPageSizesOpen) {
  // A file laid out with 8 KiB pages by another writer of the same format.
  std::string path = Create(0, false);
  std::vector<uint8_t> h = ReadBytes(path, 0, 4096);
  PutLeU32(h, 32, 8192);
  PutLeU32(h, 36, 16 * 16);
  PutLeU32(h, 8, HeaderCrc(h));
  WriteBytesAt(path, 0, h);
  CDB_TabFile file;
  file.Open(path.c_str());
  EXPECT_EQ(file.PagedFile().PageCount(), 256);
  EXPECT_EQ(file.PagedFile().PageSize(), 8192);
}

TEST_F(TabFileTest, AnIOErrorDuringCreationReports10) {
  RecordingEnv env;
  env.FaultAtWrite(1, RecordingEnv::Fault::kFail);
  try {
    CDB_TabFile(&env).Create(dir.File("TaviDB.mdb").c_str(), 0, false);
    FAIL();
  } catch (const DB_Exception& e) {
    EXPECT_EQ(e.Code(), 10);
  }
  // Whatever was written, it does not open as a database.
  EXPECT_EQ(OpenError(dir.File("TaviDB.mdb")), 11);
}

TEST_F(TabFileTest, TheHeaderPageIsWrittenLast) {
  RecordingEnv env;
  CDB_TabFile(&env).Create(dir.File("TaviDB.mdb").c_str(), 0, false);
  ASSERT_FALSE(env.ops.empty());
  int64_t other_write = -1, header_write = -1, sync = -1;
  for (size_t i = 0; i < env.ops.size(); ++i) {
    if (env.ops[i].kind == 'S') sync = int64_t(i);
    if (env.ops[i].kind != 'W') continue;
    if (env.ops[i].offset == 0) {
      EXPECT_EQ(header_write, -1) << "the header page is written once";
      header_write = int64_t(i);
    } else {
      EXPECT_EQ(header_write, -1) << "nothing is written after the header page";
      other_write = int64_t(i);
    }
  }
  ASSERT_GE(other_write, 0);
  ASSERT_GT(header_write, other_write);
  bool synced_between = false;
  for (int64_t i = other_write + 1; i < header_write; ++i) synced_between |= env.ops[size_t(i)].kind == 'S';
  EXPECT_TRUE(synced_between);
  EXPECT_GT(sync, header_write) << "the header page is synced";
}
