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
  set_.store(fd_ >= 0 && initially_set);
}

Event::~Event() {
  // A waiter that saw the event set without the lock may end its life while
  // the setter still writes: wait for the setter to let go.
  { std::lock_guard<std::mutex> lock(lock_); }
  if (fd_ >= 0) close(fd_);
}

void Event::Set() {
  if (fd_ < 0) return;
  std::lock_guard<std::mutex> lock(lock_);
  if (set_.load(std::memory_order_relaxed)) return;
  set_.store(true, std::memory_order_release);
  WriteOne(fd_);
}

void Event::Reset() {
  if (fd_ < 0) return;
  std::lock_guard<std::mutex> lock(lock_);
  // An auto-reset event may be consumed meanwhile without the lock: only the
  // caller that turns the flag off reads the fd.
  if (!set_.exchange(false, std::memory_order_acq_rel)) return;
  ReadOne(fd_);
}

bool Event::IsSet() const {
  if (fd_ < 0) return false;
  return set_.load(std::memory_order_acquire);
}

bool Event::TryAcquire() {
  if (fd_ < 0) return false;
  // A manual-reset event is only looked at: a waiter woken while the setter
  // still holds the lock does not block on it.
  if (manual_reset()) return set_.load(std::memory_order_acquire);
  // Without the lock, which a setter holds while its write wakes this thread:
  // the waiter that turns the flag off reads one write back.
  if (!set_.load(std::memory_order_relaxed) || !set_.exchange(false, std::memory_order_acq_rel)) return false;
  ReadLanded(fd_);
  return true;
}

bool Event::Wait(int timeout_ms) {
  return WaitAny({*this}, timeout_ms) == 0;
}

}  // namespace compat
