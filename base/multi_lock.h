// CMultiLock: the readers/writer lock over the server's current setup.
//
// A writer holds the critical section for its whole hold, so new readers queue
// behind a waiting writer. While no writer waits or holds it, a reader joins
// readers that hold it already without the section (one atomic step). Readers
// as a group hold the reader gate: the first reader takes it, the last gives
// it back. The thread that holds the lock exclusively may also take and
// release it shared (the section is re-entrant and the counter is already 1);
// a holder in either mode must not take it exclusively again.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/critical_section.h"

// A binary semaphore whose release makes a system call only when a thread
// waits for it (std::binary_semaphore wakes on every release from 0). Any
// thread may release it.
class CReaderGate {
 public:
  void Acquire() {
    int32_t state = kFree;
    if (m_state.compare_exchange_strong(state, kTaken, std::memory_order_acquire)) return;
    if (state != kWaited) state = m_state.exchange(kWaited, std::memory_order_acquire);
    while (state != kFree) {
      m_state.wait(kWaited, std::memory_order_relaxed);
      state = m_state.exchange(kWaited, std::memory_order_acquire);
    }
  }
  void Release() {
    if (m_state.exchange(kFree, std::memory_order_release) == kWaited) m_state.notify_one();
  }

 private:
  static constexpr int32_t kFree = 0;
  static constexpr int32_t kTaken = 1;
  static constexpr int32_t kWaited = 2;  // taken, and a thread may wait
  std::atomic<int32_t> m_state{kFree};
};

class CMultiLock {
 public:
  CMultiLock() = default;
  // Reports "MultiLock object still locked!" when someone still holds it.
  ~CMultiLock();
  CMultiLock(const CMultiLock&) = delete;
  CMultiLock& operator=(const CMultiLock&) = delete;

  void LockExclusive();
  void UnlockExclusive();
  void LockShared();
  void UnlockShared();

  // 1 while held exclusively (plus the shared holds of the writer), else the
  // number of shared holders.
  int32_t GetLockCount() const { return m_counter.load() & ~kExclusive; }
  // Readers that wait for the lock right now. A writer that takes the lock again
  // and again lets them in first (see LockExclusiveAfterReaders).
  int32_t GetWaitingReaders() const { return m_waiting.load(std::memory_order_relaxed); }
  // Writers that wait for the lock right now: a reader that keeps the lock over
  // several steps lets it go between two of them while this is not 0.
  int32_t GetWaitingWriters() const { return m_writers.load(std::memory_order_relaxed); }
  // LockExclusive, after waiting up to max_wait_ms for readers already waiting
  // to get in; true when none was left waiting.
  bool LockExclusiveAfterReaders(int32_t max_wait_ms);

 private:
  // Joins readers that hold the lock when no writer waits or holds it.
  bool JoinReaders();

  // In m_counter while a writer holds the lock.
  static constexpr int32_t kExclusive = 0x40000000;

  CXCriticalSection m_section;
  std::atomic<int32_t> m_waiting{0};
  // Every reader and a reader that keeps the lock over several steps look at
  // it at each step; only writers change it, so it has a line of its own and
  // the readers' changes of the count do not take it from the others' caches.
  alignas(64) std::atomic<int32_t> m_writers{0};
  alignas(64) CReaderGate m_gate;
  std::atomic<int32_t> m_counter{0};  // the holds, with kExclusive while a writer holds it
};

// Holds the lock shared for a scope.
class CAutoMultiLock {
 public:
  explicit CAutoMultiLock(CMultiLock& lock) : m_lock(lock) { m_lock.LockShared(); }
  ~CAutoMultiLock() { m_lock.UnlockShared(); }
  CAutoMultiLock(const CAutoMultiLock&) = delete;
  CAutoMultiLock& operator=(const CAutoMultiLock&) = delete;

 private:
  CMultiLock& m_lock;
};

// Holds the lock exclusively for a scope.
class CAutoExclusiveLock {
 public:
  explicit CAutoExclusiveLock(CMultiLock& lock) : m_lock(lock) { m_lock.LockExclusive(); }
  ~CAutoExclusiveLock() { m_lock.UnlockExclusive(); }
  CAutoExclusiveLock(const CAutoExclusiveLock&) = delete;
  CAutoExclusiveLock& operator=(const CAutoExclusiveLock&) = delete;

 private:
  CMultiLock& m_lock;
};
