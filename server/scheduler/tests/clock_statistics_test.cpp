#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <random>
#include <thread>
#include <vector>

#include "base/time_stamp.h"
#include "compat/clock.h"
#include "server/scheduler/tavi_timer.h"
#include "server/scheduler/time_interval.h"
#include "server/scheduler/tests/scheduler_fixture.h"

namespace {

using scheduler_test::ManualClockTest;

class TimerStatistics : public ManualClockTest {};

TEST_F(TimerStatistics, NothingMeasuredGivesZeros) {
  TTaviTimerStatistics statistics;
  int32_t average = -1;
  int32_t maximum = -1;
  statistics.Get(average, maximum);
  EXPECT_EQ(average, 0);
  EXPECT_EQ(maximum, 0);
}

TEST_F(TimerStatistics, EndDividesByTheItemsCovered) {
  TTaviTimerStatistics statistics;
  statistics.Begin();
  m_clock.Advance(400);
  statistics.End(4);
  int32_t average = 0;
  int32_t maximum = 0;
  statistics.Get(average, maximum);
  EXPECT_EQ(average, 100);
  EXPECT_EQ(maximum, 100);
}

TEST_F(TimerStatistics, AverageCoversTheLast64AndMaximumAll) {
  TTaviTimerStatistics statistics;
  for (int i = 0; i < 70; ++i) {
    statistics.Begin();
    m_clock.Advance(i < 6 ? 50 : 10);
    statistics.End(1);
  }
  int32_t average = 0;
  int32_t maximum = 0;
  statistics.Get(average, maximum);
  EXPECT_EQ(average, 10);
  EXPECT_EQ(maximum, 50);
}

TEST_F(TimerStatistics, BeginGivesTheAbsoluteTimeInMsSinceYearOne) {
  TTaviTimerStatistics statistics;
  compat::SetClock(m_previous);
  const TQsmNativeDateTime stamp = GetCurrentTimeStamp();
  const int64_t now = statistics.Begin();
  const int64_t expected = (static_cast<int64_t>(stamp.Date) - 1) * kMillisecondsPerDay + stamp.Time;
  EXPECT_NEAR(static_cast<double>(now), static_cast<double>(expected), 1000.0);
  compat::SetClock(&m_clock);
}

TEST_F(TimerStatistics, AReaderSeesTheFiguresOfWholeMeasurementsOnly) {
  // The k-th measurement lasts k ms: after k of them the average is (k + 1) / 2
  // and the maximum k. A reader that sees a half-stored measurement gets
  // another pair (a count without its duration, or a maximum without it).
  constexpr int kObjects = 300;
  for (int object = 0; object < kObjects; ++object) {
    TTaviTimerStatistics statistics;
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::thread writer([&] {
      while (!go.load()) std::this_thread::yield();
      for (int k = 1; k <= TTaviTimerStatistics::kSize; ++k) {
        statistics.Begin();
        m_clock.Advance(static_cast<uint64_t>(k));
        statistics.End(1);
      }
      done.store(true);
    });
    int reads = 0;
    int32_t average = 0;
    int32_t maximum = 0;
    go.store(true);
    for (;;) {
      const bool last = done.load();
      statistics.Get(average, maximum);
      ++reads;
      ASSERT_TRUE(maximum >= 0 && maximum <= TTaviTimerStatistics::kSize) << maximum;
      ASSERT_EQ(average, (maximum + 1) / 2) << "maximum " << maximum << " after " << reads << " reads";
      if (last) break;
    }
    writer.join();
    EXPECT_EQ(maximum, TTaviTimerStatistics::kSize);
  }
}

TEST(TimerAbsolute, TheCounterInMsAsTheWideProductGivesIt) {
  TaviTimerInitialize();
  const int64_t base = TaviTimerAbsolute(0);
  const int64_t frequency = compat::PerformanceFrequency();
  auto wide = [&](int64_t counter) {
    return static_cast<int64_t>(static_cast<__int128>(counter) * 1000 / frequency) + base;
  };
  const int64_t ms = frequency / 1000;
  std::vector<int64_t> counters = {0,      1,       -1,          ms - 1,          ms,        ms + 1,
                                   -ms + 1, -ms,    -ms - 1,     86400000 * ms,   INT64_MAX, INT64_MIN,
                                   INT64_MAX - 1, INT64_MIN + 1, compat::PerformanceCounter()};
  std::mt19937_64 random(165);
  for (int i = 0; i < 100000; ++i) counters.push_back(static_cast<int64_t>(random()) >> (i % 40));
  for (int64_t counter : counters) ASSERT_EQ(TaviTimerAbsolute(counter), wide(counter)) << counter;
}

class Interval : public ManualClockTest {};

TEST_F(Interval, DueFiveBackFiresOnceAndMovesToTheNextBoundary) {
  CSrvTimeSch_Interval interval(true);
  const int64_t armed = interval.Arm(1000, false);
  m_clock.Advance(5500);
  int64_t next = INT64_MAX;
  EXPECT_TRUE(interval.IsDue(next));
  EXPECT_EQ(interval.GetDue(), armed + TaviTimerMsToTicks(5000));
  EXPECT_EQ(next, interval.GetDue());
  EXPECT_FALSE(interval.IsDue(next));
  m_clock.Advance(500);
  EXPECT_TRUE(interval.IsDue(next));
}

TEST_F(Interval, CasesOfIsDue) {
  struct Case {
    const char* name;
    int64_t period_ms;  // -1: never armed
    bool periodic;
    bool paused;
    uint64_t advance_ms;
    bool due;
    bool lowers_next;
  };
  const Case cases[] = {
      {"never armed", -1, true, false, 100, false, false},
      {"period 0 always due", 0, true, false, 0, true, false},
      {"paused", 100, true, true, 500, false, false},
      {"not yet due lowers next", 100, false, false, 50, false, true},
      {"due one-shot leaves next", 100, false, false, 100, true, false},
      {"due periodic lowers next to the new due", 100, true, false, 150, true, true},
  };
  for (const Case& c : cases) {
    CSrvTimeSch_Interval interval(c.periodic);
    if (c.period_ms >= 0) interval.Arm(c.period_ms, false);
    if (c.paused) interval.Pause();
    m_clock.Advance(c.advance_ms);
    int64_t next = INT64_MAX;
    EXPECT_EQ(interval.IsDue(next), c.due) << c.name;
    EXPECT_EQ(next != INT64_MAX, c.lowers_next) << c.name;
    if (c.lowers_next) {
      EXPECT_EQ(next, interval.GetDue()) << c.name;
    }
  }
}

TEST_F(Interval, ReperiodKeepsThePhase) {
  CSrvTimeSch_Interval interval(true);
  const int64_t due = interval.Arm(1000, false);
  interval.Reperiod(3000);
  EXPECT_EQ(interval.GetDue(), due + TaviTimerMsToTicks(2000));
}

}  // namespace
