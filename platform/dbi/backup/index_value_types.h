#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "platform/dbi/data/record_number.h"
#include "platform/dbi/sql/field_condition.h"

// The value types that index summaries keep, and how each compares with a
// field condition's operands. Stored values are little-endian and unaligned:
//
//   Int32   4 bytes, signed          UInt32  4 bytes, unsigned
//   Int64   8 bytes, signed          Time    8 bytes, signed 100-ns ticks
//   Double  8 bytes IEEE 754         Int48   uint32 low word, uint16 high word
//
// Each type compares in a wider or equal "compare type" C, in which the
// operands are read from the condition's value cells (Sql::OperandOf).

// A time as 100-ns ticks (stored milliseconds times 10000).
struct __attribute__((packed)) TIndexTime {
  int64_t Ticks = 0;
};
static_assert(sizeof(TIndexTime) == 8);

enum class TIndexValueType : uint8_t { kInt32, kUInt32, kInt64, kTime, kDouble, kInt48 };

// The plain numbers compare as themselves.
template <typename T>
struct TIndexValueTraits {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, int64_t> ||
                std::is_same_v<T, double>);
  static constexpr TIndexValueType kType = std::is_same_v<T, int32_t>    ? TIndexValueType::kInt32
                                           : std::is_same_v<T, uint32_t> ? TIndexValueType::kUInt32
                                           : std::is_same_v<T, int64_t>  ? TIndexValueType::kInt64
                                                                         : TIndexValueType::kDouble;
  using Compare = T;
  static Compare Of(T x) { return x; }
};

template <>
struct TIndexValueTraits<TIndexTime> {
  static constexpr TIndexValueType kType = TIndexValueType::kTime;
  using Compare = int64_t;
  static Compare Of(TIndexTime x) { return x.Ticks; }
};

// A 48-bit ID sits in an INT64 column: it compares as that column's value
// does, with the whole 64-bit operand.
template <>
struct TIndexValueTraits<TDbeInt48> {
  static constexpr TIndexValueType kType = TIndexValueType::kInt48;
  using Compare = int64_t;
  static Compare Of(TDbeInt48 x) { return int64_t(x.Value()); }
};

// The lowest and highest value a summary of T can hold, in its compare type.
template <typename T>
constexpr typename TIndexValueTraits<T>::Compare IndexLowest() {
  if constexpr (TIndexValueTraits<T>::kType == TIndexValueType::kInt48) {
    return 0;
  } else {
    return std::numeric_limits<typename TIndexValueTraits<T>::Compare>::lowest();
  }
}
template <typename T>
constexpr typename TIndexValueTraits<T>::Compare IndexHighest() {
  if constexpr (TIndexValueTraits<T>::kType == TIndexValueType::kInt48) {
    return TDbeInt48::kMaximum;
  } else {
    return std::numeric_limits<typename TIndexValueTraits<T>::Compare>::max();
  }
}

template <typename C>
bool IndexIsNaN(C x) {
  if constexpr (std::is_floating_point_v<C>) {
    return std::isnan(x);
  } else {
    return false;
  }
}

// The 64-bit integer of a double for its hash: truncated toward zero, in two's
// complement below 0 and unsigned from 2^63 up to 2^64; 2^63 for a NaN, an
// infinity and every value below -2^63 or at or above 2^64.
uint64_t DoubleHashInteger(double x);
