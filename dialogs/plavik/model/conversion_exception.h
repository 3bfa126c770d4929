// A text that cannot become a parameter's value. Thrown by value and caught
// by constant reference; the dialog composes its message from the members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PlxPLC {

struct TPlavikPlcConversionException {
  // The value type whose text form the text violates (5, 6, 7, 8 or 10), or 0
  // when it is no display text of an enumeration value.
  int32_t ValueType = 0;
  // The parameter's enumeration type, or the type code that was searched (1 for Bool).
  int32_t EnumType = 0;
  std::u16string Text;  // the whole refused text
  // For an enumeration lookup the display texts of the type by ascending value; else empty.
  std::vector<std::u16string> AllowedValues;
};

}  // namespace PlxPLC
