// The backup writer's file limits past 4 GiB on the system's own volume, over
// sparse files: limits refuse before anything is reserved, and a reservation
// far ahead is cut back without the file taking space.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "compat/tests/temp_dir.h"
#include "framework/base/module.h"
#include "platform/dbi/backup/tests/backup_test_support.h"
#include "platform/dbi/backup/writer_io.h"

namespace {

constexpr uint64_t kGiB = 1ull << 30;

class WriterLargeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = temp_ / "big.bak";
    writer_ = new TZBKBackupWriter;
    writer_->Stream = new TDBIBackupFile(std::u16string(path_.begin(), path_.end()),
                                         Zantor::kGenericRead | Zantor::kGenericWrite, 0, Zantor::kCreateAlways, 0);
    // Sparse: the size without a block behind it.
    writer_->Stream->SetFileSize(8 * kGiB, false);
    writer_->PreallocatedEnd = 8 * kGiB;
  }

  struct stat Stat() const {
    struct stat info {};
    EXPECT_EQ(stat(path_.c_str(), &info), 0);
    return info;
  }

  compat::testing::TempDir temp_;
  std::string path_;
  Zantor::ReferencePointer<TZBKBackupWriter> writer_;
};

TEST_F(WriterLargeFile, LimitsPast4GiBRefuseWithoutReserving) {
  // FAT32's largest file: a need of 4 GiB does not fit, whatever is free.
  writer_->PreallocatedEnd = 0;
  writer_->Stream->SizeLimit = Zantor::GetFileSystemMaxFileSize(u"FAT32", 0);
  ASSERT_EQ(writer_->Stream->SizeLimit, 0xFFFFFFFFu);
  EXPECT_EQ(writer_->CheckDiskSpace(4 * kGiB), kSpaceFileLimit);
  // The maximum file size cuts the 16 MiB steps; above it the need is refused.
  writer_->Stream->SizeLimit = 0;
  writer_->SetFileLimits(6 * kGiB, 0);
  EXPECT_EQ(writer_->CheckDiskSpace(6 * kGiB + 1), kSpaceFileLimit);
  EXPECT_EQ(writer_->CheckDiskSpace(uint64_t(1) << 62), kSpaceFileLimit);
  EXPECT_EQ(writer_->PreallocatedEnd, 0u);
  EXPECT_EQ(Stat().st_size, static_cast<off_t>(8 * kGiB));
  EXPECT_EQ(Stat().st_blocks, 0);
}

TEST_F(WriterLargeFile, AReservationFarAheadPast4GiBIsCutOnTheFile) {
  // Within the reservation: the file keeps its end while it is at most 16 MiB ahead.
  EXPECT_EQ(writer_->CheckDiskSpace(8 * kGiB - 16 * kMiB), kSpaceOk);
  EXPECT_EQ(writer_->PreallocatedEnd, 8 * kGiB);
  // Further ahead: cut to the need and 16 MiB, on the file itself.
  EXPECT_EQ(writer_->CheckDiskSpace(5 * kGiB + 1), kSpaceOk);
  EXPECT_EQ(writer_->PreallocatedEnd, 5 * kGiB + 16 * kMiB + 1);
  EXPECT_EQ(Stat().st_size, static_cast<off_t>(5 * kGiB + 16 * kMiB + 1));
  EXPECT_EQ(writer_->Stream->Size(), 5 * kGiB + 16 * kMiB + 1);
  // A file size limit below the reservation does not matter for a need inside it.
  writer_->Stream->SizeLimit = 0xFFFFFFFF;
  EXPECT_EQ(writer_->CheckDiskSpace(5 * kGiB + 1), kSpaceOk);
  EXPECT_EQ(writer_->PreallocatedEnd, 5 * kGiB + 16 * kMiB + 1);
  EXPECT_EQ(Stat().st_blocks, 0);
}

}  // namespace
