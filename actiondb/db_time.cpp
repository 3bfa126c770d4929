#include "actiondb/db_time.h"

#include <ctime>

TQsmNativeDateTime LocalTimeStampToUtc(const TQsmNativeDateTime& local) {
  if (local.Date < 1 || local.Date >= kDayNumberLimit || local.Time < 0 || local.Time >= kMillisecondsPerDay)
    return local;
  TQsmSystemTime t = TimeStampToBrokenDown(local);
  struct tm parts = {};
  parts.tm_year = int(t.Year) - 1900;
  parts.tm_mon = int(t.Month) - 1;
  parts.tm_mday = int(t.Day);
  parts.tm_hour = int(t.Hour);
  parts.tm_min = int(t.Minute);
  parts.tm_sec = int(t.Second);
  parts.tm_isdst = -1;
  time_t seconds = mktime(&parts);
  struct tm utc = {};
  if (seconds == time_t(-1) && parts.tm_year != 69) return local;
  if (!gmtime_r(&seconds, &utc)) return local;
  TQsmNativeDateTime out;
  out.Date = DayNumber(uint32_t(utc.tm_year + 1900), uint32_t(utc.tm_mon + 1), uint32_t(utc.tm_mday));
  out.Time = ((utc.tm_hour * 60 + utc.tm_min) * 60 + utc.tm_sec) * 1000 + int32_t(t.Millisecond);
  return out.Date > 0 ? out : local;
}
