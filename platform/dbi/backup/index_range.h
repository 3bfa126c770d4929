#pragma once

#include <cstdint>

#include "platform/dbi/backup/index_value_types.h"
#include "platform/dbi/sql/field_condition.h"

// Range summaries of a slot's values:
//
//   TIndexRange<T>      +0 min T, +size(T) max T  (Int48 12 bytes; Int64, Time, Double 16)
//   TIndexCountedRange  +0 min Time, +8 max Time, +16 uint32 count  (20 bytes)
//
// CanMatch answers false only when no value of the slot can satisfy the
// condition. n is the number of records of the slot, c the number of values
// the summary took.

// The range rule on min and max in the compare type C: kind 0 c != n, kind 1
// c > 0; kinds 2 to 17 false for c = 0, else by the bounds; other kinds true.
template <typename C>
bool RangeCanMatch(C min, C max, const Zantor::Sql::CFieldCondition& condition, uint32_t n, uint32_t c);

extern template bool RangeCanMatch(uint8_t, uint8_t, const Zantor::Sql::CFieldCondition&, uint32_t, uint32_t);
extern template bool RangeCanMatch(int32_t, int32_t, const Zantor::Sql::CFieldCondition&, uint32_t, uint32_t);
extern template bool RangeCanMatch(uint32_t, uint32_t, const Zantor::Sql::CFieldCondition&, uint32_t, uint32_t);
extern template bool RangeCanMatch(int64_t, int64_t, const Zantor::Sql::CFieldCondition&, uint32_t, uint32_t);
extern template bool RangeCanMatch(double, double, const Zantor::Sql::CFieldCondition&, uint32_t, uint32_t);

// Widens [min, max] by x in the order of C. A NaN never widens; a NaN bound
// (from a first NaN value) gives way to the first number.
template <typename T>
void WidenRange(T& min, T& max, T x) {
  using Traits = TIndexValueTraits<T>;
  const auto value = Traits::Of(x);
  if (IndexIsNaN(value)) return;
  if (IndexIsNaN(Traits::Of(min)) || value < Traits::Of(min)) min = x;
  if (IndexIsNaN(Traits::Of(max)) || value > Traits::Of(max)) max = x;
}

template <typename T>
struct __attribute__((packed)) TIndexRange {
  T Min{};
  T Max{};

  // The first value of the slot.
  void Start(T x) { Min = Max = x; }
  // Every later value.
  void Widen(T x) {
    T min = Min, max = Max;
    WidenRange(min, max, x);
    Min = min;
    Max = max;
  }
  bool CanMatch(const Zantor::Sql::CFieldCondition& condition, uint32_t n, uint32_t c) const {
    using Traits = TIndexValueTraits<T>;
    return RangeCanMatch(Traits::Of(Min), Traits::Of(Max), condition, n, c);
  }
};
static_assert(sizeof(TIndexRange<TDbeInt48>) == 12);
static_assert(sizeof(TIndexRange<int64_t>) == 16);
static_assert(sizeof(TIndexRange<TIndexTime>) == 16);
static_assert(sizeof(TIndexRange<double>) == 16);

struct __attribute__((packed)) TIndexCountedRange {
  TIndexRange<TIndexTime> Range;
  uint32_t Count = 0;

  void Add(TIndexTime t);
  // The range rule with the summary's own count.
  bool CanMatch(const Zantor::Sql::CFieldCondition& condition, uint32_t n) const {
    return Range.CanMatch(condition, n, Count);
  }
};
static_assert(sizeof(TIndexCountedRange) == 20);
