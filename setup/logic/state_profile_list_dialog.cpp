/*
 * Fills in what the shared list dialog leaves open for state profiles: the form name and column
 * headings, the source list and the entry counts shown per row. The edit dialog is looked up in
 * the registry when the callback runs, and the callback holds the registry by reference, so it has
 * to outlive this dialog.
 */
#include "setup/logic/state_profile_list_dialog.h"

#include "dialogs/common/form_registry.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/state_profile.h"

// Edit and Remove do not wait for the list's focus here, and removing asks no
// further check.
TStateProfileListDlg::TStateProfileListDlg(const TFormRegistry& forms, TSetupSource setup)
    : TProfileListDlgOf(
          {kStateProfileListDialogName,
           "SP",
           "State profiles",
           680,
           {{"ID", 60},
            {"Name", 100},
            {"Description", 100},
            {"Video outputs", 100},
            {"Digital outputs", 100},
            {"PTZ heads", 70},
            {"Video sensors", 100}},
           10468,
           false},
          std::move(setup), [&forms] { return forms.FindAs<TStateProfileDlg>(kStateProfileDialogName); }) {}

TRessourceList& TStateProfileListDlg::Profiles(CServerSetupObject& setup) { return setup.StateProfiles(); }

// The order must match the last four column headings passed by the constructor, from "Video
// outputs" to "Video sensors".
std::vector<int32_t> TStateProfileListDlg::Counts(TRessource& resource) {
  auto& profile = static_cast<CStateProfile&>(resource);
  return {profile.VideoOutputs().Count(), profile.OutputContacts().Count(), profile.PTZHeads().Count(),
          profile.VideoSensors().Count()};
}
