#include "platform/dbi/backup/index_range.h"

#include <algorithm>

using Zantor::Sql::CFieldCondition;
using Zantor::Sql::TSqlValueCell;

template <typename C>
bool RangeCanMatch(C min, C max, const CFieldCondition& condition, uint32_t n, uint32_t c) {
  const uint32_t kind = uint32_t(condition.kind);
  if (kind == 0) return c != n;
  if (kind == 1) return c > 0;
  if (kind > 17) return true;
  if (c == 0) return false;
  const auto of = Zantor::Sql::OperandOf<C>;
  switch (kind) {
    case 2: {
      const C v = of(condition.value);
      return min <= v && v <= max;
    }
    case 3: {
      const C v = of(condition.value);
      return !(min == v && max == v);
    }
    case 4:
      return max >= of(condition.value);
    case 5:
      return min <= of(condition.value);
    case 6:
      return max > of(condition.value);
    case 7:
      return min < of(condition.value);
    default:
      break;
  }
  if (kind <= 15) {
    const C a = of(condition.lower);
    const C b = of(condition.upper);
    switch (kind) {
      case 8:
        return max >= a && min <= b;
      case 9:
        return max >= a && min < b;
      case 10:
        return max > a && min <= b;
      case 11:
        return max > a && min < b;
      case 12:
        return min < a || max > b;
      case 13:
        return min < a || max >= b;
      case 14:
        return min <= a || max > b;
      default:
        return min <= a || max >= b;
    }
  }
  // 16 and 17: the IN values, then the IN ranges (closed).
  const bool in = kind == 16;
  const bool value_fits = std::any_of(condition.singles.begin(), condition.singles.end(), [&](const TSqlValueCell& cell) {
    const C v = of(cell);
    return in ? min <= v && v <= max : !(min == v && max == v);
  });
  if (value_fits) return true;
  const bool range_fits = std::any_of(condition.ranges.begin(), condition.ranges.end(), [&](const auto& range) {
    const C a = of(range.first);
    const C b = of(range.second);
    // NOT IN: some value can lie outside [a, b] (also when a bound is a NaN).
    return in ? max >= a && min <= b : !(a <= min && max <= b);
  });
  // NOT IN without values or ranges holds for every present value.
  return range_fits || (!in && condition.singles.empty() && condition.ranges.empty());
}

template bool RangeCanMatch(uint8_t, uint8_t, const CFieldCondition&, uint32_t, uint32_t);
template bool RangeCanMatch(int32_t, int32_t, const CFieldCondition&, uint32_t, uint32_t);
template bool RangeCanMatch(uint32_t, uint32_t, const CFieldCondition&, uint32_t, uint32_t);
template bool RangeCanMatch(int64_t, int64_t, const CFieldCondition&, uint32_t, uint32_t);
template bool RangeCanMatch(double, double, const CFieldCondition&, uint32_t, uint32_t);

void TIndexCountedRange::Add(TIndexTime t) {
  if (Count++ == 0) {
    Range.Start(t);
  } else {
    Range.Widen(t);
  }
}
