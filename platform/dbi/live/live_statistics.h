#pragma once

#include <cstdint>
#include <deque>

#include "framework/base/critical_section.h"

// Delivery statistics of a live stream: how fast the caller consumes frames
// (the intervals between evaluations, their average reported at fixed
// intervals) and the frames the client discarded before the caller saw them,
// optionally traced. Times are performance-counter stamps of the process's
// clock (compat::SetClock replaces it in tests); values are 100-ns units.

namespace MRVLiveStream {

// A sliding window of {time stamp, value} samples, oldest first, with their
// sum and average.
class BlockStatistics {
 public:
  static constexpr uint32_t kCapacity = 1000;
  static constexpr int64_t kMaxAgeSeconds = 50;

  virtual ~BlockStatistics() = default;

  // Drops the oldest sample while more than the capacity are held (so at
  // most 1001 stay), then those older than 50 s; appends the value stamped
  // now and returns the new average.
  uint64_t Add(uint64_t value);
  void Clear();

  uint64_t Sum() const { return sum_; }
  uint64_t Average() const { return average_; }
  size_t Count() const { return samples_.size(); }

 private:
  struct Sample {
    int64_t stamp;
    uint64_t value;
  };
  void DropOldest();

  uint64_t average_ = 0;
  uint64_t sum_ = 0;
  std::deque<Sample> samples_;
};

// Kinds of the discard counters.
enum class DiscardType { kI = 0, kP = 1, kB = 2 };

// The statistics of one stream. Three locks: the window lock guards the
// window, the period times, the last acknowledged interval and the two
// flags; the discard lock the discard count and the three counters; the dump
// lock keeps trace lines whole. Only the dump takes two of them, dump then
// discard.
class LiveStreamStatisticsBase {
 public:
  // `dump` is the "DUMP_CLIENT_DISCARD_STAT" switch (ReadDiscardTraceSwitch);
  // the thread id is the creating thread's.
  explicit LiveStreamStatisticsBase(bool dump);
  LiveStreamStatisticsBase(bool dump, uint32_t thread_id);
  virtual ~LiveStreamStatisticsBase() = default;

  // Both reference slots answer the reference value, which stays 0.
  virtual uint64_t GetReferenceValue();
  // Reference and interval in 100-ns units, the caller's value in
  // milliseconds; true when an acknowledgement is due. This version never
  // asks for one: interval 0, false.
  virtual bool Evaluate(uint64_t reference, uint64_t& interval, int32_t mode, uint64_t value, uint32_t& discards);
  virtual uint64_t GetReferenceValueAgain();
  // Discard count 0; last sample time now, window emptied, last acknowledged
  // interval 0, first call and first period again.
  virtual void Restart();

  // Kind 0 counts an I, 1 a P, 2 a B discard; each adds to the discard count.
  void CountDiscard(DiscardType type);
  // The stream's media channel id for the trace line.
  void SetMediaChannelId(uint64_t id);

  // One sample of the caller's frame interval: true while no acknowledgement
  // is due (the first call after a restart only starts measuring; then more
  // than the interval since the last acknowledgement, 2 s during the first
  // period and 10 s after it, or more than 30 s since the period start).
  bool ReportNotDue();
  // When the switch is on and something was discarded, the line "DISCARD_TEST:
  // MCID:<id> THID:<thread> DISC I:<i> DISC B:<b> DISC P:<p>"; the three
  // counters return to 0.
  void WriteDiscardTrace();
  uint64_t GetAverage();

  uint64_t ReportIntervalSeconds();
  uint32_t DiscardCount();
  uint64_t LastAcknowledgedInterval();
  size_t SampleCount();

 protected:
  // Sets the discard count to 0 and answers what it held.
  uint32_t TakeDiscardCount();
  void SetLastAcknowledgedInterval(uint64_t interval);

 private:
  int64_t period_start_;
  int64_t last_acknowledgement_;
  uint64_t reference_value_ = 0;
  Zantor::CriticalSection window_lock_{1000};
  Zantor::CriticalSection dump_lock_{1000};
  Zantor::CriticalSection discard_lock_{1000};
  uint64_t interval_seconds_ = 2;
  uint32_t discard_count_ = 0;
  uint64_t last_acknowledged_interval_ = 0;
  BlockStatistics window_;
  int64_t last_sample_time_;
  uint64_t evaluations_ = 0;
  bool first_call_ = true;
  bool first_period_ = true;
  const bool dump_enabled_;
  uint32_t discards_[3] = {};
  uint64_t media_channel_id_ = 0;
  const uint32_t thread_id_;
};

class LiveStreamStatisticsEx : public LiveStreamStatisticsBase {
 public:
  using LiveStreamStatisticsBase::LiveStreamStatisticsBase;

  // Modes: 3 restarts and takes the reference (discards not written); 2
  // answers true with the interval as given; 1 the caller's milliseconds; 0
  // the window's average when an acknowledgement is due (the trace written,
  // the discard count back to 0), false otherwise; other modes 0. The
  // interval is at least the reference. An interval below 0.99 of the last
  // acknowledged one restarts the statistics.
  bool Evaluate(uint64_t reference, uint64_t& interval, int32_t mode, uint64_t value, uint32_t& discards) override;
};

// The switch "DUMP_CLIENT_DISCARD_STAT" under HKEY_LOCAL_MACHINE
// "SOFTWARE\Quandrel\Plx\DBI\Live"; a missing value is created with 0.
bool ReadDiscardTraceSwitch();

// Performance-counter ticks as 100-ns units, rounded to the nearest unit.
int64_t TicksToHundredNs(int64_t ticks);
// 100-ns units as milliseconds, rounded half away from zero.
int64_t HundredNsToMilliseconds(int64_t value);

}  // namespace MRVLiveStream
