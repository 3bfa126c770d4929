#include "platform/dbi/backup/privacy_encoder.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "framework/base/debug_out.h"
#include "framework/base/exception.h"
#include "platform/dbi/backup/bw_error_out.h"
#include "platform/dbi/backup/cluster_writer.h"

namespace {

constexpr uint32_t kMediaHeaderSize = 24;
constexpr uint32_t kVideoHeaderSize = 80;  // media header and codec part

uint32_t Read16(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8; }
uint32_t Read32(const uint8_t* at) { return Read16(at) | Read16(at + 2) << 16; }

// The descriptor of a chunk: the payload after the header length of bytes
// 10..11 up to the chunk size (or the piece's end when the size does not fit).
TPlxVcaMedia DescribeChunk(const uint8_t* chunk, uint32_t length) {
  if (chunk == nullptr || length < kVideoHeaderSize) throw Zantor::ZantorException("Invalid media chunk.", 0, 0);
  const uint32_t header_length = Read16(chunk + 10);
  const uint32_t chunk_size = Read32(chunk + 12);
  if (header_length < kMediaHeaderSize || header_length > length) {
    throw Zantor::ZantorException("Invalid media chunk.", 0, 0);
  }
  const uint32_t end = chunk_size >= header_length && chunk_size <= length ? chunk_size : length;
  return TPlxVcaMedia{end - header_length, chunk + header_length, chunk, chunk + kMediaHeaderSize};
}

}  // namespace

namespace BackupWriter {

TPrivacyEncoder::TPrivacyEncoder(std::u16string privacy_masking_settings, std::u16string dewarp_settings)
    : PrivacyMaskingSettings(std::move(privacy_masking_settings)), DewarpSettings(std::move(dewarp_settings)) {}

TPrivacyEncoder::~TPrivacyEncoder() {
  if (Transcoder != nullptr) Transcoder->Release();
}

void TPrivacyEncoder::InitTranscoder(bool reencode_enabled, uint8_t quality) {
  if (!reencode_enabled) {
    PrivacyStatus = kPrivacyNotApplied;
    return;
  }
  IPlxPrivacyTranscoder* created = nullptr;
  const TCreateSimplePrivacyTranscoder factory = PlxVcaTranscoderFactory();
  if (factory != nullptr) factory(&created, quality);
  if (created == nullptr) throw Zantor::ZantorException(kPrivacyTranscoderMissing, 0, 0);
  if (created->Init(PrivacyMaskingSettings.c_str())) {
    if (Transcoder != nullptr) Transcoder->Release();
    Transcoder = created;
    PrivacyStatus = kPrivacyReencoded;
  } else {
    created->Release();
    PrivacyStatus = kPrivacyNotApplied;
  }
}

void TPrivacyEncoder::NoteKeySample(uint64_t sample_id) {
  RecentKeys.push_back(sample_id);
  if (RecentKeys.size() > kRecentKeyCount) RecentKeys.pop_front();
}

bool TPrivacyEncoder::ReferenceMissing(uint64_t back_link) const {
  if (back_link == LastAnchor) return false;
  return std::find(RecentKeys.begin(), RecentKeys.end(), back_link) == RecentKeys.end();
}

void TPrivacyEncoder::LogError(const char* prefix, const char* text) {
  const std::string line = std::string(prefix) + text;
  if (ErrorLog) {
    ErrorLog(line);
    return;
  }
  Zantor::DebugOut out(kBWErrorSource, kBWErrorLevel);
  out << line;
}

int32_t TPrivacyEncoder::DecompressOnly(const uint8_t* chunk, uint32_t length) {
  try {
    if (Transcoder == nullptr) throw Zantor::ZantorException("No privacy transcoder.", 0, 0);
    TPlxVcaMedia media = DescribeChunk(chunk, length);
    const int32_t result = Transcoder->DecompressOnly(&media);
    if (result != 0) {
      throw Zantor::ZantorException("PlxVCA decompress failed (" + std::to_string(result) + ")", 0, 0);
    }
  } catch (const std::exception& error) {
    LogError(kDecompressOnlyPrefix, error.what());
  } catch (...) {
    LogError(kDecompressOnlyPrefix, "Unknown exception.");
  }
  return 0;
}

void TPrivacyEncoder::WriteMasked(TPlxSamplesRecord& record, uint64_t sample_id, TBackupClusterWriter& session,
                                  uint32_t length, const uint8_t* blob) {
  if (Transcoder == nullptr) throw Zantor::ZantorException("No privacy transcoder.", 0, 0);
  TMediaPiece picture{blob, length};
  if (record.DifferentialType == 4) {
    const std::vector<TMediaPiece> chunks = SplitChunks(blob, length);
    if (chunks.empty()) throw Zantor::ZantorException("Invalid media chunk.", 0, 0);
    for (size_t i = 1; i < chunks.size(); ++i) DecompressOnly(chunks[i].Data, chunks[i].Length);
    picture = chunks.front();
  }
  TPlxVcaMedia media = DescribeChunk(picture.Data, picture.Length);
  const int32_t result = Transcoder->Transcode(&media);
  if (result != 0) throw Zantor::ZantorException("PlxVCA transcode failed (" + std::to_string(result) + ")", 0, 0);
  if (media.Header == nullptr || media.Codec == nullptr || (media.Payload == nullptr && media.PayloadLength != 0)) {
    throw Zantor::ZantorException("PlxVCA transcode gave no output.", 0, 0);
  }
  record.MediaSubClass = media.Header[9];
  record.DifferentialType = media.Codec[33];
  const uint32_t unit = session.AppendMedia(media.Header, media.Codec, media.Payload, media.PayloadLength,
                                            uint32_t(sample_id), uint32_t(sample_id >> 32));
  const uint32_t output_length = Read32(media.Header + 12);
  record.SampleDataLength = output_length;
  record.SampleDataUnit = output_length == 0 ? 0 : unit;
  if (record.DifferentialType == 0) {
    LastTranscodedKey = sample_id;
    record.BackLink = TDbeInt48::FromBits(0);
  } else {
    record.BackLink = TDbeInt48(int64_t(LastTranscodedKey));
  }
}

int32_t TPrivacyEncoder::WriteVideoMediaMasked(TPlxSamplesRecord& record, uint64_t sample_id,
                                               TBackupClusterWriter& session, uint32_t length, const uint8_t* blob) {
  try {
    WriteMasked(record, sample_id, session, length, blob);
  } catch (const std::exception& error) {
    LogError(kWriteMaskedPrefix, error.what());
  } catch (...) {
    LogError(kWriteMaskedPrefix, "Unknown exception.");
  }
  return 0;
}

}  // namespace BackupWriter
