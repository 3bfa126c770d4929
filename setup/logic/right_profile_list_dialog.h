// TRightProfileListDlg ("Right profiles"): the setup's right profiles in
// ascending id with their entry counts; Add, Edit (one or several rows),
// confirmed Remove with the check of the users that hold a profile, and
// Activate and Deactivate, which change the profiles at once.
#pragma once

#include "setup/logic/profile_list_dialog.h"
#include "setup/logic/right_profile_dialog.h"

class TFormRegistry;

inline constexpr char kRightProfileListDialogName[] = "TRightProfileListDlg";

class TRightProfileListDlg : public TProfileListDlgOf<TRightProfileDlg> {
 public:
  // forms: where TRightProfileDlg is found.
  TRightProfileListDlg(const TFormRegistry& forms, TSetupSource setup);

 protected:
  TRessourceList& Profiles(CServerSetupObject& setup) override;
  std::vector<int32_t> Counts(TRessource& profile) override;
  int CheckAfterYes(CServerSetupObject& setup, TRessource* profile) override;
};
