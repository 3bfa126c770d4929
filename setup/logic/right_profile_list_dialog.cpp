#include "setup/logic/right_profile_list_dialog.h"

#include "dialogs/common/form_registry.h"
#include "setup/toolkit/reference_checks.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"

TRightProfileListDlg::TRightProfileListDlg(const TFormRegistry& forms, TSetupSource setup)
    : TProfileListDlgOf(
          {kRightProfileListDialogName,
           "RP",
           "Right profiles",
           620,
           {{"ID", 60},
            {"Name", 100},
            {"Description", 70},
            {"Video inputs", 70},
            {"Video outputs", 80},
            {"Outputs", 60},
            {"PTZ heads", 70},
            {"Video sensors", 90}},
           10470,
           true},
          std::move(setup), [&forms] { return forms.FindAs<TRightProfileDlg>(kRightProfileDialogName); }) {}

TRessourceList& TRightProfileListDlg::Profiles(CServerSetupObject& setup) { return setup.RightProfiles(); }

std::vector<int32_t> TRightProfileListDlg::Counts(TRessource& resource) {
  auto& profile = static_cast<CRightProfile&>(resource);
  return {profile.VideoInputs().Count(), profile.VideoOutputs().Count(), profile.OutputContacts().Count(),
          profile.PTZHeads().Count(), profile.VideoSensors().Count()};
}

int TRightProfileListDlg::CheckAfterYes(CServerSetupObject& setup, TRessource* profile) {
  return CheckRightProfileInUsers(setup, static_cast<CRightProfile*>(profile));
}
