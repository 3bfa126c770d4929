#include "base/virtual_buffer.h"

#include "base/exception.h"
#include "base/file_helpers.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace {

constexpr int32_t kCannotGrow = 210;

uint64_t RoundUp(uint64_t n, uint64_t step) { return step == 0 ? n : (n + step - 1) / step * step; }

}  // namespace

TVirtualBuffer::TVirtualBuffer(uint32_t initial, uint32_t maximum, uint32_t step)
    : m_maximum(0), m_committed(0), m_step(0), m_data(nullptr), m_reserved(0) {
  const uint64_t page = GetPageSize();
  const uint64_t rounded_step = RoundUp(step == 0 ? page : step, page);
  const uint64_t rounded_max = RoundUp(maximum, step);
  if (rounded_step > UINT32_MAX || rounded_max > UINT32_MAX)
    throw EException("TVirtualBuffer: size out of range", kCannotGrow, EXCEPTION_CATEGORY_VIRTUALBUF);
  m_step = static_cast<uint32_t>(rounded_step);
  m_maximum = static_cast<uint32_t>(rounded_max);
  if (m_maximum > 0) {
    void* range = mmap(nullptr, m_maximum, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) throw std::bad_alloc();
    m_data = static_cast<uint8_t*>(range);
    m_reserved = m_maximum;
  }
  if (initial > 0) {
    try {
      Grow(initial);
    } catch (...) {
      if (m_data != nullptr) munmap(m_data, m_reserved);
      throw;
    }
  }
}

TVirtualBuffer::~TVirtualBuffer() {
  if (m_data != nullptr) munmap(m_data, m_reserved);
}

void TVirtualBuffer::Relocate(uint32_t size) {
  void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) throw std::bad_alloc();
  if (m_committed > 0) std::memcpy(region, m_data, m_committed);
  if (m_data != nullptr) munmap(m_data, m_reserved);
  m_data = static_cast<uint8_t*>(region);
  m_reserved = size;
}

void TVirtualBuffer::Grow(uint32_t n) {
  const uint64_t wanted = RoundUp(n, m_step);
  if ((m_maximum != 0 && wanted > m_maximum) || wanted > UINT32_MAX)
    throw EException("TVirtualBuffer: Can't grow any more.", kCannotGrow, EXCEPTION_CATEGORY_VIRTUALBUF);
  const uint32_t size = static_cast<uint32_t>(wanted);
  if (size == m_committed) return;
  if (size > m_committed) {
    if (m_data == nullptr || size > m_reserved || mprotect(m_data, size, PROT_READ | PROT_WRITE) != 0)
      Relocate(size);
  } else if (static_cast<uint64_t>(size) + m_step < m_committed) {
    const uint64_t page = GetPageSize();
    const uint64_t from = size / page * page;
    mprotect(m_data + from, m_committed - from, PROT_NONE);
    madvise(m_data + from, m_committed - from, MADV_DONTNEED);
  }
  m_committed = size;
}
