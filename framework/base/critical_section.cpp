#include "framework/base/critical_section.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Zantor {

namespace {

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Sleeps while the word is still `expected`, at most `timeout` (null: no limit).
void FutexWait(std::atomic<uint32_t>& word, uint32_t expected, const timespec* timeout) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

CriticalSection::CriticalSection(uint32_t /*spin_count*/) {}

// The owner holds the lock word from its first Enter to its last Leave; only
// the owner touches depth_. A thread that finds the word held marks it
// contended before it sleeps, so that the leave wakes one sleeper.
bool CriticalSection::Wait(int64_t deadline) {
  uint32_t seen = state_.exchange(kContended, std::memory_order_acquire);
  while (seen != kFree) {
    if (deadline < 0) {
      FutexWait(state_, kContended, nullptr);
    } else {
      const int64_t left = deadline - SteadyNanoseconds();
      if (left <= 0) return false;
      const timespec timeout{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
      FutexWait(state_, kContended, &timeout);
    }
    seen = state_.exchange(kContended, std::memory_order_acquire);
  }
  return true;
}

void CriticalSection::WakeOne() {
  FutexWakeOne(state_);
}

void CriticalSection::LeftByStranger() {
  std::fputs("CriticalSection left by a thread that does not hold it\n", stderr);
  std::abort();
}

bool CriticalSection::TryEnter() {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return true;
  }
  if (!TakeFree()) return false;
  TakeOwnership(self);
  return true;
}

bool CriticalSection::TryEnterFor(int milliseconds) {
  const std::thread::id self = std::this_thread::get_id();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++depth_;
    return true;
  }
  const int64_t wait = milliseconds < 0 ? 0 : static_cast<int64_t>(milliseconds) * 1000000;
  if (!TakeFree() && !Wait(SteadyNanoseconds() + wait)) return false;
  TakeOwnership(self);
  return true;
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

ScopedLock SafeStaticCriticalSection::Lock() const {
  return ScopedLock(own_ ? *own_ : Shared());
}

CriticalSection& SafeStaticCriticalSection::Shared() {
  // Created once, never freed: static objects may still lock it while the process ends.
  static CriticalSection* shared = new CriticalSection(1000);
  return *shared;
}

}  // namespace Zantor
