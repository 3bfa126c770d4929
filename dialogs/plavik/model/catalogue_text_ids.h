// The string ids of the catalogue texts: an entry's display name at its id,
// its description at the next one (the match template description has them
// the other way round). Each action owns a block of 20 ids, its own pair and
// the pairs of its first nine parameters; a later parameter falls into the
// block of the next action.
#pragma once

#include <cstdint>

namespace PlxPLC {

inline constexpr uint32_t kMatchDescriptionNameId = 30002;
inline constexpr uint32_t kMatchDescriptionTextId = 30001;
inline constexpr uint32_t kEventDescriptionId = 30008;
inline constexpr uint32_t kEventFieldCount = 20;

// The block number of an action code: code - 1000 above 1000, else the code.
int64_t ActionTextBlock(int32_t action_code);

// The id of no text, for a rule that leaves 32 bits; the next id is no text either.
inline constexpr uint32_t kNoCatalogueTextId = 0xFFFFFFFEu;

// The display name ids.
uint32_t ActionClassTextId(int32_t class_code);
uint32_t ActionTextId(int32_t action_code);
// Action code 0: the generic parameter at the position.
uint32_t ParameterTextId(int32_t action_code, uint32_t position);
uint32_t EventFieldTextId(uint32_t position);

}  // namespace PlxPLC
