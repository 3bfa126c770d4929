/*
 * Edits the two check box options of one item that the dialog does not own. The dialog object
 * outlives a showing: EditTimeRangeOption hands it the item, shows it modally and takes the item
 * back. In between, FormActivate copies the item into the controls and the OK handler copies the
 * two boxes back, so leaving with Cancel changes nothing in the item.
 */
#include "setup/calendar/time_range_option_dlg.h"

#include <string>
#include <tuple>

#include "dialogs/common/dialog_services.h"
#include "setup/calendar/calendar_text.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/setup_globals.h"
#include "setupmodel/time_ranges.h"

TTimeRangeOptionItemDlg::TTimeRangeOptionItemDlg(TTimeModelSource timeModel)
    : TFormPresenter("TTimeRangeOptionItemDlg"), m_timeModel(std::move(timeModel)) {
  TFormState& form = Form();
  form.Caption = "Time range option settings";
  form.Border = TBorderStyle::Dialog;
  form.Position = TFormPosition::OwnerCenter;
  form.DefaultButton = "TO_BT_Ok";
  form.CancelButton = "TO_BT_Cancel";
  form.ClientWidth = 360;

  auto& active = AddCaptioned<TCheckBoxState>(form, "TO_CB_Enabled", "", "Active");
  active.SetChecked(true);
  // This box only displays: it stays ticked and disabled, and is neither loaded from the item nor
  // stored.
  active.Enabled = false;
  for (const auto& [label, edit, caption] :
       {std::tuple{"TO_L_Name", "TO_E_Name", "Name:"}, std::tuple{"RT_L_Description", "RT_E_Description", "Description:"},
        std::tuple{"TO_L_TimeRangeID", "TO_E_TimeRangeID", "Time range ID:"}}) {
    AddCaptioned<TLabelState>(form, label, "", caption).FocusControl = edit;
    form.Add<TEditState>(edit).ReadOnly = true;
  }
  AddCaptioned<TCheckBoxState>(form, "TO_CB_UnconditionalChange", "", "Unconditionaly change");
  AddCaptioned<TCheckBoxState>(form, "TO_CB_DeleteQueue", "", "Quit active alarms on change");
  AddCaptioned<TButtonState>(form, "TO_BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "TO_BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;

  On("TO_CB_UnconditionalChange", TEventKind::Click, [this](TFormEvent&) { FollowUnconditionalChange(); });
  On("TO_BT_Ok", TEventKind::Click, [this](TFormEvent&) {
    if (!m_item) return;
    m_item->UnconditionalChange = Form().Get<TCheckBoxState>("TO_CB_UnconditionalChange").Checked();
    // Stored even while the box is disabled, so its tick survives switching the unconditional
    // change off.
    m_item->DeleteDatabaseQueue = Form().Get<TCheckBoxState>("TO_CB_DeleteQueue").Checked();
  });
}

void TTimeRangeOptionItemDlg::FormActivate() {
  if (!m_item) return;
  TFormState& form = Form();
  const TTimeRanges* model = m_timeModel ? m_timeModel() : nullptr;
  TTimeRange* range = nullptr;
  // An id the model does not know is treated like a missing model: the name of "rest of time" and
  // the ID 0 are shown.
  const bool found = model && model->TimeRanges.FindByID(m_item->GlobalID, range) && range;
  const std::string name = found ? range->Name : TaviSetString(CalendarText::RestOfTime);
  form.Get<TEditState>("TO_E_Name").Text = name;
  form.Get<TEditState>("RT_E_Description").Text = name;
  form.Get<TEditState>("TO_E_TimeRangeID").Text = found ? std::to_string(range->TimeRangeID) : "0";
  form.Get<TCheckBoxState>("TO_CB_UnconditionalChange").SetChecked(m_item->UnconditionalChange);
  form.Get<TCheckBoxState>("TO_CB_DeleteQueue").SetChecked(m_item->DeleteDatabaseQueue);
  // The enabled state must match the item just loaded, not the one from the showing before.
  FollowUnconditionalChange();
}

void TTimeRangeOptionItemDlg::FollowUnconditionalChange() {
  Form().Get<TCheckBoxState>("TO_CB_DeleteQueue").Enabled =
      Form().Get<TCheckBoxState>("TO_CB_UnconditionalChange").Checked();
}

bool EditTimeRangeOption(TTimeRangeOptionItemDlg& dialog, CTimeRangeOptionItem& item) {
  dialog.SetItem(&item);
  const bool ok = DialogServices().ShowModal(dialog) == ModalResult::Ok;
  // The dialog lives on after this call but the item may not, so no pointer to it is kept.
  // FormActivate and OK do nothing while it is null.
  dialog.SetItem(nullptr);
  return ok;
}
