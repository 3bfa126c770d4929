#include "base/calendar.h"

#include "base/time_stamp.h"

namespace {

int Length(int year, int month) {
  return static_cast<int>(MonthLength(static_cast<uint32_t>(year), static_cast<uint32_t>(month)));
}

bool ValidDate(int year, int day, int month) {
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= Length(year, month);
}

// Weekday of a valid date, 0 Sunday.
int Weekday(int year, int month, int day) {
  return DayNumber(static_cast<uint32_t>(year), static_cast<uint32_t>(month), static_cast<uint32_t>(day)) % 7;
}

}  // namespace

void EasterDate(int year, int& month, int& day) {
  if (year < 1) {
    month = 0;
    day = 0;
    return;
  }
  // Gauss's M and N of the century; M = 24 and N = 5 from 1900 to 2099.
  const int k = year / 100;
  const int p = (13 + 8 * k) / 25;
  const int q = k / 4;
  const int m = (15 - p + k - q) % 30;
  const int n = (4 + k - q) % 7;

  const int a = year % 19;
  const int b = (19 * a + m) % 30;
  const int c = (2 * (year % 4) + 4 * (year % 7) + 6 * b + n) % 7;
  day = 22 + b + c;
  month = 3;
  if (day > 31) {
    day -= 31;
    month = 4;
    if (c == 6 && b == 29)
      day = 19;
    else if (c == 6 && b == 28 && a > 10)
      day = 18;
  }
}

bool AddDaysInYear(int year, int day, int month, int& out_day, int& out_month, int offset) {
  if (!ValidDate(year, day, month)) return false;
  long k = offset;
  if (k > 0) {
    while (day + k > Length(year, month)) {
      k -= Length(year, month);
      if (++month > 12) return false;
    }
  } else {
    while (k < 0 && day <= -k) {
      if (--month < 1) return false;
      k += Length(year, month);
    }
  }
  out_day = static_cast<int>(day + k);
  out_month = month;
  return true;
}

bool EasterOffsetDate(int year, int& out_month, int offset, int& out_day) {
  if (year < 1) return false;
  int month = 0;
  int day = 0;
  EasterDate(year, month, day);
  return AddDaysInYear(year, day, month, out_day, out_month, offset);
}

bool NthWeekdayOfMonth(int year, int month, int n, int& out_day, int weekday) {
  if (n < 0 || n > 4 || weekday < 0 || weekday > 6 || !ValidDate(year, 1, month)) return false;
  int d = weekday - Weekday(year, month, 1);
  if (d < 0) d += 7;
  int result = 7 * n + d;
  if (result >= Length(year, month)) result -= 7;
  out_day = result + 1;
  return true;
}

bool WeekdayRelativeToDate(int year, int day, int month, int& out_day, int& out_month, int extra_days,
                           int weekday, int n) {
  if (n == 0 || weekday < 0 || weekday > 6 || !ValidDate(year, day, month)) return false;
  if (n > 0) --n;
  int f = weekday - Weekday(year, month, day);
  if ((f <= 0 && n >= 0) || (f < 0 && n < 0)) f += 7;
  const long move = static_cast<long>(f) + 7L * n + extra_days;
  if (move < -366 || move > 366) return false;
  return AddDaysInYear(year, day, month, out_day, out_month, static_cast<int>(move));
}
