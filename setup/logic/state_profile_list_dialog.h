// TStateProfileListDlg ("State profiles"): the setup's state profiles in
// ascending id with their entry counts; Add, Edit (one or several rows),
// confirmed Remove, and Activate and Deactivate, which change the profiles at once.
#pragma once

#include "setup/logic/profile_list_dialog.h"
#include "setup/logic/state_profile_dialog.h"

class TFormRegistry;

inline constexpr char kStateProfileListDialogName[] = "TStateProfileListDlg";

class TStateProfileListDlg : public TProfileListDlgOf<TStateProfileDlg> {
 public:
  // forms: where TStateProfileDlg is found.
  TStateProfileListDlg(const TFormRegistry& forms, TSetupSource setup);

 protected:
  TRessourceList& Profiles(CServerSetupObject& setup) override;
  std::vector<int32_t> Counts(TRessource& profile) override;
};
