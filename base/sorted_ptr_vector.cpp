#include "base/sorted_ptr_vector.h"

#include "base/debug_out.h"

#include <cstdlib>
#include <cstring>
#include <new>

void ReportSortedInsertFailure() { DebugOutError("Eine Exception in CTSortedPtrVectorBase\n"); }

CSortedSlotArray::CSortedSlotArray(int32_t initial, int32_t step)
    : m_items(nullptr), m_step(step), m_capacity(initial), m_count(0) {
  m_items = static_cast<void**>(std::calloc(static_cast<size_t>(initial), sizeof(void*)));
  if (m_items == nullptr) throw std::bad_alloc();
}

CSortedSlotArray::~CSortedSlotArray() { std::free(m_items); }

void CSortedSlotArray::Reserve() {
  if (m_count < m_capacity) return;
  const int32_t capacity = (m_count / m_step) * m_step + m_step;
  void** items = static_cast<void**>(std::calloc(static_cast<size_t>(capacity), sizeof(void*)));
  if (items == nullptr) throw std::bad_alloc();
  std::memcpy(items, m_items, static_cast<size_t>(m_count) * sizeof(void*));
  std::free(m_items);
  m_items = items;
  m_capacity = capacity;
}

void CSortedSlotArray::InsertAt(int32_t index, void* element) {
  std::memmove(m_items + index + 1, m_items + index, static_cast<size_t>(m_count - index) * sizeof(void*));
  m_items[index] = element;
  ++m_count;
}

bool CSortedSlotArray::RemoveAt(int32_t index) {
  if (index < 0 || index >= m_count) return false;
  std::memmove(m_items + index, m_items + index + 1,
               static_cast<size_t>(m_count - index - 1) * sizeof(void*));
  --m_count;
  m_items[m_count] = nullptr;
  return true;
}

int32_t CSortedSlotArray::Find(const void* element) const {
  for (int32_t i = 0; i < m_count; ++i)
    if (m_items[i] == element) return i;
  return -1;
}
