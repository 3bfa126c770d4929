#pragma once

#include <cstdint>

// The older type numbering of the PlxAct_ catalogue records.

namespace PlxPLC {

// Of a parameter entry: from its value type and enumeration type code
// (Bool 5, Int32 0, 5 with type 1, 10 + n with 0x1000 + n, ...; 2147483647
// for an unknown value type).
int32_t PlxTypeNumber(int32_t value_type, int32_t enum_type);
// Of an enumeration: 5 for type 1, 10 + n for 0x1000 + n.
int32_t PlxEnumTypeNumber(int32_t enum_type);
// Back to an enumeration type code: 5 gives 1, t gives (t - 10) | 0x1000.
int32_t EnumTypeOfPlxTypeNumber(int32_t type_number);

}  // namespace PlxPLC
