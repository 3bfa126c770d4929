// Huge streams on sparse files far past 4 GiB: transfers across the 4 GiB
// boundary land where the 64-bit position says, checked with the system's
// own pread; short transfers out there raise with their counts.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "framework/base/exception.h"
#include "framework/base/huge_stream.h"
#include "framework/base/text_convert.h"

namespace Zantor {
namespace {

constexpr uint64_t k4GiB = 0x100000000ull;

class SparseFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/halcyra-sparse-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/big";
    stream_ = new THugeFileStream(AnsiToWide(path_), kGenericRead | kGenericWrite, 0, kCreateAlways,
                                  kFileFlagOverlapped);
  }
  void TearDown() override {
    stream_.Release();
    std::system(("rm -rf '" + folder_ + "'").c_str());
  }

  // The bytes at offset as the system reads them.
  std::string At(uint64_t offset, size_t count) {
    const int fd = open(path_.c_str(), O_RDONLY);
    std::string bytes(count, '\0');
    const ssize_t n = pread(fd, bytes.data(), count, static_cast<off_t>(offset));
    close(fd);
    bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return bytes;
  }

  std::string folder_;
  std::string path_;
  ReferencePointer<THugeFileStream> stream_;
};

TEST_F(SparseFile, StreamTransfersAcrossThe4GiBBoundary) {
  stream_->SetFileSize(5 * k4GiB / 4, false);
  EXPECT_EQ(stream_->Size(), 5 * k4GiB / 4);
  EXPECT_EQ(stream_->Seek(0, kSeekCurrent), 0u);
  EXPECT_EQ(stream_->SeekTo(k4GiB - 2), k4GiB - 2);
  stream_->WriteBuffer("abcd", 4);
  EXPECT_EQ(stream_->Seek(0, kSeekCurrent), k4GiB + 2);
  EXPECT_EQ(At(k4GiB - 3, 6), std::string("\0abcd\0", 6));
  // Back from the end to below 4 GiB.
  EXPECT_EQ(stream_->Seek(-static_cast<int64_t>(5 * k4GiB / 4 - (k4GiB - 2)), kSeekEnd), k4GiB - 2);
  char text[5] = {};
  stream_->ReadBuffer(text, 4);
  EXPECT_STREQ(text, "abcd");
  // A read that the end of a file past 4 GiB cuts short raises.
  stream_->Seek(-1, kSeekEnd);
  EXPECT_THROW(stream_->ReadBuffer(text, 2), SystemException);
  // A terabyte-sized sparse file keeps the position below it.
  stream_->SeekTo(7);
  ASSERT_TRUE(stream_->TrySetFileSize(uint64_t(1) << 40, false));
  EXPECT_EQ(stream_->Size(), uint64_t(1) << 40);
  EXPECT_EQ(stream_->Seek(0, kSeekCurrent), 7u);
  EXPECT_EQ(stream_->Seek(0, kSeekEnd), uint64_t(1) << 40);
}

TEST_F(SparseFile, OverlappedTransfersAcrossThe4GiBBoundary) {
  TOverlappedStruct write;
  EXPECT_TRUE(write.WriteFile(stream_.Get(), k4GiB - 4, "12345678", 8));
  EXPECT_EQ(write.GetOverlappedResult(), 8u);
  EXPECT_EQ(stream_->Size(), k4GiB + 4);
  EXPECT_EQ(At(k4GiB - 4, 8), "12345678");
  TOverlappedStruct read;
  char bytes[8] = {};
  EXPECT_TRUE(read.ReadFile(stream_.Get(), k4GiB - 1, bytes, 3));
  EXPECT_EQ(std::string(bytes, 3), "456");
  // Past the end of the file, 4 GiB out: two bytes of four.
  try {
    read.ReadFile(stream_.Get(), k4GiB + 2, bytes, 4);
    ADD_FAILURE() << "a short read passed";
  } catch (const ZantorException& e) {
    EXPECT_EQ(e.WideMessage(), u"TOverlappedStruct::GetOverlappedResult(Transferred=2,ToTransfer=4)");
  }
  // The stream's own position was not moved by the positioned transfers.
  EXPECT_EQ(stream_->Seek(0, kSeekCurrent), 0u);
}

}  // namespace
}  // namespace Zantor
