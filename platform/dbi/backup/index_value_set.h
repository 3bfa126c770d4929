#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "framework/base/simple_bit_array.h"
#include "platform/dbi/backup/index_value_types.h"
#include "platform/dbi/sql/field_condition.h"

// TIndexValueSet<T,K>: the distinct values of a slot's column, or a range and
// a hash set once there are more than K of them.
//
//   +0           K values of T (list mode, c <= K: the first c hold the distinct
//                values in the order first seen)
//                overflow mode (c > K): +0 min T, +size(T) max T, from +2 size(T)
//                the hash set of N = (K - 2) * 8 * size(T) bits
//   +K size(T)   uint32 c; in overflow mode c grows with every value added
//   then         4 zero bytes where the older product's records align the set to 8
//
// A value's hash bit is the low 32 bits of its hash key modulo N; the key is
// the value itself for the integers, the high word (buckets of 2^32 ticks) for
// times, and the 64-bit integer of a double (DoubleHashInteger).

enum class TIndexHashRule : uint8_t { kLowWord, kHighWord, kDoubleInteger };

struct TIndexValueSetLayout {
  TIndexValueType type;
  uint32_t k;
  uint32_t bytes;
  uint32_t bits;
  TIndexHashRule hash;
  bool older;  // found only in files of the older recording product
};

// The instances, as the file formats define them.
inline constexpr TIndexValueSetLayout kIndexValueSetLayouts[] = {
    {TIndexValueType::kInt32, 32, 132, 960, TIndexHashRule::kLowWord, false},
    {TIndexValueType::kInt32, 26, 108, 768, TIndexHashRule::kLowWord, false},
    {TIndexValueType::kInt64, 26, 212, 1536, TIndexHashRule::kLowWord, false},
    {TIndexValueType::kTime, 26, 212, 1536, TIndexHashRule::kHighWord, false},
    {TIndexValueType::kDouble, 26, 212, 1536, TIndexHashRule::kDoubleInteger, false},
    {TIndexValueType::kInt64, 32, 260, 1920, TIndexHashRule::kLowWord, false},
    {TIndexValueType::kInt64, 128, 1028, 8064, TIndexHashRule::kLowWord, false},
    {TIndexValueType::kInt48, 32, 196, 1440, TIndexHashRule::kLowWord, false},
    {TIndexValueType::kInt48, 88, 532, 4128, TIndexHashRule::kLowWord, false},
    {TIndexValueType::kInt32, 14, 60, 384, TIndexHashRule::kLowWord, true},
    {TIndexValueType::kUInt32, 14, 60, 384, TIndexHashRule::kLowWord, true},
    {TIndexValueType::kInt64, 14, 120, 768, TIndexHashRule::kLowWord, true},
    {TIndexValueType::kTime, 14, 116, 768, TIndexHashRule::kHighWord, true},
    {TIndexValueType::kDouble, 14, 120, 768, TIndexHashRule::kDoubleInteger, true},
    {TIndexValueType::kInt64, 12, 104, 640, TIndexHashRule::kLowWord, true},
    {TIndexValueType::kInt64, 16, 136, 896, TIndexHashRule::kLowWord, true},
};

// The layout's place in the table; the table's size when there is none. (A
// place, not a pointer: the undefined-behaviour sanitizer's checks make a
// pointer into the table no constant.)
constexpr size_t IndexValueSetLayoutIndex(TIndexValueType type, uint32_t k) {
  for (size_t i = 0; i < std::size(kIndexValueSetLayouts); ++i) {
    if (kIndexValueSetLayouts[i].type == type && kIndexValueSetLayouts[i].k == k) return i;
  }
  return std::size(kIndexValueSetLayouts);
}

template <typename T, uint32_t K>
class __attribute__((packed)) TIndexValueSet {
 public:
  using Traits = TIndexValueTraits<T>;
  using Compare = typename Traits::Compare;
  static constexpr size_t kLayoutIndex = IndexValueSetLayoutIndex(Traits::kType, K);
  static_assert(kLayoutIndex < std::size(kIndexValueSetLayouts), "no such value set in the file formats");
  static constexpr TIndexValueSetLayout kLayout = kIndexValueSetLayouts[kLayoutIndex];
  static constexpr uint32_t kBits = (K - 2) * 8 * sizeof(T);
  static constexpr uint32_t kPadding = kLayout.bytes - K * uint32_t(sizeof(T)) - 4;
  static_assert(kBits == kLayout.bits && (kPadding == 0 || kPadding == 4));

  void Add(T x);
  // Whether a record of a slot of n records can satisfy the condition. With
  // `bit_tests` the hash bits tested are counted there.
  bool CanMatch(const Zantor::Sql::CFieldCondition& condition, uint32_t n, uint32_t* bit_tests = nullptr) const;

  uint32_t Count() const {
    uint32_t count;
    std::memcpy(&count, tail_, sizeof(count));
    return count;
  }
  bool Overflowed() const { return Count() > K; }
  // List mode: stored value i < Count().
  T Value(uint32_t index) const { return Load(index); }
  // Overflow mode.
  T Min() const { return Load(0); }
  T Max() const { return Load(1); }
  bool HashBit(uint32_t bit) const { return Bits().Test(bit); }
  static uint32_t HashOf(T x);

 private:
  T Load(uint32_t index) const {
    T value;
    std::memcpy(&value, values_ + index * sizeof(T), sizeof(T));
    return value;
  }
  void Store(uint32_t index, T value) { std::memcpy(values_ + index * sizeof(T), &value, sizeof(T)); }
  void SetCount(uint32_t count) { std::memcpy(tail_, &count, sizeof(count)); }
  // Whether a bit of some value in [a, b] is set.
  bool ScanClosed(Compare a, Compare b, uint32_t* bit_tests) const;
  bool ListCanMatch(const Zantor::Sql::CFieldCondition& condition, uint32_t n) const;
  bool OverflowCanMatch(const Zantor::Sql::CFieldCondition& condition, uint32_t n, uint32_t* bit_tests) const;

  // The hash set over the bytes after min and max (overflow mode).
  using BitSet = Zantor::TSimpleBitArray<kBits>;
  static_assert(sizeof(BitSet) == (K - 2) * sizeof(T));
  const BitSet& Bits() const { return *reinterpret_cast<const BitSet*>(values_ + 2 * sizeof(T)); }
  BitSet& Bits() { return *reinterpret_cast<BitSet*>(values_ + 2 * sizeof(T)); }

  uint8_t values_[K * sizeof(T)] = {};
  uint8_t tail_[4 + kPadding] = {};
};

extern template class TIndexValueSet<int32_t, 32>;
extern template class TIndexValueSet<int32_t, 26>;
extern template class TIndexValueSet<int64_t, 26>;
extern template class TIndexValueSet<TIndexTime, 26>;
extern template class TIndexValueSet<double, 26>;
extern template class TIndexValueSet<int64_t, 32>;
extern template class TIndexValueSet<int64_t, 128>;
extern template class TIndexValueSet<TDbeInt48, 32>;
extern template class TIndexValueSet<TDbeInt48, 88>;
extern template class TIndexValueSet<int32_t, 14>;
extern template class TIndexValueSet<uint32_t, 14>;
extern template class TIndexValueSet<int64_t, 14>;
extern template class TIndexValueSet<TIndexTime, 14>;
extern template class TIndexValueSet<double, 14>;
extern template class TIndexValueSet<int64_t, 12>;
extern template class TIndexValueSet<int64_t, 16>;

static_assert(sizeof(TIndexValueSet<int32_t, 32>) == 132);
static_assert(sizeof(TIndexValueSet<int32_t, 26>) == 108);
static_assert(sizeof(TIndexValueSet<int64_t, 26>) == 212);
static_assert(sizeof(TIndexValueSet<TIndexTime, 26>) == 212);
static_assert(sizeof(TIndexValueSet<double, 26>) == 212);
static_assert(sizeof(TIndexValueSet<int64_t, 32>) == 260);
static_assert(sizeof(TIndexValueSet<int64_t, 128>) == 1028);
static_assert(sizeof(TIndexValueSet<TDbeInt48, 32>) == 196);
static_assert(sizeof(TIndexValueSet<TDbeInt48, 88>) == 532);
static_assert(sizeof(TIndexValueSet<int32_t, 14>) == 60);
static_assert(sizeof(TIndexValueSet<uint32_t, 14>) == 60);
static_assert(sizeof(TIndexValueSet<int64_t, 14>) == 120);
static_assert(sizeof(TIndexValueSet<TIndexTime, 14>) == 116);
static_assert(sizeof(TIndexValueSet<double, 14>) == 120);
static_assert(sizeof(TIndexValueSet<int64_t, 12>) == 104);
static_assert(sizeof(TIndexValueSet<int64_t, 16>) == 136);
