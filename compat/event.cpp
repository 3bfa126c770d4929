#include "compat/event.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "compat/wait.h"

namespace compat {

Event::Event(EventReset reset, bool initially_set) : reset_(reset) {
  fd_ = eventfd(initially_set ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Event::~Event() {
  if (fd_ >= 0) close(fd_);
}

void Event::Set() {
  if (fd_ < 0) return;
  sets_.fetch_add(1, std::memory_order_release);
  const uint64_t one = 1;
  // EAGAIN means the counter is already near its maximum: the event is set anyway.
  while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Event::Reset() {
  if (fd_ < 0) return;
  uint64_t count;
  // One read takes the whole counter back to 0.
  while (read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

bool Event::IsSet() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r <= 0 || (p.revents & POLLIN) == 0) return false;
  sets_.load(std::memory_order_acquire);
  return true;
}

bool Event::TryAcquire() {
  if (!manual_reset()) {
    if (fd_ < 0) return false;
    uint64_t count;
    ssize_t n;
    do {
      n = read(fd_, &count, sizeof count);
    } while (n < 0 && errno == EINTR);
    if (n != sizeof count) return false;
    sets_.load(std::memory_order_acquire);
    return true;
  }
  return IsSet();
}

bool Event::Wait(int timeout_ms) {
  return WaitAny({*this}, timeout_ms) == 0;
}

}  // namespace compat
