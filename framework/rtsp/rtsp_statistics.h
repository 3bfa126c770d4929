#pragma once

#include <cstdint>
#include <functional>
#include <map>

// Counts of the steps an RTSP client reports: in total, and per minute and
// per hour for the receive side's statistics reports.

namespace Zantor {

// Tick counts in 100-ns units (TZantorTimer::GetCurrentTimer unless a test injects one).
using RtspClock = std::function<int64_t()>;

class RtspStepStatistics {
 public:
  using Counts = std::map<int32_t, uint64_t>;

  // Starts reset; an empty clock is TZantorTimer::GetCurrentTimer.
  explicit RtspStepStatistics(RtspClock clock = nullptr);

  // Empties every map, gives totalCounts the entries 0 to 67 with 0, clears
  // both completion flags and restarts both windows.
  void Reset();
  // Counts one step. The first step after a window's length (60 s, 1 h) closes
  // the window and opens the next one with itself.
  void CountStep(int32_t step);
  // The last closed window's counts; true once per closed window.
  bool TakeMinuteSnapshot(Counts& counts);
  bool TakeHourSnapshot(Counts& counts);

  Counts totalCounts;
  Counts lastMinuteCounts;
  Counts currentMinuteCounts;
  Counts lastHourCounts;
  Counts currentHourCounts;
  int64_t minuteStart = 0;
  int64_t hourStart = 0;
  bool minuteCompleted = false;
  bool hourCompleted = false;

 private:
  struct Window {
    int64_t length_ms;
    int64_t& start;
    Counts& last;
    Counts& current;
    bool& completed;
  };
  void Count(const Window& window, int32_t step, int64_t now);

  RtspClock clock_;
};

}  // namespace Zantor
