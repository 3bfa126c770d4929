#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/backup_headers.h"
#include "platform/dbi/backup/checksums.h"
#include "platform/dbi/backup/index_records.h"

// A plain platform file of the project's header builders: one cluster at
// 4096 whose one Samples slot holds the records (SampleID i + 1, ChannelID
// channels[i], or 2 without channels; with `times`, Time times[i] and
// TimeStamp 10 i - 30, else 13,000,000,000,000 ms and 0); `sound[i]` false
// stores record i with a wrong checksum.
inline std::vector<uint8_t> SamplesFile(const std::vector<bool>& sound, const std::vector<uint64_t>& channels = {},
                                        const std::vector<TStoredDateTime>& times = {}) {
  constexpr uint64_t kCluster = kBackupPageSize;
  const uint8_t descriptor[kSessionDescriptorSize] = {};
  const uint8_t fresh_id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  TBackupFileHeader file{};
  BuildFileHeader(file, nullptr, 0, 0, 0, 0, nullptr, 0, fresh_id);
  AddTableDirectory(file);
  FinalizeFileHeader(file, kCluster);
  const uint64_t data_start = kCluster + 2 * kBackupPageSize;
  std::vector<uint8_t> bytes(data_start + kSlotDataSize);
  TPlxClusterHeader cluster{};
  BuildClusterHeader(cluster, file, descriptor, kCluster, data_start, kCluster, 1, 0, 0);
  TPlxSlotHeader slot{};
  BuildSlotHeader(slot, file, descriptor, 0, kKindSamples, sizeof(TPlxSamplesRecord));
  TSamplesIndexRecord index;
  const TSlotDataArea area{bytes.data() + data_start, kSlotDataSize, uint32_t(sound.size() * 72)};
  for (size_t i = 0; i < sound.size(); ++i) {
    TPlxSamplesRecord record{};
    record.SampleID = TDbeInt48::FromBits(i + 1);
    record.ChannelID = TDbeInt48::FromBits(channels.empty() ? 2 : channels[i]);
    const uint64_t milliseconds = 13'000'000'000'000;
    record.Time.Low = uint32_t(milliseconds);
    record.Time.High = uint16_t(milliseconds >> 32);
    if (!times.empty()) {
      record.Time = times[i];
      record.TimeStamp = int64_t(i) * 10 - 30;
    }
    record.Crc32c = BackupCrc32c(reinterpret_cast<const uint8_t*>(&record) + 4, sizeof record - 4);
    if (!sound[i]) record.Crc32c ^= 1;
    std::memcpy(bytes.data() + data_start + i * sizeof record, &record, sizeof record);
    index.Add(record, area);
  }
  slot.RecordCount = uint32_t(sound.size());
  std::memcpy(slot.IndexRecord, &index, sizeof index);
  SealPlxHeader(&slot);
  std::memcpy(bytes.data(), &file, sizeof file);
  std::memcpy(bytes.data() + kCluster, &cluster, sizeof cluster);
  std::memcpy(bytes.data() + kCluster + kBackupPageSize, &slot, sizeof slot);
  return bytes;
}
