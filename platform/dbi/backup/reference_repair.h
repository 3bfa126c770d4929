#pragma once

#include <cstdint>

#include "platform/dbi/backup/backup_format.h"

namespace BackupWriter {
class TPrivacyEncoder;
}
struct TBackupRecordContext;

// A predicted picture whose reference lies before the backed-up stretch is
// made self-contained: the missing key picture (sub-classes 4, 9, 11) or
// chain (7, 8, 10) is fetched from the server and appended to the sample's
// blob as further chunks, the record becoming DifferentialType 4. With a
// privacy transcoder on the channel the fetched pictures only feed its
// decoder. Self-contained pictures are noted as the channel's recent keys.

inline constexpr uint32_t kNextChunkOffset = 36;

enum class TRepairOutcome {
  kPlainWrite,  // nothing done here: write the sample plainly
  kWritten,     // the repaired blob is appended and the record's blob set
  kRunFull,     // the repaired blob would pass the run's limit
};

// `blob` (length K) is the sample's own data; the record holds the row's
// fields (MediaClass, sub-class, DifferentialType, ChannelID).
TRepairOutcome RepairReference(TPlxSamplesRecord& record, uint64_t sample_id, uint64_t back_link, const uint8_t* blob,
                               uint32_t length, BackupWriter::TPrivacyEncoder& state, TBackupRecordContext& context);
