// The fields that the right and state profile dialogs share: active,
// name, description and profile id, with the proposals of a new profile and
// the checks of OK.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/form_state.h"
#include "setupmodel/resource_list.h"

inline constexpr char kSeveralProfiles[] = "***";
inline constexpr int64_t kMaxProfileId = 2000000000;

// base, then base "(1)", "(2)" ... until no profile of the list has the name.
std::string ProposeProfileName(TRessourceList& profiles, const std::string& base);

// The profile id a text names: decimal digits only, 0 to kMaxProfileId.
bool ParseProfileId(const std::string& text, int32_t& id);

// The first check of OK that fails, in order: no id (10206), no name (10144),
// another profile's id (10140), another profile's name without regard to case
// (10142); Text 0 when all pass.
struct TProfileFieldCheck {
  uint32_t Text = 0;
  bool OnId = false;  // the id field takes the focus, else the name field
  int32_t Id = 0;
};
TProfileFieldCheck CheckProfileFields(TRessourceList& profiles, const TRessource* current, const std::string& idText,
                                      const std::string& name);

// Read-only fields have the button face's colour.
void SetProfileFieldReadOnly(TEditState& edit, bool readOnly);
