// Index summaries of backup slots against a caller's conditions. Input: byte 0
// picks the summary, byte 1 the form (bit 0: the summary's bytes as stored in
// a file follow; else values are added), byte 2 the condition kind (0 to 19),
// byte 3 the numbers of IN values (bits 0-1) and IN ranges (bits 2-3); then
// the operand, the bounds, the IN values and the IN ranges as 8-byte cells,
// then the summary's bytes or the values to add, 8 bytes each.
//
// Stored bytes: CanMatch must end (bounded scans) without a fault. Added
// values: a summary may answer true for no match, never false when a value
// it took satisfies the condition.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dbi/backup/index_byte_set.h"
#include "platform/dbi/backup/index_flags_or.h"
#include "platform/dbi/backup/index_range.h"
#include "platform/dbi/backup/index_text_summary.h"
#include "platform/dbi/backup/index_value_set.h"
#include "platform/dbi/sql/field_def.h"

namespace sql = Zantor::Sql;

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  int64_t Cell() {
    uint8_t bytes[8] = {};
    for (uint8_t& byte : bytes) byte = Byte();
    int64_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
  }
  size_t Left() const { return size_ - position_; }
  const uint8_t* Rest() const { return data_ + position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

template <typename T>
T ValueOf(int64_t cell) {
  if constexpr (std::is_same_v<T, TDbeInt48>) {
    return TDbeInt48::FromBits(uint64_t(cell));
  } else if constexpr (std::is_same_v<T, TIndexTime>) {
    return TIndexTime{cell};
  } else if constexpr (std::is_same_v<T, double>) {
    double value;
    std::memcpy(&value, &cell, sizeof(value));
    return value;
  } else {
    return T(cell);
  }
}

// Whether some value satisfies the condition exactly (kinds 2 to 17).
template <typename T>
bool AnyMatches(const std::vector<T>& values, const sql::CFieldCondition& condition) {
  for (const T& value : values) {
    if (sql::MatchesValue(TIndexValueTraits<T>::Of(value), condition)) return true;
  }
  return false;
}

// kind 1 with values, and kinds 2 to 17 on a value, must be answered true.
bool MustMatch(bool any_matches, size_t count, const sql::CFieldCondition& condition) {
  if (condition.kind == 1) return count > 0;
  return condition.kind >= 2 && condition.kind <= 17 && any_matches;
}

template <typename Summary>
bool Load(Summary& summary, Input& in) {
  if (in.Left() < sizeof(Summary)) return false;
  std::memcpy(static_cast<void*>(&summary), in.Rest(), sizeof(Summary));
  return true;
}

template <typename T, uint32_t K>
void ValueSet(Input& in, bool stored, const sql::CFieldCondition& condition) {
  TIndexValueSet<T, K> set;
  if (stored) {
    if (Load(set, in)) set.CanMatch(condition, set.Count());
    return;
  }
  std::vector<T> values;
  while (in.Left() > 0 && values.size() < 4 * K) {
    values.push_back(ValueOf<T>(in.Cell()));
    set.Add(values.back());
  }
  const uint32_t n = uint32_t(values.size());
  if (MustMatch(AnyMatches(values, condition), n, condition) && !set.CanMatch(condition, n)) abort();
}

template <typename T>
void Range(Input& in, bool stored, const sql::CFieldCondition& condition) {
  TIndexRange<T> range;
  if (stored) {
    if (Load(range, in)) range.CanMatch(condition, 1, 1);
    return;
  }
  std::vector<T> values;
  while (in.Left() > 0 && values.size() < 64) {
    values.push_back(ValueOf<T>(in.Cell()));
    values.size() == 1 ? range.Start(values.back()) : range.Widen(values.back());
  }
  const uint32_t n = uint32_t(values.size());
  if (MustMatch(AnyMatches(values, condition), n, condition) && !range.CanMatch(condition, n, n)) abort();
}

void ByteSet(Input& in, bool stored, const sql::CFieldCondition& condition) {
  TIndexByteSet set;
  if (stored) {
    if (Load(set, in)) set.CanMatch(condition);
    return;
  }
  std::vector<uint8_t> values;
  while (in.Left() > 0 && values.size() < 64) {
    values.push_back(in.Byte());
    set.Add(values.back());
  }
  bool any = false;
  for (uint8_t value : values) any = any || sql::MatchesValue(value, condition);
  if (MustMatch(any, values.size(), condition) && !set.CanMatch(condition)) abort();
}

void Others(Input& in, const sql::CFieldCondition& condition) {
  TIndexFlagsOr flags;
  TIndexCountedRange counted;
  TIndexTextSummary texts;
  std::vector<char16_t> units;
  while (in.Left() > 0 && units.size() < 256) {
    const int64_t cell = in.Cell();
    flags.Add(uint8_t(cell));
    counted.Add({cell});
    units.push_back(char16_t(cell));
  }
  texts.Add(units.data(), uint32_t(units.size()));
  const uint32_t n = uint32_t(units.size());
  if (condition.kind == 1 && n > 0 && (!flags.CanMatch(condition, n) || !counted.CanMatch(condition, n))) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t summary = in.Byte();
  const bool stored = (in.Byte() & 1) != 0;
  sql::CFieldCondition condition;
  condition.kind = in.Byte() % 20;
  const uint8_t lists = in.Byte();
  condition.value.number = in.Cell();
  condition.lower.number = in.Cell();
  condition.upper.number = in.Cell();
  for (int i = 0; i < (lists & 3); ++i) condition.singles.push_back({in.Cell(), {}});
  for (int i = 0; i < (lists >> 2 & 3); ++i) {
    const int64_t from = in.Cell();
    condition.ranges.push_back({{from, {}}, {in.Cell(), {}}});
  }
  switch (summary % 22) {
    case 0: ValueSet<int32_t, 32>(in, stored, condition); break;
    case 1: ValueSet<int32_t, 26>(in, stored, condition); break;
    case 2: ValueSet<int64_t, 26>(in, stored, condition); break;
    case 3: ValueSet<TIndexTime, 26>(in, stored, condition); break;
    case 4: ValueSet<double, 26>(in, stored, condition); break;
    case 5: ValueSet<int64_t, 32>(in, stored, condition); break;
    case 6: ValueSet<int64_t, 128>(in, stored, condition); break;
    case 7: ValueSet<TDbeInt48, 32>(in, stored, condition); break;
    case 8: ValueSet<TDbeInt48, 88>(in, stored, condition); break;
    case 9: ValueSet<int32_t, 14>(in, stored, condition); break;
    case 10: ValueSet<uint32_t, 14>(in, stored, condition); break;
    case 11: ValueSet<int64_t, 14>(in, stored, condition); break;
    case 12: ValueSet<TIndexTime, 14>(in, stored, condition); break;
    case 13: ValueSet<double, 14>(in, stored, condition); break;
    case 14: ValueSet<int64_t, 12>(in, stored, condition); break;
    case 15: ValueSet<int64_t, 16>(in, stored, condition); break;
    case 16: Range<TDbeInt48>(in, stored, condition); break;
    case 17: Range<int64_t>(in, stored, condition); break;
    case 18: Range<TIndexTime>(in, stored, condition); break;
    case 19: Range<double>(in, stored, condition); break;
    case 20: ByteSet(in, stored, condition); break;
    default: Others(in, condition); break;
  }
  return 0;
}
