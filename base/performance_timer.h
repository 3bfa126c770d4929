// TPerformanceTimer: a high-resolution timer over the performance counter with
// the statistics of its measured durations.
#pragma once

#include <cstdint>
#include <mutex>

class TPerformanceTimer {
 public:
  static constexpr int kRingSize = 64;

  // Stores the current counter value.
  void Start();
  // The time of the last start in milliseconds of local time on the day-number
  // scale of the message model (day number * 86400000 + milliseconds of the day).
  int64_t StartTimeMs() const;
  // Records the time since the start (in microseconds) and returns it.
  int64_t Stop();

  int64_t Largest() const;
  // The last durations, oldest first (at most kRingSize).
  int Last(int64_t* out, int capacity) const;

 private:
  int64_t m_start = 0;
  mutable std::mutex m_lock;
  int64_t m_largest = 0;
  int64_t m_ring[kRingSize] = {};
  int m_next = 0;
  int m_count = 0;
};
