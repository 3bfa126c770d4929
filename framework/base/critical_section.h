#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "framework/base/reference.h"

// Recursive locks of the framework.

namespace Zantor {

// Re-entrant for the owning thread. An uncontended enter and leave are one
// atomic operation each; a thread that finds the section taken sleeps on its
// lock word until a leave wakes it. The spin count is accepted for the
// callers' sake; waiting threads block at once.
class CriticalSection : private NonCopyable {
 public:
  explicit CriticalSection(uint32_t spin_count = 0);
  ~CriticalSection() = default;

  void Enter() {
    const std::thread::id self = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == self) {
      ++depth_;
      return;
    }
    if (!TakeFree()) Wait(-1);
    TakeOwnership(self);
  }
  bool TryEnter();
  // Waits up to `milliseconds` for the lock; false when it stayed taken.
  bool TryEnterFor(int milliseconds);
  // A leave by a thread that does not hold the lock ends the process.
  void Leave() {
    if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id() || depth_ == 0) LeftByStranger();
    if (--depth_ != 0) return;
    owner_.store(std::thread::id{}, std::memory_order_relaxed);
    if (state_.exchange(kFree, std::memory_order_release) == kContended) WakeOne();
  }
  bool IsHeldByCurrentThread() const;

 private:
  static constexpr uint32_t kFree = 0;
  static constexpr uint32_t kHeld = 1;
  static constexpr uint32_t kContended = 2;  // held, and a thread may sleep on it

  // One atomic step from free to held: the uncontended enter.
  bool TakeFree() {
    uint32_t seen = kFree;
    return state_.compare_exchange_strong(seen, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
  }
  // Takes the lock word, sleeping while another thread holds it, until the
  // deadline (steady clock nanoseconds; negative: none). False at the deadline.
  bool Wait(int64_t deadline);
  void WakeOne();
  [[noreturn]] static void LeftByStranger();
  void TakeOwnership(std::thread::id self) {
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
  }

  std::atomic<uint32_t> state_{kFree};
  std::atomic<std::thread::id> owner_{};
  uint32_t depth_ = 0;
};

// Mode 0 enters, mode 1 leaves.
void CriticalSectionLockProc(CriticalSection* section, int mode);

// Holds a critical section for a scope; Unlock leaves it once early, Lock takes it again.
class ScopedLock : private NonCopyable {
 public:
  explicit ScopedLock(CriticalSection& section) : section_(section) { Lock(); }
  // Takes over a section the caller entered.
  ScopedLock(CriticalSection& section, std::adopt_lock_t) : section_(section), held_(true) {}
  ~ScopedLock() { Unlock(); }
  void Lock() {
    if (held_) return;
    section_.Enter();
    held_ = true;
  }
  void Unlock() {
    if (!held_) return;
    held_ = false;
    section_.Leave();
  }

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
