#include "base/time_stamp.h"

#include "compat/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>

namespace {

using namespace std::chrono;

// The day number from the standard library's calendar, independent of ours.
int32_t ChronoDayNumber(int y, unsigned m, unsigned d) {
  const sys_days days{year{y} / month{m} / day{d}};
  return static_cast<int32_t>(days.time_since_epoch().count() + 719163);
}

TEST(TimeStampTest, DayNumbersMatchTheProlepticGregorianOrdinal) {
  EXPECT_EQ(DayNumber(1, 1, 1), 1);
  EXPECT_EQ(DayNumber(1601, 1, 1), 584389);
  EXPECT_EQ(ChronoDayNumber(1601, 1, 1), 584389);
  const int years[] = {1,    2,    4,    99,   100,  101,  399,  400,  401,  1582, 1600, 1601,
                       1899, 1900, 1970, 1999, 2000, 2001, 2024, 2025, 2100, 2400, 4000, 4516};
  for (int y : years)
    for (unsigned m = 1; m <= 12; ++m)
      for (unsigned d : {1u, 28u})
        ASSERT_EQ(DayNumber(static_cast<uint32_t>(y), m, d), ChronoDayNumber(y, m, d))
            << y << "-" << m << "-" << d;
  EXPECT_EQ(DayNumber(2000, 2, 29) + 1, DayNumber(2000, 3, 1));
  EXPECT_EQ(DayNumber(1900, 2, 28) + 1, DayNumber(1900, 3, 1));
  EXPECT_EQ(DayNumber(2025, 13, 1), 0);
  EXPECT_EQ(DayNumber(0, 1, 1), 0);
}

TEST(TimeStampTest, EveryDayConvertsBackToItsDateAndWeekday) {
  for (int32_t n = 1; n < kDayNumberLimit; n += 97) {
    const TQsmSystemTime t = TimeStampToBrokenDown(TQsmNativeDateTime{0, n});
    const sys_days date{std::chrono::days{n - 719163}};
    const year_month_day ymd{date};
    ASSERT_EQ(static_cast<int>(t.Year), static_cast<int>(ymd.year())) << n;
    ASSERT_EQ(t.Month, static_cast<unsigned>(ymd.month())) << n;
    ASSERT_EQ(t.Day, static_cast<unsigned>(ymd.day())) << n;
    ASSERT_EQ(t.DayOfWeek, weekday{date}.c_encoding()) << n;
    ASSERT_EQ(DayNumber(t.Year, t.Month, t.Day), n);
  }
  const TQsmSystemTime first = TimeStampToBrokenDown(TQsmNativeDateTime{0, 1});
  EXPECT_EQ(first.Year, 1u);
  EXPECT_EQ(first.DayOfWeek, 1u) << "0001-01-01 was a Monday";
}

TEST(TimeStampTest, BrokenDownValidation) {
  struct Case {
    TQsmSystemTime time;
    bool valid;
    TQsmNativeDateTime stamp;
  };
  const Case cases[] = {
      {{2000, 2, 29, 0, 12, 30, 15, 250}, true, {45015250, DayNumber(2000, 2, 29)}},
      {{1900, 2, 29, 0, 0, 0, 0, 0}, false, {0, 0}},
      {{2024, 4, 31, 0, 0, 0, 0, 0}, false, {0, 0}},
      {{2024, 13, 1, 0, 0, 0, 0, 0}, false, {0, 0}},
      {{0, 1, 1, 0, 0, 0, 0, 0}, false, {0, 0}},
      {{2024, 1, 0, 0, 0, 0, 0, 0}, false, {0, 0}},
      {{0, 0, 0, 0, 23, 59, 59, 999}, true, {86399999, 0}},
      {{2024, 1, 1, 0, 24, 0, 0, 0}, false, {0, 0}},
      {{2024, 1, 1, 0, 0, 60, 0, 0}, false, {0, 0}},
      {{2024, 1, 1, 0, 0, 0, 60, 0}, false, {0, 0}},
      {{2024, 1, 1, 0, 0, 0, 0, 1000}, false, {0, 0}},
  };
  for (const Case& c : cases) {
    TQsmNativeDateTime stamp{7, 7};
    EXPECT_EQ(BrokenDownToTimeStamp(c.time, stamp), c.valid) << c.time.Year << "-" << c.time.Month;
    EXPECT_EQ(stamp, c.stamp) << c.time.Year << "-" << c.time.Month << "-" << c.time.Day;
  }
}

TEST(TimeStampTest, TextForms) {
  struct Case {
    TQsmNativeDateTime stamp;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0}, "00:00:00,000"},
      {{45015250, 0}, "12:30:15,250"},
      {{86399999, DayNumber(2025, 12, 31)}, "2025/12/31 23:59:59,999"},
      {{0, DayNumber(1, 1, 1)}, "0001/01/01 00:00:00,000"},
      {{86400000, DayNumber(2024, 2, 29)}, "2024/02/29 00:00:00,000"},  // out of range: time part 0
      {{-5, -5}, "00:00:00,000"},
      {{1000, kDayNumberLimit}, "00:00:01,000"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    EXPECT_EQ(FormatTimeStamp(buffer, sizeof(buffer), c.stamp), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(buffer, c.text);
  }
  char small[11];
  EXPECT_EQ(FormatTimeStamp(small, sizeof(small), TQsmNativeDateTime{0, DayNumber(2025, 1, 2)}), 10);
  EXPECT_STREQ(small, "2025/01/02");
}

TEST(TimeStampTest, StampsOrderAsIntegers) {
  const TQsmNativeDateTime a{86399999, 100};
  const TQsmNativeDateTime b{0, 101};
  const TQsmNativeDateTime c{1, 101};
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b < c);
  EXPECT_FALSE(c < a);
  EXPECT_TRUE(TQsmNativeDateTime{}.IsEmpty());
}

TEST(TimeStampTest, CurrentTimeFollowsTheProcessClock) {
  // 2025-03-30 01:59:58.123 UTC.
  const sys_days day = year{2025} / March / 30;
  const system_clock::time_point now = day + hours{1} + minutes{59} + seconds{58} + milliseconds{123};
  compat::ManualClock clock(0, now);
  compat::Clock* previous = compat::SetClock(&clock);

  const TQsmNativeDateTime utc = GetCurrentTimeStampUtc();
  EXPECT_EQ(utc.Date, DayNumber(2025, 3, 30));
  EXPECT_EQ(utc.Time, ((1 * 60 + 59) * 60 + 58) * 1000 + 123);

  // Local time: the same instant through localtime_r.
  const time_t seconds_now = system_clock::to_time_t(now);
  tm local{};
  localtime_r(&seconds_now, &local);
  const TQsmNativeDateTime stamp = GetCurrentTimeStamp();
  EXPECT_EQ(stamp.Date,
            DayNumber(static_cast<uint32_t>(local.tm_year + 1900), static_cast<uint32_t>(local.tm_mon + 1),
                      static_cast<uint32_t>(local.tm_mday)));
  EXPECT_EQ(stamp.Time, ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + 123);

  const TQsmSystemTime t = GetLocalSystemTime();
  EXPECT_EQ(static_cast<int>(t.DayOfWeek), local.tm_wday);
  EXPECT_EQ(static_cast<int>(t.Hour), local.tm_hour);
  EXPECT_EQ(t.Millisecond, 123u);
  compat::SetClock(previous);
}

}  // namespace
