#include "platform/dbi/backup/index_value_set.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "platform/dbi/backup/index_range.h"
#include "platform/dbi/sql/field_def.h"

using Zantor::Sql::CFieldCondition;
using Zantor::Sql::MatchesValue;
using Zantor::Sql::TSqlValueCell;

namespace {

// The hash key of a value in its compare type; its low 32 bits modulo N are
// the value's bit, and consecutive values have consecutive keys.
template <TIndexHashRule kRule, typename C>
uint64_t HashKey(C x) {
  if constexpr (kRule == TIndexHashRule::kDoubleInteger) {
    return DoubleHashInteger(x);
  } else if constexpr (kRule == TIndexHashRule::kHighWord) {
    return uint64_t(int64_t(x) >> 32);
  } else {
    return uint64_t(int64_t(x));
  }
}

template <TIndexHashRule kRule, uint32_t kBits, typename C>
uint32_t KeyBit(C x) {
  return uint32_t(HashKey<kRule>(x)) % kBits;
}

class BitTester {
 public:
  explicit BitTester(uint32_t* count) : count_(count) {}
  template <uint32_t N>
  bool Test(const Zantor::TSimpleBitArray<N>& bits, uint32_t bit) const {
    if (count_ != nullptr) ++*count_;
    return bits.Test(bit);
  }

 private:
  uint32_t* count_;
};

}  // namespace

template <typename T, uint32_t K>
uint32_t TIndexValueSet<T, K>::HashOf(T x) {
  return KeyBit<kLayout.hash, kBits>(Traits::Of(x));
}

template <typename T, uint32_t K>
void TIndexValueSet<T, K>::Add(T x) {
  const uint32_t count = Count();
  if (count <= K) {
    for (uint32_t i = 0; i < count; ++i) {
      if (Traits::Of(Load(i)) == Traits::Of(x)) return;
    }
  }
  if (count < K) {
    Store(count, x);
    SetCount(count + 1);
    return;
  }
  T min = x, max = x;
  if (count == K) {
    T listed[K];
    for (uint32_t i = 0; i < K; ++i) listed[i] = Load(i);
    Bits().ClearAll();
    Bits().Set(HashOf(x));
    for (const T& value : listed) {
      WidenRange(min, max, value);
      Bits().Set(HashOf(value));
    }
  } else {
    min = Min();
    max = Max();
    WidenRange(min, max, x);
    Bits().Set(HashOf(x));
  }
  Store(0, min);
  Store(1, max);
  SetCount(count == std::numeric_limits<uint32_t>::max() ? count : count + 1);
}

template <typename T, uint32_t K>
bool TIndexValueSet<T, K>::CanMatch(const CFieldCondition& condition, uint32_t n, uint32_t* bit_tests) const {
  return Overflowed() ? OverflowCanMatch(condition, n, bit_tests) : ListCanMatch(condition, n);
}

template <typename T, uint32_t K>
bool TIndexValueSet<T, K>::ListCanMatch(const CFieldCondition& condition, uint32_t n) const {
  const uint32_t count = Count();
  const uint32_t kind = uint32_t(condition.kind);
  if (kind == 0) return n != count;
  if (kind == 1) return count > 0;
  if (kind > 17) return true;
  const auto stored = [&](auto test) {
    for (uint32_t i = 0; i < count; ++i) {
      if (test(Traits::Of(Load(i)))) return true;
    }
    return false;
  };
  if (kind <= 16) return stored([&](Compare x) { return MatchesValue(x, condition); });
  // 17: some stored value differs from an IN value or lies outside an IN range.
  const auto of = Zantor::Sql::OperandOf<Compare>;
  for (const TSqlValueCell& cell : condition.singles) {
    if (stored([&](Compare x) { return !(x == of(cell)); })) return true;
  }
  for (const auto& range : condition.ranges) {
    const Compare from = of(range.first);
    const Compare to = of(range.second);
    if (stored([&](Compare x) { return !(from <= x && x <= to); })) return true;
  }
  // Without values or ranges every present value holds.
  return count > 0 && condition.singles.empty() && condition.ranges.empty();
}

template <typename T, uint32_t K>
bool TIndexValueSet<T, K>::OverflowCanMatch(const CFieldCondition& condition, uint32_t n, uint32_t* bit_tests) const {
  if (!RangeCanMatch(Traits::Of(Min()), Traits::Of(Max()), condition, n, Count())) return false;
  const BitTester tester(bit_tests);
  const auto of = Zantor::Sql::OperandOf<Compare>;
  const auto bit_of = KeyBit<kLayout.hash, kBits, Compare>;
  switch (condition.kind) {
    case 2:
      return tester.Test(Bits(), bit_of(of(condition.value)));
    case 8:
    case 9:
    case 10:
    case 11: {
      Compare a = of(condition.lower);
      Compare b = of(condition.upper);
      if constexpr (!std::is_floating_point_v<Compare>) {
        // Closed bounds; an open bound at the end of the type leaves nothing.
        if (condition.kind == 10 || condition.kind == 11) {
          if (a == std::numeric_limits<Compare>::max()) return false;
          ++a;
        }
        if (condition.kind == 9 || condition.kind == 11) {
          if (b == std::numeric_limits<Compare>::lowest()) return false;
          --b;
        }
      }
      return ScanClosed(a, b, bit_tests);
    }
    case 16:
      for (const TSqlValueCell& cell : condition.singles) {
        if (tester.Test(Bits(), bit_of(of(cell)))) return true;
      }
      for (const auto& [from, to] : condition.ranges) {
        if (ScanClosed(of(from), of(to), bit_tests)) return true;
      }
      return false;
    default:
      return true;
  }
}

// The keys of [a, b] in increasing order. N keys in a row cover every bit
// unless their low 32 bits wrap to 0 on the way (the value -1 to 0, a multiple
// of 2^32), so the count of keys tested starts again there: at most 2 N tests.
template <typename T, uint32_t K>
bool TIndexValueSet<T, K>::ScanClosed(Compare a, Compare b, uint32_t* bit_tests) const {
  const BitTester tester(bit_tests);
  uint64_t first = 0;
  uint64_t keys = 0;  // how many keys, at most 2^64 - 1
  if constexpr (std::is_floating_point_v<Compare>) {
    if (!(a <= b)) return false;
    // Values below -2^63 or from 2^64 on hash as 2^63, to bit 0.
    constexpr double kLowest = -0x1p63;
    constexpr double kTop = 0x1p64;
    if ((a < kLowest || b >= kTop) && tester.Test(Bits(), 0)) return true;
    const double from = std::max(a, kLowest);
    const double to = std::min(b, std::nextafter(kTop, 0.0));
    if (from > to) return false;
    const double span = std::trunc(to) - std::trunc(from);
    first = DoubleHashInteger(from);
    keys = span >= kTop ? std::numeric_limits<uint64_t>::max() : uint64_t(span) + 1;
  } else {
    a = std::max(a, IndexLowest<T>());
    b = std::min(b, IndexHighest<T>());
    if (a > b) return false;
    first = HashKey<kLayout.hash>(a);
    const uint64_t span = HashKey<kLayout.hash>(b) - first;
    keys = span == std::numeric_limits<uint64_t>::max() ? span : span + 1;
  }
  uint32_t since_wrap = 0;
  uint64_t key = first;
  for (uint64_t i = 0; i < keys && since_wrap < kBits; ++i, ++key) {
    if (i > 0 && uint32_t(key) == 0) since_wrap = 0;
    if (tester.Test(Bits(), uint32_t(key) % kBits)) return true;
    ++since_wrap;
  }
  return false;
}

template class TIndexValueSet<int32_t, 32>;
template class TIndexValueSet<int32_t, 26>;
template class TIndexValueSet<int64_t, 26>;
template class TIndexValueSet<TIndexTime, 26>;
template class TIndexValueSet<double, 26>;
template class TIndexValueSet<int64_t, 32>;
template class TIndexValueSet<int64_t, 128>;
template class TIndexValueSet<TDbeInt48, 32>;
template class TIndexValueSet<TDbeInt48, 88>;
template class TIndexValueSet<int32_t, 14>;
template class TIndexValueSet<uint32_t, 14>;
template class TIndexValueSet<int64_t, 14>;
template class TIndexValueSet<TIndexTime, 14>;
template class TIndexValueSet<double, 14>;
template class TIndexValueSet<int64_t, 12>;
template class TIndexValueSet<int64_t, 16>;
