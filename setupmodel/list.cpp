#include "setupmodel/list.h"

#include <cstdlib>
#include <cstring>
#include <limits>

CListException::CListException(int32_t code) : EException(TextOf(code), code, EXCEPTION_CATEGORY_LIST) {}

const char* CListException::TextOf(int32_t code) {
  switch (code) {
    case LIST_ERROR_INDEX:
      return "Collection error; index out of range!";
    case LIST_ERROR_OVERFLOW:
      return "Collection overflow - cannot grow!";
    case LIST_ERROR_UNDERFLOW:
      return "Collection underflow - cannot shrink!";
    default:
      return "Unknown collection error!";
  }
}

void RaiseListError(int32_t code) { throw CListException(code); }

int32_t GrownListCapacity(int32_t capacity, int32_t delta) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max() / static_cast<int64_t>(sizeof(void*));
  int64_t grown;
  if (delta == 0) {
    RaiseListError(LIST_ERROR_OVERFLOW);
  } else if (delta > 0) {
    grown = static_cast<int64_t>(capacity) + delta;
  } else if (capacity < 8) {
    grown = 8;
  } else if (capacity >= 2048) {
    grown = static_cast<int64_t>(capacity) + 2048;
  } else {
    grown = static_cast<int64_t>(capacity) * 2;
  }
  if (grown > kMax) RaiseListError(LIST_ERROR_OVERFLOW);
  return static_cast<int32_t>(grown);
}

void* ResizeListArray(void* items, int32_t count, int32_t& capacity, int32_t new_capacity, size_t item_size) {
  if (new_capacity < count) RaiseListError(LIST_ERROR_UNDERFLOW);
  if (new_capacity == capacity) return items;
  if (new_capacity == 0) {
    std::free(items);
    capacity = 0;
    return nullptr;
  }
  void* grown = std::realloc(items, item_size * static_cast<size_t>(new_capacity));
  if (grown == nullptr) RaiseListError(LIST_ERROR_OVERFLOW);
  capacity = new_capacity;
  return grown;
}

CList::CList(bool sorted, bool duplicates) : CList(kNotOwned, sorted, duplicates) {}

CList::CList(int32_t ownership, bool sorted, bool duplicates)
    : sorted_(sorted), ownership_(ownership), duplicates_(duplicates) {}

CList::~CList() {
  Clear();
  std::free(items_);
}

void CList::Error(int32_t code, int32_t /*index*/) { RaiseListError(code); }

int CList::Compare(Key a, Key b) const {
  const auto x = reinterpret_cast<uintptr_t>(a);
  const auto y = reinterpret_cast<uintptr_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

CList::Key CList::KeyOf(const CListObject* item) const { return item; }

void CList::RaiseIndexError(int32_t index) const {
  const_cast<CList*>(this)->Error(LIST_ERROR_INDEX, index);
  RaiseListError(LIST_ERROR_INDEX);  // the call through the table does not count as one that never returns
}

void CList::InsertAt(int32_t index, CListObject* item) {
  if (index < 0 || index > count_) Error(LIST_ERROR_INDEX, index);
  if (count_ == capacity_) SetCapacity(GrownListCapacity(capacity_, delta_));
  std::memmove(items_ + index + 1, items_ + index, sizeof(CListObject*) * (count_ - index));
  items_[index] = item;
  ++count_;
}

CListObject* CList::RemoveAt(int32_t index) {
  CListObject* item = GetAt(index);
  std::memmove(items_ + index, items_ + index + 1, sizeof(CListObject*) * (count_ - index - 1));
  --count_;
  return item;
}

void CList::Delete(int32_t index) { Release(RemoveAt(index)); }

int32_t CList::Add(CListObject* item) {
  if (!sorted_) {
    InsertAt(count_, item);
    return count_ - 1;
  }
  int32_t index = 0;
  if (Find(KeyOf(item), index) && !duplicates_) return index;
  InsertAt(index, item);
  return index;
}

bool CList::Find(Key key, int32_t& index) const {
  if (!sorted_) {
    for (int32_t i = 0; i < count_; ++i) {
      if (Compare(KeyOf(items_[i]), key) == 0) {
        index = i;
        return true;
      }
    }
    index = count_;
    return false;
  }
  return BisectListSearch(count_, !duplicates_, index,
                          [&](int32_t mid) { return Compare(KeyOf(items_[mid]), key); });
}

void CList::Clear() {
  // Items are taken out before they are released, so a release that looks at the
  // list never sees a dangling pointer.
  while (count_ > 0) {
    --count_;
    Release(items_[count_]);
  }
}

void CList::SetCapacity(int32_t capacity) {
  if (capacity < count_) Error(LIST_ERROR_UNDERFLOW, capacity);
  items_ = static_cast<CListObject**>(ResizeListArray(items_, count_, capacity_, capacity, sizeof(CListObject*)));
}

void CList::Release(CListObject* item) const {
  if (ownership_ == kDelete) {
    delete item;
  } else if (ownership_ == kFree) {
    std::free(static_cast<void*>(item));
  }
}
