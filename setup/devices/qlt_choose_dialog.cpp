/*
 * Lets the user name local video input ids, either one by number or several by picking rows. SetUp
 * has to run before the form is shown, because FormActivate fills the list from the setup and
 * crossbar stored there. The two radio buttons hold the mode, which ModeChange turns into enabled
 * controls and which LocalIDs reads once the dialog has closed with OK.
 */
#include "setup/devices/qlt_choose_dialog.h"

#include "dialogs/common/dialog_services.h"
#include "setup/devices/dialog_rows.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/video_resource.h"

namespace {
constexpr const char* kList = "CI_LV_VideoInputs";
constexpr const char* kLocalID = "CI_SE_LocalID";
constexpr int kHighestLocalID = 4096;
}  // namespace

TQLTChooseVIDlg::TQLTChooseVIDlg() : TFormPresenter("TQLTChooseVIDlg") {
  TFormState& f = Form();
  f.Caption = "Choose video input";
  f.Border = TBorderStyle::Dialog;
  f.Position = TFormPosition::OwnerCenter;
  f.Layout = TLayout::Absolute;
  f.ClientWidth = kRowsFormWidth;
  f.ClientHeight = 300;
  AddCaptioned<TRadioButtonState>(f, "CI_RB_Single", "", "Local ID:").Bounds = {12, 12, 120, 24};
  auto& local = f.Add<TSpinEditState>(kLocalID);
  local.MinValue = 1;
  local.MaxValue = kHighestLocalID;
  local.SetValue(1);
  local.Bounds = {140, 12, 100, 24};
  AddCaptioned<TRadioButtonState>(f, "CI_RB_List", "", "Video inputs:").Bounds = {12, 44, 200, 24};
  auto& list = f.Add<TListViewState>(kList);
  list.Columns = {{"Local ID", 80}, {"Name", 200}};
  list.MultiSelect = true;
  list.Bounds = {12, 72, kRowsFormWidth - 24, 180};
  auto& ok = AddCaptioned<TButtonState>(f, "VI_BT_Ok", "", "OK");
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {kRowsFormWidth - 176, 264, 80, 25};
  auto& cancel = AddCaptioned<TButtonState>(f, "VI_BT_Cancel", "", "Cancel");
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {kRowsFormWidth - 88, 264, 80, 25};
  f.DefaultButton = "VI_BT_Ok";
  f.CancelButton = "VI_BT_Cancel";

  On("CI_RB_Single", TEventKind::Click, [this](TFormEvent&) { ModeChange(); });
  On("CI_RB_List", TEventKind::Click, [this](TFormEvent&) { ModeChange(); });
  On("VI_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  // A click also selects the row that has the focus; the handler deselects nothing.
  On(kList, TEventKind::Click, [this](TFormEvent&) {
    auto& rows = Form().Get<TListViewState>(kList);
    for (int i = 0; i < rows.Count(); ++i)
      if (rows.Item(i).Focused) rows.Item(i).Selected = true;
  });
  On(kList, TEventKind::DoubleClick, [this](TFormEvent&) { Close(ModalResult::Ok); });
  InstallDialogKeyHandlers(*this);
}

void TQLTChooseVIDlg::SetUp(TSetupRessources* setup, int64_t crossbarId) {
  m_setup = setup;
  m_crossbarId = crossbarId;
}

void TQLTChooseVIDlg::FormActivate() {
  TFormState& f = Form();
  auto& local = f.Get<TSpinEditState>(kLocalID);
  local.SetValue(local.Value);
  auto& list = f.Get<TListViewState>(kList);
  list.BeginUpdate();
  list.Clear();
  // -1 stands for no crossbar; the list then stays empty and only a number can be entered.
  if (m_setup && m_crossbarId != -1) {
    m_setup->VideoInputs().ForEach([&](TVideoInput& input) {
      if (input.GetOwnerID() != m_crossbarId) return;
      TListItem& item = list.Add();
      item.Caption = std::to_string(input.GetLocalID());
      item.SubItems = {input.GetName()};
      // LocalIDs reads the id through this pointer after the dialog has closed, so the input has
      // to outlive the row.
      item.Data = &input;
    });
  }
  list.SelectOnly(list.Count() > 0 ? &list.Item(0) : nullptr);
  list.EndUpdate();
  f.Get<TRadioButtonState>("CI_RB_Single").Checked = true;
  f.Get<TRadioButtonState>("CI_RB_List").Checked = false;
  // An empty list has no selected row, so both mode buttons are turned off and the form stays in
  // the single mode set just above.
  const bool choice = list.Selected() != nullptr;
  f.Get<TRadioButtonState>("CI_RB_Single").Enabled = choice;
  f.Get<TRadioButtonState>("CI_RB_List").Enabled = choice;
  ModeChange();
}

bool TQLTChooseVIDlg::ListMode() const { return Form().Get<TRadioButtonState>("CI_RB_List").Checked; }

void TQLTChooseVIDlg::ModeChange() {
  TFormState& f = Form();
  const bool list = ListMode();
  f.Get<TSpinEditState>(kLocalID).Enabled = !list;
  f.Get<TListViewState>(kList).Enabled = list;
  f.ActiveControl = list ? kList : kLocalID;
}

// The button carries ModalResult Ok, so a plain return lets the form close and KeepOpen prevents
// it. List mode without a selected row is refused with a beep and the focus on the list; single
// mode needs no selection.
void TQLTChooseVIDlg::OkClick() {
  if (!AcceptAnyItem(this, 0)) return KeepOpen();
  if (!ListMode() || Form().Get<TListViewState>(kList).Selected()) return;
  Form().ActiveControl = kList;
  DialogServices().Beep();
  KeepOpen();
}

// Single mode gives exactly one id. List mode gives one for each selected row, in the order of the
// list, and nothing when no row is selected.
std::vector<int32_t> TQLTChooseVIDlg::LocalIDs() const {
  if (!ListMode()) return {SpinValueOf(Form(), kLocalID)};
  std::vector<int32_t> ids;
  const auto& list = Form().Get<TListViewState>(kList);
  for (TListItem* item = list.Selected(); item; item = list.NextSelected(item))
    ids.push_back(static_cast<const TVideoInput*>(item->Data)->GetLocalID());
  return ids;
}
