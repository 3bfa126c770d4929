#include "platform/dbi/backup/index_byte_set.h"

#include "platform/dbi/backup/index_range.h"

using Zantor::Sql::CFieldCondition;
using Zantor::Sql::OperandOf;
using Zantor::Sql::TSqlValueCell;

// Kinds 2 and 16 test the bits of the values; every other kind is the range
// rule on the lowest and the highest set bit.
bool TIndexByteSet::CanMatch(const CFieldCondition& condition) const {
  const uint32_t kind = uint32_t(condition.kind);
  if (kind > 17) return true;
  if (kind == 0) return false;
  uint32_t lo = 256;
  uint32_t hi = 0;
  for (uint32_t bit = 0; bit < 256; ++bit) {
    if (!Bits.Test(bit)) continue;
    if (lo == 256) lo = bit;
    hi = bit;
  }
  if (lo == 256) return false;  // no value taken
  if (kind == 2) return Bits.Test(OperandOf<uint8_t>(condition.value));
  if (kind != 16) return RangeCanMatch(uint8_t(lo), uint8_t(hi), condition, 1, 1);
  for (const TSqlValueCell& cell : condition.singles) {
    if (Bits.Test(OperandOf<uint8_t>(cell))) return true;
  }
  for (const auto& range : condition.ranges) {
    if (hi >= OperandOf<uint8_t>(range.first) && lo <= OperandOf<uint8_t>(range.second)) return true;
  }
  return false;
}
