#pragma once

#include <cstdint>
#include <map>

#include "framework/base/reference.h"
#include "platform/dbi/backup/blob_desc.h"
#include "platform/dbi/backup/local_device.h"
#include "platform/dbi/data/blob_transfer_list.h"

// The blob list of a local packet: blobs are read from the file reader that
// was current when the packet was made, straight into the result buffer.
//
// Each transferred blob becomes an aligned block at the end of the buffer
// (Zantor::BufferData::ReserveAlignedBlock); the 8-byte value header that the
// fetch wrote for it holds
//   +0 uint32 the blob's size (0 when it could not be read)
//   +4 uint32 the block's offset in the buffer (0 when it could not be read)
class TLocalBlobTransferList final : public TSqlBlobTransferList {
 public:
  static constexpr uint32_t kBlockUnit = 16;
  // Block offsets above this are written as this value.
  static constexpr uint32_t kLargestOffset = 0xFFFF0000u;

  explicit TLocalBlobTransferList(TDBILocalDevice* reader) : reader_(reader) {}

  int32_t Add(const TZbkBlobDesc& blob, int32_t header_position) override;
  // The sum of the pending sizes rounded up to 16, at most 0xFFFFFFFF.
  uint32_t PendingBytes() const override;
  // Blobs in ascending header position; a level-1 abort stops the rest, which
  // keep the headers the fetch wrote. A blob that cannot be read (no reader,
  // a failed or refused read, a block beyond the file or the buffer's limit)
  // gets size and offset 0; the others still arrive. The blobs stay pending.
  void Transfer(Zantor::Buffer& buffer, CSQLAbortHandler* abort) override;
  void Clear() override;

  size_t Count() const { return pending_.size(); }
  TDBILocalDevice* Reader() const { return reader_.Get(); }

 private:
  // Reads one blob into a new block; false leaves the buffer as it was.
  bool TransferOne(Zantor::Buffer& buffer, const TZbkBlobDesc& blob, uint32_t header);

  std::map<int32_t, TZbkBlobDesc> pending_;
  uint64_t pending_bytes_ = 0;
  Zantor::ReferencePointer<TDBILocalDevice> reader_;
};

// The size rounded up to whole 16-byte units.
constexpr uint64_t RoundedBlobSize(uint32_t size) {
  return (uint64_t(size) + TLocalBlobTransferList::kBlockUnit - 1) / TLocalBlobTransferList::kBlockUnit *
         TLocalBlobTransferList::kBlockUnit;
}
