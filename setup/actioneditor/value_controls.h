// The action editor's value controls VA_<typeid>_<Param>, one per saved
// parameter of every system action type, generated from the match template
// table when the program is built.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class TValueKind : uint8_t { Spin, Edit, Combo, Date, Time };
// The items of a combo.
enum class TValueItems : uint8_t { None, TrueFalse, ResourceTypes, MeasureTimes };

struct TValueControlInfo {
  const char* Name;
  int32_t TypeId;
  TValueKind Kind;
  TValueItems Items;
};

namespace ActionEditorTable {
inline constexpr int kValueControlCount = 582;
// By type id, then in the parameters' order.
extern const TValueControlInfo kValueControls[kValueControlCount];
}  // namespace ActionEditorTable

inline std::span<const TValueControlInfo> ValueControls() { return ActionEditorTable::kValueControls; }

// "True", "False"; "Digital input" .. "Monitor group"; "A" .. "E".
const std::vector<std::string>& ValueItemTexts(TValueItems items);
