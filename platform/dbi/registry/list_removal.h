#pragma once

#include <cstddef>
#include <vector>

#include "framework/base/clist.h"

namespace Zantor {

// Below this many items a list loses them one by one; from it on it is
// rebuilt once without them.
inline constexpr size_t kRebuildFrom = 32;

// Takes the items whose addresses are in `gone` (sorted) out of the list in
// one pass, keeping the order of the rest.
void RemoveListItems(CList& list, const std::vector<void*>& gone);

}  // namespace Zantor
