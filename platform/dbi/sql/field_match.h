#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

// Kinds 2 to 15 on an INT64 value (operands their numbers) as one inclusive
// interval, or its complement when `outside`; an open end at an extreme value
// leaves the interval empty (low > high).
struct TInt64Interval {
  int64_t low = std::numeric_limits<int64_t>::min();
  int64_t high = std::numeric_limits<int64_t>::max();
  bool outside = false;

  bool Empty() const { return low > high; }
  bool Holds(int64_t x) const { return (x >= low && x <= high) != outside; }
};

// The interval of the condition; false for IS NULL, IS NOT NULL, IN and NOT IN.
inline bool Int64IntervalOf(const CFieldCondition& c, TInt64Interval& interval) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  TInt64Interval made;
  bool empty = false;
  const auto above = [&](int64_t value) { empty = empty || value == kMax; made.low = value == kMax ? kMax : value + 1; };
  const auto below = [&](int64_t value) { empty = empty || value == kMin; made.high = value == kMin ? kMin : value - 1; };
  int32_t kind = c.kind;
  if (kind == kCondNotEqual || (kind >= kCondNotBetween && kind <= kCondNotBetween + 3)) {
    kind = kind == kCondNotEqual ? kCondEqual : kind - (kCondNotBetween - kCondBetween);
    made.outside = true;
  }
  switch (kind) {
    case kCondEqual:
      made.low = made.high = c.value.number;
      break;
    case kCondGreaterEqual:
      made.low = c.value.number;
      break;
    case kCondGreater:
      above(c.value.number);
      break;
    case kCondLessEqual:
      made.high = c.value.number;
      break;
    case kCondLess:
      below(c.value.number);
      break;
    case kCondBetween:
    case kCondBetween + 1:
    case kCondBetween + 2:
    case kCondBetween + 3:
      made.low = c.lower.number;
      made.high = c.upper.number;
      if (kind == kCondBetween + 2 || kind == kCondBetween + 3) above(c.lower.number);
      if (kind == kCondBetween + 1 || kind == kCondBetween + 3) below(c.upper.number);
      break;
    default:
      return false;
  }
  if (empty) made.low = 1, made.high = 0;
  interval = made;
  return true;
}

}  // namespace Zantor::Sql
