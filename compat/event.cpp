#include "compat/event.h"

#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "compat/wait.h"

namespace compat {

namespace {

void WriteOne(int fd) {
  const uint64_t one = 1;
  while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// One read takes one write back (the counter counts writes not yet read).
void ReadOne(int fd) {
  uint64_t count;
  while (read(fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

// Reads the write of a Set that has turned the flag on; that write may still
// be on its way, so an empty counter is read again until it lands.
void ReadLanded(int fd) {
  uint64_t count;
  for (int tries = 0; read(fd, &count, sizeof count) < 0; ++tries) {
    if (errno != EAGAIN && errno != EINTR) return;
    if (tries >= 16) sched_yield();
  }
}

}  // namespace

Event::Event(EventReset reset, bool initially_set) : reset_(reset) {
  fd_ = eventfd(initially_set ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
  state_.store(fd_ >= 0 && initially_set ? kSet | kWritten : 0);
}

Event::~Event() {
  // A waiter that saw the event set without the lock may end its life while
  // the setter still writes: wait for the setter to let go.
  { std::lock_guard<std::mutex> lock(lock_); }
  if (fd_ >= 0) close(fd_);
}

int Event::fd() const {
  if (fd_ >= 0 && pollers_.load(std::memory_order_acquire) < kHandedOut) {
    std::lock_guard<std::mutex> lock(lock_);
    if (pollers_.load(std::memory_order_relaxed) < kHandedOut) {
      pollers_.fetch_add(kHandedOut, std::memory_order_relaxed);
      WriteIfUnwritten();
    }
  }
  return fd_;
}

void Event::BeginPoll() const {
  if (fd_ < 0) return;
  std::lock_guard<std::mutex> lock(lock_);
  pollers_.fetch_add(1, std::memory_order_relaxed);
  WriteIfUnwritten();
}

void Event::EndPoll() const {
  if (fd_ >= 0) pollers_.fetch_sub(1, std::memory_order_relaxed);
}

void Event::WriteIfUnwritten() const {
  // Under the lock. A waiter may consume the state meanwhile: then there is
  // nothing to show.
  uint8_t set = kSet;
  if (state_.compare_exchange_strong(set, kSet | kWritten, std::memory_order_release, std::memory_order_relaxed)) {
    WriteOne(fd_);
  }
}

void Event::Set() {
  if (fd_ < 0) return;
  std::lock_guard<std::mutex> lock(lock_);
  if (state_.load(std::memory_order_relaxed) & kSet) return;
  if (pollers_.load(std::memory_order_relaxed) == 0) {
    state_.store(kSet, std::memory_order_release);
    return;
  }
  state_.store(kSet | kWritten, std::memory_order_release);
  WriteOne(fd_);
}

void Event::Reset() {
  if (fd_ < 0) return;
  std::lock_guard<std::mutex> lock(lock_);
  // An auto-reset event may be consumed meanwhile without the lock: only the
  // caller that clears a written state reads the fd.
  if (state_.exchange(0, std::memory_order_acq_rel) & kWritten) ReadOne(fd_);
}

bool Event::IsSet() const {
  if (fd_ < 0) return false;
  return (state_.load(std::memory_order_acquire) & kSet) != 0;
}

bool Event::TryAcquire() {
  if (fd_ < 0) return false;
  // A manual-reset event is only looked at: a waiter woken while the setter
  // still holds the lock does not block on it.
  if (manual_reset()) return IsSet();
  // Without the lock, which a setter holds while its write wakes this thread:
  // the waiter that clears a written state reads one write back.
  if (!(state_.load(std::memory_order_relaxed) & kSet)) return false;
  const uint8_t taken = state_.exchange(0, std::memory_order_acq_rel);
  if (!(taken & kSet)) return false;
  if (taken & kWritten) ReadLanded(fd_);
  return true;
}

bool Event::Wait(int timeout_ms) {
  return WaitAny({*this}, timeout_ms) == 0;
}

}  // namespace compat
