#include "base/sorted_ptr_vector.h"

#include "base/debug_out.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

void ReportSortedInsertFailure() { DebugOutError("Eine Exception in CTSortedPtrVectorBase\n"); }

// The first slots are allocated with the first element: most lists of a setup
// (an interface's own resource kinds) stay empty.
CSortedSlotArray::CSortedSlotArray(int32_t initial, int32_t step)
    : m_items(nullptr), m_step(step), m_capacity(initial), m_count(0) {}

CSortedSlotArray::~CSortedSlotArray() { std::free(m_items); }

void CSortedSlotArray::Reserve(int32_t more) {
  const int64_t needed = static_cast<int64_t>(m_count) + more;
  if (m_items == nullptr && needed <= m_capacity) {
    m_items = static_cast<void**>(std::malloc(static_cast<size_t>(m_capacity) * sizeof(void*)));
    if (m_items == nullptr) throw std::bad_alloc();
    return;
  }
  if (needed <= m_capacity) return;
  // Doubling keeps a long run of inserts linear in the copies it makes.
  int64_t capacity = std::max<int64_t>((needed - 1) / m_step * m_step + m_step, 2 * static_cast<int64_t>(m_capacity));
  capacity = std::min<int64_t>(capacity, std::numeric_limits<int32_t>::max());
  if (capacity < needed) throw std::bad_alloc();
  void* items = std::realloc(m_items, static_cast<size_t>(capacity) * sizeof(void*));
  if (items == nullptr) throw std::bad_alloc();
  m_items = static_cast<void**>(items);
  m_capacity = static_cast<int32_t>(capacity);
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

void CSortedSlotArray::Merge(void* const* batch, int32_t count, LessFn less, const void* context, bool batchSorted) {
  if (count <= 0) return;
  auto before = [less, context](const void* a, const void* b) { return less(context, a, b); };
  std::vector<void*> sorted(batch, batch + count);
  if (!batchSorted) std::stable_sort(sorted.begin(), sorted.end(), before);
  Reserve(count);
  std::vector<void*> merged(static_cast<size_t>(m_count) + static_cast<size_t>(count));
  // Held elements go first among equals.
  std::merge(m_items, m_items + m_count, sorted.begin(), sorted.end(), merged.begin(), before);
  std::memcpy(m_items, merged.data(), merged.size() * sizeof(void*));
  m_count += count;
}

int32_t CSortedSlotArray::Find(const void* element) const {
  for (int32_t i = 0; i < m_count; ++i)
    if (m_items[i] == element) return i;
  return -1;
}
