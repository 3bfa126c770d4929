#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/media_chunks.h"
#include "platform/dbi/backup/plx_vca.h"
#include "platform/dbi/backup/shrink.h"

class TBackupClusterWriter;

inline constexpr const char* kPrivacyTranscoderMissing =
    "Privacy transcoder could not be initialized. PlxVCA.dll is required for privacy reencoding!";
inline constexpr const char* kDecompressOnlyPrefix = "BackupWriter::TPrivacyEncoder::DecompressOnly(): ";
inline constexpr const char* kWriteMaskedPrefix = "BackupWriter::TPrivacyEncoder::WriteVideoMediaMasked(): ";
inline constexpr size_t kRecentKeyCount = 8;

// PrivacyStatus
inline constexpr int32_t kPrivacyNone = 0;
inline constexpr int32_t kPrivacyReencoded = 1;
inline constexpr int32_t kPrivacyNotApplied = 2;

namespace BackupWriter {

// The per-channel state of a backup session: shrink mode, reference
// bookkeeping and privacy re-encoding.
class TPrivacyEncoder {
 public:
  TPrivacyEncoder(std::u16string privacy_masking_settings, std::u16string dewarp_settings);
  ~TPrivacyEncoder();
  TPrivacyEncoder(const TPrivacyEncoder&) = delete;
  TPrivacyEncoder& operator=(const TPrivacyEncoder&) = delete;

  // Re-encoding off: status 2. Else a transcoder of the library's factory
  // (none: the framework exception kPrivacyTranscoderMissing); Init true keeps
  // it (status 1), false releases it (status 2).
  void InitTranscoder(bool reencode_enabled, uint8_t quality);
  void ConfigureShrink(int32_t mode, int32_t interval_value, int32_t count_value) {
    Shrink.ConfigureShrink(mode, interval_value, count_value);
  }
  bool ShrinkAccepts(const TShrinkSample& sample) { return Shrink.ShrinkAccepts(sample); }
  // A self-contained picture written: one of the last eight.
  void NoteKeySample(uint64_t sample_id);
  // False when the reference is one of the last eight or the last anchor.
  bool ReferenceMissing(uint64_t back_link) const;
  // The chunk to the transcoder's decoder only; errors logged; 0.
  int32_t DecompressOnly(const uint8_t* chunk, uint32_t length);
  // The blob re-encoded and appended with IV = sample_id, the record's
  // MediaSubClass, DifferentialType, blob length, unit and BackLink set from
  // the output; errors logged, the record left for the caller to complete; 0.
  int32_t WriteVideoMediaMasked(TPlxSamplesRecord& record, uint64_t sample_id, TBackupClusterWriter& session,
                                uint32_t length, const uint8_t* blob);
  bool HasTranscoder() const { return Transcoder != nullptr; }

  TShrinkController Shrink;
  std::deque<uint64_t> RecentKeys;
  uint64_t LastAnchor = 0;
  uint64_t LastRepaired = 0;
  int32_t PrivacyStatus = kPrivacyNone;
  // The channel has privacy masking settings, but nothing tells whether its
  // pictures must be masked: its samples are not written.
  bool MaskingUndecided = false;
  std::u16string PrivacyMaskingSettings;
  std::u16string DewarpSettings;
  uint64_t LastTranscodedKey = 0;
  IPlxPrivacyTranscoder* Transcoder = nullptr;
  // Where error lines go (a "BW" debug line at level 18 unless replaced).
  std::function<void(const std::string&)> ErrorLog;

 private:
  void LogError(const char* prefix, const char* text);
  void WriteMasked(TPlxSamplesRecord& record, uint64_t sample_id, TBackupClusterWriter& session, uint32_t length,
                   const uint8_t* blob);
};

}  // namespace BackupWriter
