#pragma once

#include <cstddef>
#include <cstdint>

// The data block of a buffer: 16-byte aligned, its capacity a multiple of 4096.

namespace Zantor {

class FlatMemory {
 public:
  static constexpr size_t kGranule = 4096;

  FlatMemory() = default;
  ~FlatMemory();
  FlatMemory(const FlatMemory&) = delete;
  FlatMemory& operator=(const FlatMemory&) = delete;

  // Rounds the size up to a multiple of 4096; the same capacity does nothing,
  // 0 frees the block. Otherwise a new block receives the first `valid` bytes
  // (at most the new capacity). A failed allocation keeps the old block and
  // raises OutOfMemoryException for the rounded size ("FlatMemory").
  void Resize(size_t size, size_t valid);

  uint8_t* Data() const { return data_; }
  size_t Capacity() const { return capacity_; }

  // Bytes of all flat memory blocks of the process.
  static uint64_t TotalBytes();

 private:
  uint8_t* data_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace Zantor
