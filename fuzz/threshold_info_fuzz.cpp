// An answer to the threshold query as the setup program's QLT dialogs read it:
// any bytes give a measured value or -2, and -2 leaves the further values alone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "setup/devices/threshold_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  TThresholdInfo info{-7, -7, -7, -7};
  const int32_t value = ReadThresholdInfo(data, static_cast<int32_t>(size), info);
  const bool untouched = info.Minimum == -7 && info.Average == -7 && info.SecondsOnLine == -7 && info.Measurements == -7;
  if (value == kConnectionProblem && !untouched) abort();
  TThresholdInfo again;
  if (ReadThresholdInfo(data, static_cast<int32_t>(size), again) != value) abort();
  return 0;
}
