#include "platform/dbi/sql/field_def.h"

#include <type_traits>

#include "platform/dbi/sql/text_case.h"

namespace Zantor::Sql {

namespace {

// Function objects rather than functions, so that MatchesKind inlines them.
constexpr auto AsInt64 = [](const TSqlValueCell& cell) -> const int64_t& { return cell.number; };
constexpr auto AsText = [](const TSqlValueCell& cell) -> const std::u16string& { return cell.text; };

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
