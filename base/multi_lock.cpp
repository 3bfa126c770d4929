#include "base/multi_lock.h"

#include <chrono>
#include <thread>

#include "base/debug_out.h"

CMultiLock::~CMultiLock() {
  if (m_counter.load() > 0) DebugOutError("MultiLock object still locked!\n");
}

void CMultiLock::TakeHold() {
  for (int32_t free = 1; !m_free.compare_exchange_weak(free, 0, std::memory_order_acquire); free = 1) {
    if (free == 0) m_free.wait(0, std::memory_order_relaxed);
  }
}

void CMultiLock::GiveHold() {
  // A full fence before notify looks for waiters, so none is missed.
  m_free.store(1, std::memory_order_seq_cst);
  m_free.notify_one();
}

void CMultiLock::LockExclusive() {
  m_section.Enter();
  TakeHold();
  m_counter.store(1);
}

void CMultiLock::UnlockExclusive() {
  if (m_counter.fetch_sub(1) == 1) GiveHold();
  m_section.Leave();
}

bool CMultiLock::LockExclusiveAfterReaders(int32_t max_wait_ms) {
  bool clear = true;
  if (m_waiting.load(std::memory_order_relaxed) > 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_wait_ms);
    while (m_waiting.load(std::memory_order_relaxed) > 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        clear = false;
        break;
      }
      std::this_thread::yield();
    }
  }
  LockExclusive();
  return clear;
}

void CMultiLock::LockShared() {
  m_waiting.fetch_add(1, std::memory_order_relaxed);
  CAutoCriticalSection hold(m_section);
  m_waiting.fetch_sub(1, std::memory_order_relaxed);
  if (m_counter.fetch_add(1) == 0) TakeHold();
}

void CMultiLock::UnlockShared() {
  if (m_counter.fetch_sub(1) == 1) GiveHold();
}
