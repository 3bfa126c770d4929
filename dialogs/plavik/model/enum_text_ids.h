// The string ids of the enumeration values' display names, generated from
// enum_text_ids.tsv by gen_catalogue_strings.py.
#pragma once

#include <cstdint>

namespace PlxPLC {

struct TEnumTextId {
  int32_t EnumType;  // 1 for Bool, 0 ends the table
  int32_t Value;
  uint32_t Id;
};

// One row per enumeration value, each (type, value) once, then a row of type 0.
extern const TEnumTextId EnumTextIds[];

// The id of a value that the table does not list; no catalogue text has it.
inline constexpr uint32_t kUnlistedEnumTextId = 31999;

// The id of the first row with the type and the value; kUnlistedEnumTextId
// when there is none.
uint32_t EnumTextId(int32_t enum_type, int32_t value);

}  // namespace PlxPLC
