#include "platform/dbi/backup/reference_repair.h"

#include <cstring>
#include <vector>

#include "platform/dbi/backup/containers.h"
#include "platform/dbi/backup/media_chunks.h"
#include "platform/dbi/backup/privacy_encoder.h"

namespace {

uint32_t RoundUp16(uint32_t value) { return uint32_t((uint64_t(value) + 15) & ~uint64_t(15)); }

using Bytes = std::vector<uint8_t>;

// The next-chunk offset of a piece's media header; a piece too short to be
// a chunk gets none.
void SetNextChunk(Bytes& piece, uint32_t offset) {
  if (piece.size() < 80) return;
  std::memcpy(piece.data() + kNextChunkOffset, &offset, sizeof offset);
}

bool SingleReference(uint8_t sub_class) { return sub_class == 4 || sub_class == 9 || sub_class == 11; }
bool ReferenceChain(uint8_t sub_class) { return sub_class == 7 || sub_class == 8 || sub_class == 10; }

// The pieces that follow the sample's own blob, oldest first.
bool FetchPieces(const TPlxSamplesRecord& record, uint64_t sample_id, uint64_t back_link,
                 TBackupRecordContext& context, std::vector<Bytes>& pieces) {
  const uint64_t channel_id = record.ChannelID.Value();
  const uint8_t sub_class = record.MediaSubClass;
  if (SingleReference(sub_class)) {
    uint8_t kind = 0;
    auto reference = context.Samples.FetchSingleRecord(kind, back_link, channel_id, sub_class);
    if (!reference) return false;
    Bytes& data = reference->Data;
    if (kind == 4) {
      uint32_t first = 0;
      if (!FirstChunkLength(data.data(), uint32_t(data.size()), first)) return false;
      data.erase(data.begin(), data.begin() + first);
    }
    pieces.push_back(std::move(data));
    return true;
  }
  std::vector<TSamplesContainer::TSample> rows;
  uint8_t kind = 0;
  if (context.Samples.FetchSamplesGOP(rows, kind, back_link, sample_id, channel_id, sub_class) == 0) return false;
  Bytes& head = rows.front().Data;
  uint32_t first = 0;
  if (rows.front().DifferentialType == 4 && FirstChunkLength(head.data(), uint32_t(head.size()), first)) {
    pieces.emplace_back(head.begin() + first, head.end());
    pieces.emplace_back(head.begin(), head.begin() + first);
  } else {
    pieces.push_back(std::move(head));
  }
  for (size_t i = 1; i < rows.size(); ++i) {
    const Bytes& data = rows[i].Data;
    if (IsValidChunk(data.data(), uint32_t(data.size()))) pieces.push_back(data);
  }
  return true;
}

}  // namespace

TRepairOutcome RepairReference(TPlxSamplesRecord& record, uint64_t sample_id, uint64_t back_link, const uint8_t* blob,
                               uint32_t length, BackupWriter::TPrivacyEncoder& state, TBackupRecordContext& context) {
  if (record.MediaClass != 0 || length < 64 || blob == nullptr) return TRepairOutcome::kPlainWrite;
  if (record.DifferentialType == 0 || record.DifferentialType == 4) {
    state.NoteKeySample(sample_id);
    return TRepairOutcome::kPlainWrite;
  }
  if (!state.ReferenceMissing(back_link)) return TRepairOutcome::kPlainWrite;
  if (!SingleReference(record.MediaSubClass) && !ReferenceChain(record.MediaSubClass)) {
    return TRepairOutcome::kPlainWrite;
  }
  // The sample's own header must hold the offset of its continuation.
  if (!IsValidChunk(blob, length)) return TRepairOutcome::kPlainWrite;

  std::vector<Bytes> pieces;
  if (!FetchPieces(record, sample_id, back_link, context, pieces)) return TRepairOutcome::kPlainWrite;
  if (state.HasTranscoder()) {
    for (const Bytes& piece : pieces) state.DecompressOnly(piece.data(), uint32_t(piece.size()));
    return TRepairOutcome::kPlainWrite;
  }

  Bytes own(blob, blob + length);
  SetNextChunk(own, RoundUp16(length));
  uint64_t total = RoundUp16(length);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const bool last = i + 1 == pieces.size();
    SetNextChunk(pieces[i], last ? 0 : RoundUp16(uint32_t(pieces[i].size())));
    total += last && SingleReference(record.MediaSubClass) ? pieces[i].size() : RoundUp16(uint32_t(pieces[i].size()));
  }
  uint32_t padded = 0;
  if (total > 0xFFFFFFFF || !context.Cluster.CanAppendBlob(uint32_t(total), padded)) return TRepairOutcome::kRunFull;

  const uint32_t unit = context.Cluster.AppendBlob(own.data(), length, uint32_t(sample_id), uint32_t(sample_id >> 32));
  for (const Bytes& piece : pieces) context.Cluster.AppendRaw(piece.data(), uint32_t(piece.size()));
  record.DifferentialType = 4;
  record.SampleDataLength = uint32_t(total);
  record.SampleDataUnit = unit;
  state.LastAnchor = back_link;
  state.LastRepaired = sample_id;
  return TRepairOutcome::kWritten;
}
