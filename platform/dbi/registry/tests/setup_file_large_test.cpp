// Setup files past 4 GiB: the header counts the data in 32 bits, so more data
// than that is refused on writing and cannot pass as its low part on reading.
// The reader's file is sparse; the writer writes to /dev/null.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "compat/tests/temp_dir.h"
#include "framework/base/exception.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/setup/setup_file_stream.h"

namespace {

constexpr uint64_t k4GiB = 0x100000000ull;
constexpr uint32_t kChunk = 1 << 20;

// The stored CRC (the complement of the usual CRC-32) of count zero bytes,
// from zlib's CRC combination: no pass over the bytes.
uint32_t StoredCrcOfZeros(uint64_t count) {
  static const std::vector<uint8_t> zeros(kChunk, 0);
  const uLong chunk_crc = crc32_z(0, zeros.data(), zeros.size());
  uLong crc = 0;
  for (uint64_t done = 0; done < count;) {
    const uint64_t part = std::min<uint64_t>(kChunk, count - done);
    crc = crc32_combine64(crc, part == kChunk ? chunk_crc : crc32_z(0, zeros.data(), part), static_cast<z_off64_t>(part));
    done += part;
  }
  return ~static_cast<uint32_t>(crc);
}

// A setup file of a valid header and data_bytes zero bytes after it, sparse.
std::string SparseSetupFile(const std::string& path, uint64_t data_bytes, uint32_t stated_size, uint32_t crc) {
  TSetupFileHeader header{};
  std::memcpy(header.magic, "PLXR", 4);
  header.version = 1;
  header.content_tag = 0x55544553;
  header.header_size = 512;
  header.data_size = stated_size;
  header.data_crc = crc;
  header.header_crc = SetupFileCrc(&header, 508);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, &header, sizeof header), static_cast<ssize_t>(sizeof header));
  EXPECT_EQ(ftruncate(fd, static_cast<off_t>(sizeof header + data_bytes)), 0);
  close(fd);
  return path;
}

TEST(SetupFileLarge, StoredCrcOfZerosMatchesTheStreamsCrc) {
  const std::vector<uint8_t> zeros(3 * kChunk + 5, 0);
  EXPECT_EQ(StoredCrcOfZeros(zeros.size()), SetupFileCrc(zeros.data(), zeros.size()));
}

// 4 GiB and 100 bytes of data under a header that counts 100 and whose CRC
// covers them all: the delivered count must not wrap to 100.
TEST(SetupFileLarge, DataBeyond4GiBFailsTheSizeCheck) {
  compat::testing::TempDir dir;
  const uint64_t total = k4GiB + 100;
  CSetupFileInStream stream(SparseSetupFile(dir / "big.set", total, 100, StoredCrcOfZeros(total)));
  EXPECT_EQ(stream.Remaining(), 100u);
  std::vector<uint8_t> buffer(kChunk);
  uint64_t done = 0;
  while (done < total) {
    const uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(kChunk, total - done));
    stream.Read(buffer.data(), static_cast<int32_t>(part));
    done += part;
    // Past the counted size nothing counts as remaining, also past 4 GiB.
    if (done >= 100) {
      ASSERT_EQ(stream.Remaining(), 0u) << done;
    }
  }
  try {
    stream.CloseStream();
    ADD_FAILURE() << "4 GiB and 100 bytes passed as 100";
  } catch (const Zantor::EMrvRegistry& e) {
    EXPECT_EQ(e.ErrorCode(), kSetupStreamEndOfFile);
    EXPECT_NE(std::string(e.what()).find("Corrupt DataSize."), std::string::npos) << e.what();
  }
}

// The largest count the header holds is written; one byte more is refused
// with ERROR_FILE_TOO_LARGE when it would be written.
TEST(SetupFileLarge, WritingMoreThan4GiBIsRefused) {
  CSetupFileOutStream out("/dev/null", 0x55544553);
  std::vector<uint8_t> zeros(kChunk, 0);
  uint64_t done = 0;
  const uint64_t largest = 0xFFFFFFFFull;
  while (done < largest) {
    const uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(kChunk, largest - done));
    out.Write(zeros.data(), part);
    done += part;
  }
  out.Write(zeros.data(), 1);
  try {
    out.Close();
    ADD_FAILURE() << "4 GiB written";
  } catch (const Zantor::SystemException& e) {
    EXPECT_EQ(e.ErrorCode(), 223);
    EXPECT_NE(std::string(e.what()).find("THugeStream::WriteBuffer"), std::string::npos) << e.what();
  }
  // Without the final header the file never reads back as valid.
  EXPECT_EQ(out.Header().data_size, 0u);
}

}  // namespace
