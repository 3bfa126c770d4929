#include "platform/dbi/backup/format_checks.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/dbi/backup/checksums.h"

using namespace MirraneCompatibility;

namespace {

bool Is(const uint8_t (&stored)[16], const TStoredGuid& guid) { return std::memcmp(stored, guid.data(), 16) == 0; }

bool SameFile(const uint8_t (&stored)[16], const TBackupFileHeader& file_header) {
  return std::memcmp(stored, file_header.FileId, 16) == 0;
}

// The checksum of a header over +20 up to its end.
template <class H>
const uint8_t* After20(const H& header) {
  return reinterpret_cast<const uint8_t*>(&header) + 20;
}

template <class R>
constexpr bool kOlderRecord = std::is_same_v<R, TCompatSamplesRecord> || std::is_same_v<R, TCompatEventsRecord> ||
                              std::is_same_v<R, TCompatEventDataRecord> || std::is_same_v<R, TCompatEventTypesRecord> ||
                              std::is_same_v<R, TCompatMediaChannelsRecord>;

}  // namespace

int32_t FileHeaderCheck(const TBackupFileHeader& header, TBackupLayout layout) {
  if (!Is(header.Magic, kBackupFormatGuid) || header.HeaderSize != kBackupFileHeaderSize ||
      header.Crc32 != BackupCrc32(After20(header), kBackupFileHeaderSize - 20)) {
    return kHeaderNotABackupFile;
  }
  if (layout == TBackupLayout::kPlatform) {
    const bool ok = Is(header.Trailer, kBackupTrailerGuid) &&
                    (header.Version == kBackupVersionPlain || header.Version == kBackupVersionFlagged) &&
                    header.Crc32c == BackupCrc32c(After20(header), offsetof(TBackupFileHeader, Crc32c) - 20);
    return ok ? kHeaderCheckOk : kHeaderOtherLayout;
  }
  return header.Version == kCompatVersionPlain || header.Version == kCompatVersionFlagged ? kHeaderCheckOk
                                                                                          : kHeaderOtherLayout;
}

bool KeyFromFileIdentity(const TBackupFileHeader& header, TBackupLayout layout) {
  const uint32_t flagged = layout == TBackupLayout::kPlatform ? kBackupVersionFlagged : kCompatVersionFlagged;
  return header.Version == flagged && (header.Flags & kBackupFlagKeyFromIdentifier) != 0;
}

bool ClusterHeaderIsValid(const TPlxClusterHeader& header, const TBackupFileHeader& file_header,
                          uint64_t expected_position) {
  return Is(header.Magic, kPlxClusterGuid) && header.HeaderSize == kPlxHeaderSize &&
         std::find(kAcceptedSlotSizes.begin(), kAcceptedSlotSizes.end(), header.SlotSize) != kAcceptedSlotSizes.end() &&
         header.SlotCount <= kMaxSlotsPerCluster && SameFile(header.FileId, file_header) &&
         header.OwnPosition == expected_position && header.Crc32c == BackupCrc32c(After20(header), kPlxHeaderSize - 20);
}

bool ClusterHeaderIsValid(const TCompatClusterHeader& header, const TBackupFileHeader& file_header,
                          uint64_t expected_position) {
  return Is(header.Magic, kCompatClusterGuid) && header.HeaderSize == kCompatHeaderSize &&
         header.SlotSize == kCompatSlotDataSize && SameFile(header.FileId, file_header) &&
         header.OwnPosition == expected_position &&
         header.Crc32 == BackupCrc32(After20(header), kCompatHeaderSize - 20);
}

bool SlotHeaderIsValid(const TPlxSlotHeader& header, const TBackupFileHeader& file_header,
                       const TPlxClusterHeader& cluster_header, uint32_t slot_index) {
  return Is(header.Magic, kPlxSlotGuid) && SameFile(header.FileId, file_header) &&
         header.HeaderSize == kPlxHeaderSize && header.Index == slot_index &&
         header.SlotSize == cluster_header.SlotSize && header.RecordSize >= kMinSlotRecordSize &&
         header.RecordSize <= kMaxSlotRecordSize && header.Crc32c == BackupCrc32c(After20(header), kPlxHeaderSize - 20);
}

bool SlotHeaderIsValid(const TCompatSlotHeader& header, const TBackupFileHeader& file_header,
                       const TCompatClusterHeader& cluster_header, uint32_t slot_index) {
  return Is(header.Magic, kCompatSlotGuid) && SameFile(header.FileId, file_header) &&
         header.HeaderSize == kCompatHeaderSize && header.Index == slot_index &&
         header.SlotSize == cluster_header.SlotSize &&
         header.Crc32 == BackupCrc32(After20(header), kCompatHeaderSize - 20);
}

bool StoredTimeIsValid(const TStoredDateTime& time) {
  return time.Bias >= -kMaxStoredBias && time.Bias <= kMaxStoredBias && time.Milliseconds() <= kMaxStoredMilliseconds;
}

template <class R>
bool RecordIsValid(const void* record, uint32_t size) {
  if (record == nullptr || size < kMinRecordCheckSize) return false;
  const auto* bytes = static_cast<const uint8_t*>(record);
  if constexpr (kOlderRecord<R>) {
    uint16_t stored;
    std::memcpy(&stored, bytes, sizeof stored);
    if (stored != BackupCrc16(bytes + 2, size - 2)) return false;
  } else {
    uint32_t stored;
    std::memcpy(&stored, bytes, sizeof stored);
    if (stored != BackupCrc32c(bytes + 4, size - 4)) return false;
  }
  if constexpr (R::kTimeCheckOffset >= 0) {
    // A record too short to hold its time fails.
    if (size < uint32_t(R::kTimeCheckOffset) + sizeof(TStoredDateTime)) return false;
    TStoredDateTime time;
    std::memcpy(&time, bytes + R::kTimeCheckOffset, sizeof time);
    if (!StoredTimeIsValid(time)) return false;
  }
  return true;
}

template bool RecordIsValid<TPlxSamplesRecord>(const void*, uint32_t);
template bool RecordIsValid<TPlxEventsRecord>(const void*, uint32_t);
template bool RecordIsValid<TPlxEventDataRecord>(const void*, uint32_t);
template bool RecordIsValid<TPlxVCADataRecord>(const void*, uint32_t);
template bool RecordIsValid<TPlxEventTypesRecord>(const void*, uint32_t);
template bool RecordIsValid<TPlxMediaChannelsRecord>(const void*, uint32_t);
template bool RecordIsValid<TCompatSamplesRecord>(const void*, uint32_t);
template bool RecordIsValid<TCompatEventsRecord>(const void*, uint32_t);
template bool RecordIsValid<TCompatEventDataRecord>(const void*, uint32_t);
template bool RecordIsValid<TCompatEventTypesRecord>(const void*, uint32_t);
template bool RecordIsValid<TCompatMediaChannelsRecord>(const void*, uint32_t);
