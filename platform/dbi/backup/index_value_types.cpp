#include "platform/dbi/backup/index_value_types.h"

uint64_t DoubleHashInteger(double x) {
  constexpr uint64_t kOutside = uint64_t(1) << 63;
  if (!(x >= -0x1p63 && x < 0x1p64)) return kOutside;  // NaN included
  if (x < 0x1p63) return uint64_t(int64_t(x));
  return uint64_t(x);
}
