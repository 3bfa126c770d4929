#pragma once

#include <cstdint>

// Waitable timer over timerfd (CLOCK_MONOTONIC). One-shot or periodic; the fd
// becomes readable when the timer fires, and Wait/WaitAny consume the expiry.

namespace compat {

class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Fires once after due_ms (0 fires at once), then every period_ms when period_ms > 0.
  // Re-arming replaces the previous setting and drops a pending expiry.
  bool Start(uint32_t due_ms, uint32_t period_ms = 0);
  // Disarms and drops a pending expiry.
  void Cancel();
  bool armed() const;

  // True when the timer fired within timeout_ms (kInfinite: no end); consumes the expiry.
  bool Wait(int timeout_ms);
  // Consumes a pending expiry without blocking; returns the number of expiries (0: none).
  uint64_t TryConsume();

 private:
  int fd_ = -1;
};

}  // namespace compat
