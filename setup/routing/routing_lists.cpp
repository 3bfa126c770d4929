/*
 * Turns routing flags into status text and binds the group and path lists to a shared
 * list-and-buttons base, with the path list also watching the group list's row count.
 */
#include "setup/routing/routing_lists.h"

#include "dialogs/common/form_state.h"

// Validity is tested first, so an object flagged active but not valid still reads "invalid".
std::string RoutingStatusText(bool valid, bool active) {
  if (!valid) return "invalid";
  return active ? "ok" : "inactive";
}

CQX_ListView_VR_MGs::CQX_ListView_VR_MGs(TFormPresenter& form, std::string_view listView, std::string_view addButton,
                                         std::string_view editButton, std::string_view removeButton)
    : CQX_ListViewAndButtons(form, listView, false, true, addButton, editButton, removeButton) {}

CQX_ListView_VR_VPs::CQX_ListView_VR_VPs(TFormPresenter& form, std::string_view listView, std::string_view groupList,
                                         std::string_view addButton, std::string_view editButton,
                                         std::string_view removeButton)
    : CQX_ListViewAndButtons(form, listView, false, true, addButton, editButton, removeButton),
      GroupList(&form.Form().Get<TListViewState>(groupList)) {}

void CQX_ListView_VR_VPs::UpdateButtons(bool enable) {
  // The base goes first because it decides Add's state; the check below can only take it away.
  CQX_ListViewAndButtons::UpdateButtons(enable);
  if (AddButton != nullptr && AddButton->Enabled && GroupList->Count() == 0) EnableButton(AddButton, false);
}
