#pragma once

#include <cstdint>
#include <functional>

#include "framework/base/huge_stream.h"
#include "platform/dbi/backup/backup_headers.h"
#include "platform/dbi/backup/blob_write_buffer.h"
#include "platform/dbi/backup/slot_write_buffer.h"

class TZBKBackupWriter;

// The cluster part of a backup session: the open cluster, the blob run
// before it and the chain of written clusters. The session state embeds it
// and fills the hooks.
class TBackupClusterWriter {
 public:
  // Allocates the cluster buffer and both blob buffers of the writer's
  // WriteBufferSize (SystemException "TVirtualBuffer::TVirtualBuffer"); the
  // run starts at the writer's position, the session at the writer's clock.
  TBackupClusterWriter(TZBKBackupWriter& writer, TBackupFileHeader& file_header, const uint8_t* descriptor);
  TBackupClusterWriter(const TBackupClusterWriter&) = delete;
  TBackupClusterWriter& operator=(const TBackupClusterWriter&) = delete;

  // paddedLength = length rounded up to 16; false when the units would pass the run's limit.
  bool CanAppendBlob(uint32_t length, uint32_t& padded_length) const;
  // The blob's unit index in the run.
  uint32_t AppendRaw(const void* source, uint32_t length);
  // With the cipher restarted at (key_low, key_high).
  uint32_t AppendBlob(const void* blob, uint32_t length, uint32_t key_low, uint32_t key_high);
  // Empty or missing: true, nothing written, (0, 0). Would pass the run's
  // limit: false. Else (length, unit index).
  bool AppendBlobChecked(uint32_t& out_length, uint32_t& out_unit, const void* blob, uint32_t length,
                         uint32_t key_low, uint32_t key_high);
  // A null column value (is_null) is true with nothing written; else as AppendBlobChecked.
  bool AppendBlobColumn(uint32_t& out_length, uint32_t& out_unit, bool is_null, const void* value, uint32_t length,
                        uint32_t key_low, uint32_t key_high);
  // The 24 header bytes and the codec bytes, as many of the 80 as the
  // header-length word at byte 10 says, then the payload; each piece padded
  // on its own. Returns the header's unit index.
  uint32_t AppendMedia(const uint8_t* header24, const uint8_t* codec56, const void* payload, uint32_t payload_length,
                       uint32_t key_low, uint32_t key_high);
  // Writes the current blob buffer (rounded up to a page); overlapped mode
  // switches to the other buffer.
  void FlushBlobBuffer();
  // Closes the open cluster (none when no slot is in use) and links it.
  void EndCluster(bool is_final);
  // After a cluster closed mid-session: a new run at the writer's position,
  // every buffer idle.
  void BeginNextRun();

  bool AllocateSlot(uint8_t table_kind, uint16_t record_size, TBackupSlotState& slot) {
    return Slots.AllocateSlot(table_kind, record_size, slot, FileHeader, SessionDescriptor);
  }
  TDbiBlobWriteBuffer& CurrentBuffer() { return CurrentBlobBuffer == 0 ? BlobA : BlobB; }

  TZBKBackupWriter& Writer;
  TBackupFileHeader& FileHeader;
  TSlotWriteBuffer Slots;
  TDbiBlobWriteBuffer BlobA;
  TDbiBlobWriteBuffer BlobB;
  int CurrentBlobBuffer = 0;
  uint64_t RunBase = 0;
  uint32_t RunUnits = 0;
  uint32_t ClusterCount = 0;
  uint64_t PreviousCluster = 0;
  Zantor::TOverlappedStruct ClusterIo;
  uint64_t SessionStartTime = 0;
  uint8_t SessionDescriptor[kSessionDescriptorSize] = {};
  bool InVcaPhase = false;
  // Test hook: the run's limit in units.
  uint32_t RunLimitUnits = kMaxBlobRunUnits;

  // Filled by the session: the pending video-analysis rows, the reset of
  // every table's open slot, the writer's throttle.
  std::function<void()> WriteVcaData;
  std::function<void()> ResetSlotStates;
  std::function<void()> Throttle;
};
