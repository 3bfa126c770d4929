// An answer to the threshold query as the setup program's QLT dialogs read it:
// any bytes give a measured value (-2 for anything but the answer), and a
// second read of the same bytes gives the same value and further values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "setup/devices/threshold_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  TThresholdInfo first{-7, -7, -7, -7};
  const int32_t value = ReadThresholdInfo(data, static_cast<int32_t>(size), first);
  TThresholdInfo second{-7, -7, -7, -7};
  if (ReadThresholdInfo(data, static_cast<int32_t>(size), second) != value) abort();
  if (first.Minimum != second.Minimum || first.Average != second.Average ||
      first.SecondsOnLine != second.SecondsOnLine || first.Measurements != second.Measurements)
    abort();
  return 0;
}
