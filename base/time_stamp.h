// Time stamps: the millisecond of the day and the day number (days since
// 0001-01-01 plus one in the proleptic Gregorian calendar; 0 = no date). Stamps
// compare and subtract as integers. Weekday = day number % 7, 0 Sunday.
#pragma once

#include <cstdint>

struct TQsmNativeDateTime {
  int32_t Time = 0;  // milliseconds since midnight, 0..86399999
  int32_t Date = 0;  // day number, 0 = no date

  bool IsEmpty() const { return Time == 0 && Date == 0; }
  bool operator==(const TQsmNativeDateTime& other) const = default;
  bool operator<(const TQsmNativeDateTime& other) const {
    return Date != other.Date ? Date < other.Date : Time < other.Time;
  }
};
static_assert(sizeof(TQsmNativeDateTime) == 8, "two int32 values");

constexpr int32_t kMillisecondsPerDay = 86400000;
// Day numbers from 1 up to, not including, this one convert to dates.
constexpr int32_t kDayNumberLimit = 1649435;

// Broken-down time. A date with year, month and day all 0 means no date.
struct TQsmSystemTime {
  uint32_t Year = 0;
  uint32_t Month = 0;      // 1..12
  uint32_t Day = 0;        // 1..31
  uint32_t DayOfWeek = 0;  // 0 Sunday .. 6 Saturday
  uint32_t Hour = 0;
  uint32_t Minute = 0;
  uint32_t Second = 0;
  uint32_t Millisecond = 0;
};

bool IsLeapYear(uint32_t year);
// Days of a month (1..12) in a year; 0 for a month outside 1..12.
uint32_t MonthLength(uint32_t year, uint32_t month);
// The day number of a date; 0 when the month is outside 1..12 or the year is 0.
int32_t DayNumber(uint32_t year, uint32_t month, uint32_t day);

// The current local time as a stamp (through the process clock of compat).
TQsmNativeDateTime GetCurrentTimeStamp();
// The same in UTC.
TQsmNativeDateTime GetCurrentTimeStampUtc();
// The current local time broken down, weekday included.
TQsmSystemTime GetLocalSystemTime();

// Validates and converts; an invalid date or time gives the stamp (0, 0) and false.
bool BrokenDownToTimeStamp(const TQsmSystemTime& time, TQsmNativeDateTime& stamp);
// All fields 0 first; a time of 1..86399999 gives the clock time, a day number of
// 1..kDayNumberLimit-1 the date and weekday. Other values leave their part 0.
TQsmSystemTime TimeStampToBrokenDown(const TQsmNativeDateTime& stamp);
// "%04u/%02u/%02u %02u:%02u:%02u,%03u", or "%02u:%02u:%02u,%03u" without a date.
// Returns what FormatString returns.
int FormatTimeStamp(char* buffer, int size, const TQsmNativeDateTime& stamp);
