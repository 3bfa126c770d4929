#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "framework/base/reference.h"

// Recursive locks of the framework.

namespace Zantor {

// Re-entrant for the owning thread. The spin count is accepted for the
// callers' sake; waiting threads block at once.
class CriticalSection : private NonCopyable {
 public:
  explicit CriticalSection(uint32_t spin_count = 0);
  ~CriticalSection() = default;

  void Enter();
  bool TryEnter();
  // Waits up to `milliseconds` for the lock; false when it stayed taken.
  bool TryEnterFor(int milliseconds);
  // A leave by a thread that does not hold the lock ends the process.
  void Leave();
  bool IsHeldByCurrentThread() const;

 private:
  std::timed_mutex mutex_;
  std::condition_variable released_;
  std::atomic<std::thread::id> owner_{};
  uint32_t depth_ = 0;
};

// Mode 0 enters, mode 1 leaves.
void CriticalSectionLockProc(CriticalSection* section, int mode);

// Holds a critical section for a scope; Unlock leaves it once early, Lock takes it again.
class ScopedLock : private NonCopyable {
 public:
  explicit ScopedLock(CriticalSection& section);
  // Takes over a section the caller entered.
  ScopedLock(CriticalSection& section, std::adopt_lock_t) : section_(section), held_(true) {}
  ~ScopedLock();
  void Lock();
  void Unlock();

 private:
  CriticalSection& section_;
  bool held_ = false;
};

// Lock for a function-local static object: the object's own critical section,
// or, where it has none, one process-wide section created on first use.
class SafeStaticCriticalSection : private NonCopyable {
 public:
  SafeStaticCriticalSection() = default;
  explicit SafeStaticCriticalSection(CriticalSection* own) : own_(own) {}

  // The guard leaves the section when it goes out of scope.
  ScopedLock Lock() const;
  static CriticalSection& Shared();

 private:
  CriticalSection* own_ = nullptr;
};

}  // namespace Zantor
