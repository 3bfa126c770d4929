#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// Clocks: a monotonic tick count in milliseconds, a performance counter, and
// local/UTC calendar time. Tests replace the process's clock with SetClock.

namespace compat {

// Calendar time broken down, with milliseconds.
struct CalendarTime {
  int year = 0;          // e.g. 2026
  int month = 0;         // 1..12
  int day = 0;           // 1..31
  int hour = 0;          // 0..23
  int minute = 0;        // 0..59
  int second = 0;        // 0..60
  int millisecond = 0;   // 0..999
  int day_of_week = 0;   // 0 = Sunday
  int day_of_year = 0;   // 0..365
};

// The source of time behind the free functions below.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed start; never goes back.
  virtual uint64_t TickCount64() = 0;
  // Wall-clock time.
  virtual std::chrono::system_clock::time_point Now() = 0;
  // High-resolution monotonic counter at PerformanceFrequency() counts per
  // second; by default the real CLOCK_MONOTONIC in nanoseconds.
  virtual int64_t PerformanceCounter();
  // Pauses the calling thread; by default really sleeps that long.
  virtual void Sleep(uint32_t ms);
};

// The real clock: CLOCK_MONOTONIC and the system's wall clock.
class SystemClock final : public Clock {
 public:
  uint64_t TickCount64() override;
  std::chrono::system_clock::time_point Now() override;
};

// A clock that moves only when told to; for tests. Safe to move from one thread
// while others read it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(uint64_t ticks_ms = 0,
                       std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point{});
  uint64_t TickCount64() override;
  std::chrono::system_clock::time_point Now() override;
  // The tick count in nanoseconds: moves with Advance.
  int64_t PerformanceCounter() override;
  // Moves both the tick count and the wall clock forward.
  void Advance(uint64_t ms);
  void SetNow(std::chrono::system_clock::time_point now);

 private:
  std::atomic<uint64_t> ticks_ms_;
  std::atomic<std::chrono::system_clock::duration::rep> now_;
};

// Installs `clock` for the whole process (nullptr: back to the system clock).
// The caller keeps it alive until it is replaced. Returns the previous override (or nullptr).
Clock* SetClock(Clock* clock);

uint64_t TickCount64();
// The low 32 bits of TickCount64; wraps after about 49.7 days.
uint32_t TickCount();

// High-resolution monotonic counter of the process's clock and its frequency in
// counts per second (the same for every clock).
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

std::chrono::system_clock::time_point Now();
// A pause through the process's clock, so tests observe it without sleeping.
void Sleep(uint32_t ms);
CalendarTime LocalTime();  // Now() in the local time zone (localtime_r)
CalendarTime UtcTime();    // Now() in UTC
CalendarTime ToLocalTime(std::chrono::system_clock::time_point t);
CalendarTime ToUtcTime(std::chrono::system_clock::time_point t);

}  // namespace compat
