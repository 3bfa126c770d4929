/*
 * Measures the time between successive evaluations of a live stream and hands out the moving
 * average in 100-ns units. Evaluate drives the rest: in mode 0 it lets ReportNotDue feed the
 * latest interval to the window and, once a report is due, writes the trace and takes the average.
 * lock_ guards the timing state and discard_lock_ the discard counters; where both are held, lock_
 * is taken first.
 */
#include "platform/dbi/server/live_statistics.h"

#include <algorithm>
#include <string>

#include "compat/clock.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/registry.h"

namespace MRVLiveStream {
namespace {

constexpr int64_t kUnitsPerSecond = 10000000;

using Locked = Zantor::ScopedLock;

int64_t Now() { return compat::PerformanceCounter(); }

}  // namespace

int64_t TicksToHundredNs(int64_t ticks) {
  const int64_t frequency = compat::PerformanceFrequency();
  // Whole seconds are split off because ticks * 10000000 would overflow 64 bits beyond about
  // 9.2e11 ticks, some 15 minutes at 1 GHz. At that frequency 1000000050 ticks give 10000000 + 1 =
  // 10000001.
  const int64_t whole = ticks / frequency;
  const int64_t rest = ticks % frequency;
  return whole * kUnitsPerSecond + (rest * kUnitsPerSecond + frequency / 2) / frequency;
}

// Integer division truncates toward zero, so the half is added with the value's own sign: 5000
// gives 1, 4999 gives 0, -5000 gives -1.
int64_t HundredNsToMilliseconds(int64_t value) { return value >= 0 ? (value + 5000) / 10000 : (value - 5000) / 10000; }

int64_t IntervalWindow::Add(int64_t value) {
  const int64_t now = Now();
  // The test comes before the append, so the window can hold up to 1001 entries.
  if (entries_.size() > size_t(kLimit)) RemoveOldest();
  const int64_t max_age = kMaxAgeSeconds * compat::PerformanceFrequency();
  while (!entries_.empty() && now - entries_.front().stamp > max_age) RemoveOldest();
  entries_.push_back({now, value});
  sum_ += value;
  average_ = sum_ / int64_t(entries_.size());
  return average_;
}

void IntervalWindow::Clear() {
  entries_.clear();
  sum_ = 0;
  average_ = 0;
}

// Needs a non-empty window; average_ keeps its old value until Add recomputes it.
void IntervalWindow::RemoveOldest() {
  sum_ -= entries_.front().value;
  entries_.pop_front();
}

bool LiveStreamStatisticsBase::Evaluate(int64_t, int64_t& output, int32_t, int64_t, int32_t&) {
  output = 0;
  return false;
}

LiveStreamStatisticsEx::LiveStreamStatisticsEx(int64_t media_channel_id, int32_t thread_id, bool trace)
    : media_channel_id_(media_channel_id), thread_id_(thread_id), trace_(trace) {
  Reset();
}

void LiveStreamStatisticsEx::Reset() {
  {
    // This block ends before lock_ is taken: holding discard_lock_ while waiting for lock_ could
    // deadlock with Evaluate, which calls Reset with lock_ held.
    Locked discard(discard_lock_);
    discard_total_ = 0;
  }
  Locked lock(lock_);
  report_start_ = Now();
  window_.Clear();
  last_output_ = 0;
  first_use_ = true;
  first_interval_ = true;
}

bool LiveStreamStatisticsEx::Evaluate(int64_t input, int64_t& output, int32_t mode, int64_t milliseconds,
                                      int32_t& discarded) {
  if (mode == 3) {
    Locked lock(lock_);
    // Reset takes lock_ a second time, so the critical section has to be re-entrant for its own
    // thread.
    Reset();
    output = input;
    last_output_ = input;
    return true;
  }
  discarded = DiscardTotal();
  int64_t value = 0;
  switch (mode) {
    case 2:
      return true;
    case 1:
      value = milliseconds * 10000;
      break;
    case 0: {
      // The output stays untouched here, while the discard total has already been handed out.
      if (ReportNotDue()) return false;
      WriteDiscardTrace();
      value = GetAverage();
      Locked discard(discard_lock_);
      discard_total_ = 0;
      break;
    }
    default:
      break;
  }
  output = std::max(value, input);
  // Other threads reset the object: the last output only under its lock.
  Locked lock(lock_);
  if (last_output_ != 0) {
    const int64_t last_ms = HundredNsToMilliseconds(last_output_);
    // A drop of more than one percent restarts the measurement: after 1000 ms, 989 ms resets and
    // 990 ms does not. Reset zeroes last_output_, so the new value is stored afterwards.
    if (last_ms != 0 && double(HundredNsToMilliseconds(output)) / double(last_ms) < 0.99) Reset();
  }
  last_output_ = output;
  return true;
}

void LiveStreamStatisticsEx::CountDiscard(DiscardType type) {
  Locked discard(discard_lock_);
  ++discarded_[static_cast<int>(type)];
  ++discard_total_;
}

bool LiveStreamStatisticsEx::ReportNotDue() {
  Locked lock(lock_);
  const int64_t now = Now();
  ++evaluations_;
  if (first_use_) {
    // The first call has no predecessor to measure from, so it only sets the starting stamps.
    last_evaluation_ = report_start_ = interval_start_ = now;
    window_.Clear();
    first_use_ = false;
    return true;
  }
  if (first_interval_) report_interval_ = 2;
  window_.Add(TicksToHundredNs(now - last_evaluation_));
  last_evaluation_ = now;
  // Both limits are strict. With calls every 500 ms from 0, the first report comes at 2.5 s and
  // the next at 13 s.
  const bool due = TicksToHundredNs(now - report_start_) > 30 * kUnitsPerSecond ||
                   TicksToHundredNs(now - interval_start_) > report_interval_ * kUnitsPerSecond;
  if (!due) return true;
  if (first_interval_) {
    report_interval_ = 10;
    first_interval_ = false;
  }
  report_start_ = interval_start_ = now;
  evaluations_ = 0;
  return false;
}

void LiveStreamStatisticsEx::WriteDiscardTrace() {
  if (!trace_) return;
  Locked discard(discard_lock_);
  const int32_t i = discarded_[static_cast<int>(DiscardType::kI)];
  const int32_t b = discarded_[static_cast<int>(DiscardType::kB)];
  const int32_t p = discarded_[static_cast<int>(DiscardType::kP)];
  if (i <= 0 && b <= 0 && p <= 0) return;
  Zantor::OutputDebugText("DISCARD_TEST: MCID:" + std::to_string(media_channel_id_) +
                          " THID:" + std::to_string(thread_id_) + " DISC I:" + std::to_string(i) +
                          " DISC B:" + std::to_string(b) + " DISC P:" + std::to_string(p));
  // Only the per-picture counts end here; discard_total_ is zeroed by Evaluate and Reset.
  for (int32_t& count : discarded_) count = 0;
}

int64_t LiveStreamStatisticsEx::GetAverage() {
  Locked lock(lock_);
  return window_.Average();
}

int64_t LiveStreamStatisticsEx::ReportIntervalSeconds() {
  Locked lock(lock_);
  return report_interval_;
}

int32_t LiveStreamStatisticsEx::DiscardTotal() {
  Locked discard(discard_lock_);
  return discard_total_;
}

bool ReadDiscardTraceSwitch() {
  static constexpr const char* kKey = "SOFTWARE\\Quandrel\\Plx\\DBI\\Live";
  static constexpr const char* kName = "DUMP_CLIENT_DISCARD_STAT";
  const Zantor::TWindowsRegistry key(Zantor::kLocalMachine, kKey, Zantor::kKeyRead | Zantor::kKeyWrite, true);
  int32_t value = 0;
  if (key.ReadInteger("", kName, value, 0) == 0) key.WriteInteger(std::string_view(""), kName, 0);
  return value != 0;
}

}  // namespace MRVLiveStream
