#include "compat/event.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

#include "compat/wait.h"

namespace compat {

namespace {

void WriteOne(int fd) {
  const uint64_t one = 1;
  while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// One read takes the whole counter back to 0.
void ReadAll(int fd) {
  uint64_t count;
  while (read(fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace

Event::Event(EventReset reset, bool initially_set) : reset_(reset) {
  fd_ = eventfd(initially_set ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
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
  if (!set_.load(std::memory_order_relaxed)) return;
  ReadAll(fd_);
  set_.store(false, std::memory_order_release);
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
  std::lock_guard<std::mutex> lock(lock_);
  if (!set_.load(std::memory_order_relaxed)) return false;
  ReadAll(fd_);
  set_.store(false, std::memory_order_release);
  return true;
}

bool Event::Wait(int timeout_ms) {
  return WaitAny({*this}, timeout_ms) == 0;
}

}  // namespace compat
