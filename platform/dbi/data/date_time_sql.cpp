/*
 * Turns a millisecond-based time into 100-ns units, calendar fields and quoted SQL text, each step
 * building on the one before, and adds spans given in those units.
 */
#include "platform/dbi/data/date_time_sql.h"

#include "framework/base/date_text.h"
#include "framework/base/exception.h"

namespace Zantor {

namespace {
constexpr int64_t kUnitsPerMillisecond = 10000;
constexpr uint32_t kErrorInvalidParameter = 87;
}  // namespace

int64_t ToFileTime(const TZantorDateTime& time, bool utc) {
  int64_t milliseconds = int64_t(time.UTCMilliseconds());
  // The bias counts minutes to take from UTC: a bias of -60 adds 3,600,000 ms.
  if (!utc) milliseconds -= int64_t(time.Bias()) * 60000;
  return milliseconds * kUnitsPerMillisecond;
}

SystemTime ToSystemTime(const TZantorDateTime& time, bool utc) {
  SystemTime out{};
  if (!FileTimeToSystemTime(FileTime::From(uint64_t(ToFileTime(time, utc))), &out)) {
    ThrowSystemError(kErrorInvalidParameter, "Zantor::FileTimeToSystemTime");
  }
  return out;
}

std::string ToSqlText(const TZantorDateTime& time) {
  char text[64];
  const size_t length =
      DateTimeToStrA(text, sizeof text, ToSystemTime(time, true), dtsmFormatSlash | dtsmAutoPrecision | dtsmQuoted);
  return std::string(text, length);
}

TZantorDateTime AddSpan(const TZantorDateTime& time, int64_t span) {
  int64_t milliseconds = span / kUnitsPerMillisecond;
  const int64_t rest = span % kUnitsPerMillisecond;
  // Division truncates toward zero, so the rest has the span's sign: 15000 gives 1 rest 5000 and
  // becomes 2, -15000 becomes -2, 14999 stays 1.
  if (rest * 2 >= kUnitsPerMillisecond) ++milliseconds;
  if (rest * 2 <= -kUnitsPerMillisecond) --milliseconds;
  return TZantorDateTime(int64_t(time.UTCMilliseconds()) + milliseconds, time.Bias());
}

}  // namespace Zantor
