#include "framework/base/calendar.h"

#include <ctime>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/clock.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/date_time.h"
#include "framework/base/exception.h"

namespace Zantor {
namespace {

SystemTime Time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SystemTime t;
  t.year = uint16_t(y), t.month = uint16_t(mo), t.day = uint16_t(d);
  t.hour = uint16_t(h), t.minute = uint16_t(mi), t.second = uint16_t(s), t.milliseconds = uint16_t(ms);
  return t;
}

int64_t Ms(int y, int mo, int d, int h = 0, int mi = 0) {
  return SystemTimeToMilliseconds(Time(y, mo, d, h, mi));
}

TEST(SystemTimeConversion, RoundTripsAndRefusesBadFields) {
  const SystemTime times[] = {Time(1601, 1, 1), Time(1700, 12, 31, 23, 59, 59, 999), Time(2000, 2, 29, 12),
                              Time(2024, 3, 5, 12, 0, 5, 250), Time(30827, 12, 31, 23, 59, 59, 999)};
  for (const SystemTime& t : times) {
    FileTime file_time;
    ASSERT_TRUE(SystemTimeToFileTime(t, &file_time));
    SystemTime back;
    ASSERT_TRUE(FileTimeToSystemTime(file_time, &back));
    SystemTime expected = t;
    expected.day_of_week = back.day_of_week;
    EXPECT_EQ(back, expected) << t.year;
  }
  EXPECT_EQ(SystemTimeToMilliseconds(Time(1601, 1, 2)), 86400000);
  // 1970-01-01 00:00 UTC.
  EXPECT_EQ(SystemTimeToMilliseconds(Time(1970, 1, 1)), kUnixEpochMilliseconds);
  const SystemTime bad[] = {Time(1600, 12, 31), Time(2023, 2, 29), Time(2024, 13, 1), Time(2024, 1, 0),
                            Time(2024, 1, 1, 24), Time(2024, 1, 1, 0, 60), Time(2024, 1, 1, 0, 0, 60),
                            Time(2024, 1, 1, 0, 0, 0, 1000)};
  for (const SystemTime& t : bad) {
    FileTime file_time;
    EXPECT_FALSE(SystemTimeToFileTime(t, &file_time));
    EXPECT_THROW(SystemTimeToMilliseconds(t), SystemException);
  }
}

TEST(YearFromMilliseconds, WalksCenturiesAndYears) {
  EXPECT_EQ(YearFromMilliseconds(0), 1601);
  EXPECT_EQ(YearFromMilliseconds(uint64_t(Ms(1701, 1, 1)) - 1), 1700);
  EXPECT_EQ(YearFromMilliseconds(uint64_t(Ms(2000, 2, 29))), 2000);
  EXPECT_EQ(YearFromMilliseconds(uint64_t(Ms(2000, 12, 31, 23, 59))), 2000);
  EXPECT_EQ(YearFromMilliseconds(uint64_t(Ms(2001, 1, 1))), 2001);
  EXPECT_EQ(YearFromMilliseconds(uint64_t(Ms(30827, 12, 31))), 30827);
  try {
    YearFromMilliseconds(uint64_t(Ms(30827, 12, 31)) + 86400000);
    ADD_FAILURE();
  } catch (const EZantorDateTime& e) {
    EXPECT_EQ(e.ErrorCode(), 13);
    EXPECT_EQ(e.Message(), "YearFromMilliseconds: Year/Century out of range.");
  }
  EXPECT_THROW(YearFromMilliseconds(~uint64_t{0}), EZantorDateTime);
}

SystemTime Rule(int month, int day, int weekday, int hour) {
  SystemTime t = Time(0, month, day, hour);
  t.day_of_week = uint16_t(weekday);
  return t;
}

TEST(TransitionDate, RulesAndAbsoluteDates) {
  // Last Sunday of March 2024 is the 31st; of February 2024 (four Sundays) the 25th.
  EXPECT_EQ(TransitionDateToMilliseconds(2024, Rule(3, 5, 0, 2)), Ms(2024, 3, 31, 2));
  EXPECT_EQ(TransitionDateToMilliseconds(2024, Rule(2, 5, 0, 2)), Ms(2024, 2, 25, 2));
  EXPECT_EQ(TransitionDateToMilliseconds(2024, Rule(3, 2, 0, 2)), Ms(2024, 3, 10, 2));
  EXPECT_EQ(TransitionDateToMilliseconds(2024, Rule(3, 1, 5, 0)), Ms(2024, 3, 1));
  EXPECT_EQ(TransitionDateToMilliseconds(2024, Time(2024, 4, 2, 3)), Ms(2024, 4, 2, 3));
  try {
    TransitionDateToMilliseconds(2025, Time(2024, 4, 2, 3));
    ADD_FAILURE();
  } catch (const EZantorDateTime& e) {
    EXPECT_EQ(e.ErrorCode(), 1);
    EXPECT_EQ(e.Message(), "Transition date error in absolute format. Year not equal.");
  }
  for (const SystemTime& bad : {Rule(3, 0, 0, 2), Rule(3, 6, 0, 2), Rule(13, 1, 0, 2), Rule(3, 1, 7, 2)}) {
    try {
      TransitionDateToMilliseconds(2024, bad);
      ADD_FAILURE();
    } catch (const EZantorDateTime& e) {
      EXPECT_EQ(e.Message(), "Transition date of time zone is not valid.");
    }
  }
}

TimeZoneInfo CentralEurope() {
  TimeZoneInfo zone;
  zone.bias = -60;
  zone.standard_date = Rule(10, 5, 0, 3);
  zone.daylight_date = Rule(3, 5, 0, 2);
  zone.daylight_bias = -60;
  return zone;
}

TEST(TimeZoneBias, DaylightRulesForLocalAndUtcMoments) {
  const TimeZoneInfo zone = CentralEurope();
  const int64_t minute = 60000;
  // Local moments: daylight from 2024-03-31 02:00 to 2024-10-27 03:00.
  EXPECT_EQ(GetTimeZoneBias(0, &zone, Ms(2024, 3, 31, 2) - minute), -60);
  EXPECT_EQ(GetTimeZoneBias(0, &zone, Ms(2024, 3, 31, 2)), -120);
  EXPECT_EQ(GetTimeZoneBias(0, &zone, Ms(2024, 10, 27, 3) - minute), -120);
  EXPECT_EQ(GetTimeZoneBias(0, &zone, Ms(2024, 10, 27, 3)), -60);
  // UTC moments: daylight from 01:00 UTC to 01:00 UTC.
  EXPECT_EQ(GetTimeZoneBias(1, &zone, Ms(2024, 3, 31, 0, 59)), -60);
  EXPECT_EQ(GetTimeZoneBias(1, &zone, Ms(2024, 3, 31, 1)), -120);
  EXPECT_EQ(GetTimeZoneBias(1, &zone, Ms(2024, 10, 27, 0, 59)), -120);
  EXPECT_EQ(GetTimeZoneBias(1, &zone, Ms(2024, 10, 27, 1)), -60);
  // Another year, then back: the cache follows.
  EXPECT_EQ(GetTimeZoneBias(0, &zone, Ms(2025, 3, 30, 2)), -120);
  EXPECT_EQ(GetTimeZoneBias(0, &zone, Ms(2025, 3, 29, 2)), -60);
  EXPECT_EQ(GetTimeZoneBias(0, &zone, Ms(2024, 3, 31, 2)), -120);
}

// UTC+10, daylight from the first Sunday of October to the first Sunday of April.
TimeZoneInfo Southern() {
  TimeZoneInfo zone;
  zone.bias = -600;
  zone.standard_date = Rule(4, 1, 0, 3);
  zone.daylight_date = Rule(10, 1, 0, 2);
  zone.daylight_bias = -60;
  return zone;
}

TEST(TimeZoneBias, DaylightAcrossTheTurnOfTheYear) {
  const TimeZoneInfo zone = Southern();
  EXPECT_EQ(GetTimeZoneBias(0, &zone, Ms(2024, 1, 15)), -660);
  EXPECT_EQ(GetTimeZoneBias(0, &zone, Ms(2024, 7, 15)), -600);
  EXPECT_EQ(GetTimeZoneBias(0, &zone, Ms(2024, 12, 15)), -660);
  EXPECT_EQ(GetTimeZoneBias(1, &zone, Ms(2024, 7, 15)), -600);
  EXPECT_EQ(GetTimeZoneBias(1, &zone, Ms(2024, 12, 15)), -660);
  // Changing the rules with the same year recomputes.
  TimeZoneInfo other = zone;
  other.daylight_date = Rule(12, 5, 0, 2);
  EXPECT_EQ(GetTimeZoneBias(0, &other, Ms(2024, 12, 15)), -600);
}

TEST(TimeZoneBias, ZoneWithoutDaylightSaving) {
  TimeZoneInfo zone;
  zone.bias = 300;
  zone.daylight_bias = -60;
  zone.daylight_date = Rule(3, 2, 0, 2);
  for (int64_t moment : {int64_t{0}, Ms(2024, 7, 1), Ms(2024, 1, 1)}) {
    EXPECT_EQ(GetTimeZoneBias(0, &zone, moment), 300);
    EXPECT_EQ(GetTimeZoneBias(1, &zone, moment), 300);
  }
}

TEST(TimeZoneBias, MomentsBeyondTheLastYear) {
  const TimeZoneInfo zone = CentralEurope();
  TimeZoneInfo plain;
  plain.bias = -330;
  plain.standard_bias = 15;
  const uint64_t last = uint64_t(Ms(30827, 12, 31, 23, 59)) + 59999;
  EXPECT_EQ(GetTimeZoneBias(1, &zone, last), -60);
  for (uint64_t moment : {last + 1, uint64_t(INT64_MAX) + 1, ~uint64_t{0}}) {
    EXPECT_THROW(GetTimeZoneBias(1, &zone, moment), EZantorDateTime) << moment;
    EXPECT_EQ(GetTimeZoneBias(1, &plain, moment), -330) << moment;
  }
  // The own zone: with daylight saving like a rule, without it a constant.
  for (const char* tz : {"CET-1CEST,M3.5.0,M10.5.0/3", "IST-5:30"}) {
    compat::testing::ScopedEnv env("TZ", tz);
    tzset();
    const bool has_daylight = tz[0] == 'C';
    EXPECT_EQ(GetTimeZoneBias(1, nullptr, uint64_t(Ms(2024, 7, 1))), has_daylight ? -120 : -330) << tz;
    if (has_daylight) {
      EXPECT_THROW(GetTimeZoneBias(1, nullptr, last + 1), EZantorDateTime);
    } else {
      EXPECT_EQ(GetTimeZoneBias(0, nullptr, ~uint64_t{0}), -330);
    }
  }
  tzset();
}

// Threads asking for different zones and years share one cache of transitions.
TEST(TimeZoneBias, TheTransitionCacheServesThreadsWithOtherZones) {
  const TimeZoneInfo southern = Southern();
  const TimeZoneInfo central = CentralEurope();
  struct Ask {
    const TimeZoneInfo* zone;
    int64_t moment;
    int16_t bias;
  };
  const Ask asks[] = {{&central, Ms(2024, 7, 1), -120}, {&southern, Ms(2024, 7, 1), -600},
                      {&central, Ms(2023, 1, 1), -60},  {&southern, Ms(2025, 1, 1), -660},
                      {&central, Ms(2025, 3, 30, 1), -120}, {&southern, Ms(2023, 9, 30, 15), -600}};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        const Ask& ask = asks[(i + t) % 6];
        if (GetTimeZoneBias(1, ask.zone, uint64_t(ask.moment)) != ask.bias) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The own zone's bias of "now" changes on the minute of a transition, not later.
TEST(TimeZoneBias, NowFollowsTheOwnZoneAcrossTransitions) {
  auto zone = std::make_unique<compat::testing::ScopedEnv>("TZ", "Europe/Berlin");
  tzset();
  compat::ManualClock clock;
  compat::Clock* const previous = compat::SetClock(&clock);
  // UTC moments around the spring and autumn changes of 2024 (01:00 UTC both).
  const struct {
    int month, day, hour, minute, second;
    int16_t bias;
  } cases[] = {{3, 31, 0, 59, 59, -60}, {3, 31, 1, 0, 0, -120}, {3, 31, 1, 0, 30, -120},
               {10, 27, 0, 59, 59, -120}, {10, 27, 1, 0, 1, -60}, {10, 27, 0, 59, 58, -120}};
  for (const auto& c : cases) {
    const int64_t unix_ms = SystemTimeToMilliseconds(Time(2024, c.month, c.day, c.hour, c.minute, c.second)) -
                            SystemTimeToMilliseconds(Time(1970, 1, 1));
    clock.SetNow(std::chrono::system_clock::time_point(std::chrono::milliseconds(unix_ms)));
    TZantorDateTime now;
    now.SetNow();
    EXPECT_EQ(now.Bias(), c.bias) << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
  }
  compat::SetClock(previous);
  zone.reset();
  tzset();
}

TEST(Calendar, EasterSunday) {
  struct Case {
    int year, month, day;
  };
  const Case cases[] = {{2024, 3, 31}, {2025, 4, 20}, {1981, 4, 19}, {1954, 4, 18}, {2000, 4, 23}, {2019, 4, 21}};
  for (const Case& c : cases) {
    const MonthDay date = EasterSunday(c.year);
    EXPECT_EQ(date.month, c.month) << c.year;
    EXPECT_EQ(date.day, c.day) << c.year;
  }
}

TEST(Calendar, DayOffsetsAndWeekdays) {
  struct OffsetCase {
    int y, m, d, offset, ey, em, ed;
  };
  const OffsetCase cases[] = {
      {2024, 3, 1, -1, 2024, 2, 29}, {2023, 3, 1, -1, 2023, 2, 28}, {2024, 1, 1, -1, 2023, 12, 31},
      {2024, 12, 31, 1, 2025, 1, 1}, {2024, 1, 31, 29, 2024, 2, 29}, {2024, 5, 10, 0, 2024, 5, 10},
      {2024, 1, 1, 366, 2025, 1, 1}, {2024, 1, 1, -366, 2022, 12, 31},
  };
  for (const OffsetCase& c : cases) {
    int y = c.y, m = c.m, d = c.d;
    EXPECT_TRUE(DateFromDateOffset(&y, &m, &d, c.offset));
    EXPECT_EQ(DaysFromCivil(y, m, d), DaysFromCivil(c.ey, c.em, c.ed)) << c.y << "-" << c.m << "-" << c.d;
  }
  EXPECT_EQ(DayOfWeek(1601, 1, 1), 1);
  EXPECT_EQ(DayOfWeek(2024, 3, 5), 2);
  EXPECT_THROW(DayOfWeek(2023, 2, 29), SystemException);

  int day = 0;
  EXPECT_TRUE(WeekdayNInMonth(2024, 2, 4, 4, &day));
  EXPECT_EQ(day, 29);
  EXPECT_TRUE(WeekdayNInMonth(2024, 3, 4, 4, &day));
  EXPECT_EQ(day, 28);
  EXPECT_TRUE(WeekdayNInMonth(2024, 3, 0, 0, &day));
  EXPECT_EQ(day, 3);
  EXPECT_FALSE(WeekdayNInMonth(2024, 3, 5, 0, &day));

  // 2024-03-05 is a Tuesday.
  int y = 2024, m = 3, d = 5;
  EXPECT_TRUE(WeekdayNBeforeAfterDate(&y, &m, &d, 1, 2, 0));
  EXPECT_EQ(d, 12);
  y = 2024, m = 3, d = 5;
  EXPECT_TRUE(WeekdayNBeforeAfterDate(&y, &m, &d, -1, 2, 0));
  EXPECT_EQ(m * 100 + d, 227);
  y = 2024, m = 3, d = 5;
  EXPECT_TRUE(WeekdayNBeforeAfterDate(&y, &m, &d, 2, 0, 1));
  EXPECT_EQ(d, 18);
  EXPECT_FALSE(WeekdayNBeforeAfterDate(&y, &m, &d, 0, 0, 0));

  // The weekday counts modulo 7: 13 is a Saturday, 2024-03-02.
  EXPECT_TRUE(WeekdayNInMonth(2024, 3, 0, 13, &day));
  EXPECT_EQ(day, 2);
  // A year beyond 16 bits is no year 1601.
  EXPECT_THROW(DayOfWeek(67137, 1, 1), SystemException);
}

// Month by month and in whole 400-year cycles alike: the day count moves by the offset.
TEST(Calendar, LargeDayOffsetsKeepTheDayCount) {
  const struct {
    int y, m, d;
  } starts[] = {{2000, 2, 29}, {2024, 12, 31}, {1601, 1, 1}, {2023, 3, 1}};
  const int64_t offsets[] = {146097, -146097, 146097 * 3 + 40, -146097 * 5 - 400, 146128, -146100, INT32_MAX,
                             INT32_MIN, int64_t(7) * INT32_MAX + 13, -int64_t(7) * INT32_MAX};
  for (const auto& s : starts) {
    for (int64_t offset : offsets) {
      int y = s.y, m = s.m, d = s.d;
      EXPECT_TRUE(DateFromDateOffset(&y, &m, &d, offset));
      ASSERT_GE(m, 1);
      ASSERT_LE(m, 12);
      ASSERT_GE(d, 1);
      ASSERT_LE(d, DaysInMonth(m, y));
      EXPECT_EQ(DaysFromCivil(y, m, d) - DaysFromCivil(s.y, s.m, s.d), offset) << s.y << "-" << s.m << "-" << s.d;
    }
  }
  // The n-th weekday far away: 2024-01-01 is a Monday, and so is every date 7 x days later.
  int y = 2024, m = 1, d = 1;
  EXPECT_TRUE(WeekdayNBeforeAfterDate(&y, &m, &d, INT32_MAX, 1, 0));
  EXPECT_EQ(DaysFromCivil(y, m, d) - DaysFromCivil(2024, 1, 1), int64_t(7) * INT32_MAX);
}

}  // namespace
}  // namespace Zantor
