// The server's clock: the performance counter's rate in ticks per millisecond,
// an absolute clock in milliseconds since 0001-01-01 00:00 local time derived
// from the counter, and the processing-time meter that the dispatcher, alarm
// and event threads fill.
//
// Counter and wall clock come from the process clock of compat, so a test that
// installs a compat::ManualClock moves both.
#pragma once

#include <atomic>
#include <cstdint>

// Calibrates the absolute clock against the local time (once; later calls do
// nothing). The absolute clock calibrates itself on first use as well.
void TaviTimerInitialize();

// Counter ticks per millisecond (at least 1).
int64_t TaviTimerTicksPerMs();
// The counter now, in ticks.
int64_t TaviTimerCounter();
// The absolute time of a counter value, in ms since 0001-01-01 00:00 local time.
int64_t TaviTimerAbsolute(int64_t counter);
// The absolute time now.
int64_t TaviTimerNow();

// Milliseconds to ticks and back; negative values keep their sign.
int64_t TaviTimerMsToTicks(int64_t ms);
int64_t TaviTimerTicksToMs(int64_t ticks);

// Durations of the last 64 measurements and the largest ever, in counter
// ticks. Written by one thread at a time; Get may run on any thread and reads
// a state between two measurements.
class TTaviTimerStatistics {
 public:
  static constexpr int32_t kSize = 64;

  TTaviTimerStatistics() { Init(); }

  void Init();
  // Starts a measurement; returns the absolute time of its start.
  int64_t Begin();
  // Starts a measurement at a counter already read (the end of the one before).
  void BeginAt(int64_t counter) { m_start = counter; }
  // Closes the measurement that covered n items (n below 1 counts as 1);
  // returns the counter read for its end.
  int64_t End(int32_t n);
  // The average over the stored durations and the maximum, both in ms.
  void Get(int32_t& average_ms, int32_t& maximum_ms) const;

 private:
  // Odd while the writer stores; Get reads again when it changed meanwhile.
  std::atomic<uint32_t> m_version{0};
  std::atomic<int32_t> m_durations[kSize];
  std::atomic<int32_t> m_maximum;
  std::atomic<int32_t> m_position;
  std::atomic<int32_t> m_filled;
  int64_t m_start;

  template <typename Store>
  void Write(Store store);
};
