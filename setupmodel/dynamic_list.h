// CDynamicList: an array of items held by value and found by a 64-bit key, grown
// by the rule of CList. The setup lists of the time model are built on it.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "setupmodel/list.h"

template <typename T, typename K, bool kSorted>
class CDynamicList {
  static_assert(std::is_trivially_copyable_v<T>, "items are moved as raw bytes");

 public:
  using ReleaseFunction = void (*)(T item);

  explicit CDynamicList(ReleaseFunction release = nullptr) : release_(release) {}
  CDynamicList(const CDynamicList&) = delete;
  CDynamicList& operator=(const CDynamicList&) = delete;
  virtual K KeyOf(const T& item) const = 0;
  virtual ~CDynamicList() { Clear(); }

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  void SetDelta(int32_t delta) { delta_ = delta; }

  // Releases every item, sets the count to 0 and frees the array.
  void Clear() {
    while (count_ > 0) {
      --count_;
      if (release_ != nullptr) release_(items_[count_]);
    }
    SetCapacity(0);
  }

  const T& GetAt(int32_t index) const {
    if (index < 0 || index >= count_) RaiseListError(LIST_ERROR_INDEX);
    return items_[index];
  }

  // Bisection search; stops at the equal item. index: the item or the insertion point.
  bool Find(K key, int32_t& index) const {
    if (!kSorted) {
      for (int32_t i = 0; i < count_; ++i) {
        if (KeyOf(items_[i]) == key) {
          index = i;
          return true;
        }
      }
      index = count_;
      return false;
    }
    return BisectListSearch(count_, true, index, [&](int32_t mid) {
      const K k = KeyOf(items_[mid]);
      return k < key ? -1 : (key < k ? 1 : 0);
    });
  }

  void InsertAt(int32_t index, T item) {
    if (index < 0 || index > count_) RaiseListError(LIST_ERROR_INDEX);
    if (count_ == capacity_) SetCapacity(GrownListCapacity(capacity_, delta_));
    std::memmove(static_cast<void*>(items_ + index + 1), items_ + index, sizeof(T) * (count_ - index));
    items_[index] = item;
    ++count_;
  }

  // Takes the item out without releasing it.
  T RemoveAt(int32_t index) {
    T item = GetAt(index);
    std::memmove(static_cast<void*>(items_ + index), items_ + index + 1, sizeof(T) * (count_ - index - 1));
    --count_;
    return item;
  }

  void SetCapacity(int32_t capacity) {
    items_ = static_cast<T*>(ResizeListArray(static_cast<void*>(items_), count_, capacity_, capacity, sizeof(T)));
  }

 private:
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  int32_t delta_ = -1;
  T* items_ = nullptr;
  ReleaseFunction release_;
};
