#pragma once

#include <cstdint>

#include "compat/timer.h"

// An unnamed auto-reset waitable timer. Failures raise the framework's system
// exception naming the call.

namespace Zantor {

class TZantorWaitableTimer {
 public:
  TZantorWaitableTimer();
  TZantorWaitableTimer(const TZantorWaitableTimer&) = delete;
  TZantorWaitableTimer& operator=(const TZantorWaitableTimer&) = delete;

  // Due time in 100-ns units, negative: relative to now; period in ms (0: once).
  void Set(int64_t due_time, uint32_t period_ms);
  compat::Timer& Handle() { return timer_; }

 private:
  compat::Timer timer_;
};

}  // namespace Zantor
