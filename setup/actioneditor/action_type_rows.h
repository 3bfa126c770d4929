// The parameter rows of every system action type: which value control each
// row shows, its caption and hint string ids, its browse kind and the rows it
// is linked to, generated from action_editor_types.tsv and the match template
// table when the program is built (one entry per type, in the fixed order of
// system_action_types.h).
#pragma once

#include <cstdint>
#include <span>

#include "setup/actioneditor/system_action_types.h"
#include "setup/actioneditor/value_controls.h"

struct TParamRowSpec {
  const char* ParamName;
  const TValueControlInfo* Control;
  const TValueControlInfo* TimeControl;  // the time picker of a date-time parameter, else none
  uint32_t CaptionId;
  uint32_t HintId;
  uint32_t BaseBrowseKind;  // 0: a plain row
  // The spin edit of another row whose number qualifies this row's look-up, or none.
  const TValueControlInfo* LinkedNumberEdit;
  // The edit of another row that receives this row's looked-up name, or none.
  const TValueControlInfo* LinkedNameEdit;
};

struct TActionTypeRows {
  int32_t TypeId;
  int32_t ActionCategory;
  uint32_t DescriptionId;
  bool ShowsSpecial;
  uint16_t FirstRow;  // into kParamRowSpecs
  uint8_t RowCount;
  std::span<const TParamRowSpec> Rows() const;
};

namespace ActionEditorTable {
inline constexpr int kParamRowSpecCount = 577;
extern const TParamRowSpec kParamRowSpecs[kParamRowSpecCount];
// In the order of kSystemActionTypes.
extern const TActionTypeRows kActionTypeRows[kSystemActionTypeCount];
}  // namespace ActionEditorTable

inline std::span<const TParamRowSpec> TActionTypeRows::Rows() const {
  return std::span<const TParamRowSpec>(ActionEditorTable::kParamRowSpecs + FirstRow, RowCount);
}

// The rows of the system type, or none.
const TActionTypeRows* FindActionTypeRows(int32_t typeId);
// The position of the value control in ValueControls().
inline size_t ValueControlIndex(const TValueControlInfo& info) {
  return static_cast<size_t>(&info - ActionEditorTable::kValueControls);
}
