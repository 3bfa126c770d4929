#include "base/multi_lock.h"

#include <chrono>
#include <thread>

#include "base/debug_out.h"

CMultiLock::~CMultiLock() {
  if (m_counter.load() > 0) DebugOutError("MultiLock object still locked!\n");
}

void CMultiLock::LockExclusive() {
  m_writers.fetch_add(1);
  m_section.Enter();
  m_gate.Acquire();
  m_writers.fetch_sub(1, std::memory_order_relaxed);
  m_counter.store(1);
}

void CMultiLock::UnlockExclusive() {
  if (m_counter.fetch_sub(1) == 1) m_gate.Release();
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
  if (m_counter.fetch_add(1) == 0) m_gate.Acquire();
}

void CMultiLock::UnlockShared() {
  if (m_counter.fetch_sub(1) == 1) m_gate.Release();
}
