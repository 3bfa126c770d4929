#pragma once

#include <cmath>
#include <limits>

namespace Zantor {

// A floating value as an integer type: toward zero; NaN gives 0, values
// beyond the type its nearest limit.
template <class I>
I TruncateToInteger(double value) {
  if (std::isnan(value)) return 0;
  if (value <= double(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  if (value >= double(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return I(value);
}

}  // namespace Zantor
