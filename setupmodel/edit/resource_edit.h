// Editing operations on resource lists.
#pragma once

#include <cstdint>

class TRessourceList;

namespace TRessourceListEdit {
// The highest global id of the list plus one; 1 for an empty list.
int32_t NextGlobalID(TRessourceList& list);
}  // namespace TRessourceListEdit
