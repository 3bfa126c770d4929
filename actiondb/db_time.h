// Time stamps of the database records: local time and the same instant in UTC.
#pragma once

#include <cstdint>

#include "base/time_stamp.h"

// The UTC form of a local time stamp, through the system's time-zone rules; a
// stamp without a valid date comes back unchanged.
TQsmNativeDateTime LocalTimeStampToUtc(const TQsmNativeDateTime& local);

// Writes local (ms, day) at at_local and its UTC form at at_utc, little-endian.
void PutTimeStamps(uint8_t* at_local, uint8_t* at_utc, const TQsmNativeDateTime& local);
