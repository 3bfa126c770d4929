#pragma once

#include <cstdint>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/system_time.h"

// The date-time conversions of the SQL texts and time lines.

namespace Zantor {

// 100-ns units since 1601: the millisecond count, the bias taken off for local time.
int64_t ToFileTime(const TZantorDateTime& time, bool utc);
// Raises the system error "Zantor::FileTimeToSystemTime" when it cannot be converted.
SystemTime ToSystemTime(const TZantorDateTime& time, bool utc);
// The UTC time in double quotes: "yyyy/mm/dd hh:mm[:ss[,mmm]]", as precise as needed.
std::string ToSqlText(const TZantorDateTime& time);
// The span (100-ns units) rounded to whole milliseconds, halves away from
// zero, added; the bias stays.
TZantorDateTime AddSpan(const TZantorDateTime& time, int64_t span);

}  // namespace Zantor
