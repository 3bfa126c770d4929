#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "framework/base/crc32.h"
#include "framework/base/processor_dispatch.h"

namespace Zantor {
namespace {

using ProcessorRoutines::Accelerated;
using ProcessorRoutines::Portable;

// Bytes placed so that they end right before an inaccessible page: any load
// past the end faults.
class GuardedBytes {
 public:
  GuardedBytes() {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    base_ = static_cast<uint8_t*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    mprotect(base_ + page_, page_, PROT_NONE);
  }
  ~GuardedBytes() { munmap(base_, 2 * page_); }
  uint8_t* Place(const std::vector<uint8_t>& bytes) {
    uint8_t* at = base_ + page_ - bytes.size();
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    return at;
  }
  uint8_t* Guard() { return base_ + page_; }

 private:
  size_t page_;
  uint8_t* base_;
};

std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n, int alphabet) {
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = uint8_t(rng() % alphabet);
  return bytes;
}

TEST(Crc32, CheckValuesSplitsAndEmptyRange) {
  const char* digits = "123456789";
  EXPECT_EQ(Crc32Update(digits, 9, 0xFFFFFFFFu, kCrc32Table.data()), 0x340BC6D9u);
  EXPECT_EQ(Crc32Update(digits, 9, 0xFFFFFFFFu, kCrc32cTable.data()), 0x1CF96D7Cu);
  EXPECT_EQ(Crc32Update(digits + 5, 4, Crc32Update(digits, 5, 0xFFFFFFFFu, kCrc32Table.data()), kCrc32Table.data()),
            0x340BC6D9u);
  EXPECT_EQ(Crc32Update(digits, 0, 0xFFFFFFFFu, kCrc32Table.data()), 0xFFFFFFFFu);
  EXPECT_EQ(kCrc32cTable[1], 0xF26B8303u);
  // The four-byte loop and the byte loop agree for every split of short data.
  for (uint32_t n = 1; n <= 9; ++n) {
    uint32_t bytewise = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < n; ++i) bytewise = Crc32Update(digits + i, 1, bytewise, kCrc32Table.data());
    EXPECT_EQ(Crc32Update(digits, n, 0xFFFFFFFFu, kCrc32Table.data()), bytewise) << n;
  }
  EXPECT_EQ(Crc32c(digits, 9, 0xFFFFFFFFu) ^ 0xFFFFFFFFu, 0xE3069283u);
}

// The former routine: the running value XOR the next little-endian word, four
// table steps, the last bytes one at a time.
uint32_t FormerCrc32Update(const void* data, uint32_t length, uint32_t crc, const uint32_t* table) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (length >= 4) {
    crc ^= uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    for (int i = 0; i < 4; ++i) crc = (crc >> 8) ^ table[crc & 0xFF];
    p += 4;
    length -= 4;
  }
  while (length-- > 0) crc = (crc >> 8) ^ table[(crc ^ *p++) & 0xFF];
  return crc;
}

// 10,000 random ranges of 0 to 70,000 bytes at every alignment, random start
// values and a random split: the fast routes give the former routine's values.
TEST(Crc32, FastRoutesGiveTheFormerValues) {
  std::mt19937 rng(11);
  const std::vector<uint8_t> data = RandomBytes(rng, 70000 + 64, 256);
  std::uniform_int_distribution<uint32_t> length_of(0, 70000);
  int mismatches = 0;
  for (int i = 0; i < 10000 && mismatches < 5; ++i) {
    const uint32_t length = length_of(rng);
    const uint8_t* at = data.data() + rng() % 64;
    const uint32_t start = i % 3 == 0 ? 0xFFFFFFFFu : uint32_t(rng());
    const uint32_t split = length == 0 ? 0 : uint32_t(rng() % (length + 1));
    for (const uint32_t* table : {kCrc32Table.data(), kCrc32cTable.data()}) {
      const uint32_t former = FormerCrc32Update(at, length, start, table);
      const uint32_t chained = Crc32Update(at + split, length - split, Crc32Update(at, split, start, table), table);
      if (Crc32Update(at, length, start, table) != former || chained != former) {
        ADD_FAILURE() << "length " << length << " start " << start << (table == kCrc32Table.data() ? " crc32" : " crc32c");
        ++mismatches;
      }
    }
    if (i % 10 == 0) {
      EXPECT_EQ(Portable().crc32c(at, length, start), FormerCrc32Update(at, length, start, kCrc32cTable.data()));
    }
  }
  // A table of another polynomial takes the byte steps.
  std::array<uint32_t, 256> other{};
  for (uint32_t i = 0; i < 256; ++i) other[i] = i * 0x9E3779B9u;
  EXPECT_EQ(Crc32Update(data.data(), 1001, 0x12345678u, other.data()),
            FormerCrc32Update(data.data(), 1001, 0x12345678u, other.data()));
}

TEST(ProcessorDispatch, BothVersionsAgreeAtEveryLengthAndAlignment) {
  std::mt19937 rng(7);
  GuardedBytes guarded;
  for (size_t length = 0; length <= 100; ++length) {
    for (size_t align = 0; align < 16; ++align) {
      // A small alphabet makes partial matches common.
      std::vector<uint8_t> data = RandomBytes(rng, length + align, 3);
      const uint8_t* at = guarded.Place(data) + align;
      const size_t n = length;
      const uint32_t p3 = uint32_t(rng() % 3) | uint32_t(rng() % 3) << 8 | uint32_t(rng() % 3) << 16;
      const uint32_t p4 = p3 | uint32_t(rng() % 3) << 24;
      EXPECT_EQ(Portable().find_pattern3(at, n, p3), Accelerated().find_pattern3(at, n, p3)) << n << "/" << align;
      EXPECT_EQ(Portable().find_pattern4(at, n, p4), Accelerated().find_pattern4(at, n, p4)) << n << "/" << align;
      EXPECT_EQ(Portable().crc32c(at, n, 0xFFFFFFFFu), Accelerated().crc32c(at, n, 0xFFFFFFFFu)) << n;
      for (auto copy : {Portable().copy, Accelerated().copy}) {
        std::vector<uint8_t> out(n + 32, 0xEE);
        copy(out.data() + align, at, n);
        EXPECT_EQ(0, std::memcmp(out.data() + align, at, n));
        EXPECT_EQ(out[align + n], 0xEE);
      }
    }
  }
}

TEST(ProcessorDispatch, AlignedCopyAndLargeBlocks) {
  std::mt19937 rng(3);
  const std::vector<uint8_t> data = RandomBytes(rng, 70000, 256);
  alignas(16) static uint8_t source[70016], target[70016];
  std::memcpy(source, data.data(), data.size());
  StreamCopyAligned(target, source, data.size());
  EXPECT_EQ(0, std::memcmp(target, source, data.size()));
  EXPECT_EQ(Portable().crc32c(data.data(), data.size(), 0), Accelerated().crc32c(data.data(), data.size(), 0));
}

TEST(FindPattern, EdgesOfTheData) {
  const uint8_t data[] = {1, 2, 3, 0, 0, 1, 9, 8, 7, 6, 5};
  const uint8_t tail[] = {8, 7, 6, 5};
  const uint8_t long_tail[] = {9, 8, 7, 6, 5};
  EXPECT_EQ(FindPattern(data, sizeof data, tail, 0), nullptr);
  EXPECT_EQ(FindPattern(data, sizeof data, long_tail, 5), data + 6);
  EXPECT_EQ(FindPattern(data, sizeof data, data, sizeof data), data);
  std::vector<uint8_t> longer(data, data + sizeof data);
  longer.push_back(4);
  EXPECT_EQ(FindPattern(data, sizeof data, longer.data(), longer.size()), nullptr);
  EXPECT_EQ(FindPattern(data, sizeof data, tail + 3, 1), data + 10);
  EXPECT_EQ(FindPattern(data, sizeof data, tail + 2, 2), data + 9);
  EXPECT_EQ(FindStartCode(data, sizeof data), data + 3);
  EXPECT_EQ(FindStartCode(data, 5), nullptr);
  // Candidates of the first four bytes that fail later are skipped.
  const uint8_t repeats[] = {1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 3};
  const uint8_t pattern[] = {1, 1, 1, 1, 3};
  EXPECT_EQ(FindPattern(repeats, sizeof repeats, pattern, 5), repeats + 6);
}

TEST(FindPattern, ThreeBytesAreNotReadByTheFourByteSearch) {
  GuardedBytes guarded;
  // The guard page itself: any read faults.
  EXPECT_EQ(FindPattern4(guarded.Guard(), 3, 0x01020304u), nullptr);
  EXPECT_EQ(FindPattern3(guarded.Guard(), 2, 0x010203u), nullptr);
}

}  // namespace
}  // namespace Zantor
