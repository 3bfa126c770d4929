#pragma once

#include <cstdint>

// Whole zeroed pages of private memory, page-aligned. The holder frees the
// block with Free when its transfer is done.
struct TVirtualBuffer {
  static constexpr uint32_t kPageSize = 4096;

  // Capacity: the size rounded up to whole pages; size 0 gives no block and
  // ignores the contents. The first `size` bytes of `contents` (when given)
  // are copied in. A failed mapping, or a size whose capacity does not fit in
  // 32 bits, raises SystemException "TVirtualBuffer::TVirtualBuffer".
  TVirtualBuffer(uint32_t size, const void* contents);

  // Unmaps the whole block; nothing without one.
  void Free();

  uint32_t capacity = 0;
  uint32_t size = 0;
  uint8_t* data = nullptr;
};
