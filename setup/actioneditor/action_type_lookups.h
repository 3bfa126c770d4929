// Look-ups of an action type id that need no dialog: the action editor and
// the setup program's logging settings use them.
#pragma once

#include <cstdint>

// Ids from 4096 are actions of Mirrane, from 8192 actions of Plavik: base + action code.
inline constexpr int32_t kMirraneActionBase = 4096;
inline constexpr int32_t kPlavikActionBase = 8192;

// The editor category under which the action list shows a system type (1 to
// 14); 0 for every other id, the foreign ones included.
int32_t ActionTypeCategory(int32_t typeId);

// The category an action of the type carries: 1 to 13 for a system id (1 for
// every id that names no type), base + class code for a foreign id (the bare
// base when the product's catalogue does not know the code).
int32_t ActionCategoryOfType(int32_t typeId);

// "MrvAction", "PlavikAction", the system type's name or "-UnknownAction-".
const char* ActionTypeName(int32_t typeId);
