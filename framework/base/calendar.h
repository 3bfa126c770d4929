#pragma once

#include <cstdint>

#include "framework/base/system_time.h"

// Milliseconds since 1601 and broken-down dates, time-zone biases and the
// calendar functions of holiday and schedule rules.

namespace Zantor {

// Milliseconds since 1601, truncated; an invalid date raises SystemException
// "Zantor::SystemTimeToMilliseconds".
int64_t SystemTimeToMilliseconds(const SystemTime& time);
// A year of 30828 or later raises EZantorDateTime 13.
int YearFromMilliseconds(uint64_t milliseconds);
// The moment of a transition in `year`, in local milliseconds.
int64_t TransitionDateToMilliseconds(int year, const SystemTime& date);

inline constexpr int kBiasOfUtcMoment = 1;
// Bias in minutes for a moment (mode 1: UTC milliseconds, else local). Without
// a description the process's own zone (tzdata) answers for that moment. A
// zone with daylight saving time needs a moment before the year 30828
// (EZantorDateTime 13); one without gives its bias for any moment.
int16_t GetTimeZoneBias(int mode, const TimeZoneInfo* zone, uint64_t moment);

struct MonthDay {
  int month;
  int day;
};
MonthDay EasterSunday(uint32_t year);
// 0 Sunday .. 6 Saturday; an invalid date raises SystemException "Zantor::SystemTimeToFileTime".
int DayOfWeek(int year, int month, int day);
// Moves the date by `offset` days month by month (months 1-12; the day is not
// checked); always true.
bool DateFromDateOffset(int* year, int* month, int* day, int64_t offset);
// n 0-4 (4: the last); false when n is above 4. The weekday counts modulo 7.
bool WeekdayNInMonth(int year, int month, int n, int weekday, int* day);
// n > 0: the n-th such weekday after the date, n < 0 before it; false when n is 0.
bool WeekdayNBeforeAfterDate(int* year, int* month, int* day, int n, int weekday, int extra_offset);

}  // namespace Zantor
