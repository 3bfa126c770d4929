/*
 * Checks the calendar functions against tables of known dates, and the Easter rule also against a
 * second algorithm. The other tests take dates built from a start date: days added, the n-th
 * weekday of a month, a weekday counted from a date. Output variables are preset to values that no
 * correct date holds, and they are compared only where the call is expected to succeed, so nothing
 * is asked of them after a refusal. The argument order differs from function to function, and the
 * outputs may stand between inputs.
 */
#include "base/calendar.h"

#include <gtest/gtest.h>

namespace {

// Easter by the anonymous Gregorian algorithm (Meeus/Jones/Butcher), written
// independently of the rule under test.
void ButcherEaster(int y, int& month, int& day) {
  const int a = y % 19;
  const int b = y / 100;
  const int c = y % 100;
  const int d = b / 4;
  const int e = b % 4;
  const int f = (b + 8) / 25;
  const int g = (b - f + 1) / 3;
  // For 2025, a = 11, b = 20, d = 5 and g = 6, so h = (209 + 20 - 5 - 6 + 15) % 30 = 23.
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4;
  const int k = c % 4;
  // The 32 keeps the dividend from going negative: h is at most 29 and k at most 3. For 2025 it is
  // 32 + 0 + 12 - 23 - 1 = 20, so l = 6.
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  // m is 0 or 1, and 1 moves the date a week earlier. For 1954, h = 28 and l = 6 give 16 + 308 +
  // 132 = 456, so m = 1 and 25 April becomes 18 April.
  const int m = (a + 11 * h + 22 * l) / 451;
  // The 114 makes h + l = 0 fall on 22 March, the earliest date: 114 / 31 = 3 and 114 % 31 + 1 =
  // 22. For 2025 the sum is 143, which gives month 4 and day 20.
  month = (h + l - 7 * m + 114) / 31;
  day = (h + l - 7 * m + 114) % 31 + 1;
}

TEST(EasterTest, PublishedDates) {
  struct Case {
    int year;
    int month;
    int day;
  };
  // The a, b and c in the row remarks equal a, h and l in ButcherEaster, not its own b and c.
  const Case cases[] = {
      // clang-format off
      {1954, 4, 18},  // b = 28, a = 16: 18 April instead of 25 April
      {1961, 4, 2},
      {1981, 4, 19},  // b = 29: 19 April instead of 26 April
      {2000, 4, 23},
      {2008, 3, 23},
      {2011, 4, 24},
      {2019, 4, 21},
      {2024, 3, 31},
      {2025, 4, 20},
      {2038, 4, 25},  // b = 29 but c = 5: 25 April stays
      {2049, 4, 18},  // b = 28, a = 16
      {2076, 4, 19},  // b = 29
      {2285, 3, 22},
      // clang-format on
  };
  for (const Case& c : cases) {
    int month = 0;
    int day = 0;
    EasterDate(c.year, month, day);
    EXPECT_EQ(month, c.month) << c.year;
    EXPECT_EQ(day, c.day) << c.year;
  }
}

TEST(EasterTest, AgreesWithAnIndependentAlgorithmForEveryGregorianYear) {
  // 1583 is the first full year of the Gregorian calendar. The ASSERTs stop at the first year that
  // differs instead of printing thousands of failures.
  for (int y = 1583; y <= 4099; ++y) {
    int month = 0;
    int day = 0;
    int expected_month = 0;
    int expected_day = 0;
    EasterDate(y, month, day);
    ButcherEaster(y, expected_month, expected_day);
    ASSERT_EQ(month, expected_month) << y;
    ASSERT_EQ(day, expected_day) << y;
  }
}

TEST(EasterTest, OffsetsFromEaster) {
  struct Case {
    int year;
    int offset;
    bool ok;
    int month;
    int day;
  };
  // Easter 2025 is day 110 of the year, so -47 gives day 63, which is 4 March. 300 and -200 leave
  // the year and are refused.
  const Case cases[] = {
      {2025, 0, true, 4, 20},   {2025, 1, true, 4, 21},    {2025, -2, true, 4, 18}, {2025, 39, true, 5, 29},
      {2025, 50, true, 6, 9},   {2024, 60, true, 5, 30},   {2025, -47, true, 3, 4}, {2024, -47, true, 2, 13},
      {2025, 300, false, 0, 0}, {2025, -200, false, 0, 0},
  };
  for (const Case& c : cases) {
    int month = 0;
    int day = 0;
    // The offset stands between the two outputs, month before it and day after it.
    EXPECT_EQ(EasterOffsetDate(c.year, month, c.offset, day), c.ok) << c.year << " " << c.offset;
    if (c.ok) {
      EXPECT_EQ(month, c.month) << c.year << " " << c.offset;
      EXPECT_EQ(day, c.day) << c.year << " " << c.offset;
    }
  }
}

TEST(CalendarTest, AddDaysInYear) {
  struct Case {
    int year;
    int day;
    int month;
    int offset;
    bool ok;
    int out_day;
    int out_month;
  };
  // Rows give the day before the month. The result must stay in the given year, so 1 January plus
  // 365 fails in 2025 but is 31 December in the leap year 2024. A start date that does not exist,
  // such as 30 February, is refused even if the sum would be valid.
  const Case cases[] = {
      {2025, 31, 12, 1, false, 0, 0},        {2025, 1, 1, -1, false, 0, 0},
      {2025, 31, 1, 1, true, 1, 2},          {2025, 28, 2, 1, true, 1, 3},
      {2024, 28, 2, 1, true, 29, 2},         {2024, 1, 3, -1, true, 29, 2},
      {2025, 1, 3, -1, true, 28, 2},         {2025, 1, 1, 364, true, 31, 12},
      {2025, 1, 1, 365, false, 0, 0},        {2024, 1, 1, 365, true, 31, 12},
      {2025, 31, 12, -364, true, 1, 1},      {2025, 15, 6, 0, true, 15, 6},
      {2025, 15, 6, 100, true, 23, 9},       {2025, 15, 6, -100, true, 7, 3},
      {2025, 30, 2, 1, false, 0, 0},         {2025, 1, 13, 1, false, 0, 0},
      {2025, 1, 1, 2000000000, false, 0, 0}, {2025, 1, 1, -2000000000, false, 0, 0},
  };
  for (const Case& c : cases) {
    int day = -1;
    int month = -1;
    EXPECT_EQ(AddDaysInYear(c.year, c.day, c.month, day, month, c.offset), c.ok)
        << c.year << "-" << c.month << "-" << c.day << " " << c.offset;
    if (c.ok) {
      EXPECT_EQ(day, c.out_day) << c.year << "-" << c.month << "-" << c.day << " " << c.offset;
      EXPECT_EQ(month, c.out_month) << c.year << "-" << c.month << "-" << c.day << " " << c.offset;
    }
  }
}

TEST(CalendarTest, NthWeekdayOfMonth) {
  enum { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
  struct Case {
    int year;
    int month;
    // Counts from 0, so 4 asks for the fifth such weekday and falls back to the last one. In
    // February 2021 the Mondays are 1, 8, 15 and 22, so 4 yields 22; 5 and -1 are refused.
    int n;
    int weekday;
    bool ok;
    int day;
  };
  const Case cases[] = {
      // clang-format off
      {2025, 3, 4, Sun, true, 30},   // last Sunday of March
      {2025, 10, 4, Sun, true, 26},  // last Sunday of October
      {2021, 2, 4, Mon, true, 22},   // no fifth Monday: the fourth
      {2021, 2, 0, Mon, true, 1},    // the 1st is a Monday
      {2021, 2, 3, Sun, true, 28},   // February 2021: four weeks exactly
      {2024, 2, 4, Thu, true, 29},   // leap day is the fifth Thursday
      {2025, 2, 4, Thu, true, 27},
      {2025, 11, 3, Thu, true, 27},  // fourth Thursday of November
      {2025, 5, 0, Mon, true, 5},
      {2025, 5, 4, Sat, true, 31},
      {2025, 5, 5, Mon, false, 0},
      {2025, 5, -1, Mon, false, 0},
      {2025, 5, 0, 7, false, 0},
      {2025, 13, 0, Mon, false, 0},
      // clang-format on
  };
  for (const Case& c : cases) {
    int day = -1;
    EXPECT_EQ(NthWeekdayOfMonth(c.year, c.month, c.n, day, c.weekday), c.ok)
        << c.year << "-" << c.month << " n=" << c.n << " wd=" << c.weekday;
    if (c.ok) {
      EXPECT_EQ(day, c.day) << c.year << "-" << c.month << " n=" << c.n << " wd=" << c.weekday;
    }
  }
}

TEST(CalendarTest, WeekdayRelativeToDate) {
  enum { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
  struct Case {
    int year;
    int day;
    int month;
    // Days added after the weekday has been found. Four Sundays before 25 December 2025 is 30
    // November, and one extra day makes 1 December; adding it to the start date would still give
    // 30 November.
    int extra;
    int weekday;
    // The sign gives the direction and the start date itself is not counted, so 0 has no meaning
    // and is refused.
    int n;
    bool ok;
    int out_day;
    int out_month;
  };
  // 2025-11-23 is a Sunday; 2025-12-25 a Thursday.
  const Case cases[] = {
      {2025, 23, 11, 0, Sun, 1, true, 30, 11},   // strictly after: a week later
      {2025, 23, 11, 0, Sun, -1, true, 16, 11},  // strictly before
      {2025, 23, 11, 0, Mon, 1, true, 24, 11},
      {2025, 23, 11, 0, Sat, -1, true, 22, 11},
      {2025, 23, 11, 0, Sun, 2, true, 7, 12},
      {2025, 23, 11, 0, Sun, -2, true, 9, 11},
      {2025, 25, 12, 0, Sun, -4, true, 30, 11},  // first Advent: fourth Sunday before Christmas
      {2025, 25, 12, 1, Sun, -4, true, 1, 12},   // moved by one extra day
      {2025, 25, 12, 0, Wed, 1, true, 31, 12},
      {2025, 25, 12, 0, Thu, 1, false, 0, 0},  // 1 January of the next year
      {2025, 2, 1, 0, Thu, -1, false, 0, 0},   // 26 December of the year before
      {2025, 23, 11, 0, Sun, 0, false, 0, 0},
      {2025, 23, 11, 0, 8, 1, false, 0, 0},
      {2025, 31, 11, 0, Sun, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    int day = -1;
    int month = -1;
    EXPECT_EQ(WeekdayRelativeToDate(c.year, c.day, c.month, day, month, c.extra, c.weekday, c.n), c.ok)
        << c.day << "." << c.month << " n=" << c.n << " wd=" << c.weekday;
    if (c.ok) {
      EXPECT_EQ(day, c.out_day) << c.day << "." << c.month << " n=" << c.n << " wd=" << c.weekday;
      EXPECT_EQ(month, c.out_month) << c.day << "." << c.month << " n=" << c.n << " wd=" << c.weekday;
    }
  }
}

}  // namespace
