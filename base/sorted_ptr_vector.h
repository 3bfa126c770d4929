// Locked arrays of object pointers kept sorted by a "less" operation that the
// derived list supplies. A new element goes behind all elements equal to it.
// Like the unsorted vectors they carry a re-entrant lock that callers take.
#pragma once

#include "base/ptr_vector.h"

#include <cstdint>

// The array without element type.
class CSortedSlotArray {
 public:
  CSortedSlotArray(int32_t initial, int32_t step);
  ~CSortedSlotArray();
  CSortedSlotArray(const CSortedSlotArray&) = delete;
  CSortedSlotArray& operator=(const CSortedSlotArray&) = delete;

  // Makes room for one more element (grows to the next multiple of the step
  // above the count).
  void Reserve();
  // Inserts at index, moving the tail up; Reserve first.
  void InsertAt(int32_t index, void* element);
  // Removes at index, moving the tail down; false for a bad index.
  bool RemoveAt(int32_t index);
  // Linear search; -1 when absent.
  int32_t Find(const void* element) const;
  void* Get(int32_t index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }
  void RemoveAll() { m_count = 0; }

  int32_t Count() const { return m_count; }
  int32_t Capacity() const { return m_capacity; }

 private:
  void** m_items;
  int32_t m_step;
  int32_t m_capacity;
  int32_t m_count;
};

// Reports an exception while inserting: "Eine Exception in CTSortedPtrVectorBase\n".
void ReportSortedInsertFailure();

template <class T, int Initial, int Step>
class CTSortedPtrVectorBase : public CLockedVector {
  static_assert(Initial > 0 && Step > 0, "slot counts must be positive");

 public:
  CTSortedPtrVectorBase() : m_array(Initial, Step) {}
  virtual ~CTSortedPtrVectorBase() = default;

  // The order of the list.
  virtual bool Less(const T* left, const T* right) const = 0;
  // Removes every element as the variant says; returns how many there were.
  virtual int32_t Clear() = 0;

  // Inserts behind all elements equal to the new one; returns its index, or -1
  // when the insertion raised (logged; the element is not inserted).
  int32_t Add(T* element) {
    if (element == nullptr) return -1;
    try {
      int32_t lo = 0;
      int32_t hi = m_array.Count();
      while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (Less(element, Get(mid)))
          hi = mid;
        else
          lo = mid + 1;
      }
      m_array.Reserve();
      m_array.InsertAt(lo, element);
      return lo;
    } catch (...) {
      ReportSortedInsertFailure();
      return -1;
    }
  }
  // Linear search for the pointer; the element is neither deleted nor released.
  bool Remove(const T* element) { return m_array.RemoveAt(m_array.Find(element)); }
  bool RemoveAt(int32_t index) { return m_array.RemoveAt(index); }
  int32_t Find(const T* element) const { return m_array.Find(element); }
  T* Get(int32_t index) const { return static_cast<T*>(m_array.Get(index)); }
  // Empties the array without touching the elements.
  void RemoveAll() { m_array.RemoveAll(); }

  int32_t Count() const { return m_array.Count(); }
  int32_t Capacity() const { return m_array.Capacity(); }

 protected:
  // Removes the last element and hands it back; null when empty.
  T* TakeOne() {
    const int32_t last = Count() - 1;
    T* element = Get(last);
    m_array.RemoveAt(last);
    return element;
  }

 private:
  CSortedSlotArray m_array;
};

// Owns its elements: Clear and the destructor delete them.
template <class T, int Initial, int Step>
class CTSortedPtrVector : public TDisposingVector<CTSortedPtrVectorBase<T, Initial, Step>, TDeleteElement> {};

// Holds one reference per element (Add takes over the caller's reference):
// Clear and the destructor release each element once.
template <class T, int Initial, int Step>
class CTSortedRefPtrVector
    : public TDisposingVector<CTSortedPtrVectorBase<T, Initial, Step>, TReleaseElement> {};
