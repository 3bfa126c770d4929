#include "framework/base/flat_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/base/exception.h"

namespace Zantor {

namespace {

std::atomic<uint64_t> g_total_bytes{0};

}  // namespace

FlatMemory::~FlatMemory() {
  std::free(data_);
  g_total_bytes.fetch_sub(capacity_, std::memory_order_relaxed);
}

uint64_t FlatMemory::TotalBytes() {
  return g_total_bytes.load(std::memory_order_relaxed);
}

void FlatMemory::Resize(size_t size, size_t valid) {
  const size_t rounded = (size + kGranule - 1) / kGranule * kGranule;
  if (rounded == capacity_) return;
  if (rounded == 0) {
    g_total_bytes.fetch_sub(capacity_, std::memory_order_relaxed);
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    return;
  }
  auto* block = static_cast<uint8_t*>(std::aligned_alloc(16, rounded));
  if (block == nullptr) ThrowOutOfMemory(rounded, "FlatMemory");
  if (data_ != nullptr) {
    const size_t keep = valid < rounded ? valid : rounded;
    if (keep > 0) std::memcpy(block, data_, keep);
    std::free(data_);
  }
  g_total_bytes.fetch_add(rounded - capacity_, std::memory_order_relaxed);
  data_ = block;
  capacity_ = rounded;
}

}  // namespace Zantor
