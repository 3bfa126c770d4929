#pragma once

#include <cstdint>
#include <string>

#include "framework/base/exception.h"

// Pointer collection for named items; a sorted collection keeps its items in
// ascending name order (Text::CompareOrdinalA).

namespace Zantor {

class CListException : public ZantorException {
 public:
  CListException(int32_t error_code, const std::string& message);
};

// Collection error codes.
inline constexpr int32_t kCListIndexError = -1;
inline constexpr int32_t kCListOverflow = -2;
inline constexpr int32_t kCListUnderflow = -3;
inline constexpr int32_t kCListSortedInsert = -4;

[[noreturn]] void RaiseCListError(int32_t code);

// An item of a CList: the name the sorted lookup orders by.
class CListItem {
 public:
  virtual ~CListItem() = default;
  virtual const char* ListName() const = 0;
};

// A growth setting: a full list grows by a positive setting, fails with 0, and
// grows automatically with a negative one (2 slots, doubling below 2048, then
// 2048 at a time), shrinking again as items are removed.
inline constexpr int32_t kCListAutomaticGrowth = -1;

// Holds pointers; the items belong to the caller. Without a growth setting a
// full list grows by 4 slots below 8, then by half its capacity.
class CList {
 public:
  explicit CList(bool sorted = false) : sorted_(sorted) {}
  CList(bool sorted, int32_t growth) : growth_(growth), growth_set_(true), sorted_(sorted) {}
  ~CList();
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  bool Sorted() const { return sorted_; }
  CListItem* Get(int32_t index) const;

  // Appends; a sorted collection puts the item at its place instead. Returns the index.
  int32_t Add(CListItem* item);
  // An insert at a chosen place into a sorted collection raises -4.
  void Insert(int32_t index, CListItem* item);
  void Delete(int32_t index);
  void Clear();

  // Halving search by name; not found: `index` is where the name would be inserted.
  bool FindSorted(const char* name, int32_t* index) const;
  // Below the count raises -3; a failed allocation raises -2.
  void SetCapacity(int32_t capacity);

 private:
  void Grow();
  // Automatic growth: one shrink step after a removal.
  void Shrink();

  int32_t growth_ = 0;
  bool growth_set_ = false;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  CListItem** items_ = nullptr;
  bool sorted_;
};

}  // namespace Zantor
