#pragma once

#include <cstdint>
#include <map>

#include "framework/base/critical_section.h"
#include "framework/base/exception.h"
#include "framework/base/reference.h"

// Handles (never 0) for counted objects handed out across a library boundary.

namespace Zantor {

class ZantorHandleListException : public ZantorException {
 public:
  explicit ZantorHandleListException(const char* message) : ZantorException(message, 0, kClassInvalidParameter) {}
};

class ZantorInvalidHandleException : public ZantorHandleListException {
 public:
  ZantorInvalidHandleException() : ZantorHandleListException("Invalid handle value") {}
};

// Holds one reference per handle. Handles count up and are not given out again.
template <class Pointer>
class HandleList : private NonCopyable {
 public:
  HandleList() : lock_(1000) {}

  uint32_t Add(const Pointer& object) {
    ScopedLock guard(lock_);
    for (;;) {
      ++last_;
      if (last_ == 0) continue;
      if (entries_.emplace(last_, object).second) return last_;
    }
  }

  // A new reference, taken under the lock; raises for an unknown handle.
  Pointer Lookup(uint32_t handle) {
    ScopedLock guard(lock_);
    const auto found = entries_.find(handle);
    if (found == entries_.end()) throw ZantorInvalidHandleException();
    return found->second;
  }

  // The list's reference is dropped outside the lock.
  void Remove(uint32_t handle) {
    Pointer object;
    {
      ScopedLock guard(lock_);
      const auto found = entries_.find(handle);
      if (found == entries_.end()) throw ZantorInvalidHandleException();
      object = std::move(found->second);
      entries_.erase(found);
    }
  }

 private:
  CriticalSection lock_;
  std::map<uint32_t, Pointer> entries_;
  uint32_t last_ = 0;
};

}  // namespace Zantor
