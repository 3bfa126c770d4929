#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/base/striped_counter.h"

// The data block of a buffer: 16-byte aligned, its capacity a multiple of 4096.

namespace Zantor {

class FlatMemory {
 public:
  static constexpr size_t kGranule = 4096;

  FlatMemory() = default;
  ~FlatMemory() { Release(); }
  FlatMemory(const FlatMemory&) = delete;
  FlatMemory& operator=(const FlatMemory&) = delete;

  // Rounds the size up to a multiple of 4096; the same capacity does nothing,
  // 0 frees the block. Otherwise a new block receives the first `valid` bytes
  // (at most the new capacity). A failed allocation keeps the old block and
  // raises OutOfMemoryException for the rounded size ("FlatMemory").
  void Resize(size_t size, size_t valid);
  // Resize of a memory without a block (capacity 0) to a size above 0.
  void ResizeEmpty(size_t size) {
    const size_t rounded = (size + kGranule - 1) / kGranule * kGranule;
    auto* block = static_cast<uint8_t*>(std::malloc(rounded));
    if (block == nullptr) [[unlikely]] Fail(rounded);
    s_total_bytes.Add(rounded);
    data_ = block;
    capacity_ = rounded;
  }
  // Frees the block: capacity 0.
  void Release() {
    if (capacity_ == 0) return;
    s_total_bytes.Subtract(capacity_);
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
  }

  uint8_t* Data() const { return data_; }
  size_t Capacity() const { return capacity_; }

  // Bytes of all flat memory blocks of the process.
  static uint64_t TotalBytes() { return s_total_bytes.Sum(); }

 private:
  // Raises OutOfMemoryException for the size ("FlatMemory").
  [[noreturn]] static void Fail(size_t size);
  // The old block's valid bytes into the new one; frees the old block.
  void MoveTo(uint8_t* block, size_t rounded, size_t valid);

  static constinit inline StripedCounter s_total_bytes;

  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace Zantor
