/*
 * Wraps a timerfd and keeps no timer state of its own: the kernel counts the expiries and makes
 * the descriptor readable, and a read takes the count and resets it. When the descriptor could not
 * be created, the methods do nothing or report failure.
 */
#include "compat/timer.h"

#include <cerrno>
#include <sys/timerfd.h>
#include <unistd.h>

#include "compat/wait.h"

namespace compat {

namespace {

// 1500 ms become 1 s and 500000000 ns; the nanoseconds have to stay below one second.
timespec ToTimespec(uint32_t ms) {
  return timespec{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
}

}  // namespace

Timer::Timer() {
  fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
}

Timer::~Timer() {
  if (fd_ >= 0) close(fd_);
}

bool Timer::Start(uint32_t due_ms, uint32_t period_ms) {
  if (fd_ < 0) return false;
  itimerspec spec{};
  spec.it_interval = ToTimespec(period_ms);
  spec.it_value = ToTimespec(due_ms);
  // An all-zero it_value would disarm; due 0 means "fire at once".
  if (due_ms == 0) spec.it_value.tv_nsec = 1;
  // Setting a timerfd drops its pending expiries.
  return timerfd_settime(fd_, 0, &spec, nullptr) == 0;
}

void Timer::Cancel() {
  if (fd_ < 0) return;
  itimerspec spec{};
  timerfd_settime(fd_, 0, &spec, nullptr);
}

bool Timer::armed() const {
  if (fd_ < 0) return false;
  itimerspec spec{};
  if (timerfd_gettime(fd_, &spec) != 0) return false;
  // The remaining time is zero once a one-shot timer has fired, even if its expiry is still
  // unread.
  return spec.it_value.tv_sec != 0 || spec.it_value.tv_nsec != 0;
}

uint64_t Timer::TryConsume() {
  if (fd_ < 0) return 0;
  uint64_t expiries = 0;
  ssize_t n;
  do {
    n = read(fd_, &expiries, sizeof expiries);
  } while (n < 0 && errno == EINTR);
  // With nothing pending the non-blocking read fails and the result is 0.
  return n == sizeof expiries ? expiries : 0;
}

bool Timer::Wait(int timeout_ms) {
  return WaitAny({*this}, timeout_ms) == 0;
}

}  // namespace compat
