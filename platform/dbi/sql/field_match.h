#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "platform/dbi/sql/field_condition.h"

// The test of a WITH condition's kind on a field's value, inline so that the
// field definitions' tests and the index summaries compile it into their loops.

namespace Zantor::Sql {

// Kinds 2 to 17 with x the field's value; `of` turns a value cell into the
// compared type. Kinds 3 and 12 to 15 are written as comparisons, so that a
// floating-point NaN satisfies none of them.
template <typename T, typename Of>
[[gnu::always_inline]] inline bool MatchesKind(const T& x, const CFieldCondition& c, int32_t kind, Of of) {
  switch (kind) {
    case 2:
      return x == of(c.value);
    case 3:
      if constexpr (std::is_floating_point_v<T>) {
        return x < of(c.value) || x > of(c.value);
      } else {
        return x != of(c.value);
      }
    case 4:
      return x >= of(c.value);
    case 5:
      return x <= of(c.value);
    case 6:
      return x > of(c.value);
    case 7:
      return x < of(c.value);
    case 8:
      return of(c.lower) <= x && x <= of(c.upper);
    case 9:
      return of(c.lower) <= x && x < of(c.upper);
    case 10:
      return of(c.lower) < x && x <= of(c.upper);
    case 11:
      return of(c.lower) < x && x < of(c.upper);
    case 12:
      return x < of(c.lower) || x > of(c.upper);
    case 13:
      return x < of(c.lower) || x >= of(c.upper);
    case 14:
      return x <= of(c.lower) || x > of(c.upper);
    case 15:
      return x <= of(c.lower) || x >= of(c.upper);
    case 16:
    case 17: {
      bool found = std::any_of(c.singles.begin(), c.singles.end(),
                               [&](const TSqlValueCell& single) { return x == of(single); });
      found = found || std::any_of(c.ranges.begin(), c.ranges.end(), [&](const auto& range) {
                return of(range.first) <= x && x <= of(range.second);
              });
      return kind == 16 ? found : !found;
    }
    default:
      return true;
  }
}

// Kinds 2 to 17 on a present value x in the order of T, the operands taken
// as T; other kinds hold. A NaN satisfies no comparison.
template <typename T>
bool MatchesValue(T x, const CFieldCondition& condition) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(x) && condition.kind >= kCondEqual && condition.kind <= kCondNotIn) return false;
  }
  return MatchesKind(x, condition, condition.kind, [](const TSqlValueCell& cell) { return OperandOf<T>(cell); });
}

}  // namespace Zantor::Sql
