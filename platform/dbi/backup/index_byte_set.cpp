#include "platform/dbi/backup/index_byte_set.h"

#include <algorithm>

using Zantor::Sql::CFieldCondition;
using Zantor::Sql::OperandOf;
using Zantor::Sql::TSqlValueCell;

bool TIndexByteSet::CanMatch(const CFieldCondition& condition) const {
  const uint32_t kind = uint32_t(condition.kind);
  if (kind > 17) return true;
  if (kind == 0) return false;
  uint32_t lo = 256;
  uint32_t hi = 0;
  for (uint32_t bit = 0; bit < 256; ++bit) {
    if (!Bits.Test(bit)) continue;
    lo = std::min(lo, bit);
    hi = bit;
  }
  if (lo == 256) return false;  // nothing set: no value present
  const auto of = [](const TSqlValueCell& cell) { return uint32_t(OperandOf<uint8_t>(cell)); };
  // Some set bit other than bit v.
  const auto other_than = [&](uint32_t v) { return lo != v || hi != v; };
  switch (kind) {
    case 1:
      return true;
    case 2:
      return Bits.Test(of(condition.value));
    case 3:
      return other_than(of(condition.value));
    case 4:
      return hi >= of(condition.value);
    case 5:
      return lo <= of(condition.value);
    case 6:
      return hi > of(condition.value);
    case 7:
      return lo < of(condition.value);
    default:
      break;
  }
  if (kind <= 15) {
    const uint32_t a = of(condition.lower);
    const uint32_t b = of(condition.upper);
    switch (kind) {
      case 8:
        return hi >= a && lo <= b;
      case 9:
        return hi >= a && lo < b;
      case 10:
        return hi > a && lo <= b;
      case 11:
        return hi > a && lo < b;
      case 12:
        return lo < a || hi > b;
      case 13:
        return lo < a || hi >= b;
      case 14:
        return lo <= a || hi > b;
      default:
        return lo <= a || hi >= b;
    }
  }
  const bool in = kind == 16;
  for (const TSqlValueCell& cell : condition.singles) {
    if (in ? Bits.Test(of(cell)) : other_than(of(cell))) return true;
  }
  for (const auto& [from, to] : condition.ranges) {
    const uint32_t a = of(from);
    const uint32_t b = of(to);
    if (in ? hi >= a && lo <= b : lo < a || hi > b) return true;
  }
  // NOT IN without values or ranges holds for every present value.
  return !in && condition.singles.empty() && condition.ranges.empty();
}
