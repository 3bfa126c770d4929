#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "framework/base/critical_section.h"
#include "framework/base/exception.h"
#include "framework/base/reference.h"

// Handles (never 0) for counted objects handed out across a library boundary.

namespace Zantor {

class ZantorHandleListException : public ZantorException {
 public:
  explicit ZantorHandleListException(const char* message) : ZantorException(message, 0, 0) {}
};

class ZantorInvalidHandleException : public ZantorHandleListException {
 public:
  ZantorInvalidHandleException() : ZantorHandleListException("Invalid handle value") {}
};

// Gives out handles: counts up from 1, skips 0. Lists that share one counter
// never give the same handle to two objects.
class HandleCounter : private NonCopyable {
 public:
  uint32_t Next() {
    for (;;) {
      const uint32_t handle = last_.fetch_add(1, std::memory_order_relaxed) + 1;
      if (handle != 0) return handle;
    }
  }

 private:
  std::atomic<uint32_t> last_{0};
};

// Holds one reference per handle, with a handle count that starts at 1.
// Handles are not given out again while the counter lasts. The lock is held
// only for the map operations; references are dropped outside it.
template <class Pointer>
class HandleList : private NonCopyable {
 public:
  // Without a counter the list counts for itself.
  explicit HandleList(HandleCounter* counter = nullptr) : lock_(1000), counter_(counter ? *counter : own_counter_) {}
  // Drops every entry's reference.
  ~HandleList() { Clear(); }

  // A null object gives 0 and changes nothing; an object already in the list raises.
  uint32_t Add(const Pointer& object) {
    if (!object) return 0;
    ScopedLock guard(lock_);
    if (!objects_.insert(Address(object)).second) throw ZantorInvalidHandleException();
    for (;;) {
      const uint32_t handle = counter_.Next();
      if (entries_.try_emplace(handle, Entry{object, 1}).second) return handle;
    }
  }

  // A new reference, taken under the lock; raises for 0 and unknown handles.
  Pointer Find(uint32_t handle) {
    ScopedLock guard(lock_);
    return At(handle).object;
  }

  // Find of an object of the kind T; an object of another kind raises.
  template <class T>
  ReferencePointer<T> FindAs(uint32_t handle) {
    const Pointer found = Find(handle);
    T* object = dynamic_cast<T*>(found.Get());
    if (object == nullptr) throw ZantorInvalidHandleException();
    return ReferencePointer<T>(object);
  }

  // 0 is ignored; an unknown handle raises.
  void Remove(uint32_t handle) {
    if (handle == 0) return;
    Pointer dropped;  // released after the lock is left
    ScopedLock guard(lock_);
    dropped = Erase(handle);
  }

  // One more release is needed before the entry goes.
  void AddHandleRef(uint32_t handle) {
    ScopedLock guard(lock_);
    ++At(handle).handle_count;
  }

  // 0 is ignored; the entry goes when its handle count reaches 0.
  void ReleaseHandle(uint32_t handle) {
    if (handle == 0) return;
    Pointer dropped;  // released after the lock is left
    ScopedLock guard(lock_);
    if (--At(handle).handle_count <= 0) dropped = Erase(handle);
  }

  // Never raises.
  bool Contains(uint32_t handle) noexcept {
    ScopedLock guard(lock_);
    return entries_.count(handle) != 0;
  }

  size_t Count() {
    ScopedLock guard(lock_);
    return entries_.size();
  }

  // Erases every entry; the references are dropped outside the lock.
  void Clear() {
    std::map<uint32_t, Entry> dropped;
    {
      ScopedLock guard(lock_);
      dropped.swap(entries_);
      objects_.clear();
    }
  }

 private:
  struct Entry {
    Pointer object;
    int32_t handle_count;
  };

  static const void* Address(const Pointer& object) { return static_cast<const void*>(object.Get()); }

  Entry& At(uint32_t handle) {
    const auto found = entries_.find(handle);
    if (found == entries_.end()) throw ZantorInvalidHandleException();
    return found->second;
  }

  // The entry's reference, for the caller to drop after leaving the lock.
  Pointer Erase(uint32_t handle) {
    Entry& entry = At(handle);
    Pointer object = std::move(entry.object);
    objects_.erase(Address(object));
    entries_.erase(handle);
    return object;
  }

  CriticalSection lock_;
  std::map<uint32_t, Entry> entries_;
  std::set<const void*> objects_;  // the objects in the list
  HandleCounter own_counter_;
  HandleCounter& counter_;
};

}  // namespace Zantor
