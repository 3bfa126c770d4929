#include "base/multi_lock.h"

#include <chrono>
#include <thread>

#include "base/debug_out.h"

CMultiLock::~CMultiLock() {
  if (GetLockCount() > 0) DebugOutError("MultiLock object still locked!\n");
}

void CMultiLock::LockExclusive() {
  m_writers.fetch_add(1);
  m_section.Enter();
  m_gate.Acquire();
  m_writers.fetch_sub(1, std::memory_order_relaxed);
  m_counter.store(kExclusive | 1);
}

void CMultiLock::UnlockExclusive() {
  // The writer's own shared holds, if any are left, hold it shared from here.
  if (m_counter.fetch_sub(kExclusive | 1) == (kExclusive | 1)) m_gate.Release();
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

bool CMultiLock::JoinReaders() {
  // A writer that comes after the look below waits for these readers, as
  // for those that came before it.
  if (m_writers.load() != 0) return false;
  int32_t holds = m_counter.load(std::memory_order_relaxed);
  // Readers that hold the lock hold the gate; a writer's hold has kExclusive.
  while (holds > 0 && (holds & kExclusive) == 0) {
    if (m_counter.compare_exchange_weak(holds, holds + 1, std::memory_order_acquire)) return true;
  }
  return false;
}

void CMultiLock::LockShared() {
  if (JoinReaders()) return;
  m_waiting.fetch_add(1, std::memory_order_relaxed);
  CAutoCriticalSection hold(m_section);
  m_waiting.fetch_sub(1, std::memory_order_relaxed);
  if (m_counter.fetch_add(1) == 0) m_gate.Acquire();
}

void CMultiLock::UnlockShared() {
  if (m_counter.fetch_sub(1) == 1) m_gate.Release();
}
