#include "compat/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace compat {

namespace {

std::atomic<Clock*> g_override{nullptr};

// Never destroyed: the static objects of other libraries still read the time
// while they go at exit (a line logged from a destructor carries its time).
SystemClock& RealClock() {
  static SystemClock* const clock = new SystemClock;
  return *clock;
}

Clock& Current() {
  Clock* c = g_override.load(std::memory_order_acquire);
  return c ? *c : RealClock();
}

CalendarTime FromTm(const std::tm& tm, std::chrono::system_clock::time_point t) {
  CalendarTime out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.day_of_week = tm.tm_wday;
  out.day_of_year = tm.tm_yday;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  out.millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
  return out;
}

// Seconds for the broken-down form; floor so that times before 1970 keep the right second.
std::time_t ToTimeT(std::chrono::system_clock::time_point t) {
  return static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count());
}

}  // namespace

uint64_t SystemClock::TickCount64() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

std::chrono::system_clock::time_point SystemClock::Now() {
  return std::chrono::system_clock::now();
}

ManualClock::ManualClock(uint64_t ticks_ms, std::chrono::system_clock::time_point now)
    : ticks_ms_(ticks_ms), now_(now.time_since_epoch().count()) {}

uint64_t ManualClock::TickCount64() {
  return ticks_ms_.load();
}

std::chrono::system_clock::time_point ManualClock::Now() {
  return std::chrono::system_clock::time_point(std::chrono::system_clock::duration(now_.load()));
}

void ManualClock::Advance(uint64_t ms) {
  ticks_ms_ += ms;
  now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::milliseconds(ms)).count();
}

void ManualClock::SetNow(std::chrono::system_clock::time_point now) {
  now_ = now.time_since_epoch().count();
}

Clock* SetClock(Clock* clock) {
  return g_override.exchange(clock, std::memory_order_acq_rel);
}

uint64_t TickCount64() {
  return Current().TickCount64();
}

uint32_t TickCount() {
  return static_cast<uint32_t>(TickCount64());
}

int64_t Clock::PerformanceCounter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t ManualClock::PerformanceCounter() {
  return static_cast<int64_t>(ticks_ms_.load()) * 1000000;
}

int64_t PerformanceCounter() {
  return Current().PerformanceCounter();
}

int64_t PerformanceFrequency() {
  return 1000000000;
}

std::chrono::system_clock::time_point Now() {
  return Current().Now();
}

void Clock::Sleep(uint32_t ms) {
  timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

void Sleep(uint32_t ms) {
  Current().Sleep(ms);
}

CalendarTime ToLocalTime(std::chrono::system_clock::time_point t) {
  std::time_t secs = ToTimeT(t);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return FromTm(tm, t);
}

CalendarTime ToUtcTime(std::chrono::system_clock::time_point t) {
  std::time_t secs = ToTimeT(t);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return FromTm(tm, t);
}

CalendarTime LocalTime() {
  return ToLocalTime(Now());
}

CalendarTime UtcTime() {
  return ToUtcTime(Now());
}

}  // namespace compat
