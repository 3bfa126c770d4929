// Time stamps of the database records: local time and the same instant in UTC.
#pragma once

#include "base/time_stamp.h"

// The UTC form of a local time stamp, through the system's time-zone rules; a
// stamp without a valid date comes back unchanged.
TQsmNativeDateTime LocalTimeStampToUtc(const TQsmNativeDateTime& local);
