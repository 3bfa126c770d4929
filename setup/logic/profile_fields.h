// The fields that the right and state profile dialogs share: active,
// name, description and profile id, with the proposals of a new profile and
// the checks of OK.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/form_state.h"
#include "setupmodel/resource.h"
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

// The four fields of a profile dialog: "<prefix>_CB_Enabled" ("Active"),
// "<prefix>_E_Name", "<prefix>_E_Description" and "<prefix>_E_ProfileID".
class TProfileFields {
 public:
  TProfileFields(TFormState& form, const std::string& prefix);
  // Adds the four with their labels to a new panel "<prefix>_P_Fields".
  static void Add(TFormState& form, const std::string& prefix);

  // A new profile: name and id editable; the name base numbered until no
  // profile has it (also the description), the next id, active.
  void ShowNew(TRessourceList* profiles, const std::string& base);
  // Several profiles (the selected rows of source): "***" in name, id and
  // description, active ticked, clear or grey.
  void ShowSeveral(TListViewState* source);
  void ShowOne(const TRessource& profile);
  // OK over several: active unless grey, the description unless "***".
  void StoreSeveral(TListViewState* source) const;
  // OK over one: name, description and active.
  void StoreOne(TRessource& profile) const;

  TEditState& Name;
  TEditState& Id;
  TEditState& Description;
  TCheckBoxState& Active;
};
