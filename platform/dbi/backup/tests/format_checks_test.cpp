#include "platform/dbi/backup/format_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/checksums.h"

namespace {

using namespace MirraneCompatibility;

template <class R>
std::vector<uint8_t> Sealed(std::vector<uint8_t> bytes) {
  if constexpr (std::is_same_v<R, TCompatSamplesRecord> || std::is_same_v<R, TCompatEventsRecord> ||
                std::is_same_v<R, TCompatEventDataRecord> || std::is_same_v<R, TCompatEventTypesRecord> ||
                std::is_same_v<R, TCompatMediaChannelsRecord>) {
    const uint16_t crc = BackupCrc16(bytes.data() + 2, bytes.size() - 2);
    std::memcpy(bytes.data(), &crc, 2);
  } else {
    const uint32_t crc = BackupCrc32c(bytes.data() + 4, bytes.size() - 4);
    std::memcpy(bytes.data(), &crc, 4);
  }
  return bytes;
}

template <class R>
std::vector<uint8_t> WithTime(uint64_t milliseconds, int16_t bias, uint32_t size = sizeof(R)) {
  std::vector<uint8_t> bytes(size, 0x5A);
  if (R::kTimeCheckOffset >= 0 && size >= uint32_t(R::kTimeCheckOffset) + 8) {
    TStoredDateTime time;
    time.Low = uint32_t(milliseconds);
    time.High = uint16_t(milliseconds >> 32);
    time.Bias = bias;
    std::memcpy(bytes.data() + R::kTimeCheckOffset, &time, sizeof time);
  }
  return Sealed<R>(bytes);
}

template <class R>
void CheckRecordType(bool has_time) {
  SCOPED_TRACE(sizeof(R));
  const auto ok = WithTime<R>(kMaxStoredMilliseconds, 840);
  EXPECT_TRUE(RecordIsValid<R>(ok.data(), uint32_t(ok.size())));
  // The checksum covers every byte after it, up to the slot's record size.
  for (size_t at : {sizeof(R) - 1, size_t(5)}) {
    std::vector<uint8_t> flipped = ok;
    flipped[at] ^= 1;
    EXPECT_FALSE(RecordIsValid<R>(flipped.data(), uint32_t(flipped.size()))) << at;
  }
  std::vector<uint8_t> wrong_crc = ok;
  wrong_crc[0] ^= 0x80;
  EXPECT_FALSE(RecordIsValid<R>(wrong_crc.data(), uint32_t(wrong_crc.size())));
  const auto larger = WithTime<R>(1000, 0, 1024);
  EXPECT_TRUE(RecordIsValid<R>(larger.data(), 1024));
  // Times past 2200-01-01 or with a bias beyond 14 hours.
  for (auto [ms, bias] :
       {std::pair<uint64_t, int16_t>{kMaxStoredMilliseconds + 1, 0}, {1000, 841}, {1000, -841}, {0xFFFFFFFFFFFF, 0}}) {
    const auto bad = WithTime<R>(ms, bias);
    EXPECT_EQ(RecordIsValid<R>(bad.data(), uint32_t(bad.size())), !has_time) << ms << " " << bias;
  }
  const auto low = WithTime<R>(0, -840);
  EXPECT_TRUE(RecordIsValid<R>(low.data(), uint32_t(low.size())));
  // Fewer than 8 bytes never pass; a record too short to hold its time fails.
  const auto seven = Sealed<R>(std::vector<uint8_t>(7, 0));
  EXPECT_FALSE(RecordIsValid<R>(seven.data(), 7));
  const auto eight = Sealed<R>(std::vector<uint8_t>(8, 0));
  EXPECT_EQ(RecordIsValid<R>(eight.data(), 8), !has_time);
  EXPECT_FALSE(RecordIsValid<R>(nullptr, 72));
}

TEST(RecordChecks, EachTypeWithItsChecksumAndTime) {
  CheckRecordType<TPlxSamplesRecord>(true);
  CheckRecordType<TPlxEventsRecord>(true);
  CheckRecordType<TPlxEventDataRecord>(true);
  CheckRecordType<TPlxVCADataRecord>(false);
  CheckRecordType<TPlxEventTypesRecord>(false);
  CheckRecordType<TPlxMediaChannelsRecord>(false);
  CheckRecordType<TCompatSamplesRecord>(true);
  CheckRecordType<TCompatEventsRecord>(true);
  CheckRecordType<TCompatEventDataRecord>(true);
  CheckRecordType<TCompatEventTypesRecord>(false);
  CheckRecordType<TCompatMediaChannelsRecord>(false);
}

TEST(RecordChecks, TheTimeFieldOfEachType) {
  // A bad time anywhere but the checked field leaves the record valid.
  auto events = WithTime<TPlxEventsRecord>(5, 0);
  const TStoredDateTime bad{0, 0xFFFF, 0};
  std::memcpy(events.data() + offsetof(TPlxEventsRecord, StopTime), &bad, 8);
  events = Sealed<TPlxEventsRecord>(events);
  EXPECT_TRUE(RecordIsValid<TPlxEventsRecord>(events.data(), 64));
  std::memcpy(events.data() + offsetof(TPlxEventsRecord, StartTime), &bad, 8);
  events = Sealed<TPlxEventsRecord>(events);
  EXPECT_FALSE(RecordIsValid<TPlxEventsRecord>(events.data(), 64));
  EXPECT_EQ(TPlxSamplesRecord::kTimeCheckOffset, int(offsetof(TPlxSamplesRecord, Time)));
  EXPECT_EQ(TPlxEventDataRecord::kTimeCheckOffset, int(offsetof(TPlxEventDataRecord, EventDataTime)));
  EXPECT_EQ(TCompatSamplesRecord::kTimeCheckOffset, int(offsetof(TCompatSamplesRecord, Time)));
  EXPECT_EQ(TCompatEventsRecord::kTimeCheckOffset, int(offsetof(TCompatEventsRecord, StartTime)));
  EXPECT_EQ(TCompatEventDataRecord::kTimeCheckOffset, int(offsetof(TCompatEventDataRecord, EventDataTime)));
}

TBackupFileHeader FileHeader() {
  TBackupFileHeader h;
  for (int i = 0; i < 16; ++i) h.FileId[i] = uint8_t(i);
  return h;
}

template <class H>
void Seal(H& header, bool crc32c) {
  auto* bytes = reinterpret_cast<uint8_t*>(&header);
  const uint32_t crc =
      crc32c ? BackupCrc32c(bytes + 20, sizeof header - 20) : BackupCrc32(bytes + 20, sizeof header - 20);
  std::memcpy(bytes + 16, &crc, 4);
}

TEST(HeaderChecks, ClusterSlotCountsBeyondTheLayoutAreRefused) {
  const TBackupFileHeader file = FileHeader();
  TPlxClusterHeader c;
  std::memcpy(c.Magic, kPlxClusterGuid.data(), 16);
  c.HeaderSize = 4096;
  std::memcpy(c.FileId, file.FileId, 16);
  c.OwnPosition = 8192;
  c.SlotSize = kSlotDataSize;
  for (uint16_t n : {uint16_t(1), uint16_t(127), uint16_t(128), uint16_t(0xFFFF)}) {
    c.SlotCount = n;
    Seal(c, true);
    EXPECT_EQ(ClusterHeaderIsValid(c, file, 8192), n <= 127) << n;
  }
  c.SlotCount = 1;
  for (uint32_t size : {0x4000u, 0x8000u, 0x30000u, 0x100000u, 0x200000u}) {
    c.SlotSize = size;
    Seal(c, true);
    EXPECT_EQ(ClusterHeaderIsValid(c, file, 8192), size == 0x8000u || size == 0x100000u) << size;
  }
}

TEST(HeaderChecks, OlderSlotHeaders) {
  const TBackupFileHeader file = FileHeader();
  TCompatClusterHeader c;
  std::memcpy(c.Magic, kCompatClusterGuid.data(), 16);
  c.HeaderSize = 2048;
  std::memcpy(c.FileId, file.FileId, 16);
  c.OwnPosition = 4096;
  c.SlotSize = kCompatSlotDataSize;
  c.SlotCount = 255;
  Seal(c, false);
  EXPECT_TRUE(ClusterHeaderIsValid(c, file, 4096));
  EXPECT_FALSE(ClusterHeaderIsValid(c, file, 6144));
  TCompatSlotHeader s;
  std::memcpy(s.Magic, kCompatSlotGuid.data(), 16);
  s.HeaderSize = 2048;
  std::memcpy(s.FileId, file.FileId, 16);
  s.SlotSize = kCompatSlotDataSize;
  s.Index = 3;
  Seal(s, false);
  EXPECT_TRUE(SlotHeaderIsValid(s, file, c, 3));
  EXPECT_FALSE(SlotHeaderIsValid(s, file, c, 2));
  Seal(s, true);  // a CRC-32C where the layout has a CRC-32
  EXPECT_FALSE(SlotHeaderIsValid(s, file, c, 3));
}

}  // namespace
