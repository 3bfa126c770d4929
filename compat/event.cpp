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
  set_ = fd_ >= 0 && initially_set;
}

Event::~Event() {
  if (fd_ >= 0) close(fd_);
}

void Event::Set() {
  if (fd_ < 0) return;
  std::lock_guard<std::mutex> lock(lock_);
  if (set_) return;
  WriteOne(fd_);
  set_ = true;
}

void Event::Reset() {
  if (fd_ < 0) return;
  std::lock_guard<std::mutex> lock(lock_);
  if (!set_) return;
  ReadAll(fd_);
  set_ = false;
}

bool Event::IsSet() const {
  if (fd_ < 0) return false;
  std::lock_guard<std::mutex> lock(lock_);
  return set_;
}

bool Event::TryAcquire() {
  if (fd_ < 0) return false;
  std::lock_guard<std::mutex> lock(lock_);
  if (!set_) return false;
  if (!manual_reset()) {
    ReadAll(fd_);
    set_ = false;
  }
  return true;
}

bool Event::Wait(int timeout_ms) {
  return WaitAny({*this}, timeout_ms) == 0;
}

}  // namespace compat
