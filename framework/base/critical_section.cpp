#include "framework/base/critical_section.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace Zantor {

CriticalSection::CriticalSection(uint32_t /*spin_count*/) {}

// The owner holds mutex_ from its first Enter to its last Leave; only the
// owner touches depth_.
void CriticalSection::Enter() {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return;
  }
  mutex_.lock();
  owner_.store(self, std::memory_order_relaxed);
  depth_ = 1;
}

bool CriticalSection::TryEnter() {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return true;
  }
  if (!mutex_.try_lock()) return false;
  owner_.store(self, std::memory_order_relaxed);
  depth_ = 1;
  return true;
}

bool CriticalSection::TryEnterFor(int milliseconds) {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return true;
  }
#if defined(__SANITIZE_THREAD__)
  // The time-out lock goes through pthread_mutex_clocklock, which gcc 12's
  // ThreadSanitizer does not intercept: it is told of the lock here.
  __tsan_mutex_pre_lock(&mutex_, __tsan_mutex_try_lock);
  const bool locked = mutex_.try_lock_for(std::chrono::milliseconds(milliseconds));
  __tsan_mutex_post_lock(&mutex_, locked ? __tsan_mutex_try_lock : __tsan_mutex_try_lock_failed, 0);
  if (!locked) return false;
#else
  if (!mutex_.try_lock_for(std::chrono::milliseconds(milliseconds))) return false;
#endif
  owner_.store(self, std::memory_order_relaxed);
  depth_ = 1;
  return true;
}

void CriticalSection::Leave() {
  if (owner_.load(std::memory_order_relaxed) != std::this_thread::get_id() || depth_ == 0) {
    std::fputs("CriticalSection left by a thread that does not hold it\n", stderr);
    std::abort();
  }
  if (--depth_ != 0) return;
  owner_.store(std::thread::id{}, std::memory_order_relaxed);
  mutex_.unlock();
}

bool CriticalSection::IsHeldByCurrentThread() const {
  return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void CriticalSectionLockProc(CriticalSection* section, int mode) {
  if (mode == 0) {
    section->Enter();
  } else {
    section->Leave();
  }
}

ScopedLock::ScopedLock(CriticalSection& section) : section_(section) {
  Lock();
}

ScopedLock::~ScopedLock() {
  Unlock();
}

void ScopedLock::Lock() {
  if (held_) return;
  CriticalSectionLockProc(&section_, 0);
  held_ = true;
}

void ScopedLock::Unlock() {
  if (!held_) return;
  held_ = false;
  CriticalSectionLockProc(&section_, 1);
}

ScopedLock SafeStaticCriticalSection::Lock() const {
  return ScopedLock(own_ ? *own_ : Shared());
}

CriticalSection& SafeStaticCriticalSection::Shared() {
  // Created once, never freed: static objects may still lock it while the process ends.
  static CriticalSection* shared = new CriticalSection(1000);
  return *shared;
}

}  // namespace Zantor
