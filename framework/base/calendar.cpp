#include "framework/base/calendar.h"

#include <ctime>
#include <mutex>

#include "compat/win_error.h"
#include "framework/base/critical_section.h"
#include "framework/base/exception.h"

namespace Zantor {

namespace {

constexpr int64_t kMsPerMinute = 60000;

[[noreturn]] void RaiseYearRange() {
  throw EZantorDateTime(std::string("YearFromMilliseconds: Year/Century out of range."), 13);
}

struct TransitionCache {
  int year = -1;
  SystemTime standard_date;
  SystemTime daylight_date;
  int64_t daylight_start = 0;
  int64_t standard_start = 0;
};

TransitionCache& Cache() {
  static TransitionCache cache;
  return cache;
}

void EnsureTzset() {
  static std::once_flag once;
  std::call_once(once, [] { tzset(); });
}

// The own zone's bias (minutes, UTC = local + bias) at a UTC moment.
int16_t OwnBiasAtUtc(int64_t utc_ms) {
  EnsureTzset();
  const std::time_t seconds = static_cast<std::time_t>((utc_ms - kUnixEpochMilliseconds) / 1000);
  std::tm tm{};
  if (localtime_r(&seconds, &tm) == nullptr) return 0;
  return static_cast<int16_t>(-tm.tm_gmtoff / 60);
}

// The own zone's bias for a local moment, as mktime reads the local time.
int16_t OwnBiasAtLocal(int64_t local_ms) {
  EnsureTzset();
  const int64_t days = local_ms / kMillisecondsPerDay;
  int64_t rest = (local_ms % kMillisecondsPerDay) / 1000;
  int year, month, day;
  CivilFromDays(days, &year, &month, &day);
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_sec = static_cast<int>(rest % 60);
  rest /= 60;
  tm.tm_min = static_cast<int>(rest % 60);
  tm.tm_hour = static_cast<int>(rest / 60);
  tm.tm_isdst = -1;
  const std::time_t seconds = mktime(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return 0;
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return 0;
  return static_cast<int16_t>(-local.tm_gmtoff / 60);
}

// The own zone at a moment. Like a zone record, a zone with daylight saving
// time needs a moment inside the years that its rules can name.
int16_t OwnBias(int mode, uint64_t moment) {
  EnsureTzset();
  if (daylight != 0) YearFromMilliseconds(moment);
  static const uint64_t last_moment = uint64_t(DaysFromCivil(30828, 1, 1) * kMillisecondsPerDay - 1);
  const int64_t clamped = static_cast<int64_t>(moment < last_moment ? moment : last_moment);
  return mode == kBiasOfUtcMoment ? OwnBiasAtUtc(clamped) : OwnBiasAtLocal(clamped);
}

}  // namespace

int64_t SystemTimeToMilliseconds(const SystemTime& time) {
  FileTime file_time;
  if (!SystemTimeToFileTime(time, &file_time)) {
    ThrowSystemError(compat::kErrorInvalidParameter, "Zantor::SystemTimeToMilliseconds");
  }
  return static_cast<int64_t>(file_time.Value() / 10000u);
}

int YearFromMilliseconds(uint64_t milliseconds) {
  uint64_t d = milliseconds / kMillisecondsPerDay;
  int centuries = 0;
  for (;;) {
    const uint64_t length = centuries % 4 == 3 ? 36525 : 36524;
    if (d < length) break;
    if (centuries + 1 > 292) RaiseYearRange();
    d -= length;
    ++centuries;
  }
  int year = 1601 + 100 * centuries;
  for (;;) {
    const uint64_t length = IsLeapYear(year) ? 366 : 365;
    if (d < length) break;
    d -= length;
    ++year;
  }
  if (year >= 30828) RaiseYearRange();
  return year;
}

int64_t TransitionDateToMilliseconds(int year, const SystemTime& date) {
  if (date.year != 0) {
    if (date.year != year) {
      throw EZantorDateTime(std::string("Transition date error in absolute format. Year not equal."), 1);
    }
    return SystemTimeToMilliseconds(date);
  }
  if (date.day < 1 || date.day > 5 || date.month < 1 || date.month > 12 || date.day_of_week > 6) {
    throw EZantorDateTime(std::string("Transition date of time zone is not valid."), 1);
  }
  SystemTime first = date;
  first.year = static_cast<uint16_t>(year);
  first.day = 1;
  first.day_of_week = 0;
  const int64_t t = SystemTimeToMilliseconds(first);
  const int w = static_cast<int>((t / kMillisecondsPerDay + 1) % 7);
  int diff = date.day_of_week - w;
  int offset = 7 * date.day + diff - 7;
  if (diff < 0) offset += 7;
  if (offset >= DaysInMonth(date.month, year)) offset -= 7;
  return t + offset * kMillisecondsPerDay;
}

int16_t GetTimeZoneBias(int mode, const TimeZoneInfo* zone, uint64_t time) {
  if (zone == nullptr) return OwnBias(mode, time);
  if (zone->standard_date.month == 0 || zone->daylight_date.month == 0) return static_cast<int16_t>(zone->bias);
  // From here on the moment lies before the year 30828.
  const int year = YearFromMilliseconds(time);
  const int64_t moment = static_cast<int64_t>(time);
  static SafeStaticCriticalSection lock;
  auto guard = lock.Lock();
  TransitionCache& cache = Cache();
  if (cache.year != year || !(cache.standard_date == zone->standard_date) ||
      !(cache.daylight_date == zone->daylight_date)) {
    const int64_t daylight_start = TransitionDateToMilliseconds(year, zone->daylight_date);
    const int64_t standard_start = TransitionDateToMilliseconds(year, zone->standard_date);
    cache.year = year;
    cache.standard_date = zone->standard_date;
    cache.daylight_date = zone->daylight_date;
    cache.daylight_start = daylight_start;
    cache.standard_start = standard_start;
  }
  const int64_t d = cache.daylight_start;
  const int64_t s = cache.standard_start;
  const int32_t standard = zone->bias + zone->standard_bias;
  const int32_t daylight = zone->bias + zone->daylight_bias;
  bool is_daylight;
  if (mode == kBiasOfUtcMoment) {
    const int64_t x = moment - kMsPerMinute * daylight;
    const int64_t y = moment - kMsPerMinute * standard;
    is_daylight = d < s ? (y >= d && x < s) : (x < s || y >= d);
  } else {
    is_daylight = d < s ? (moment >= d && moment < s) : (moment < s || moment >= d);
  }
  return static_cast<int16_t>(is_daylight ? daylight : standard);
}

MonthDay EasterSunday(uint32_t y) {
  const int a = static_cast<int>(y % 19);
  const int d = (19 * a + 24) % 30;
  const int e = static_cast<int>((2 * (y % 4) + 4 * (y % 7) + 6 * uint32_t(d) + 5) % 7);
  if (22 + d + e <= 31) return {3, 22 + d + e};
  if (e == 6 && d == 29) return {4, 19};
  if (e == 6 && d == 28 && a > 10) return {4, 18};
  return {4, d + e - 9};
}

int DayOfWeek(int year, int month, int day) {
  SystemTime time;
  time.year = static_cast<uint16_t>(year);
  time.month = static_cast<uint16_t>(month);
  time.day = static_cast<uint16_t>(day);
  FileTime file_time;
  if (year < 0 || month < 0 || day < 0 || year > 0xFFFF || month > 0xFFFF || day > 0xFFFF ||
      !SystemTimeToFileTime(time, &file_time)) {
    ThrowSystemError(compat::kErrorInvalidParameter, "Zantor::SystemTimeToFileTime");
  }
  const uint64_t days = file_time.Value() / 600000000u / 1440u;
  return static_cast<int>((days + 1) % 7);
}

bool DateFromDateOffset(int* year, int* month, int* day, int64_t offset) {
  // 400 Gregorian years are 146097 days in 4800 months whose lengths repeat:
  // whole cycles that the month steps would walk through go at once.
  constexpr int64_t kCycleDays = 146097;
  const bool valid_month = *month >= 1 && *month <= 12;
  int64_t y = *year;
  const int64_t d = *day;
  if (offset > 0) {
    if (valid_month && d + offset >= kCycleDays + 32) {
      const int64_t cycles = (d + offset - 32) / kCycleDays;
      y += 400 * cycles;
      offset -= kCycleDays * cycles;
    }
    while (DaysInMonth(*month, int(y)) < d + offset) {
      offset -= DaysInMonth(*month, int(y));
      if (++*month > 12) {
        *month = 1;
        ++y;
      }
    }
  } else if (offset < 0) {
    if (valid_month && -offset - d >= kCycleDays) {
      const int64_t cycles = (-offset - d) / kCycleDays;
      y -= 400 * cycles;
      offset += kCycleDays * cycles;
    }
    while (-offset >= d) {
      if (--*month < 1) {
        *month = 12;
        --y;
      }
      offset += DaysInMonth(*month, int(y));
    }
  }
  *year = int(y);
  *day = int(d + offset);
  return true;
}

bool WeekdayNInMonth(int year, int month, int n, int weekday, int* day) {
  if (n > 4) return false;
  int c = (weekday - DayOfWeek(year, month, 1)) % 7;
  if (c < 0) c += 7;
  c += 7 * n;
  *day = c < DaysInMonth(month, year) ? c + 1 : c - 6;
  return true;
}

bool WeekdayNBeforeAfterDate(int* year, int* month, int* day, int n, int weekday, int extra_offset) {
  if (n == 0) return false;
  int g = weekday - DayOfWeek(*year, *month, *day);
  int k;
  if (n > 0) {
    k = n - 1;
    if (g <= 0) g += 7;
  } else {
    k = n;
    if (g < 0) g += 7;
  }
  return DateFromDateOffset(year, month, day, 7 * int64_t{k} + g + extra_offset);
}

}  // namespace Zantor
