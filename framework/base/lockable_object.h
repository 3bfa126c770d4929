#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/base/critical_section.h"
#include "framework/base/reference.h"

// A counted holder of one record with a lock of its own. The record starts
// zeroed with its first uint32 holding the record's size.

namespace Zantor {

template <class T>
class LockableObject : public ReferenceBaseClass<> {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) >= sizeof(uint32_t));

 public:
  LockableObject() {
    std::memset(&record_, 0, sizeof record_);
    const uint32_t size = sizeof(T);
    std::memcpy(&record_, &size, sizeof size);
  }

  CriticalSection& Lock() { return lock_; }
  // The record itself; hold Lock() while it is used.
  T& Record() { return record_; }

  T Get() {
    ScopedLock guard(lock_);
    return record_;
  }
  void Set(const T& record) {
    ScopedLock guard(lock_);
    record_ = record;
  }

 private:
  CriticalSection lock_{1000};
  T record_;
};

}  // namespace Zantor
