/*
 * Extends the common list-and-buttons adapter with Up and Down buttons for the links of a path,
 * and puts a row's link into words from the IDs in its data.
 */
#include "setup/routing/video_path_links.h"

#include "dialogs/common/form_state.h"
#include "setupmodel/video_routing_setup.h"

CQX_ListView_VRVP_VLs::CQX_ListView_VRVP_VLs(TFormPresenter& form, std::string_view listView,
                                             std::string_view addButton, std::string_view editButton,
                                             std::string_view removeButton, std::string_view upButton,
                                             std::string_view downButton)
    : CQX_ListViewAndButtons(form, listView, false, true, addButton, editButton, removeButton),
      UpButton(&form.Form().Get<TButtonState>(upButton)),
      DownButton(&form.Form().Get<TButtonState>(downButton)) {}

void CQX_ListView_VRVP_VLs::UpdateButtons(bool enable) {
  CQX_ListViewAndButtons::UpdateButtons(enable);
  // Both start disabled, so the early return leaves them off.
  EnableButton(UpButton, false);
  EnableButton(DownButton, false);
  if (!enable || ListView->Count() < 2 || ListView->SelCount() != 1) return;
  const int index = ListView->IndexOf(ListView->Selected());
  // With three rows, row 0 gets Down, row 1 both, and row 2 Up.
  EnableButton(UpButton, index > 0);
  EnableButton(DownButton, index < ListView->Count() - 1);
}

std::string CQX_ListView_VRVP_VLs::GetItemText(const TListItem& item) {
  const CVR_VideoLink* link = RowLink(item);
  if (link == nullptr) return {};
  return std::to_string(link->IDVO) + " ---> " + std::to_string(link->IDVI);
}
