#pragma once

#include <cstdint>

#include "platform/dbi/backup/backup_format.h"

// Builders of the three headers the writer stores (layouts in backup_format.h).

class TDBIEncrypter;

inline constexpr uint32_t kSessionDescriptorSize = 512;

// The file header before its table directory and its first cluster: the
// file identifier is the encrypter's key identifier with flags bit 0 when the
// key comes from it, else `fresh_id` with bit 0 cleared; the version follows
// the resulting flags. `identifier` null gives 16 zero bytes.
void BuildFileHeader(TBackupFileHeader& header, const TDBIEncrypter* encrypter, uint32_t flags,
                     uint64_t user_block_reserved, uint32_t user_block_length, uint32_t user_block_crc,
                     const uint8_t* identifier, uint64_t creation_time, const uint8_t fresh_id[16]);

// The six tables of the writer as the header's directory.
void AddTableDirectory(TBackupFileHeader& header);

// First cluster at +56, then the CRC-32C at +4076, then the CRC-32 at +16.
void FinalizeFileHeader(TBackupFileHeader& header, uint64_t first_cluster);

// A sealed cluster header with next 0; descriptor: the session's 512 bytes.
void BuildClusterHeader(TPlxClusterHeader& header, const TBackupFileHeader& file_header, const uint8_t* descriptor,
                        uint64_t own_position, uint64_t data_start, uint64_t run_base, uint16_t slot_count,
                        uint32_t sequence, uint64_t session_start);

// The CRC-32C of +20 .. +4095 at +16 of a cluster or slot header.
void SealPlxHeader(void* header);

// A slot header without records; its checksum is set when the cluster is written.
void BuildSlotHeader(TPlxSlotHeader& header, const TBackupFileHeader& file_header, const uint8_t* descriptor,
                     uint8_t slot_index, uint8_t table_kind, uint16_t record_size);
