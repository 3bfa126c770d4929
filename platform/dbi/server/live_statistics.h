#pragma once

#include <cstdint>
#include <deque>

#include "framework/base/critical_section.h"

// Delivery statistics of a live stream: the intervals between evaluations,
// their average reported at fixed intervals, and the trace of discarded
// pictures. Times are performance-counter stamps of the process's clock
// (compat::SetClock replaces it in tests); values are 100-ns units.

namespace MRVLiveStream {

// FIFO of {time stamp, value} with their sum and average.
class IntervalWindow {
 public:
  static constexpr int32_t kLimit = 1000;
  static constexpr int64_t kMaxAgeSeconds = 50;

  // Drops the oldest entry beyond the limit and those older than 50 s, appends
  // the value stamped now; returns the new average.
  int64_t Add(int64_t value);
  void Clear();

  int64_t Sum() const { return sum_; }
  int64_t Average() const { return average_; }
  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    int64_t stamp;
    int64_t value;
  };
  void RemoveOldest();

  std::deque<Entry> entries_;
  int64_t sum_ = 0;
  int64_t average_ = 0;
};

class LiveStreamStatisticsBase {
 public:
  virtual ~LiveStreamStatisticsBase() = default;
  virtual void Reset() {}
  // Answers false with output 0.
  virtual bool Evaluate(int64_t input, int64_t& output, int32_t mode, int64_t milliseconds, int32_t& discarded);
};

// Picture types of the discard counters.
enum class DiscardType { kI = 0, kP = 1, kB = 2 };

class LiveStreamStatisticsEx : public LiveStreamStatisticsBase {
 public:
  // `trace` is the "DUMP_CLIENT_DISCARD_STAT" switch (ReadDiscardTraceSwitch).
  LiveStreamStatisticsEx(int64_t media_channel_id, int32_t thread_id, bool trace);

  // Discard total 0, report start now, window cleared, last output 0, first
  // use and first interval again.
  void Reset() override;
  // Modes: 3 reset and take the input, 2 only the discard total, 1 the
  // milliseconds, 0 the window's average when a report is due, other 0; the
  // output is the larger of that value and the input.
  bool Evaluate(int64_t input, int64_t& output, int32_t mode, int64_t milliseconds, int32_t& discarded) override;

  void CountDiscard(DiscardType type);

  // One evaluation: true while no report is due.
  bool ReportNotDue();
  // The trace line when switched on and something was discarded; the three
  // counters return to 0.
  void WriteDiscardTrace();
  int64_t GetAverage();

  int64_t ReportIntervalSeconds();
  int32_t DiscardTotal();

 private:
  Zantor::CriticalSection lock_;
  IntervalWindow window_;
  int64_t last_evaluation_ = 0;
  int64_t report_start_ = 0;
  int64_t interval_start_ = 0;
  int64_t report_interval_ = 2;
  int64_t evaluations_ = 0;
  bool first_use_ = true;
  bool first_interval_ = true;

  Zantor::CriticalSection discard_lock_;
  int32_t discarded_[3] = {};
  int32_t discard_total_ = 0;

  int64_t last_output_ = 0;
  const int64_t media_channel_id_;
  const int32_t thread_id_;
  const bool trace_;
};

// The switch "DUMP_CLIENT_DISCARD_STAT" under HKEY_LOCAL_MACHINE
// "SOFTWARE\Quandrel\Plx\DBI\Live"; a missing value is created with 0.
bool ReadDiscardTraceSwitch();

// Performance-counter ticks as 100-ns units, rounded to the nearest unit.
int64_t TicksToHundredNs(int64_t ticks);
// 100-ns units as milliseconds, rounded half away from zero.
int64_t HundredNsToMilliseconds(int64_t value);

}  // namespace MRVLiveStream
