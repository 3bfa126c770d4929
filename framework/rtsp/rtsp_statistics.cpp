#include "framework/rtsp/rtsp_statistics.h"

#include <utility>

#include "framework/base/timer.h"
#include "framework/rtsp/rtsp_step.h"

namespace Zantor {

namespace {

constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kHourMs = 3600000;

}  // namespace

RtspStepStatistics::RtspStepStatistics(RtspClock clock)
    : clock_(clock ? std::move(clock) : RtspClock(&TZantorTimer::GetCurrentTimer)) {
  Reset();
}

void RtspStepStatistics::Reset() {
  totalCounts.clear();
  lastMinuteCounts.clear();
  currentMinuteCounts.clear();
  lastHourCounts.clear();
  currentHourCounts.clear();
  for (int32_t step = 0; step < static_cast<int32_t>(RtspStep::MaxEnum); ++step) totalCounts[step] = 0;
  minuteCompleted = false;
  hourCompleted = false;
  minuteStart = hourStart = clock_();
}

void RtspStepStatistics::CountStep(int32_t step) {
  ++totalCounts[step];
  const int64_t now = clock_();
  Count({kMinuteMs, minuteStart, lastMinuteCounts, currentMinuteCounts, minuteCompleted}, step, now);
  Count({kHourMs, hourStart, lastHourCounts, currentHourCounts, hourCompleted}, step, now);
}

void RtspStepStatistics::Count(const Window& window, int32_t step, int64_t now) {
  if (RoundTicksToMilliseconds(now - window.start) >= window.length_ms) {
    window.last = window.current;
    window.current.clear();
    window.start = now;
    window.completed = true;
  }
  ++window.current[step];
}

bool RtspStepStatistics::TakeMinuteSnapshot(Counts& counts) {
  counts = lastMinuteCounts;
  return std::exchange(minuteCompleted, false);
}

bool RtspStepStatistics::TakeHourSnapshot(Counts& counts) {
  counts = lastHourCounts;
  return std::exchange(hourCompleted, false);
}

}  // namespace Zantor
