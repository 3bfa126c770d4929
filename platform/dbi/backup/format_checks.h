#pragma once

#include <cstdint>

#include "platform/dbi/backup/backup_format.h"

// The rules by which a reader accepts the headers and records of a backup
// file. Headers are taken as read from the file (slot headers decrypted).

enum class TBackupLayout { kPlatform, kOlder };

inline constexpr int32_t kHeaderCheckOk = 0;
inline constexpr int32_t kHeaderNotABackupFile = 202;  // format GUID, size or CRC-32 of +20 .. +4095
inline constexpr int32_t kHeaderOtherLayout = 203;     // platform: trailer, version, CRC-32C; older: version

int32_t FileHeaderCheck(const TBackupFileHeader& header, TBackupLayout layout);

// True when the key comes from the file identifier (version 1001, older 1, and flags bit 0).
bool KeyFromFileIdentity(const TBackupFileHeader& header, TBackupLayout layout);

// GUID, size, slot size, file identifier, own position and checksum (and a
// slot count the layout can hold).
bool ClusterHeaderIsValid(const TPlxClusterHeader& header, const TBackupFileHeader& file_header,
                          uint64_t expected_position);
bool ClusterHeaderIsValid(const MirraneCompatibility::TCompatClusterHeader& header,
                          const TBackupFileHeader& file_header, uint64_t expected_position);

// GUID, file identifier, size, index, slot size, record size (platform 16 ..
// 1024) and checksum.
bool SlotHeaderIsValid(const TPlxSlotHeader& header, const TBackupFileHeader& file_header,
                       const TPlxClusterHeader& cluster_header, uint32_t slot_index);
bool SlotHeaderIsValid(const MirraneCompatibility::TCompatSlotHeader& header, const TBackupFileHeader& file_header,
                       const MirraneCompatibility::TCompatClusterHeader& cluster_header, uint32_t slot_index);

// A stored time a record check accepts: bias within -840 .. 840 minutes,
// milliseconds up to 2200-01-01 00:00 UTC.
bool StoredTimeIsValid(const TStoredDateTime& time);

// A stored record of `size` bytes (the slot's record size) as the type R of
// backup_format.h: at least 8 bytes, its checksum (platform: CRC-32C of the
// bytes after the first four; older: CRC-16 of +2 .. end) and, for the types
// that carry one, the time check of the field at R::kTimeCheckOffset.
template <class R>
bool RecordIsValid(const void* record, uint32_t size);
