#include "actiondb/db_time.h"

#include <ctime>

#include "actiondb/db_bytes.h"

namespace {
// The offset of the local hour last converted, per thread: zone rules change on
// hour boundaries, and the log converts stamps of the same hour again and again.
struct OffsetCache {
  int32_t date = 0;
  int32_t hour = -1;
  int64_t offset_ms = 0;
};

// Local minus UTC in milliseconds for a local stamp; false when the system cannot tell.
bool LocalOffset(const TQsmNativeDateTime& local, int64_t* offset_ms) {
  TQsmSystemTime t = TimeStampToBrokenDown(local);
  struct tm parts = {};
  parts.tm_year = int(t.Year) - 1900;
  parts.tm_mon = int(t.Month) - 1;
  parts.tm_mday = int(t.Day);
  parts.tm_hour = int(t.Hour);
  parts.tm_isdst = -1;
  time_t seconds = mktime(&parts);
  struct tm utc = {};
  if (!gmtime_r(&seconds, &utc)) return false;
  int32_t utc_day = DayNumber(uint32_t(utc.tm_year + 1900), uint32_t(utc.tm_mon + 1), uint32_t(utc.tm_mday));
  if (utc_day <= 0) return false;
  int64_t local_ms = int64_t(local.Date) * kMillisecondsPerDay + int64_t(t.Hour) * 3600000;
  int64_t utc_ms = int64_t(utc_day) * kMillisecondsPerDay + ((utc.tm_hour * 60 + utc.tm_min) * 60 + utc.tm_sec) * 1000LL;
  *offset_ms = local_ms - utc_ms;
  return true;
}
}  // namespace

TQsmNativeDateTime LocalTimeStampToUtc(const TQsmNativeDateTime& local) {
  if (local.Date < 1 || local.Date >= kDayNumberLimit || local.Time < 0 || local.Time >= kMillisecondsPerDay)
    return local;
  static thread_local OffsetCache cache;
  int32_t hour = local.Time / 3600000;
  int64_t offset = 0;
  if (cache.date == local.Date && cache.hour == hour) {
    offset = cache.offset_ms;
  } else {
    if (!LocalOffset(local, &offset)) return local;
    cache.date = local.Date;
    cache.hour = hour;
    cache.offset_ms = offset;
  }
  int64_t utc = int64_t(local.Date) * kMillisecondsPerDay + local.Time - offset;
  TQsmNativeDateTime out{int32_t(utc % kMillisecondsPerDay), int32_t(utc / kMillisecondsPerDay)};
  return out.Date > 0 ? out : local;
}

void PutTimeStamps(uint8_t* at_local, uint8_t* at_utc, const TQsmNativeDateTime& local) {
  TQsmNativeDateTime utc = LocalTimeStampToUtc(local);
  tavidb::PutI32(at_local, local.Time);
  tavidb::PutI32(at_local + 4, local.Date);
  tavidb::PutI32(at_utc, utc.Time);
  tavidb::PutI32(at_utc + 4, utc.Date);
}
