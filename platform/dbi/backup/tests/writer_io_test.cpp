#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "compat/tests/temp_dir.h"
#include "framework/base/exception.h"
#include "platform/dbi/backup/blob_write_buffer.h"
#include "platform/dbi/backup/cluster_writer.h"
#include "platform/dbi/backup/slot_write_buffer.h"
#include "platform/dbi/backup/writer_io.h"

namespace {

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A writer over a fresh file in a temporary folder.
class WriterFixture : public ::testing::Test {
 protected:
  void Open(bool overlapped) {
    writer_ = new TZBKBackupWriter;
    writer_->Stream = new TDBIBackupFile(Wide(temp_ / "out.bak"), Zantor::kGenericRead | Zantor::kGenericWrite, 0,
                                         Zantor::kCreateAlways, 0);
    writer_->Stream->Overlapped = overlapped;
  }
  uint64_t StreamPointer() { return writer_->Stream->Seek(0, Zantor::kSeekCurrent); }

  compat::testing::TempDir temp_;
  Zantor::ReferencePointer<TZBKBackupWriter> writer_;
};

TEST(WriterLimits, SmallLimitsAreRaisedAndZeroMeansNone) {
  struct Case {
    uint64_t size, rate, stored_size, stored_rate;
  };
  const Case cases[] = {{1, 1, 30000000, 100000},
                        {0, 0, 0, 0},
                        {30000000, 100000, 30000000, 100000},
                        {29999999, 99999, 30000000, 100000},
                        {30000001, 100001, 30000001, 100001}};
  Zantor::ReferencePointer<TZBKBackupWriter> writer(new TZBKBackupWriter);
  for (const Case& c : cases) {
    writer->SetFileLimits(c.size, c.rate);
    EXPECT_EQ(writer->MaxFileSize, c.stored_size) << c.size;
    EXPECT_EQ(writer->MaxBytesPerSecond, c.stored_rate) << c.rate;
  }
}

TEST(WriterLimits, ConstructionDefaults) {
  Zantor::ReferencePointer<TZBKBackupWriter> writer(new TZBKBackupWriter);
  EXPECT_TRUE(writer->SeekPending);
  EXPECT_EQ(writer->WriteBufferSize, 0x200000u);
  EXPECT_EQ(writer->Progress.Size, 56u);
  EXPECT_EQ(writer->AbortRequested.load(), 0);
}

TEST_F(WriterFixture, AnEmptySynchronousAppendSeeksButWritesNothing) {
  Open(false);
  writer_->Position = 8192;
  writer_->Append(writer_->HeaderIo, nullptr, 0);
  EXPECT_EQ(StreamPointer(), 8192u);
  EXPECT_EQ(writer_->Position, 8192u);
  EXPECT_FALSE(writer_->SeekPending);
  EXPECT_EQ(writer_->Stream->Size(), 0u);
  // Without a pending seek the stream pointer is taken as it stands.
  writer_->Stream->SeekTo(0);
  const char bytes[4] = {1, 2, 3, 4};
  writer_->Append(writer_->HeaderIo, bytes, 4);
  EXPECT_EQ(writer_->Position, 8196u);
  EXPECT_EQ(writer_->Stream->Size(), 4u);
}

TEST_F(WriterFixture, PositionedWritesMarkASeekAndAppendsFollowThePosition) {
  for (const bool overlapped : {false, true}) {
    Open(overlapped);
    writer_->SetPosition(4096);
    EXPECT_FALSE(writer_->SeekPending);
    const std::vector<uint8_t> page(4096, 0x5A);
    writer_->WriteAt(writer_->HeaderIo, 0, page.data(), 4096);
    EXPECT_EQ(writer_->SeekPending, !overlapped);
    EXPECT_EQ(writer_->Position, 4096u);
    const std::vector<uint8_t> more(100, 0x66);
    writer_->Append(writer_->HeaderIo, more.data(), 100);
    EXPECT_EQ(writer_->Position, 4196u);
    std::vector<uint8_t> back(4196);
    writer_->ReadAt(writer_->HeaderIo, 0, back.data(), 4196);
    writer_->HeaderIo.GetOverlappedResult();
    EXPECT_EQ(back[4095], 0x5A);
    EXPECT_EQ(back[4096], 0x66);
    EXPECT_EQ(back[4195], 0x66);
  }
}

TEST_F(WriterFixture, ShortReadsRaiseInBothModes) {
  Open(false);
  uint8_t buffer[16];
  try {
    writer_->ReadAt(writer_->HeaderIo, 0, buffer, 16);
    FAIL() << "no exception";
  } catch (const Zantor::ZantorException& error) {
    EXPECT_NE(std::string(error.what()).find("THugeStream::ReadBuffer"), std::string::npos) << error.what();
  }
  Open(true);
  EXPECT_THROW(writer_->ReadAt(writer_->HeaderIo, 0, buffer, 16), Zantor::ZantorException);
}

bool Refuse(void*, const TClusterProgress*) { return false; }
bool ThrowOnSample(void*, uint32_t, const TBackupProgress*) { throw std::runtime_error("sample"); }
bool ThrowOnSpace(void*, const TDiskSpaceRequest*) { throw std::runtime_error("space"); }
bool ThrowOnCluster(void*, const TClusterProgress*) { throw 7; }

struct Seen {
  TClusterProgress cluster;
  TDiskSpaceRequest space;
};
bool KeepCluster(void* user, const TClusterProgress* record) {
  static_cast<Seen*>(user)->cluster = *record;
  return true;
}
bool KeepSpace(void* user, const TDiskSpaceRequest* request) {
  static_cast<Seen*>(user)->space = *request;
  return true;
}

TEST(WriterCallbacks, AbsentAndThrowingCallbacksCountAsTheirDefault) {
  Zantor::ReferencePointer<TZBKBackupWriter> writer(new TZBKBackupWriter);
  EXPECT_TRUE(writer->CallSampleCallback());
  EXPECT_FALSE(writer->AskForDiskSpace(1, 1));
  writer->ReportClusterProgress();
  EXPECT_EQ(writer->AbortRequested.load(), 0);

  writer->SampleCallback.Function = ThrowOnSample;
  writer->DiskSpaceCallback.Function = ThrowOnSpace;
  writer->ClusterCallback.Function = ThrowOnCluster;
  EXPECT_TRUE(writer->CallSampleCallback());
  EXPECT_FALSE(writer->AskForDiskSpace(1, 1));
  writer->ReportClusterProgress();
  EXPECT_EQ(writer->AbortRequested.load(), 0);

  writer->ClusterCallback.Function = Refuse;
  writer->ReportClusterProgress();
  EXPECT_EQ(writer->AbortRequested.load(), 1);
}

TEST(WriterCallbacks, RecordsCarryTheirSizesAndTheProgressFields) {
  Zantor::ReferencePointer<TZBKBackupWriter> writer(new TZBKBackupWriter);
  Seen seen;
  writer->ClusterCallback = {KeepCluster, &seen};
  writer->DiskSpaceCallback = {KeepSpace, &seen};
  writer->Position = 0x123456789;
  writer->Progress.SamplesWritten = 42;
  writer->Progress.SampleID = -5;
  writer->Progress.Time = 0xABCDEF;
  writer->ReportClusterProgress();
  uint8_t bytes[40];
  std::memcpy(bytes, &seen.cluster, 40);
  const uint8_t expected[40] = {40, 0, 0, 0, 0, 0, 0, 0, 0x89, 0x67, 0x45, 0x23, 1, 0, 0, 0, 42, 0, 0, 0,
                                0,  0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, 40), 0);
  EXPECT_TRUE(writer->AskForDiskSpace(5000, 3000));
  EXPECT_EQ(seen.space.Size, 24u);
  EXPECT_EQ(seen.space.Zero, 0u);
  EXPECT_EQ(seen.space.Wanted, 5000u);
  EXPECT_EQ(seen.space.Required, 3000u);
}

TEST(BlobWriteBuffer, WholeUnitsThenOnePaddedUnit) {
  TDbiBlobWriteBuffer buffer(8192);
  EXPECT_EQ(buffer.CapacityUnits, 512u);
  std::vector<uint8_t> data(8192 + 40, 0xEE);
  EXPECT_EQ(buffer.Append(nullptr, data.data(), 17), 2u);
  EXPECT_EQ(buffer.Buffer.data[16], 0xEE);
  EXPECT_EQ(buffer.Buffer.data[17], 0);
  EXPECT_EQ(buffer.Buffer.data[31], 0);
  EXPECT_EQ(buffer.Append(nullptr, data.data(), 0), 0u);
  // 510 units left: a blob of 8200 bytes takes 510 whole units, the rest waits.
  EXPECT_EQ(buffer.Append(nullptr, data.data(), 8200), 510u);
  EXPECT_EQ(buffer.FreeUnits(), 0u);
  EXPECT_EQ(buffer.Append(nullptr, data.data(), 1), 0u);
}

TEST(BlobWriteBuffer, EncryptsExactlyTheNewUnits) {
  TDbiBlobWriteBuffer buffer(8192);
  const uint8_t key[3] = {1, 2, 3};
  Zantor::ReferencePointer<TDBIEncrypter> encrypter(CreateEncrypter(key, 3, kEncrypterSalsa20, nullptr));
  Zantor::ReferencePointer<TDBIEncrypter> check(CreateEncrypter(key, 3, kEncrypterSalsa20, nullptr));
  std::vector<uint8_t> data(40, 0x11);
  encrypter->SetPosition(9);
  buffer.Append(encrypter.Get(), data.data(), 16);
  buffer.Append(encrypter.Get(), data.data(), 20);
  // One unit, then two (the second zero-padded), one key stream.
  std::vector<uint8_t> expected(48, 0x11);
  std::memset(expected.data() + 36, 0, 12);
  check->SetPosition(9);
  check->Encrypt(expected.data(), 48);
  EXPECT_EQ(std::memcmp(buffer.Buffer.data, expected.data(), 48), 0);
  EXPECT_EQ(buffer.Buffer.data[48], 0);
}

TEST(SlotWriteBuffer, PredictionAndTheLastSlot) {
  TSlotWriteBuffer slots;
  TBackupFileHeader file_header;
  uint8_t descriptor[kSessionDescriptorSize] = {};
  TBackupSlotState state;
  EXPECT_EQ(slots.PredictedClusterBytes(0), 4096u);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(slots.AllocateSlot(kKindSamples, 72, state, file_header, descriptor));
  EXPECT_EQ(slots.PredictedClusterBytes(100), 806912u);
  EXPECT_EQ(state.Header->Index, 2);
  EXPECT_EQ(state.Header->RecordSize, 72);
  EXPECT_EQ(state.Data, slots.SlotData(2));
  for (int i = 3; i < 127; ++i) ASSERT_TRUE(slots.AllocateSlot(kKindEvents, 64, state, file_header, descriptor));
  EXPECT_FALSE(slots.AllocateSlot(kKindEvents, 64, state, file_header, descriptor));
  EXPECT_EQ(slots.SlotCount, 127);
}

}  // namespace
