// CList: a list of CListObject pointers, optionally sorted by a key, optionally
// refusing duplicate keys and optionally owning its items. Also the growth rule
// and the bisection search that CDynamicList shares.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/exception.h"

// Error codes of the setup containers.
constexpr int32_t LIST_ERROR_INDEX = -1;      // "Collection error; index out of range!"
constexpr int32_t LIST_ERROR_OVERFLOW = -2;   // "Collection overflow - cannot grow!"
constexpr int32_t LIST_ERROR_UNDERFLOW = -3;  // "Collection underflow - cannot shrink!"

class CListException : public EException {
 public:
  // The text follows from the code; any unknown code gives "Unknown collection error!".
  explicit CListException(int32_t code);
  static const char* TextOf(int32_t code);
};

// Raises CListException for the code; never returns.
[[noreturn]] void RaiseListError(int32_t code);

// The capacity after growing a full list of `capacity` slots by `delta`
// (-1: 8 below 8, double up to 2048, then +2048; positive: +delta).
// Raises LIST_ERROR_OVERFLOW for a delta of 0 or when the capacity would overflow.
int32_t GrownListCapacity(int32_t capacity, int32_t delta);

// Gives the array of `count` items of item_size bytes `new_capacity` slots and
// updates capacity: fewer slots than items raise LIST_ERROR_UNDERFLOW, 0 frees the
// array, a failed allocation raises LIST_ERROR_OVERFLOW (the array is kept).
void* ResizeListArray(void* items, int32_t count, int32_t& capacity, int32_t new_capacity, size_t item_size);

// Bisection search over `count` sorted items. compare_at(i) gives the sign of
// (key of item i) - (searched key). With stop_at_equal the search ends at the
// equal item it meets; without it, it goes on to the first of several equal items.
// Returns whether an equal item exists; `index` is the equal item or the
// insertion point.
template <typename CompareAt>
bool BisectListSearch(int32_t count, bool stop_at_equal, int32_t& index, CompareAt compare_at) {
  int32_t lo = 0;
  int32_t hi = count - 1;
  bool found = false;
  while (hi >= lo) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int c = compare_at(mid);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (stop_at_equal) {
          lo = mid;
          break;
        }
      }
    }
  }
  index = lo;
  return found;
}

class CListObject {
 public:
  virtual ~CListObject() = default;
};

class CList {
 public:
  // How a list releases the items it drops (Delete, Clear, destructor).
  enum Ownership : int32_t {
    kNotOwned = 0,  // the list never releases items
    kFree = 1,      // items were allocated with malloc and are released with free
    kDelete = 2,    // items are deleted through their virtual destructor
  };
  using Key = const void*;

  CList(bool sorted, bool duplicates);
  CList(int32_t ownership, bool sorted, bool duplicates);
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  virtual ~CList();

  // Raises CListException with the code; index is the offending index, if any.
  [[noreturn]] virtual void Error(int32_t code, int32_t index);
  // Negative, 0 or positive; the base compares the key values as integers.
  virtual int Compare(Key a, Key b) const;
  // The base uses the item pointer itself as its key.
  virtual Key KeyOf(const CListObject* item) const;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  int32_t Delta() const { return delta_; }
  void SetDelta(int32_t delta) { delta_ = delta; }
  bool Sorted() const { return sorted_; }

  CListObject* GetAt(int32_t index) const {
    if (index < 0 || index >= count_) RaiseIndexError(index);
    return items_[index];
  }
  // index 0..Count(); grows first when the list is full.
  void InsertAt(int32_t index, CListObject* item);
  // Takes the item out without releasing it.
  CListObject* RemoveAt(int32_t index);
  // Takes the item out and releases it by the ownership mode.
  void Delete(int32_t index);
  // Unsorted: appends. Sorted: inserts in key order; when the key is present and
  // duplicates are refused, inserts nothing (the caller keeps the item).
  // Returns the item's position or that of the item already holding the key.
  int32_t Add(CListObject* item);
  bool Find(Key key, int32_t& index) const;
  // Releases every item; the capacity stays.
  void Clear();
  void SetCapacity(int32_t capacity);

 private:
  void Release(CListObject* item) const;
  // Error(LIST_ERROR_INDEX, index) from a const operation.
  [[noreturn]] void RaiseIndexError(int32_t index) const;

  CListObject** items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t delta_ = -1;
  bool sorted_;
  int32_t ownership_;
  bool duplicates_;
};
