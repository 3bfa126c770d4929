/*
 * Measures how fast the caller takes frames and decides when the server is due an acknowledgement,
 * and with what interval. Evaluate in LiveStreamStatisticsEx drives the rest: in mode 0 it asks
 * ReportNotDue, which feeds the time since the previous call into a sliding window, and once a
 * report is due it uses the window's average. Discards are counted separately, as a total for the
 * caller and per frame kind for the trace. Each accessor takes its own lock, so a sequence of them
 * in Evaluate is not one atomic step.
 */
#include "platform/dbi/live/live_statistics.h"

#include <algorithm>
#include <string>

#include "compat/clock.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/registry.h"
#include "framework/base/thread_local.h"

namespace MRVLiveStream {
namespace {

constexpr int64_t kUnitsPerSecond = 10000000;
constexpr int64_t kLongestPeriodSeconds = 30;
constexpr int64_t kFirstPeriodSeconds = 2;
constexpr int64_t kLaterPeriodSeconds = 10;
constexpr double kRestartRatio = 0.99;

using Locked = Zantor::ScopedLock;

int64_t Now() { return compat::PerformanceCounter(); }

int64_t UnitsSince(int64_t stamp, int64_t now) { return TicksToHundredNs(now - stamp); }

}  // namespace

// Whole seconds and the remainder are converted apart, because multiplying the full tick count by
// 10000000 could overflow. At 3000000 ticks per second, 4000000 ticks give 10000000 plus 3333333.
// Adding half the frequency does the rounding.
int64_t TicksToHundredNs(int64_t ticks) {
  const int64_t frequency = compat::PerformanceFrequency();
  const int64_t whole = ticks / frequency;
  const int64_t rest = ticks % frequency;
  return whole * kUnitsPerSecond + (rest * kUnitsPerSecond + frequency / 2) / frequency;
}

// Integer division cuts toward zero, so half a millisecond is added or taken off first: 14999
// gives 1, 15000 gives 2 and -5000 gives -1.
int64_t HundredNsToMilliseconds(int64_t value) { return value >= 0 ? (value + 5000) / 10000 : (value - 5000) / 10000; }

uint64_t BlockStatistics::Add(uint64_t value) {
  const int64_t now = Now();
  if (samples_.size() > kCapacity) DropOldest();
  // The age limit is converted to ticks once, so the raw stamps can be compared directly.
  const int64_t max_age = kMaxAgeSeconds * compat::PerformanceFrequency();
  while (!samples_.empty() && now - samples_.front().stamp > max_age) DropOldest();
  sum_ += value;
  samples_.push_back({now, value});
  // The sample just added keeps the divisor above zero. The average is refreshed only here, so it
  // does not change as samples age between calls. It is cut to a whole number: 3 and 4 average 3.
  average_ = sum_ / samples_.size();
  return average_;
}

void BlockStatistics::Clear() {
  samples_.clear();
  sum_ = 0;
  average_ = 0;
}

// Needs a non-empty window. It leaves the average stale, which Add puts right afterwards.
void BlockStatistics::DropOldest() {
  sum_ -= samples_.front().value;
  samples_.pop_front();
}

LiveStreamStatisticsBase::LiveStreamStatisticsBase(bool dump)
    : LiveStreamStatisticsBase(dump, Zantor::GetCurrentThreadId()) {}

// The other two stamps copy the period start, which works because it is declared before them and
// so is initialized first.
LiveStreamStatisticsBase::LiveStreamStatisticsBase(bool dump, uint32_t thread_id)
    : period_start_(Now()), last_acknowledgement_(period_start_), last_sample_time_(period_start_),
      dump_enabled_(dump), thread_id_(thread_id) {}

uint64_t LiveStreamStatisticsBase::GetReferenceValue() { return reference_value_; }

uint64_t LiveStreamStatisticsBase::GetReferenceValueAgain() { return reference_value_; }

bool LiveStreamStatisticsBase::Evaluate(uint64_t, uint64_t& interval, int32_t, uint64_t, uint32_t&) {
  interval = 0;
  return false;
}

void LiveStreamStatisticsBase::Restart() {
  // Done before the window lock is taken, so the two locks are not held together. The per-kind
  // counters are left alone and still reach the next trace line.
  TakeDiscardCount();
  Locked lock(window_lock_);
  last_sample_time_ = Now();
  window_.Clear();
  last_acknowledged_interval_ = 0;
  // Makes the next ReportNotDue set the period stamps, which is why they aren't touched here.
  first_call_ = true;
  first_period_ = true;
}

void LiveStreamStatisticsBase::CountDiscard(DiscardType type) {
  Locked discard(discard_lock_);
  ++discards_[static_cast<int>(type)];
  ++discard_count_;
}

void LiveStreamStatisticsBase::SetMediaChannelId(uint64_t id) {
  Locked dump(dump_lock_);
  media_channel_id_ = id;
}

bool LiveStreamStatisticsBase::ReportNotDue() {
  Locked lock(window_lock_);
  const int64_t now = Now();
  ++evaluations_;
  // There is no earlier call to measure from, so this one only sets the stamps and adds no sample.
  if (first_call_) {
    period_start_ = last_acknowledgement_ = last_sample_time_ = now;
    window_.Clear();
    first_call_ = false;
    return true;
  }
  if (first_period_) interval_seconds_ = kFirstPeriodSeconds;
  // A clock that steps back would give a negative time, which the unsigned cast would turn into an
  // enormous sample; it counts as 0 instead.
  window_.Add(uint64_t(std::max<int64_t>(0, UnitsSince(last_sample_time_, now))));
  last_sample_time_ = now;
  // The comparison is strict: in the first period a call exactly 2 s after the last
  // acknowledgement is not due, one at 2.1 s is.
  const bool due = UnitsSince(period_start_, now) > kLongestPeriodSeconds * kUnitsPerSecond ||
                   UnitsSince(last_acknowledgement_, now) > int64_t(interval_seconds_) * kUnitsPerSecond;
  if (!due) return true;
  // The longer interval starts with the first report and stays until a restart sets the first
  // period again.
  if (first_period_) {
    interval_seconds_ = kLaterPeriodSeconds;
    first_period_ = false;
  }
  period_start_ = last_acknowledgement_ = now;
  evaluations_ = 0;
  return false;
}

void LiveStreamStatisticsBase::WriteDiscardTrace() {
  if (!dump_enabled_) return;
  // Held until the text is out. Code that needs both locks must take this one before the discard
  // lock, or two threads could block each other.
  Locked dump(dump_lock_);
  uint32_t i, b, p;
  {
    // Counting waits while the counters are read and cleared.
    Locked discard(discard_lock_);
    i = discards_[static_cast<int>(DiscardType::kI)];
    b = discards_[static_cast<int>(DiscardType::kB)];
    p = discards_[static_cast<int>(DiscardType::kP)];
    if (i == 0 && b == 0 && p == 0) return;
    for (uint32_t& count : discards_) count = 0;
  }
  // The discard lock is already released, so threads counting discards don't wait for the output.
  Zantor::OutputDebugText("DISCARD_TEST: MCID:" + std::to_string(media_channel_id_) + " THID:" +
                          std::to_string(thread_id_) + " DISC I:" + std::to_string(i) + " DISC B:" +
                          std::to_string(b) + " DISC P:" + std::to_string(p));
}

uint64_t LiveStreamStatisticsBase::GetAverage() {
  Locked lock(window_lock_);
  return window_.Average();
}

uint64_t LiveStreamStatisticsBase::ReportIntervalSeconds() {
  Locked lock(window_lock_);
  return interval_seconds_;
}

uint32_t LiveStreamStatisticsBase::DiscardCount() {
  Locked discard(discard_lock_);
  return discard_count_;
}

// Reading and clearing under one lock means a discard counted at the same moment lands either in
// this result or in the next one.
uint32_t LiveStreamStatisticsBase::TakeDiscardCount() {
  Locked discard(discard_lock_);
  const uint32_t count = discard_count_;
  discard_count_ = 0;
  return count;
}

uint64_t LiveStreamStatisticsBase::LastAcknowledgedInterval() {
  Locked lock(window_lock_);
  return last_acknowledged_interval_;
}

void LiveStreamStatisticsBase::SetLastAcknowledgedInterval(uint64_t interval) {
  Locked lock(window_lock_);
  last_acknowledged_interval_ = interval;
}

size_t LiveStreamStatisticsBase::SampleCount() {
  Locked lock(window_lock_);
  return window_.Count();
}

bool LiveStreamStatisticsEx::Evaluate(uint64_t reference, uint64_t& interval, int32_t mode, uint64_t value,
                                      uint32_t& discards) {
  if (mode == 3) {
    Restart();
    interval = reference;
    // Has to follow Restart, which sets the last acknowledged interval to 0.
    SetLastAcknowledgedInterval(reference);
    TakeDiscardCount();
    return true;
  }
  // Read before mode 0 clears the count below, so the caller still receives the total.
  discards = DiscardCount();
  uint64_t measured = 0;
  switch (mode) {
    case 2:
      return true;
    case 1:
      // Milliseconds to 100-ns units: 40 becomes 400000.
      measured = value * 10000;
      break;
    case 0:
      if (ReportNotDue()) return false;
      // Clears only the per-kind counters; the total is cleared separately below, also when
      // tracing is off.
      WriteDiscardTrace();
      measured = GetAverage();
      TakeDiscardCount();
      break;
    default:
      break;
  }
  interval = std::max(measured, reference);
  const uint64_t last = LastAcknowledgedInterval();
  // 0 means nothing has been acknowledged since the last restart, so there is nothing to compare
  // with.
  if (last != 0) {
    // A last interval below 0.5 ms rounds to 0 and is not divided by.
    const int64_t last_ms = HundredNsToMilliseconds(int64_t(last));
    // A last interval of 40 ms followed by 39 ms gives 0.975 and restarts; 1000 ms followed by 990
    // ms gives 0.99 and does not.
    if (last_ms != 0 && double(HundredNsToMilliseconds(int64_t(interval))) / double(last_ms) < kRestartRatio) {
      Restart();
    }
  }
  // Stored after the possible restart, which would otherwise wipe it, so the next call compares
  // with this interval.
  SetLastAcknowledgedInterval(interval);
  return true;
}

bool ReadDiscardTraceSwitch() {
  static constexpr const char* kKey = "SOFTWARE\\Quandrel\\Plx\\DBI\\Live";
  static constexpr const char* kName = "DUMP_CLIENT_DISCARD_STAT";
  // Write access is requested along with read access because the value may have to be created
  // below.
  const Zantor::TWindowsRegistry key(Zantor::kLocalMachine, kKey, Zantor::kKeyRead | Zantor::kKeyWrite, true);
  int32_t value = 0;
  if (key.ReadInteger("", kName, value, 0) == 0) key.WriteInteger(std::string_view(""), kName, 0);
  // Any nonzero number turns the trace on.
  return value != 0;
}

}  // namespace MRVLiveStream
