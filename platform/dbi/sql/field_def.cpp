#include "platform/dbi/sql/field_def.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/dbi/sql/text_case.h"

namespace Zantor::Sql {

namespace {

// Kinds 2 to 17 with x the field's value; `of` turns a value cell into the
// compared type. Kinds 3 and 12 to 15 are written as comparisons, so that a
// floating-point NaN satisfies none of them.
template <typename T, typename Of>
bool MatchesKind(const T& x, const CFieldCondition& c, int32_t kind, Of of) {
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

const int64_t& AsInt64(const TSqlValueCell& cell) {
  return cell.number;
}

const std::u16string& AsText(const TSqlValueCell& cell) {
  return cell.text;
}

}  // namespace

CFieldDef::CFieldDef(CTableDef* table, std::string_view name, int32_t type, int32_t non_key, int32_t max_length,
                     int32_t is_xml, bool hidden)
    : Table(table),
      Name(UpperName(name)),
      Type(type),
      NonKey(non_key),
      IsXml(is_xml),
      MaxLength(max_length),
      Hidden(hidden) {}

CFieldDef::~CFieldDef() = default;

template <typename T>
bool MatchesValue(T x, const CFieldCondition& condition) {
  if constexpr (std::is_floating_point_v<T>) {
    if (std::isnan(x) && condition.kind >= kCondEqual && condition.kind <= kCondNotIn) return false;
  }
  return MatchesKind(x, condition, condition.kind, OperandOf<T>);
}

template bool MatchesValue(bool, const CFieldCondition&);
template bool MatchesValue(uint8_t, const CFieldCondition&);
template bool MatchesValue(uint16_t, const CFieldCondition&);
template bool MatchesValue(int16_t, const CFieldCondition&);
template bool MatchesValue(uint32_t, const CFieldCondition&);
template bool MatchesValue(int32_t, const CFieldCondition&);
template bool MatchesValue(int64_t, const CFieldCondition&);
template bool MatchesValue(double, const CFieldCondition&);

bool CStringFieldDef::MatchesCondition(const uint8_t* data, const CFieldCondition& condition) const {
  uint16_t count;
  std::memcpy(&count, data, sizeof(count));
  std::u16string text(count, u'\0');
  std::memcpy(text.data(), data + sizeof(count), count * sizeof(char16_t));
  switch (condition.xml_method) {
    case kXmlNone:
      return MatchesKind(UpperText(text), condition, condition.kind, AsText);
    case kXmlExist:
      return MatchesInt64(0, condition);
    case kXmlValue:
      switch (condition.value_type) {
        case kTypeInt64:
        case kTypeDateTime:
          return MatchesInt64(0, condition);
        case kTypeDouble:
          return MatchesDouble(0.0, condition);
        case kTypeString:
          return MatchesKind(text, condition, condition.kind, AsText);
        default:
          return false;
      }
    default:
      return false;
  }
}

int64_t CDateTimeFieldDef::FileTime(const uint8_t* data, bool gmt) {
  uint64_t stored;
  std::memcpy(&stored, data, sizeof(stored));
  const int64_t milliseconds = static_cast<int64_t>(stored & 0xFFFFFFFFFFFFull);
  const int64_t bias = static_cast<int16_t>(stored >> 48);
  return gmt ? milliseconds * 10000 : (milliseconds - bias * 60000) * 10000;
}

bool CDateTimeFieldDef::MatchesCondition(const uint8_t* data, const CFieldCondition& condition) const {
  return MatchesInt64(FileTime(data, condition.gmt), condition);
}

// Some element satisfies the condition; for "<>" every element differs, and
// NOT IN holds when no element is IN.
template <typename T, int32_t kType>
bool CVectorFieldDef<T, kType>::MatchesCondition(const uint8_t* data, const CFieldCondition& condition) const {
  uint32_t count;
  std::memcpy(&count, data, sizeof(count));
  const auto element = [&](uint32_t i) {
    T value;
    std::memcpy(&value, data + sizeof(count) + i * sizeof(T), sizeof(T));
    return static_cast<int64_t>(value);
  };
  int32_t kind = condition.kind;
  if (kind < kCondEqual || kind > kCondNotIn) return true;
  bool negate = false;
  if (kind == kCondNotEqual || kind == kCondNotIn) {
    kind = kind == kCondNotEqual ? kCondEqual : kCondIn;
    negate = true;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (MatchesKind(element(i), condition, kind, AsInt64)) return !negate;
  }
  return negate;
}

template class CVectorFieldDef<int64_t, kTypeVector>;

template <typename TBlobDesc>
CFieldDef* NewFieldDef(CTableDef* table, std::string_view name, int32_t type, int32_t non_key, int32_t max_length,
                       int32_t is_xml, bool hidden) {
  switch (type) {
    case kTypeBool:
      return new CBoolFieldDef(table, name, non_key, hidden);
    case kTypeUInt8:
      return new CUInt8FieldDef(table, name, non_key, hidden);
    case kTypeUInt16:
      return new CUInt16FieldDef(table, name, non_key, hidden);
    case kTypeUInt32:
      return new CUInt32FieldDef(table, name, non_key, hidden);
    case kTypeInt32:
      return new CInt32FieldDef(table, name, non_key, hidden);
    case kTypeInt64:
      return new CInt64FieldDef(table, name, non_key, hidden);
    case kTypeDouble:
      return new CDoubleFieldDef(table, name, non_key, hidden);
    case kTypeString:
      return new CStringFieldDef(table, name, max_length, is_xml, non_key, hidden);
    case kTypeDateTime:
      return new CDateTimeFieldDef(table, name, non_key, hidden);
    case kTypeBlob:
      return new CBlobFieldDef<TBlobDesc>(table, name, hidden);
    case kTypeVector:
      return new CInt64VectorFieldDef(table, name, non_key, hidden);
    default:
      return nullptr;
  }
}

template CFieldDef* NewFieldDef<TZbkBlobDesc>(CTableDef*, std::string_view, int32_t, int32_t, int32_t, int32_t, bool);
template CFieldDef* NewFieldDef<TCardBlobDesc>(CTableDef*, std::string_view, int32_t, int32_t, int32_t, int32_t, bool);

}  // namespace Zantor::Sql
