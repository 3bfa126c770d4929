#include "framework/base/clist.h"

#include <cstring>
#include <new>

#include "framework/base/text_compare.h"

namespace Zantor {

CListException::CListException(int32_t error_code, const std::string& message)
    : ZantorException(message, error_code, 0) {}

void RaiseCListError(int32_t code) {
  switch (code) {
    case kCListIndexError:
      throw CListException(-1, "Collection error; index out of range!");
    case kCListOverflow:
      throw CListException(-2, "Collection overflow - cannot grow!");
    case kCListUnderflow:
      throw CListException(-3, "Collection underflow - cannot shrink!");
    case kCListSortedInsert:
      throw CListException(-2, "Collection insert error; collection is sorted!");
    default:
      throw CListException(0, "Unknown collection error!");
  }
}

CList::~CList() {
  delete[] items_;
}

CListItem* CList::Get(int32_t index) const {
  if (index < 0 || index >= count_) RaiseCListError(kCListIndexError);
  return items_[index];
}

bool CList::FindSorted(const char* name, int32_t* index) const {
  int32_t lo = 0;
  int32_t hi = count_ - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    if (Text::CompareOrdinalA(items_[mid]->ListName(), name) == Text::kLess) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (Text::CompareOrdinalA(name, items_[mid]->ListName()) != Text::kLess) {
        *index = mid;
        return true;
      }
    }
  }
  *index = lo;
  return false;
}

void CList::SetCapacity(int32_t capacity) {
  if (capacity < count_) RaiseCListError(kCListUnderflow);
  if (capacity == capacity_) return;
  CListItem** slots = nullptr;
  if (capacity > 0) {
    slots = new (std::nothrow) CListItem*[static_cast<size_t>(capacity)];
    if (slots == nullptr) RaiseCListError(kCListOverflow);
    const int32_t keep = capacity < capacity_ ? capacity : capacity_;
    if (keep > 0) std::memcpy(slots, items_, sizeof(CListItem*) * static_cast<size_t>(keep));
  }
  delete[] items_;
  items_ = slots;
  capacity_ = capacity;
}

void CList::Grow() {
  if (capacity_ >= INT32_MAX / 2) RaiseCListError(kCListOverflow);
  if (!growth_set_) {
    SetCapacity(capacity_ < 8 ? capacity_ + 4 : capacity_ + capacity_ / 2);
  } else if (growth_ == 0) {
    RaiseCListError(kCListOverflow);
  } else if (growth_ > 0) {
    SetCapacity(capacity_ + growth_);
  } else if (capacity_ <= 1) {
    SetCapacity(2);
  } else {
    SetCapacity(capacity_ < 2048 ? capacity_ * 2 : capacity_ + 2048);
  }
}

void CList::Shrink() {
  if (count_ == 0) {
    SetCapacity(0);
    return;
  }
  const int32_t step = capacity_ <= 4 ? 2 : (capacity_ > 4096 ? 2048 : capacity_ / 2);
  const int32_t d = step < capacity_ ? step : capacity_;
  if (capacity_ - d >= count_ + d / 2) SetCapacity(capacity_ - d);
}

int32_t CList::Add(CListItem* item) {
  int32_t index = count_;
  if (sorted_) FindSorted(item->ListName(), &index);
  if (count_ == capacity_) Grow();
  std::memmove(items_ + index + 1, items_ + index, sizeof(CListItem*) * static_cast<size_t>(count_ - index));
  items_[index] = item;
  ++count_;
  return index;
}

void CList::Insert(int32_t index, CListItem* item) {
  if (sorted_) RaiseCListError(kCListSortedInsert);
  if (index < 0 || index > count_) RaiseCListError(kCListIndexError);
  if (count_ == capacity_) Grow();
  std::memmove(items_ + index + 1, items_ + index, sizeof(CListItem*) * static_cast<size_t>(count_ - index));
  items_[index] = item;
  ++count_;
}

void CList::Delete(int32_t index) {
  if (index < 0 || index >= count_) RaiseCListError(kCListIndexError);
  std::memmove(items_ + index, items_ + index + 1, sizeof(CListItem*) * static_cast<size_t>(count_ - index - 1));
  --count_;
  if (growth_set_ && growth_ < 0) Shrink();
}

void CList::Clear() {
  count_ = 0;
  SetCapacity(0);
}

}  // namespace Zantor
