// Test helper: the process's wall clock fixed at one moment for a scope.
#pragma once

#include <chrono>

#include "compat/clock.h"

namespace PlxPLC::testing {

class FixedClock {
 public:
  explicit FixedClock(std::chrono::system_clock::time_point now) : clock_(0, now) { compat::SetClock(&clock_); }
  ~FixedClock() { compat::SetClock(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

 private:
  compat::ManualClock clock_;
};

}  // namespace PlxPLC::testing
