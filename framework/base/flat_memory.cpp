#include "framework/base/flat_memory.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/base/exception.h"
#include "framework/base/striped_counter.h"

namespace Zantor {

namespace {

constinit StripedCounter g_total_bytes;

}  // namespace

FlatMemory::~FlatMemory() {
  std::free(data_);
  if (capacity_ != 0) g_total_bytes.Subtract(capacity_);
}

uint64_t FlatMemory::TotalBytes() {
  return g_total_bytes.Sum();
}

void FlatMemory::Resize(size_t size, size_t valid) {
  const size_t rounded = (size + kGranule - 1) / kGranule * kGranule;
  if (rounded == capacity_) return;
  if (rounded == 0) {
    g_total_bytes.Subtract(capacity_);
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    return;
  }
  // malloc's blocks are aligned for max_align_t, which is enough here.
  static_assert(alignof(std::max_align_t) >= 16);
  auto* block = static_cast<uint8_t*>(std::malloc(rounded));
  if (block == nullptr) ThrowOutOfMemory(rounded, "FlatMemory");
  if (data_ != nullptr) {
    const size_t keep = valid < rounded ? valid : rounded;
    if (keep > 0) std::memcpy(block, data_, keep);
    std::free(data_);
  }
  g_total_bytes.Add(rounded - capacity_);
  data_ = block;
  capacity_ = rounded;
}

}  // namespace Zantor
