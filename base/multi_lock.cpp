#include "base/multi_lock.h"

#include "base/debug_out.h"

CMultiLock::~CMultiLock() {
  if (m_counter.load() > 0) DebugOutError("MultiLock object still locked!\n");
}

void CMultiLock::LockExclusive() {
  m_section.Enter();
  m_semaphore.acquire();
  m_counter.store(1);
}

void CMultiLock::UnlockExclusive() {
  if (m_counter.fetch_sub(1) == 1) m_semaphore.release();
  m_section.Leave();
}

void CMultiLock::LockShared() {
  CAutoCriticalSection hold(m_section);
  if (m_counter.fetch_add(1) == 0) m_semaphore.acquire();
}

void CMultiLock::UnlockShared() {
  if (m_counter.fetch_sub(1) == 1) m_semaphore.release();
}
