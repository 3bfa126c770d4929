#include "framework/base/flat_memory.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/base/exception.h"

namespace Zantor {

void FlatMemory::Resize(size_t size, size_t valid) {
  const size_t rounded = (size + kGranule - 1) / kGranule * kGranule;
  if (rounded == capacity_) return;
  if (rounded == 0) {
    Release();
    return;
  }
  if (data_ == nullptr) {
    ResizeEmpty(size);
    return;
  }
  // malloc's blocks are aligned for max_align_t, which is enough here.
  static_assert(alignof(std::max_align_t) >= 16);
  auto* block = static_cast<uint8_t*>(std::malloc(rounded));
  if (block == nullptr) [[unlikely]] Fail(rounded);
  MoveTo(block, rounded, valid);
  s_total_bytes.Add(rounded - capacity_);
  data_ = block;
  capacity_ = rounded;
}

void FlatMemory::Fail(size_t size) {
  ThrowOutOfMemory(size, "FlatMemory");
}

void FlatMemory::MoveTo(uint8_t* block, size_t rounded, size_t valid) {
  const size_t keep = valid < rounded ? valid : rounded;
  if (keep > 0) std::memcpy(block, data_, keep);
  std::free(data_);
}

}  // namespace Zantor
