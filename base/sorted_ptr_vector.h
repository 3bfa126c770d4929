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

  // Makes room for one more element: grows to the next multiple of the step
  // above the count, or to twice the capacity when that is more.
  void Reserve() { Reserve(1); }
  void Reserve(int32_t more);
  // Inserts at index, moving the tail up; Reserve first.
  void InsertAt(int32_t index, void* element);
  // Removes at index, moving the tail down; false for a bad index.
  bool RemoveAt(int32_t index);
  // Linear search; -1 when absent.
  int32_t Find(const void* element) const;
  // The order of two elements for Merge.
  using LessFn = bool (*)(const void* context, const void* left, const void* right);
  // Inserts the count elements as many inserts at their sorted places, one after
  // the other, would: the batch is sorted once (equal elements keep their order;
  // a batch given sorted is taken as it is) and merged in behind the equal
  // elements already held. Nothing changes when less raises (the exception goes
  // on to the caller).
  void Merge(void* const* batch, int32_t count, LessFn less, const void* context, bool batchSorted = false);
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
  // Adds the count elements as Add would, one after the other, sorting them once
  // and merging them in; false (logged, nothing inserted) when that raised.
  bool AddAll(T* const* elements, int32_t count) { return MergeIn(elements, count, false); }
  // AddAll of elements given in the order it would give them (by Less, equal
  // ones in turn), so that only the merge compares.
  bool AddAllSorted(T* const* elements, int32_t count) { return MergeIn(elements, count, true); }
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
  bool MergeIn(T* const* elements, int32_t count, bool sorted) {
    try {
      m_array.Merge(reinterpret_cast<void* const*>(elements), count, &LessOf, this, sorted);
      return true;
    } catch (...) {
      ReportSortedInsertFailure();
      return false;
    }
  }
  static bool LessOf(const void* self, const void* left, const void* right) {
    return static_cast<const CTSortedPtrVectorBase*>(self)->Less(static_cast<const T*>(left),
                                                                  static_cast<const T*>(right));
  }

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
