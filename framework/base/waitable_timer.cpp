#include "framework/base/waitable_timer.h"

#include "framework/base/exception.h"

namespace Zantor {

TZantorWaitableTimer::TZantorWaitableTimer(bool manual_reset) : manual_reset_(manual_reset) {
  if (!timer_.valid()) ThrowLastSystemError("Zantor::TZantorWaitableTimer::TZantorWaitableTimer");
}

void TZantorWaitableTimer::Set(int64_t due_time, uint32_t period_ms) {
  const uint64_t ticks = static_cast<uint64_t>(due_time < 0 ? -due_time : due_time);
  // An absolute due time counts from now as well: the clock here has no calendar origin.
  const uint32_t due_ms = static_cast<uint32_t>((ticks + 9999) / 10000);
  if (!timer_.Start(due_ms, period_ms)) ThrowLastSystemError("Zantor::TZantorWaitableTimer::InternalSetTimer");
}

void TZantorWaitableTimer::InternalSetTimer(uint32_t milliseconds, bool periodic) {
  Set(-static_cast<int64_t>(milliseconds) * 10000, periodic ? milliseconds : 0);
}

void TZantorWaitableTimer::CancelTimer() {
  if (!timer_.valid()) ThrowLastSystemError("Zantor::TZantorWaitableTimer::CancelTimer");
  timer_.Cancel();
}

compat::Waitable TZantorWaitableTimer::WaitItem() {
  // The descriptor of a fired timer stays readable until its expiry is read
  // or the timer is set again.
  return manual_reset_ ? compat::Waitable::Readable(timer_.fd()) : compat::Waitable(timer_);
}

}  // namespace Zantor
