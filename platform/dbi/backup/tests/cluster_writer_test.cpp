/*
 * Drives a cluster writer over a fresh backup file and checks its counters, its hooks and the
 * bytes that reach the file. The fixture writes the 4096-byte file header first, so the first
 * cluster begins at 4096. Slots and blobs gather in the session until FlushBlobBuffer or
 * EndCluster moves them to the file, where FileBytes reads them back through the writer's own
 * stream. The last test uses no fixture and runs in a child process, because it limits the address
 * space of the process it runs in.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compat/tests/temp_dir.h"
#include "framework/base/exception.h"
#include "platform/dbi/backup/backup_headers.h"
#include "platform/dbi/backup/checksums.h"
#include "platform/dbi/backup/cluster_writer.h"
#include "platform/dbi/backup/format_checks.h"
#include "platform/dbi/backup/writer_io.h"
#include "platform/dbi/backup/tests/backup_test_file.h"

namespace {

// A writer over a fresh file, its header written, and a session after it.
class Session : public ::testing::Test {
 protected:
  Session() {
    writer_ = backup_test::NewBackupFile(temp_ / "out.bak", header_);
    session_ = std::make_unique<TBackupClusterWriter>(*writer_, header_, nullptr);
  }
  std::vector<uint8_t> FileBytes(uint64_t at, size_t count) {
    std::vector<uint8_t> bytes(count);
    Zantor::TOverlappedStruct io;
    io.ReadFile(writer_->Stream.Get(), at, bytes.data(), uint32_t(count));
    return bytes;
  }
  // One slot is enough for EndCluster to treat the cluster as filled and write it.
  void AddSlot() {
    TBackupSlotState slot;
    ASSERT_TRUE(session_->AllocateSlot(kKindEventTypes, 32, slot));
  }

  // Members are destroyed in reverse order: the session goes before the header and writer it was
  // built on, and the directory goes last.
  compat::testing::TempDir temp_;
  Zantor::ReferencePointer<TZBKBackupWriter> writer_;
  TBackupFileHeader header_;
  std::unique_ptr<TBackupClusterWriter> session_;
};

TEST_F(Session, EndClusterRunsItsHooksInOrderAndWritesNoEmptyCluster) {
  std::vector<std::string> calls;
  bool nest = true;
  session_->WriteVcaData = [&] {
    calls.push_back(session_->InVcaPhase ? "vca in phase" : "vca");
    // A close from inside the phase does not start it again.
    if (nest) session_->EndCluster(false);
  };
  session_->ResetSlotStates = [&] { calls.push_back("reset"); };
  session_->Throttle = [&] { calls.push_back("throttle"); };
  session_->EndCluster(false);
  // One entry although EndCluster ran twice: the close made from inside the hook returned without
  // starting the phase again. With no slot in use, the reset and throttle hooks stay silent too.
  EXPECT_EQ(calls, (std::vector<std::string>{"vca in phase"}));
  EXPECT_FALSE(session_->InVcaPhase);
  EXPECT_EQ(session_->ClusterCount, 0u);
  EXPECT_EQ(writer_->Position, 4096u);

  calls.clear();
  nest = false;
  AddSlot();
  session_->EndCluster(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"vca in phase", "reset", "throttle"}));
  calls.clear();
  session_->BeginNextRun();
  AddSlot();
  session_->EndCluster(true);
  // The throttle hook is left out when EndCluster gets true.
  EXPECT_EQ(calls, (std::vector<std::string>{"vca in phase", "reset"}));
  EXPECT_EQ(session_->ClusterCount, 2u);
  // The second cluster starts 0x42000 bytes after the first, at 4096 + 270336 = 274432.
  EXPECT_EQ(session_->PreviousCluster, 4096u + 0x42000);
}

TEST_F(Session, AThrowingVcaPhaseClearsItsMark) {
  session_->WriteVcaData = [] { throw std::runtime_error("vca"); };
  EXPECT_THROW(session_->EndCluster(false), std::runtime_error);
  // A mark left set would make later closes skip the VCA phase, as a close made from inside it
  // does.
  EXPECT_FALSE(session_->InVcaPhase);
}

TEST_F(Session, MediaIsTwoPiecesEachPaddedOnItsOwn) {
  uint8_t header[24] = {};
  uint8_t codec[56];
  for (int i = 0; i < 24; ++i) header[i] = uint8_t(0x40 + i);
  for (int i = 0; i < 56; ++i) codec[i] = uint8_t(0x80 + i);
  header[10] = 30;  // header length: the 24 header bytes and 6 codec bytes
  header[11] = 0;
  const uint8_t payload[5] = {1, 2, 3, 4, 5};
  uint32_t length = 0;
  uint32_t unit = 0;
  const uint8_t first[3] = {7, 7, 7};
  ASSERT_TRUE(session_->AppendBlobChecked(length, unit, first, 3, 1, 0));
  // Units are 16 bytes. The 3-byte blob took unit 0, the 30 header bytes take units 1 and 2 and
  // the payload unit 3. The result is the unit where the header starts.
  EXPECT_EQ(session_->AppendMedia(header, codec, payload, 5, 2, 0), 1u);
  EXPECT_EQ(session_->RunUnits, 4u);  // 1 + 2 + 1
  session_->FlushBlobBuffer();
  // The run holds 64 bytes, but the flush moves the position on by a whole 4096.
  EXPECT_EQ(writer_->Position, 8192u);
  const std::vector<uint8_t> run = FileBytes(4096, 64);
  std::vector<uint8_t> expected(64, 0);
  expected[0] = expected[1] = expected[2] = 7;
  std::memcpy(&expected[16], header, 24);
  std::memcpy(&expected[40], codec, 6);
  // The header piece starts at 16 and fills two units, so the payload starts at 16 + 32 = 48 and
  // not right behind the last codec byte at 45.
  std::memcpy(&expected[48], payload, 5);
  EXPECT_EQ(run, expected);
  // A longer header length is cut to the 80 bytes of the rebuilt header.
  header[10] = 200;
  // 80 bytes are five units and the empty payload adds none, so the run grows from 4 to 9.
  EXPECT_EQ(session_->AppendMedia(header, codec, payload, 0, 3, 0), 4u);
  EXPECT_EQ(session_->RunUnits, 9u);
}

TEST_F(Session, EmptyAndNullBlobsTakeNoUnits) {
  // Both start at 1 so that the zeros checked below must have been written.
  uint32_t length = 1;
  uint32_t unit = 1;
  const uint8_t data[17] = {};
  EXPECT_TRUE(session_->AppendBlobColumn(length, unit, true, data, 17, 0, 0));
  EXPECT_EQ(length + unit, 0u);
  EXPECT_TRUE(session_->AppendBlobChecked(length, unit, nullptr, 17, 0, 0));
  EXPECT_TRUE(session_->AppendBlobChecked(length, unit, data, 0, 0, 0));
  EXPECT_EQ(session_->RunUnits, 0u);
  EXPECT_TRUE(session_->AppendBlobColumn(length, unit, false, data, 17, 0, 0));
  EXPECT_EQ(length, 17u);
  EXPECT_EQ(session_->RunUnits, 2u);
  uint32_t padded = 0;
  // Two of the four units are taken, which leaves 32 bytes. A blob of 33 pads to 48 and is
  // refused, but its padded size is still reported.
  session_->RunLimitUnits = 4;
  EXPECT_TRUE(session_->CanAppendBlob(32, padded));
  EXPECT_EQ(padded, 32u);
  EXPECT_FALSE(session_->CanAppendBlob(33, padded));
  EXPECT_EQ(padded, 48u);
  EXPECT_TRUE(session_->CanAppendBlob(0, padded));
}

TEST_F(Session, TheFirstClusterLandsInTheFileHeader) {
  AddSlot();
  session_->EndCluster(true);
  const std::vector<uint8_t> bytes = FileBytes(0, 4096);
  TBackupFileHeader stored;
  std::memcpy(&stored, bytes.data(), 4096);
  EXPECT_EQ(stored.FirstCluster, 4096u);
  // Both sums start at byte 20. The CRC-32C ends at byte 4076, the CRC-32 at the end of the
  // header, 4096.
  EXPECT_EQ(stored.Crc32c, BackupCrc32c(bytes.data() + 20, 4056));
  EXPECT_EQ(stored.Crc32, BackupCrc32(bytes.data() + 20, 4076));
  EXPECT_EQ(FileHeaderCheck(stored, TBackupLayout::kPlatform), kHeaderCheckOk);
  const std::vector<uint8_t> cluster = FileBytes(4096, 4096);
  TPlxClusterHeader header;
  std::memcpy(&header, cluster.data(), 4096);
  EXPECT_TRUE(ClusterHeaderIsValid(header, stored, 4096));
  EXPECT_EQ(header.SessionStart, 777u);
}

TEST(SessionBuffers, AFailedAllocationRaisesOutOfMemoryFromTheSessionsCreation) {
  // The child's exit code tells what happened: 0 the expected error, 1 no exception, 2 another
  // system error, 3 another exception type, 4 the memory size could not be read. _Exit leaves at
  // once, without running destructors under the tight limit.
  EXPECT_EXIT(
      {
        Zantor::ReferencePointer<TZBKBackupWriter> writer(new TZBKBackupWriter);
        TBackupFileHeader header;
        // Room for what is mapped now and a little more, not for the 32 MiB cluster area.
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        FILE* statm = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(4);
        std::fclose(statm);
        limit.rlim_cur = pages * 4096 + (8u << 20);
        setrlimit(RLIMIT_AS, &limit);
        try {
          TBackupClusterWriter session(*writer, header, nullptr);
          std::_Exit(1);
        } catch (const Zantor::SystemException& error) {
          const bool named = std::string(error.what()).find("TVirtualBuffer::TVirtualBuffer") != std::string::npos;
          std::_Exit(error.ErrorCode() == 8 && named ? 0 : 2);
        } catch (...) {
          std::_Exit(3);
        }
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
