#include "actiondb/registry_storage.h"

#include <cstring>

#include "actiondb/db_bytes.h"
#include "actiondb/db_crc32.h"
#include "actiondb/db_exception.h"
#include "actiondb/db_format.h"
#include "actiondb/flat_file.h"
#include "base/debug_out.h"

using namespace tavidb;

namespace {
int32_t CheckedAreaSize(int32_t area_size) {
  if (area_size < 4 * kHeaderSize || area_size % (2 * kHeaderSize) != 0) DB_Raise(DBERR_FILEPAGE_INVALID_PAGE_SIZE);
  return area_size;
}
}  // namespace

TDB_RegistryStorage::TDB_RegistryStorage(TDB_FlatFile& file, int64_t area_offset, int32_t area_size)
    : TDB_FilePage(file, area_offset, CheckedAreaSize(area_size), kBlockSize),
      slot_offsets_{0, area_size / 2},
      capacity_(area_size / 2 - kHeaderSize) {
  for (int slot = 0; slot < 2; ++slot) {
    LoadBytes(slot_offsets_[slot], kHeaderSize);
    std::memcpy(headers_[slot], Data() + slot_offsets_[slot], kHeaderSize);
  }
}

void TDB_RegistryStorage::Format() {
  TDB_PageGuard guard;
  for (int slot = 0; slot < 2; ++slot) {
    std::memset(headers_[slot], 0, kHeaderSize);
    LoadBytes(slot_offsets_[slot], kHeaderSize);
    MarkDirtyBytes(slot_offsets_[slot], kHeaderSize);
    std::memcpy(Data() + slot_offsets_[slot], headers_[slot], kHeaderSize);
  }
  FlushAll();
}

int32_t TDB_RegistryStorage::DataLength(int32_t slot) const { return GetI32(headers_[slot] + kSlotDataLength); }

int64_t TDB_RegistryStorage::Sequence(int32_t slot) const { return GetI64(headers_[slot] + kSlotSequence); }

bool TDB_RegistryStorage::HeaderValid(int32_t slot) const {
  const uint8_t* h = headers_[slot];
  if (!DB_HeaderValid(h, kSlotMagic)) return false;
  int32_t length = DataLength(slot);
  return length >= 0 && length <= capacity_;
}

bool TDB_RegistryStorage::DataValid(int32_t slot) {
  const uint8_t* h = headers_[slot];
  if ((GetU32(h + kSlotFlags) & kSlotFlagDataCrc) == 0) return true;
  int32_t length = DataLength(slot);
  LoadBytes(DataOffset(slot), length);
  return GetU32(h + kSlotDataCrc) == DB_Crc32(Data() + DataOffset(slot), size_t(length));
}

bool TDB_RegistryStorage::IsSlotValid(int32_t slot) {
  TDB_PageGuard guard;
  if (!HeaderValid(slot)) return false;
  if (DataValid(slot)) return true;
  DebugOutError("TaviDB: setup slot %d (sequence %lld) fails its data check\n", slot,
                static_cast<long long>(Sequence(slot)));
  return false;
}

int32_t TDB_RegistryStorage::NewestSlot() {
  bool valid0 = IsSlotValid(0);
  bool valid1 = IsSlotValid(1);
  if (valid0 && valid1) return Sequence(1) > Sequence(0) ? 1 : 0;
  if (valid0) return 0;
  if (valid1) return 1;
  return -1;
}

int32_t TDB_RegistryStorage::SlotForWrite(int64_t* sequence) {
  bool valid0 = IsSlotValid(0);
  bool valid1 = IsSlotValid(1);
  if (valid0 && valid1) {
    if (Sequence(0) >= Sequence(1)) {
      *sequence = Sequence(0) + 1;
      return 1;
    }
    *sequence = Sequence(1) + 1;
    return 0;
  }
  if (valid0) {
    *sequence = Sequence(0) + 1;
    return 1;
  }
  if (valid1) {
    *sequence = Sequence(1) + 1;
    return 0;
  }
  *sequence = 1;
  return 0;
}

void TDB_RegistryStorage::CommitSlot(int32_t slot, int32_t length, int64_t sequence) {
  TDB_PageGuard guard;
  // The data first, durable before the header that names it.
  LoadBytes(DataOffset(slot), length);
  uint32_t data_crc = DB_Crc32(Data() + DataOffset(slot), size_t(length));
  FlushAll();
  File().Sync();

  uint8_t* h = headers_[slot];
  PutI32(h + kSlotDataLength, length);
  PutI64(h + kSlotSequence, sequence);
  PutU32(h + kSlotFlags, kSlotFlagDataCrc);
  PutU32(h + kSlotDataCrc, data_crc);
  DB_HeaderSeal(h, kSlotMagic);
  LoadBytes(slot_offsets_[slot], kHeaderSize);
  MarkDirtyBytes(slot_offsets_[slot], kHeaderSize);
  std::memcpy(Data() + slot_offsets_[slot], h, kHeaderSize);
  FlushAll();
  File().Sync();
}

void TDB_RegistryStorage::DropSlot(int32_t slot) {
  TDB_PageGuard guard;
  DiscardDirty();
  try {
    std::memset(headers_[slot], 0, kHeaderSize);
    LoadBytes(slot_offsets_[slot], kHeaderSize);
    MarkDirtyBytes(slot_offsets_[slot], kHeaderSize);
    std::memcpy(Data() + slot_offsets_[slot], headers_[slot], kHeaderSize);
    FlushAll();
    File().Sync();
  } catch (...) {
    // The header stays as it was: its data check tells the slot out.
    DiscardDirty();
  }
}

CDB_RegStream::CDB_RegStream(std::unique_ptr<TDB_RegistryStorage> storage, int32_t slot, bool read_mode,
                             int32_t limit, int64_t sequence)
    : storage_(std::move(storage)),
      slot_(slot),
      data_offset_(storage_->DataOffset(slot)),
      read_mode_(read_mode),
      limit_(limit),
      sequence_(sequence) {}

CDB_RegStream::~CDB_RegStream() {
  if (!storage_) return;
  try {
    Close();
  } catch (...) {
    // Logged by Close.
  }
}

void CDB_RegStream::Write(const void* bytes, size_t count) {
  if (read_mode_) throw EQsmRegistry("CDB_RegStream: Not open for write operation!");
  if (!storage_ || count > size_t(limit_ - position_))
    throw EQsmRegistry("CDB_RegStream: Registry storage area full during write operation!");
  if (count == 0) return;
  TDB_PageGuard guard;
  storage_->LoadBytes(data_offset_ + position_, int64_t(count));
  storage_->MarkDirtyBytes(data_offset_ + position_, int64_t(count));
  std::memcpy(storage_->Data() + data_offset_ + position_, bytes, count);
  position_ += int32_t(count);
}

void CDB_RegStream::Read(void* bytes, size_t count) {
  if (!read_mode_) throw EQsmRegistry("CDB_RegStream: Not open for read operation!");
  if (!storage_ || count > size_t(limit_ - position_))
    throw EQsmRegistry("CDB_RegStream: Read beyond end of file!");
  if (count == 0) return;
  TDB_PageGuard guard;
  storage_->LoadBytes(data_offset_ + position_, int64_t(count));
  std::memcpy(bytes, storage_->Data() + data_offset_ + position_, count);
  position_ += int32_t(count);
}

void CDB_RegStream::Close() {
  std::unique_ptr<TDB_RegistryStorage> storage = std::move(storage_);
  if (!storage || read_mode_) return;
  try {
    storage->CommitSlot(slot_, position_, sequence_);
  } catch (const EException& e) {
    DebugOutError("TaviDB: setup slot %d not committed: %s\n", slot_, DB_Describe(e).c_str());
    // What did not reach the file stays out of it (a header written later by
    // the storage's own write-back would commit a slot reported as failed),
    // and the slot's old setup, overwritten in part, is no longer offered.
    storage->DropSlot(slot_);
    throw;
  } catch (...) {
    storage->DropSlot(slot_);
    throw;
  }
}

void CDB_RegStream::Discard() {
  if (storage_ && !read_mode_) storage_->DiscardDirty();
  storage_.reset();
}
