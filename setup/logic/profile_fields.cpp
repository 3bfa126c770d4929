#include "setup/logic/profile_fields.h"

#include <charconv>
#include <tuple>

#include "setup/shell/toolkit/key_helpers.h"
#include "setupmodel/edit/resource_edit.h"

namespace {
namespace Text {
constexpr uint32_t DoubleID = 10140;
constexpr uint32_t DoubleName = 10142;
constexpr uint32_t EmptyText = 10144;
constexpr uint32_t EmptyNumber = 10206;
}  // namespace Text
}  // namespace

std::string ProposeProfileName(TRessourceList& profiles, const std::string& base) {
  TRessourceListLock lock(profiles);
  std::string proposal = base;
  for (int i = 1; profiles.FindByName(proposal) != nullptr; ++i) proposal = base + "(" + std::to_string(i) + ")";
  return proposal;
}

bool ParseProfileId(const std::string& text, int32_t& id) {
  int64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  // A text that is no number in range counts as no number.
  if (text.empty() || text.front() == '-' || error != std::errc() || stop != end || number < 0 ||
      number > kMaxProfileId)
    return false;
  id = static_cast<int32_t>(number);
  return true;
}

TProfileFieldCheck CheckProfileFields(TRessourceList& profiles, const TRessource* current, const std::string& idText,
                                      const std::string& name) {
  TProfileFieldCheck check;
  if (!ParseProfileId(idText, check.Id)) return {Text::EmptyNumber, true, 0};
  if (name.empty()) return {Text::EmptyText, false, check.Id};
  TRessourceListLock lock(profiles);
  const TRessource* sameId = profiles.FindByGlobalID(check.Id);
  if (sameId != nullptr && sameId != current) return {Text::DoubleID, true, check.Id};
  const TRessource* sameName = profiles.FindByName(name);
  if (sameName != nullptr && sameName != current) return {Text::DoubleName, false, check.Id};
  return check;
}

namespace {

// Read-only fields have the button face's colour.
void SetReadOnly(TEditState& edit, bool readOnly) {
  edit.ReadOnly = readOnly;
  edit.Colour = readOnly ? TColour::ButtonFace : TColour::Window;
}

template <class Fn>
void ForEachSelectedProfile(TListViewState* source, Fn fn) {
  for (TListItem* row = source != nullptr ? source->Selected() : nullptr; row != nullptr; row = source->NextSelected(row))
    if (auto* profile = static_cast<TRessource*>(row->Data)) fn(*profile);
}

}  // namespace

TProfileFields::TProfileFields(TFormState& form, const std::string& prefix)
    : Name(form.Get<TEditState>(prefix + "_E_Name")),
      Id(form.Get<TEditState>(prefix + "_E_ProfileID")),
      Description(form.Get<TEditState>(prefix + "_E_Description")),
      Active(form.Get<TCheckBoxState>(prefix + "_CB_Enabled")) {}

void TProfileFields::Add(TFormState& form, const std::string& prefix) {
  const std::string panel = prefix + "_P_Fields";
  form.Add<TPanelState>(panel);
  form.Add<TCheckBoxState>(prefix + "_CB_Enabled", panel).Caption = "Active";
  for (auto [label, name, caption] : {std::tuple{"_L_Name", "_E_Name", "Name:"},
                                      std::tuple{"_L_Description", "_E_Description", "Description:"},
                                      std::tuple{"_L_ProfileID", "_E_ProfileID", "Profile ID:"}}) {
    auto& text = form.Add<TLabelState>(prefix + label, panel);
    text.Caption = caption;
    text.FocusControl = prefix + name;
    form.Add<TEditState>(prefix + name, panel);
  }
}

void TProfileFields::ShowNew(TRessourceList* profiles, const std::string& base) {
  SetReadOnly(Name, false);
  SetReadOnly(Id, false);
  Active.AllowGrayed = false;
  Name.Text = profiles != nullptr ? ProposeProfileName(*profiles, base) : base;
  Description.Text = Name.Text;
  Id.Text = std::to_string(profiles != nullptr ? TRessourceListEdit::NextGlobalID(*profiles) : 1);
  Active.SetChecked(true);
}

void TProfileFields::ShowSeveral(TListViewState* source) {
  SetReadOnly(Name, true);
  SetReadOnly(Id, true);
  Name.Text = Id.Text = Description.Text = kSeveralProfiles;
  int total = 0, enabled = 0;
  ForEachSelectedProfile(source, [&](TRessource& profile) {
    ++total;
    if (profile.IsEnabled()) ++enabled;
  });
  SetCheckBoxTriState(Active, total, enabled);
}

void TProfileFields::ShowOne(const TRessource& profile) {
  SetReadOnly(Name, true);
  SetReadOnly(Id, true);
  Active.AllowGrayed = false;
  Name.Text = profile.GetName();
  Id.Text = std::to_string(profile.GetGlobalID());
  Description.Text = profile.GetDescription();
  Active.SetChecked(profile.IsEnabled());
}

void TProfileFields::StoreSeveral(TListViewState* source) const {
  ForEachSelectedProfile(source, [this](TRessource& profile) {
    if (Active.State != TCheckState::Grayed) profile.SetEnabled(Active.Checked());
    if (Description.Text != kSeveralProfiles) profile.SetDescription(Description.Text);
  });
}

void TProfileFields::StoreOne(TRessource& profile) const {
  profile.SetName(Name.Text);
  profile.SetDescription(Description.Text);
  profile.SetEnabled(Active.Checked());
}
