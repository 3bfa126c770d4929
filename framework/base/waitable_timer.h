#pragma once

#include <cstdint>

#include "compat/timer.h"
#include "compat/wait.h"

// An unnamed waitable timer, automatic or manual reset. A manual-reset timer
// stays signalled after it fired, whoever waits on it, until it is set again.
// Failures raise the framework's system exception naming the call.

namespace Zantor {

class TZantorWaitableTimer {
 public:
  explicit TZantorWaitableTimer(bool manual_reset = false);
  TZantorWaitableTimer(const TZantorWaitableTimer&) = delete;
  TZantorWaitableTimer& operator=(const TZantorWaitableTimer&) = delete;

  // Due time in 100-ns units, negative: relative to now; period in ms (0: once).
  void Set(int64_t due_time, uint32_t period_ms);
  // Fires once after `milliseconds`, or every `milliseconds` from then on.
  void InternalSetTimer(uint32_t milliseconds, bool periodic);
  // Disarms the timer and drops an expiry not yet waited for.
  void CancelTimer();
  compat::Timer& Handle() { return timer_; }
  bool ManualReset() const { return manual_reset_; }
  // The entry of a wait list: an automatic-reset timer is consumed by the
  // wait that returns it, a manual-reset one only looked at.
  compat::Waitable WaitItem();

 private:
  compat::Timer timer_;
  const bool manual_reset_;
};

}  // namespace Zantor
