// The proleptic Gregorian date of a day number (day 1 = 0001-01-01).
#pragma once

#include <cstdint>

struct TDayNumberDate {
  int64_t Year = 0;
  uint32_t Month = 0;  // 1..12
  uint32_t Day = 0;    // 1..31
};

// Any day number from 1 up (H. Hinnant's civil_from_days).
inline TDayNumberDate DateOfDayNumber(int64_t dayNumber) {
  // Day number of 1970-01-01, and the days from 0000-03-01 to 1970-01-01.
  constexpr int64_t kUnixEpochDay = 719163;
  constexpr int64_t kEpochFromMarch0 = 719468;
  const int64_t z = dayNumber - kUnixEpochDay + kEpochFromMarch0;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return TDayNumberDate{yoe + era * 400 + (m <= 2 ? 1 : 0), static_cast<uint32_t>(m), static_cast<uint32_t>(d)};
}
