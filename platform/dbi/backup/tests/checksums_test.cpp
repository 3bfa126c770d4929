/*
 * Checks the backup checksums against fixed register values, then compares the two CRC-32C paths
 * over the same random data. ForceBackupCrc32cTable sets a switch that outlives the call, so the
 * second test turns it off again before it ends.
 */
#include "platform/dbi/backup/checksums.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(BackupChecksums, RawRegistersOfTheCheckText) {
  const char text[] = "123456789";
  EXPECT_EQ(BackupCrc32(text, 9), 0x340BC6D9u);  // the standard CRC-32 CBF43926 complemented
  EXPECT_EQ(BackupCrc32c(text, 9), 0x1CF96D7Cu);
  EXPECT_EQ(BackupCrc16(text, 9), 0xBEEF);
  EXPECT_EQ(BackupCrc32(text, 0), 0xFFFFFFFFu);
  EXPECT_EQ(BackupCrc32c(text, 0), 0xFFFFFFFFu);
  EXPECT_EQ(BackupCrc16(text, 0), 0);
  // The older records' form shifts each byte in: a single byte is its own register.
  const uint8_t one = 0x5A;
  EXPECT_EQ(BackupCrc16(&one, 1), 0x5A);
}

TEST(BackupChecksums, InstructionAndTablePathsAgree) {
  std::vector<uint8_t> data(1 << 20);
  std::mt19937 random(149);
  for (auto& byte : data) byte = uint8_t(random());
  // Eight start offsets cover each alignment within 8 bytes, and the last length reaches the end
  // of the buffer from whichever offset is in use.
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t length : {size_t(0), size_t(1), size_t(7), size_t(15), size_t(4076), data.size() - offset}) {
      ForceBackupCrc32cTable(false);
      const uint32_t loaded = BackupCrc32c(data.data() + offset, length);
      ForceBackupCrc32cTable(true);
      EXPECT_FALSE(BackupCrc32cUsesSse42());
      const uint32_t table = BackupCrc32c(data.data() + offset, length);
      EXPECT_EQ(loaded, table) << offset << " " << length;
    }
  }
  ForceBackupCrc32cTable(false);
  if (!BackupCrc32cUsesSse42()) GTEST_SKIP() << "no SSE4.2 here: both runs took the table";
}

}  // namespace
