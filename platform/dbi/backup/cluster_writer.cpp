/*
 * Writes a session as runs of blob units, each followed by the cluster whose rows refer to them.
 * Appends fill one of two buffers and return unit indexes relative to the run. EndCluster flushes
 * the rest, writes the cluster and links it from the previous cluster or, for the first, from the
 * file header. BeginNextRun must follow EndCluster, because the cluster is written with the old
 * RunBase.
 */
#include "platform/dbi/backup/cluster_writer.h"

#include <algorithm>
#include <cstring>

#include "framework/base/exception.h"
#include "platform/dbi/backup/format_checks.h"
#include "platform/dbi/backup/writer_io.h"

namespace {

// Added in 64 bits so that a length close to 4 GiB does not wrap; 17 bytes give 2 units.
constexpr uint32_t Units(uint32_t length) { return uint32_t((uint64_t(length) + kBlobUnitSize - 1) / kBlobUnitSize); }

constexpr size_t kMediaHeaderBytes = 24;
constexpr size_t kMediaCodecBytes = 56;
constexpr size_t kMediaHeaderLengthOffset = 10;

// Clears the mark however the phase ends.
class VcaPhase {
 public:
  explicit VcaPhase(bool& mark) : mark_(mark) { mark_ = true; }
  ~VcaPhase() { mark_ = false; }

 private:
  bool& mark_;
};

}  // namespace

TBackupClusterWriter::TBackupClusterWriter(TZBKBackupWriter& writer, TBackupFileHeader& file_header,
                                           const uint8_t* descriptor)
    : Writer(writer),
      FileHeader(file_header),
      BlobA(writer.WriteBufferSize),
      BlobB(writer.WriteBufferSize),
      RunBase(writer.Position),
      SessionStartTime(writer.Clock.FileTimeNow()) {
  if (descriptor != nullptr) std::memcpy(SessionDescriptor, descriptor, kSessionDescriptorSize);
}

bool TBackupClusterWriter::CanAppendBlob(uint32_t length, uint32_t& padded_length) const {
  const uint32_t units = Units(length);
  padded_length = units * kBlobUnitSize;
  // An empty blob is accepted even in a full run.
  return units == 0 || uint64_t(RunUnits) + units <= RunLimitUnits;
}

void TBackupClusterWriter::FlushBlobBuffer() {
  TDbiBlobWriteBuffer& buffer = CurrentBuffer();
  const uint32_t bytes = buffer.PaddedBytes();
  Writer.Append(buffer.Io, buffer.Buffer.data, bytes);
  buffer.UsedUnits = 0;
  // The write just issued may still be reading this buffer, so filling continues in the other one.
  if (Writer.OverlappedMode()) CurrentBlobBuffer ^= 1;
}

uint32_t TBackupClusterWriter::AppendRaw(const void* source, uint32_t length) {
  TDBIEncrypter* encrypter = Writer.Encrypter.Get();
  const auto* at = static_cast<const uint8_t*>(source);
  uint32_t remaining = length;
  uint32_t units = CurrentBuffer().Append(encrypter, at, remaining);
  // Repeats until the remainder fits. For 40 bytes with 1 unit free, the first pass takes 16
  // bytes, and after the flush the other 24 take 2 units.
  while (units < Units(remaining)) {
    FlushBlobBuffer();
    // After a switch, this buffer's own earlier write may still be running and must finish before
    // new bytes overwrite it.
    CurrentBuffer().Io.GetOverlappedResult();
    if (Throttle) Throttle();
    const uint32_t consumed = std::min(remaining, units * kBlobUnitSize);
    at += consumed;
    remaining -= consumed;
    units = CurrentBuffer().Append(encrypter, at, remaining);
  }
  const uint32_t index = RunUnits;
  RunUnits += Units(length);
  return index;
}

uint32_t TBackupClusterWriter::AppendBlob(const void* blob, uint32_t length, uint32_t key_low, uint32_t key_high) {
  // The cipher position depends only on the row's key, not on where the blob lands in the run.
  if (Writer.Encrypter) Writer.Encrypter->SetPosition(uint64_t(key_high) << 32 | key_low);
  return AppendRaw(blob, length);
}

bool TBackupClusterWriter::AppendBlobChecked(uint32_t& out_length, uint32_t& out_unit, const void* blob,
                                             uint32_t length, uint32_t key_low, uint32_t key_high) {
  // Cleared first, so a refusal also leaves (0, 0).
  out_length = 0;
  out_unit = 0;
  if (blob == nullptr || length == 0) return true;
  uint32_t padded = 0;
  // Has to come before AppendBlob, which does not check the run's limit.
  if (!CanAppendBlob(length, padded)) return false;
  out_unit = AppendBlob(blob, length, key_low, key_high);
  out_length = length;
  return true;
}

bool TBackupClusterWriter::AppendBlobColumn(uint32_t& out_length, uint32_t& out_unit, bool is_null,
                                            const void* value, uint32_t length, uint32_t key_low, uint32_t key_high) {
  if (is_null) {
    out_length = 0;
    out_unit = 0;
    return true;
  }
  return AppendBlobChecked(out_length, out_unit, value, length, key_low, key_high);
}

uint32_t TBackupClusterWriter::AppendMedia(const uint8_t* header24, const uint8_t* codec56, const void* payload,
                                           uint32_t payload_length, uint32_t key_low, uint32_t key_high) {
  uint8_t rebuilt[kMediaHeaderBytes + kMediaCodecBytes];
  std::memcpy(rebuilt, header24, kMediaHeaderBytes);
  std::memcpy(rebuilt + kMediaHeaderBytes, codec56, kMediaCodecBytes);
  uint16_t header_length = 0;
  std::memcpy(&header_length, header24 + kMediaHeaderLengthOffset, 2);
  // Limits the copy to the 80 bytes built above: a header length of 64 keeps the 24 header bytes
  // and 40 codec bytes.
  const uint32_t piece = std::min<uint32_t>(header_length, sizeof rebuilt);
  if (Writer.Encrypter) Writer.Encrypter->SetPosition(uint64_t(key_high) << 32 | key_low);
  const uint32_t index = AppendRaw(rebuilt, piece);
  // The cipher is not repositioned here, so the payload continues from the header piece. Its first
  // unit is the returned index plus the units of that piece; a 60-byte piece puts it 4 units
  // later.
  AppendRaw(payload, payload_length);
  return index;
}

void TBackupClusterWriter::EndCluster(bool is_final) {
  // The hook may itself end a cluster; that nested call skips this block instead of starting the
  // hook again.
  if (!InVcaPhase) {
    const VcaPhase phase(InVcaPhase);
    if (WriteVcaData) WriteVcaData();
  }
  // Tested after the hook, whose rows may have opened the first slot.
  if (Slots.SlotCount == 0) return;
  FlushBlobBuffer();
  const uint64_t position =
      Slots.WriteCluster(Writer, FileHeader, SessionDescriptor, SessionStartTime, ClusterCount, RunBase);
  if (ClusterCount > 0) {
    TVirtualBuffer page(kPlxHeaderSize, nullptr);
    try {
      Writer.ReadAt(ClusterIo, PreviousCluster, page.data, kPlxHeaderSize);
      ClusterIo.GetOverlappedResult();
      auto& previous = *reinterpret_cast<TPlxClusterHeader*>(page.data);
      // Checked before the rewrite, so a header that does not read back as valid is never linked
      // and sealed again.
      if (!ClusterHeaderIsValid(previous, FileHeader, PreviousCluster)) {
        throw Zantor::ZantorException("Internal error in EndCluster(): ClusterHeader invalid!", 0, 0);
      }
      previous.NextCluster = position;
      // Sealed after NextCluster is set, so that the seal covers the new link.
      SealPlxHeader(&previous);
      Writer.WriteAt(ClusterIo, PreviousCluster, page.data, kPlxHeaderSize);
      ClusterIo.GetOverlappedResult();
    } catch (...) {
      page.Free();
      throw;
    }
    page.Free();
  } else {
    // The first cluster has no predecessor, so its position goes into the file header, which is
    // written at offset 0.
    FinalizeFileHeader(FileHeader, position);
    Writer.WriteAt(Writer.HeaderIo, 0, &FileHeader, kBackupFileHeaderSize);
    Writer.HeaderIo.GetOverlappedResult();
  }
  // Reached only once the cluster and its link are written; an exception earlier leaves
  // ClusterCount and PreviousCluster unchanged.
  if (ResetSlotStates) ResetSlotStates();
  ++ClusterCount;
  PreviousCluster = position;
  Writer.ReportClusterProgress();
  if (!is_final && Throttle) Throttle();
}

void TBackupClusterWriter::BeginNextRun() {
  // Unit indexes restart at 0 relative to the new RunBase. Blob bytes still staged would not be
  // written here, so EndCluster has to have flushed them.
  RunUnits = 0;
  RunBase = Writer.Position;
  BlobA.Io.GetOverlappedResult();
  BlobB.Io.GetOverlappedResult();
  Slots.WaitIdle();
}
