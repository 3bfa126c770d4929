#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// One WITH condition on a field, filled by the parser and tested on stored
// field data by the field definitions.

namespace Zantor::Sql {

class CTableDef;
class CFieldDef;

// A 64-bit number (integer, bool, file time, or the bits of a double) and a
// wide string.
struct TSqlValueCell {
  int64_t number = 0;
  std::u16string text;

  double AsDouble() const { return std::bit_cast<double>(number); }
  void SetDouble(double value) { number = std::bit_cast<int64_t>(value); }
};

// A condition's operand cell read as a value of type T: bool when any bit of
// the number is set, the narrower integers from its low bits, a double from
// its 8 bytes.
template <typename T>
T OperandOf(const TSqlValueCell& cell) {
  if constexpr (std::is_same_v<T, bool>) {
    return cell.number != 0;
  } else if constexpr (std::is_floating_point_v<T>) {
    return cell.AsDouble();
  } else {
    return static_cast<T>(cell.number);
  }
}

enum TConditionKind : int32_t {
  kCondIsNull = 0,
  kCondIsNotNull = 1,
  kCondEqual = 2,
  kCondNotEqual = 3,
  kCondGreaterEqual = 4,
  kCondLessEqual = 5,
  kCondGreater = 6,
  kCondLess = 7,
  kCondBetween = 8,           // lo <= x <= hi; 9 to 11 open one or both ends
  kCondNotBetween = 12,       // 12 to 15: the same intervals negated
  kCondIn = 16,
  kCondNotIn = 17,
};

enum TXmlMethod : int32_t { kXmlNone = 0, kXmlExist = 106, kXmlValue = 107 };

struct CFieldCondition {
  int32_t kind = kCondEqual;
  int32_t value_type = 0;  // TSqlValueType
  TSqlValueCell value;
  TSqlValueCell lower;
  TSqlValueCell upper;
  std::vector<TSqlValueCell> singles;
  std::vector<std::pair<TSqlValueCell, TSqlValueCell>> ranges;  // from, to
  CTableDef* table = nullptr;
  CFieldDef* field = nullptr;
  bool gmt = false;  // date/time values are UTC rather than local time
  int32_t xml_method = kXmlNone;
  std::u16string xml_path;
  std::u16string type_name;
};

}  // namespace Zantor::Sql
