// A full dump of a process with a large writable mapping that is mostly
// reserved: the pages in memory are in the dump, the untouched rest is not
// read (the sanitizers reserve terabytes of such mappings).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/tests/temp_dir.h"
#include "framework/base/crash_handler.h"

namespace Zantor {
namespace {

// The ranges of the dump's "memory 0x<address> <count>" records.
struct Record {
  uintptr_t start;
  size_t count;
  std::string bytes;
};

std::vector<Record> MemoryRecords(const std::string& dump) {
  std::vector<Record> records;
  for (size_t at = dump.find("\nmemory 0x"); at != std::string::npos; at = dump.find("\nmemory 0x", at + 1)) {
    Record record{};
    const size_t line_end = dump.find('\n', at + 1);
    if (std::sscanf(dump.c_str() + at + 1, "memory 0x%lx %zu", &record.start, &record.count) != 2) continue;
    record.bytes = dump.substr(line_end + 1, record.count);
    records.push_back(record);
    at = line_end + record.count;
  }
  return records;
}

TEST(DumpWriterTest, AFullDumpLeavesOutTheUntouchedPartsOfAMapping) {
  constexpr size_t kReserved = size_t(64) << 30;
  void* base = mmap(nullptr, kReserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(base, MAP_FAILED);
  auto* touched = static_cast<char*>(base) + (size_t(40) << 30);
  std::memset(touched, 0xA5, 4096);
  std::memcpy(touched + 100, "a page in memory", 16);
  compat::testing::TempDir temp;
  const std::string path = temp / "sparse.full.dmp";
  ASSERT_EQ(CrashHandler::WriteDumpOfCaller(CrashHandler::kMiniDumpFull, path.c_str()), 0u);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_LT(info.st_size, 256 << 20);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const uintptr_t low = reinterpret_cast<uintptr_t>(base);
  const uintptr_t page = reinterpret_cast<uintptr_t>(touched);
  bool page_found = false;
  size_t bytes_of_mapping = 0;
  for (const Record& record : MemoryRecords(text.str())) {
    if (record.start + record.count <= low || record.start >= low + kReserved) continue;
    bytes_of_mapping += record.count;
    if (record.start <= page && page + 4096 <= record.start + record.count) {
      const std::string seen = record.bytes.substr(page - record.start, 4096);
      page_found = seen.find("a page in memory") == 100 && static_cast<uint8_t>(seen[4095]) == 0xA5;
    }
  }
  EXPECT_TRUE(page_found);
  // Of the 64 GiB only the read around the touched page.
  EXPECT_LE(bytes_of_mapping, size_t(64) << 10);
  munmap(base, kReserved);
}

}  // namespace
}  // namespace Zantor
