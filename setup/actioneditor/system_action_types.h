// The system's action types in the action editor's fixed order (names compared
// without regard to ASCII case), generated from action_editor_types.tsv and the
// action table when the program is built. Nothing sorts at run time.
#pragma once

#include <cstdint>
#include <span>

struct TSystemActionType {
  int32_t Id;
  const char* Name;
  int32_t ActionCategory;  // the category every action of the type carries (1 to 13)
  int32_t EditorCategory;  // the editor's own grouping (1 to 14)
};

namespace ActionEditorTable {

inline constexpr int kSystemActionTypeCount = 258;
inline constexpr int32_t kHighestSystemTypeId = 738;

extern const TSystemActionType kSystemActionTypes[kSystemActionTypeCount];
// Position in kSystemActionTypes of each type id 0..738; -1 where no type has the id.
extern const int16_t kIndexOfTypeId[kHighestSystemTypeId + 1];

}  // namespace ActionEditorTable

// The 258 types in the fixed order.
inline std::span<const TSystemActionType> SystemActionTypes() { return ActionEditorTable::kSystemActionTypes; }

// The system type of the id, or none.
const TSystemActionType* FindSystemActionType(int32_t typeId);
