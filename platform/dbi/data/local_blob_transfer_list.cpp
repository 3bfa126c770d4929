#include "platform/dbi/data/local_blob_transfer_list.h"

#include <algorithm>
#include <cstring>

#include "framework/base/buffer.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/exception.h"
#include "platform/dbi/data/abort_handler.h"

namespace {

// Room for the marker and the padding of an aligned block.
constexpr uint64_t kBlockOverhead = 2 + Zantor::BufferData::kAlignment;
constexpr uint64_t kLargestBufferSize = 0xFFFFFFFFu;

void PutHeaderWord(Zantor::Buffer& buffer, uint32_t at, uint32_t value) {
  buffer.CheckedPointer(at + sizeof value);
  std::memcpy(buffer.CheckedPointer(at), &value, sizeof value);
}

}  // namespace

int32_t TLocalBlobTransferList::Add(const TZbkBlobDesc& blob, int32_t header_position) {
  const auto [entry, added] = pending_.try_emplace(header_position, blob);
  if (!added) {
    pending_bytes_ -= RoundedBlobSize(entry->second.length);
    entry->second = blob;
  }
  pending_bytes_ += RoundedBlobSize(blob.length);
  return static_cast<int32_t>(blob.length);
}

uint32_t TLocalBlobTransferList::PendingBytes() const {
  return static_cast<uint32_t>(std::min<uint64_t>(pending_bytes_, kLargestBufferSize));
}

void TLocalBlobTransferList::Clear() {
  pending_.clear();
  pending_bytes_ = 0;
}

void TLocalBlobTransferList::Transfer(Zantor::Buffer& buffer, CSQLAbortHandler* abort) {
  if (pending_.empty()) return;
  const uint32_t length = buffer.DataSize();
  if (uint64_t(length) + pending_bytes_ <= kLargestBufferSize) {
    // One allocation for every block (their markers and padding aside).
    buffer.SetSize(static_cast<uint32_t>(length + pending_bytes_));
    buffer.SetWriteOffset(length);
  }
  for (const auto& [position, blob] : pending_) {
    if (abort != nullptr && abort->Aborted(CSQLAbortHandler::kDiscard)) return;
    const auto header = static_cast<uint32_t>(position);
    if (!TransferOne(buffer, blob, header)) {
      PutHeaderWord(buffer, header, 0);
      PutHeaderWord(buffer, header + 4, 0);
    }
  }
}

bool TLocalBlobTransferList::TransferOne(Zantor::Buffer& buffer, const TZbkBlobDesc& blob, uint32_t header) {
  buffer.CheckedPointer(header + 8);
  const uint64_t rounded = RoundedBlobSize(blob.length);
  // Sizes come from the file: a block that cannot lie in the file or in the
  // buffer is refused before anything is reserved for it.
  if (!reader_ || uint64_t(buffer.DataSize()) + kBlockOverhead + rounded > kLargestBufferSize) return false;
  const uint64_t readable = reader_->ReadableSize();
  if (blob.position > readable || rounded > readable - blob.position) return false;
  const uint32_t data = buffer.ReserveAlignedBlock(static_cast<uint32_t>(rounded));
  uint32_t offset = data;
  if (offset > kLargestOffset) {
    Zantor::OutputDebugText(std::string_view("ClipSizeT failed - Size > MaxSize"));
    offset = kLargestOffset;
  }
  PutHeaderWord(buffer, header + 4, offset);
  bool read = false;
  try {
    read = reader_->ReadBlob(buffer.CheckedPointer(data), static_cast<uint32_t>(rounded), blob.length, blob.position,
                             blob.key_low, blob.key_high);
  } catch (const std::exception&) {
    // A short or failed read of the file is this blob's failure alone.
    read = false;
  }
  buffer.SetWriteOffset(read ? data + blob.length : data);
  return read;
}
