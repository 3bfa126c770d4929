// TVirtualBuffer: reserves an address range once and commits it page-wise as it
// grows, so that the data address stays stable while the buffer grows.
#pragma once

#include <cstdint>

class TVirtualBuffer {
 public:
  // step is rounded up to whole pages; maximum (0: no limit) is rounded up to a
  // multiple of the requested step and reserved at once; then grows to initial.
  TVirtualBuffer(uint32_t initial, uint32_t maximum, uint32_t step);
  ~TVirtualBuffer();
  TVirtualBuffer(const TVirtualBuffer&) = delete;
  TVirtualBuffer& operator=(const TVirtualBuffer&) = delete;

  // Sets the usable size to n rounded up to whole steps. Beyond the maximum it
  // throws EException "TVirtualBuffer: Can't grow any more." (code 210) and
  // nothing changes. Shrinking by less than one step keeps the memory.
  void Grow(uint32_t n);

  uint8_t* Data() const { return m_data; }
  uint32_t Committed() const { return m_committed; }
  uint32_t Maximum() const { return m_maximum; }
  uint32_t Step() const { return m_step; }

 private:
  void Relocate(uint32_t size);

  uint32_t m_maximum;
  uint32_t m_committed;
  uint32_t m_step;
  uint8_t* m_data;
  uint64_t m_reserved;  // bytes of the current mapping
};
