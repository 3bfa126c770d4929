#include "compat/clock.h"

#include <cstdlib>
#include <ctime>
#include <vector>

#include <gtest/gtest.h>

#include "compat/event.h"
#include "temp_dir.h"

namespace compat {
namespace {

using namespace std::chrono;

// 2026-12-16 21:19:14.123 UTC, a Wednesday, day 349 of the year (0-based).
const system_clock::time_point kSample = system_clock::time_point(seconds(1797455954)) + milliseconds(123);

class LocalZone {
 public:
  explicit LocalZone(const char* tz) : env_("TZ", tz) { tzset(); }
  ~LocalZone() { tzset(); }

 private:
  testing::ScopedEnv env_;
};

TEST(ClockTest, TickCountAdvancesWithRealTime) {
  uint64_t before = TickCount64();
  Event never(EventReset::kAuto);
  EXPECT_FALSE(never.Wait(20));
  uint64_t after = TickCount64();
  EXPECT_GE(after - before, 20u);
  EXPECT_LT(after - before, 5000u);
}

TEST(ClockTest, PerformanceCounterCountsAtItsFrequency) {
  int64_t frequency = PerformanceFrequency();
  ASSERT_GT(frequency, 0);
  int64_t before = PerformanceCounter();
  Event never(EventReset::kAuto);
  never.Wait(10);
  int64_t elapsed_ms = (PerformanceCounter() - before) * 1000 / frequency;
  EXPECT_GE(elapsed_ms, 10);
  EXPECT_LT(elapsed_ms, 5000);
}

TEST(ClockTest, UtcBrokenDown) {
  CalendarTime t = ToUtcTime(kSample);
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 16);
  EXPECT_EQ(t.hour, 21);
  EXPECT_EQ(t.minute, 19);
  EXPECT_EQ(t.second, 14);
  EXPECT_EQ(t.millisecond, 123);
  EXPECT_EQ(t.day_of_week, 3);
  EXPECT_EQ(t.day_of_year, 349);
}

TEST(ClockTest, LocalTimeFollowsTheTimeZone) {
  struct Case {
    const char* tz;
    int day;
    int hour;
  } cases[] = {{"UTC0", 16, 21}, {"CET-1", 16, 22}, {"EST5", 16, 16}, {"JST-9", 17, 6}};
  for (const Case& c : cases) {
    LocalZone zone(c.tz);
    CalendarTime t = ToLocalTime(kSample);
    EXPECT_EQ(t.day, c.day) << c.tz;
    EXPECT_EQ(t.hour, c.hour) << c.tz;
    EXPECT_EQ(t.minute, 19) << c.tz;
    EXPECT_EQ(t.millisecond, 123) << c.tz;
  }
}

TEST(ClockTest, MillisecondsBeforeTheEpochStayInRange) {
  CalendarTime t = ToUtcTime(system_clock::time_point(milliseconds(-1)));
  EXPECT_EQ(t.year, 1969);
  EXPECT_EQ(t.second, 59);
  EXPECT_EQ(t.millisecond, 999);
}

TEST(ClockTest, ManualClockReplacesTheProcessClock) {
  ManualClock manual(0x1'0000'0005ull, kSample);
  Clock* previous = SetClock(&manual);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(TickCount64(), 0x1'0000'0005ull);
  EXPECT_EQ(TickCount(), 5u);  // the 32-bit count wraps
  manual.Advance(1500);
  EXPECT_EQ(TickCount64(), 0x1'0000'0005ull + 1500);
  EXPECT_EQ(UtcTime().second, 15);
  EXPECT_EQ(UtcTime().millisecond, 623);
  {
    LocalZone zone("CET-1");
    EXPECT_EQ(LocalTime().hour, 22);
  }
  EXPECT_EQ(SetClock(nullptr), &manual);
  EXPECT_NE(TickCount64(), 0x1'0000'0005ull + 1500);
  EXPECT_GT(Now(), kSample - hours(24 * 365 * 10));
}

// A clock that notes its pauses instead of sleeping.
class NotingClock final : public Clock {
 public:
  uint64_t TickCount64() override { return 0; }
  system_clock::time_point Now() override { return kSample; }
  void Sleep(uint32_t ms) override { pauses.push_back(ms); }
  std::vector<uint32_t> pauses;
};

TEST(ClockTest, SleepGoesThroughTheProcessClock) {
  NotingClock noting;
  SetClock(&noting);
  Sleep(10);
  Sleep(5120);
  SetClock(nullptr);
  EXPECT_EQ(noting.pauses, (std::vector<uint32_t>{10, 5120}));
  // The real clock pauses at least as long as asked.
  const uint64_t before = TickCount64();
  Sleep(20);
  EXPECT_GE(TickCount64() - before, 20u);
}

}  // namespace
}  // namespace compat
