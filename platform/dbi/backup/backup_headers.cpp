#include "platform/dbi/backup/backup_headers.h"

#include <cstring>

#include "platform/dbi/backup/checksums.h"
#include "platform/dbi/backup/encrypter.h"

namespace {

constexpr size_t kCrcStart = 20;

void CopyDescriptorParts(uint8_t* first, uint8_t* second, const uint8_t* descriptor) {
  std::memcpy(first, descriptor + 16, 16);
  std::memcpy(second, descriptor + 32, 16);
}

}  // namespace

void BuildFileHeader(TBackupFileHeader& header, const TDBIEncrypter* encrypter, uint32_t flags,
                     uint64_t user_block_reserved, uint32_t user_block_length, uint32_t user_block_crc,
                     const uint8_t* identifier, uint64_t creation_time, const uint8_t fresh_id[16]) {
  header = TBackupFileHeader{};
  std::memcpy(header.Magic, kBackupFormatGuid.data(), 16);
  header.HeaderSize = kBackupFileHeaderSize;
  header.CreationTime = creation_time;
  if (encrypter != nullptr && encrypter->HasKeyID) {
    std::memcpy(header.FileId, encrypter->KeyID, 16);
    flags |= kBackupFlagKeyFromIdentifier;
  } else {
    std::memcpy(header.FileId, fresh_id, 16);
    flags &= ~kBackupFlagKeyFromIdentifier;
  }
  header.Version = flags == 0 ? kBackupVersionPlain : kBackupVersionFlagged;
  header.CipherKind = encrypter != nullptr ? encrypter->Kind : kBackupCipherNone;
  header.Flags = flags;
  header.UserBlockReserved = user_block_reserved;
  header.UserBlockPosition = kUserBlockPosition;
  header.UserBlockLength = user_block_length;
  header.UserBlockCrc = user_block_crc;
  if (identifier != nullptr) std::memcpy(header.BackupId, identifier, 16);
  std::memcpy(header.Trailer, kBackupTrailerGuid.data(), 16);
}

void AddTableDirectory(TBackupFileHeader& header) {
  header.TableCount = kBackupTableCount;
  for (size_t i = 0; i < kBackupTableCount; ++i) {
    TBackupTableEntry& entry = header.Tables[i];
    entry = TBackupTableEntry{};
    entry.Kind = kBackupTableDirectory[i].kind;
    entry.One = 1;
    entry.RecordSize = kBackupTableDirectory[i].record_size;
    std::strncpy(entry.Name, kBackupTableDirectory[i].name, sizeof entry.Name - 1);
  }
}

void FinalizeFileHeader(TBackupFileHeader& header, uint64_t first_cluster) {
  header.FirstCluster = first_cluster;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
  header.Crc32c = BackupCrc32c(bytes + kCrcStart, offsetof(TBackupFileHeader, Crc32c) - kCrcStart);
  header.Crc32 = BackupCrc32(bytes + kCrcStart, kBackupFileHeaderSize - kCrcStart);
}

void SealPlxHeader(void* header) {
  auto* bytes = static_cast<uint8_t*>(header);
  const uint32_t crc = BackupCrc32c(bytes + kCrcStart, kPlxHeaderSize - kCrcStart);
  std::memcpy(bytes + 16, &crc, 4);
}

void BuildClusterHeader(TPlxClusterHeader& header, const TBackupFileHeader& file_header, const uint8_t* descriptor,
                        uint64_t own_position, uint64_t data_start, uint64_t run_base, uint16_t slot_count,
                        uint32_t sequence, uint64_t session_start) {
  header = TPlxClusterHeader{};
  std::memcpy(header.Magic, kPlxClusterGuid.data(), 16);
  header.HeaderSize = kPlxHeaderSize;
  std::memcpy(header.FileId, file_header.FileId, 16);
  CopyDescriptorParts(header.Source1, header.Source2, descriptor);
  header.OwnPosition = own_position;
  header.NextCluster = 0;
  header.DataStart = data_start;
  header.RunBase = run_base;
  header.SlotSize = kSlotDataSize;
  header.SlotCount = slot_count;
  header.Sequence = sequence;
  header.SessionStart = session_start;
  SealPlxHeader(&header);
}

void BuildSlotHeader(TPlxSlotHeader& header, const TBackupFileHeader& file_header, const uint8_t* descriptor,
                     uint8_t slot_index, uint8_t table_kind, uint16_t record_size) {
  header = TPlxSlotHeader{};
  std::memcpy(header.Magic, kPlxSlotGuid.data(), 16);
  header.HeaderSize = kPlxHeaderSize;
  CopyDescriptorParts(header.Source1, header.Source2, descriptor);
  std::memcpy(header.FileId, file_header.FileId, 16);
  header.SlotSize = kSlotDataSize;
  header.Index = slot_index;
  header.Type = table_kind;
  header.RecordSize = record_size;
}
