#include "base/time_stamp.h"

#include <chrono>
#include <climits>

#include "base/day_number_date.h"
#include "base/format_string.h"
#include "compat/clock.h"

namespace {

constexpr uint32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

TQsmNativeDateTime FromCalendar(const compat::CalendarTime& t) {
  TQsmSystemTime time;
  time.Year = static_cast<uint32_t>(t.year);
  time.Month = static_cast<uint32_t>(t.month);
  time.Day = static_cast<uint32_t>(t.day);
  time.Hour = static_cast<uint32_t>(t.hour);
  time.Minute = static_cast<uint32_t>(t.minute);
  time.Second = static_cast<uint32_t>(t.second > 59 ? 59 : t.second);  // leap second
  time.Millisecond = static_cast<uint32_t>(t.millisecond);
  TQsmNativeDateTime stamp;
  BrokenDownToTimeStamp(time, stamp);
  return stamp;
}

}  // namespace

bool IsLeapYear(uint32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

uint32_t MonthLength(uint32_t year, uint32_t month) {
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

int32_t DayNumber(uint32_t year, uint32_t month, uint32_t day) {
  if (year == 0 || month < 1 || month > 12) return 0;
  int64_t days = day;
  for (uint32_t m = 1; m < month; ++m) days += MonthLength(year, m);
  const int64_t y = static_cast<int64_t>(year) - 1;
  days += 365 * y + y / 4 - y / 100 + y / 400;
  return days > INT32_MAX ? 0 : static_cast<int32_t>(days);
}

TQsmNativeDateTime GetCurrentTimeStamp() {
  using std::chrono::milliseconds;
  const int64_t now = std::chrono::duration_cast<milliseconds>(compat::Now().time_since_epoch()).count();
  const int64_t second = now >= 0 ? now / 1000 : (now - 999) / 1000;
  // The local calendar of a second is worked out once per thread; its milliseconds are added.
  struct LocalSecond {
    int64_t second = INT64_MIN;
    TQsmNativeDateTime stamp;
  };
  thread_local LocalSecond cache;
  if (cache.second != second) {
    cache.stamp = FromCalendar(compat::ToLocalTime(std::chrono::system_clock::time_point(milliseconds(second * 1000))));
    cache.second = second;
  }
  TQsmNativeDateTime stamp = cache.stamp;
  if (stamp.Date != 0 || stamp.Time != 0) stamp.Time += static_cast<int32_t>(now - second * 1000);
  return stamp;
}

TQsmNativeDateTime GetCurrentTimeStampUtc() { return FromCalendar(compat::UtcTime()); }

TQsmSystemTime GetLocalSystemTime() { return TimeStampToBrokenDown(GetCurrentTimeStamp()); }

bool BrokenDownToTimeStamp(const TQsmSystemTime& time, TQsmNativeDateTime& stamp) {
  stamp = TQsmNativeDateTime{};
  const bool no_date = time.Year == 0 && time.Month == 0 && time.Day == 0;
  const bool date_ok =
      no_date || (time.Year != 0 && time.Day >= 1 && time.Day <= MonthLength(time.Year, time.Month));
  const bool time_ok = time.Hour <= 23 && time.Minute < 60 && time.Second < 60 && time.Millisecond < 1000;
  if (!date_ok || !time_ok) return false;
  const int32_t date = no_date ? 0 : DayNumber(time.Year, time.Month, time.Day);
  if (!no_date && date == 0) return false;  // beyond the int32 day range
  stamp.Time =
      static_cast<int32_t>(time.Hour * 3600000 + time.Minute * 60000 + time.Second * 1000 + time.Millisecond);
  stamp.Date = date;
  return true;
}

TQsmSystemTime TimeStampToBrokenDown(const TQsmNativeDateTime& stamp) {
  TQsmSystemTime time;
  if (stamp.Time >= 1 && stamp.Time < kMillisecondsPerDay) {
    uint32_t ms = static_cast<uint32_t>(stamp.Time);
    time.Hour = ms / 3600000;
    ms %= 3600000;
    time.Minute = ms / 60000;
    ms %= 60000;
    time.Second = ms / 1000;
    time.Millisecond = ms % 1000;
  }
  if (stamp.Date >= 1 && stamp.Date < kDayNumberLimit) {
    const TDayNumberDate date = DateOfDayNumber(stamp.Date);
    time.Year = static_cast<uint32_t>(date.Year);
    time.Month = date.Month;
    time.Day = date.Day;
    time.DayOfWeek = static_cast<uint32_t>(stamp.Date % 7);
  }
  return time;
}

int FormatTimeStamp(char* buffer, int size, const TQsmNativeDateTime& stamp) {
  const TQsmSystemTime t = TimeStampToBrokenDown(stamp);
  if (t.Year == 0 && t.Month == 0 && t.Day == 0)
    return FormatString(buffer, size, "%02u:%02u:%02u,%03u", t.Hour, t.Minute, t.Second, t.Millisecond);
  return FormatString(buffer, size, "%04u/%02u/%02u %02u:%02u:%02u,%03u", t.Year, t.Month, t.Day, t.Hour,
                      t.Minute, t.Second, t.Millisecond);
}
