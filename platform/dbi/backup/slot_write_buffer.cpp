/*
 * Gathers up to 127 slots in memory and writes them to the backup file as one cluster.
 * AllocateSlot hands out the next header and data area, and the caller fills them through the slot
 * state. WriteCluster seals and encrypts what was allocated, starts one write for the headers and
 * one for the data, and resets the count for the next cluster. Both writes take their bytes
 * straight from the two buffers, so WaitIdle or the destructor must wait before that memory is
 * reused or freed.
 */
#include "platform/dbi/backup/slot_write_buffer.h"

#include <cstring>

#include "platform/dbi/backup/backup_headers.h"
#include "platform/dbi/backup/bw_error_out.h"
#include "platform/dbi/backup/writer_io.h"

std::function<void()> TSlotWriteBuffer::OnDestroyForTest;

TSlotWriteBuffer::TSlotWriteBuffer() : Headers(kHeadersSize, nullptr), SlotDataArea(0, nullptr) {
  try {
    // The destructor does not run when a constructor throws, so a failure here has to free Headers
    // by hand.
    SlotDataArea = TVirtualBuffer(kSlotDataAreaSize, nullptr);
  } catch (...) {
    Headers.Free();
    throw;
  }
}

TSlotWriteBuffer::~TSlotWriteBuffer() {
  try {
    if (OnDestroyForTest) OnDestroyForTest();
    // The waits come before the frees because a pending write still reads from these buffers.
    HeaderIo.GetOverlappedResult();
    DataIo.GetOverlappedResult();
  } catch (const std::exception& error) {
    BWErrorOut(error, "TSlotWriteBuffer::~TSlotWriteBuffer");
  } catch (...) {
    BWErrorOut("TSlotWriteBuffer::~TSlotWriteBuffer");
  }
  SlotDataArea.Free();
  Headers.Free();
}

bool TSlotWriteBuffer::AllocateSlot(uint8_t table_kind, uint16_t record_size, TBackupSlotState& slot,
                                    const TBackupFileHeader& file_header, const uint8_t* descriptor) {
  if (SlotCount >= kMaxSlotsPerCluster) return false;
  slot.Header = &SlotHeaders()[SlotCount];
  slot.Data = SlotData(SlotCount);
  BuildSlotHeader(*slot.Header, file_header, descriptor, SlotCount, table_kind, record_size);
  // The area may still hold an earlier cluster's records, and slots are written whole, not just
  // their used part.
  std::memset(slot.Data, 0, kSlotDataSize);
  ++SlotCount;
  return true;
}

uint64_t TSlotWriteBuffer::WriteCluster(TZBKBackupWriter& writer, const TBackupFileHeader& file_header,
                                        const uint8_t* descriptor, uint64_t session_start, uint32_t sequence,
                                        uint64_t run_base) {
  const uint32_t n = SlotCount;
  const uint64_t p = (writer.Position + kBackupPageSize - 1) / kBackupPageSize * kBackupPageSize;
  const uint32_t header_bytes = (n + 1) * kPlxHeaderSize;
  const uint64_t d = p + header_bytes;
  TDBIEncrypter* encrypter = writer.Encrypter.Get();
  for (uint32_t i = 0; i < n; ++i) {
    TPlxSlotHeader& header = SlotHeaders()[i];
    SealPlxHeader(&header);
    if (encrypter != nullptr) {
      // The cluster header takes the first place, hence i + 1: slot 0's header is encrypted for p
      // + kPlxHeaderSize, and slot 2's data for d + 0x80000.
      encrypter->SetPosition(p + uint64_t(kPlxHeaderSize) * (i + 1));
      encrypter->Encrypt(&header, kPlxHeaderSize);
      encrypter->SetPosition(d + uint64_t(i) * kSlotDataSize);
      encrypter->Encrypt(SlotData(i), kSlotDataSize);
    }
  }
  std::memset(Headers.data + header_bytes, 0, kHeadersSize - header_bytes);
  BuildClusterHeader(*reinterpret_cast<TPlxClusterHeader*>(Headers.data), file_header, descriptor, p, d, run_base,
                     uint16_t(n), sequence, session_start);
  // Each overlapped structure carries one write at a time, so the previous one must end first.
  HeaderIo.GetOverlappedResult();
  writer.WriteAt(HeaderIo, p, Headers.data, header_bytes);
  DataIo.GetOverlappedResult();
  writer.WriteAt(DataIo, d, SlotDataArea.data, n * kSlotDataSize);
  writer.SetPosition(d + uint64_t(n) * kSlotDataSize);
  SlotCount = 0;
  return p;
}

void TSlotWriteBuffer::WaitIdle() {
  HeaderIo.GetOverlappedResult();
  DataIo.GetOverlappedResult();
}

uint64_t TSlotWriteBuffer::PredictedClusterBytes(uint64_t pending) const {
  const uint64_t per_slot = kPlxHeaderSize + kSlotDataSize;
  // Open slots count in full however few records they hold; 1 pending byte adds a whole page, 0
  // adds none.
  return SlotCount * per_slot + kPlxHeaderSize + (pending + kBackupPageSize - 1) / kBackupPageSize * kBackupPageSize;
}
