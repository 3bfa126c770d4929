#pragma once

#include <cstdint>

// Broken-down dates, file times (100-ns units since 1601-01-01 UTC) and
// time-zone descriptions, in the field order of their Windows counterparts.

namespace Zantor {

struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day_of_week = 0;  // 0 Sunday
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};
static_assert(sizeof(SystemTime) == 16);

bool operator==(const SystemTime& a, const SystemTime& b);

struct FileTime {
  uint32_t low = 0;
  uint32_t high = 0;
  uint64_t Value() const { return (uint64_t(high) << 32) | low; }
  static FileTime From(uint64_t value) { return {uint32_t(value), uint32_t(value >> 32)}; }
};

// A transition date with year 0 is a rule: month, day 1-5 (fifth = last),
// day_of_week and the time of day of the change.
struct TimeZoneInfo {
  int32_t bias = 0;  // minutes, UTC = local + bias
  char16_t standard_name[32] = {};
  SystemTime standard_date;
  int32_t standard_bias = 0;
  char16_t daylight_name[32] = {};
  SystemTime daylight_date;
  int32_t daylight_bias = 0;
};

inline constexpr int64_t kMillisecondsPerDay = 86400000;
// 1601-01-01 to 1970-01-01.
inline constexpr int64_t kUnixEpochMilliseconds = 11644473600000;

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);
// Days from 1601-01-01 to the date (proleptic Gregorian) and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int* year, int* month, int* day);

// Our counterparts of the Windows conversions: false (error 87) for a date
// outside 1601-30827 or a field out of range, or a file time of 2^63 or more.
bool SystemTimeToFileTime(const SystemTime& time, FileTime* out);
bool FileTimeToSystemTime(const FileTime& time, SystemTime* out);

// The current time of the process's clock (compat) as a file time.
FileTime GetSystemTimeAsFileTime();

}  // namespace Zantor
