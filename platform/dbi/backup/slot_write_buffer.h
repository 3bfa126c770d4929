#pragma once

#include <cstdint>
#include <functional>

#include "framework/base/huge_stream.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/support/virtual_buffer.h"

class TZBKBackupWriter;

// A table's open slot: its header and data area inside the cluster buffer.
struct TBackupSlotState {
  TPlxSlotHeader* Header = nullptr;
  uint8_t* Data = nullptr;
};

// The open cluster in memory: page 0 the cluster header, pages 1 .. 127 the
// slot headers, then 127 slot data areas of 0x40000 bytes.
class TSlotWriteBuffer {
 public:
  static constexpr uint32_t kHeadersSize = 128 * kPlxHeaderSize;
  static constexpr uint32_t kSlotDataAreaSize = kMaxSlotsPerCluster * kSlotDataSize;

  // Both areas are allocated here (SystemException "TVirtualBuffer::TVirtualBuffer").
  TSlotWriteBuffer();
  ~TSlotWriteBuffer();
  TSlotWriteBuffer(const TSlotWriteBuffer&) = delete;
  TSlotWriteBuffer& operator=(const TSlotWriteBuffer&) = delete;

  // Points the state at the next slot with a fresh header and zeroed data;
  // false when 127 slots are in use.
  bool AllocateSlot(uint8_t table_kind, uint16_t record_size, TBackupSlotState& slot,
                    const TBackupFileHeader& file_header, const uint8_t* descriptor);
  // Seals, encrypts and writes the open cluster at the writer's position
  // rounded up to a page, moves the writer past it and returns the cluster's position.
  uint64_t WriteCluster(TZBKBackupWriter& writer, const TBackupFileHeader& file_header, const uint8_t* descriptor,
                        uint64_t session_start, uint32_t sequence, uint64_t run_base);
  void WaitIdle();
  // File growth still to come for the open cluster plus `pending` bytes.
  uint64_t PredictedClusterBytes(uint64_t pending) const;

  TPlxSlotHeader* SlotHeaders() { return reinterpret_cast<TPlxSlotHeader*>(Headers.data + kPlxHeaderSize); }
  uint8_t* SlotData(uint32_t index) { return SlotDataArea.data + size_t(index) * kSlotDataSize; }

  Zantor::TOverlappedStruct HeaderIo;
  Zantor::TOverlappedStruct DataIo;
  TVirtualBuffer Headers;
  TVirtualBuffer SlotDataArea;
  uint8_t SlotCount = 0;

  // Test hook: runs first in the destructor.
  static std::function<void()> OnDestroyForTest;
};
