// The setup storage area: two slots used in turn, so that a setup being written
// never replaces the current one until it is complete.
//
// Area layout (size S from the header page):
//   0        slot 0 header (4096)     4096        slot 0 data (S/2 - 4096)
//   S/2      slot 1 header (4096)     S/2 + 4096  slot 1 data (S/2 - 4096)
// Slot header:
//   0 magic "REG1"   4 header size 4096   8 CRC of bytes 12..4095
//   12 data length (int32)   16 sequence number (int64, higher is newer)
//   24 flags (bit 0: a data CRC is present)   28 CRC of the data bytes
//   32..4095 zero
// A slot is valid when its header checks out, its length fits the slot and,
// with flag bit 0, its data matches the data CRC. Slots written without the data
// CRC (flags 0) are taken as they are.
//
// A commit writes the data, syncs, then writes the header and syncs again: a
// torn write leaves a slot that fails its check, and the other slot stays current.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "actiondb/file_page.h"
#include "setupmodel/reg_stream.h"

class TDB_RegistryStorage : public TDB_FilePage {
 public:
  // Loads and copies both slot headers. The area size must be a multiple of
  // 8192 and at least 16384 (DB_Exception 102 otherwise).
  TDB_RegistryStorage(TDB_FlatFile& file, int64_t area_offset, int32_t area_size);

  // Makes both slots invalid.
  void Format();
  // The slot holding the newest valid setup (0 or 1), or -1.
  int32_t NewestSlot();
  // The slot to write next and its sequence number.
  int32_t SlotForWrite(int64_t* sequence);
  // Writes the slot's data to disk, then its header with length and sequence.
  void CommitSlot(int32_t slot, int32_t length, int64_t sequence);
  // After a failed commit: drops what was not written and empties the slot's
  // header (its old data may be overwritten in part), as far as the file lets
  // it; never raises.
  void DropSlot(int32_t slot);

  bool IsSlotValid(int32_t slot);
  int32_t SlotCapacity() const { return capacity_; }
  // Area offset of the slot's data.
  int32_t DataOffset(int32_t slot) const { return slot_offsets_[slot] + 4096; }
  int32_t DataLength(int32_t slot) const;
  int64_t Sequence(int32_t slot) const;

 private:
  bool HeaderValid(int32_t slot) const;
  bool DataValid(int32_t slot);

  int32_t slot_offsets_[2];
  uint8_t headers_[2][4096];
  int32_t capacity_;
};

// A read or write stream over one slot (the byte stream under the setup tree).
// A write stream commits its slot when it is closed, or destroyed without Discard.
class CDB_RegStream : public TRegStream {
 public:
  CDB_RegStream(std::unique_ptr<TDB_RegistryStorage> storage, int32_t slot, bool read_mode, int32_t limit,
                int64_t sequence);
  ~CDB_RegStream() override;
  CDB_RegStream(const CDB_RegStream&) = delete;
  CDB_RegStream& operator=(const CDB_RegStream&) = delete;

  // Errors raise EQsmRegistry and leave the position where it was.
  void Write(const void* bytes, size_t count) override;
  void Read(void* bytes, size_t count) override;
  // Commits a write stream and releases the storage, also when the commit fails
  // (the error is raised, nothing more of the slot is written; the stream is
  // closed either way).
  void Close();
  // Releases the storage without committing.
  void Discard();

  // Bytes left to read; a write stream cannot tell.
  int64_t Remaining() const override { return read_mode_ ? int64_t(limit_) - position_ : -1; }

  int32_t Position() const { return position_; }
  int32_t Limit() const { return limit_; }
  int32_t Slot() const { return slot_; }
  bool IsReadMode() const { return read_mode_; }
  int64_t Sequence() const { return sequence_; }

 private:
  std::unique_ptr<TDB_RegistryStorage> storage_;
  int32_t slot_;
  int32_t data_offset_;
  bool read_mode_;
  int32_t position_ = 0;
  int32_t limit_;
  int64_t sequence_;
};
