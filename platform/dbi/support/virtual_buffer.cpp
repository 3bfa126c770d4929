#include "platform/dbi/support/virtual_buffer.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "framework/base/processor_dispatch.h"

namespace {

constexpr const char* kContext = "TVirtualBuffer::TVirtualBuffer";
constexpr uint32_t kNotEnoughMemory = 8;

bool Aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

}  // namespace

TVirtualBuffer::TVirtualBuffer(uint32_t size_in, const void* contents) : size(size_in) {
  const uint64_t rounded = (uint64_t(size_in) + kPageSize - 1) / kPageSize * kPageSize;
  if (rounded > UINT32_MAX) Zantor::ThrowSystemError(kNotEnoughMemory, kContext);
  capacity = uint32_t(rounded);
  if (capacity == 0) return;
  void* block = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) Zantor::ThrowSystemError(compat::WinErrorFromErrno(errno), kContext);
  data = static_cast<uint8_t*>(block);
  if (contents == nullptr) return;
  if (Aligned16(data) && Aligned16(contents)) {
    Zantor::StreamCopyAligned(data, contents, size);
  } else {
    Zantor::StreamCopy(data, contents, size);
  }
}

void TVirtualBuffer::Free() {
  if (data != nullptr) munmap(data, capacity);
  data = nullptr;
}
