/*
 * Shows and edits the active state and threshold of one CThresholdValue, or of the selected rows
 * of a list. Edit has to run before the form is shown: FormActivate fills the controls from the
 * pointers it stores, and Confirm writes back through the same pointers, so the values and the
 * list must outlive the showing. With several rows, a state the operator left mixed or a threshold
 * left untouched is not written.
 */
#include "setup/devices/threshold_value_dialog.h"

#include <vector>

#include "setup/devices/dialog_rows.h"
#include "setup/devices/resource_data_dialogs.h"
#include "setup/toolkit/key_helpers.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/setup_ressources.h"
#include "setupmodel/video_resource.h"

namespace {
constexpr const char* kThreshold = "TV_SE_ThresholdValue";
constexpr int kHighestThreshold = 200;
}  // namespace

TQLTThresholdValueDlg::TQLTThresholdValueDlg() : TFormPresenter("TQLTThresholdValueDlg") {
  TFormState& f = Form();
  f.Caption = "QLT threshold value";
  TDialogRows rows(f, "GroupBox1", "");
  rows.Box("TV_CB_Active", "Active");
  for (const auto& [name, label] : {std::pair{"TV_E_LocalID", "Local ID:"}, std::pair{"TV_E_Name", "Name:"}}) {
    auto& edit = rows.Row<TEditState>(name, label);
    edit.ReadOnly = true;
    edit.TabStop = false;
  }
  rows.Spin(kThreshold, "ThresholdValue:", 0, kHighestThreshold, 0);
  rows.Buttons("TV_BT_Ok", "TV_BT_Cancel");
  f.Get<TButtonState>("TV_BT_Ok").Caption = "&OK";
  f.Get<TButtonState>("TV_BT_Cancel").Caption = "&Cancel";
  On("TV_BT_Ok", TEventKind::Click, [this](TFormEvent&) { Confirm(); });
  On(kThreshold, TEventKind::Change, [this](TFormEvent&) { m_thresholdChanged = true; });
  InstallDialogKeyHandlers(*this);
}

void TQLTThresholdValueDlg::Edit(CThresholdValue* value, int64_t ownerId, bool multiMode, TListViewState* list) {
  m_value = value;
  m_ownerId = ownerId;
  m_multi = multiMode;
  m_list = list;
}

void TQLTThresholdValueDlg::FormActivate() {
  m_thresholdChanged = false;
  if (!m_value) return;
  TFormState& f = Form();
  auto& active = f.Get<TCheckBoxState>("TV_CB_Active");
  auto& threshold = f.Get<TSpinEditState>(kThreshold);
  f.ActiveControl = kThreshold;
  if (m_multi) {
    f.Get<TEditState>("TV_E_LocalID").Text = kMixedText;
    f.Get<TEditState>("TV_E_Name").Text = kMixedText;
    int total = 0;
    int enabled = 0;
    int common = 0;
    // Thresholds 40, 40, 60 take common through 40, 40, 0. Once it is 0 it stays 0, because a
    // later value either equals 0 or differs and sets 0 again.
    for (TListItem* item = m_list ? m_list->Selected() : nullptr; item; item = m_list->NextSelected(item)) {
      const auto* value = static_cast<const CThresholdValue*>(item->Data);
      if (total == 0) common = value->GetThreshold();
      if (value->GetThreshold() != common) common = 0;
      ++total;
      if (value->IsEnabled()) ++enabled;
    }
    SetCheckBoxGreyOnce(active, total, enabled);
    threshold.SetValue(common);
    return;
  }
  // A single value is either on or off. A grayed box would make Confirm skip SetEnabled.
  active.AllowGrayed = false;
  active.SetChecked(m_value->IsEnabled());
  f.Get<TEditState>("TV_E_LocalID").Text = std::to_string(m_value->GetLocalID());
  TSetupRessources* setup = SetupOf(m_value->GetOwner());
  // Owner id 0 (no crossbar) would match any interface's input.
  TRessource* input = setup && m_ownerId != 0 && m_value->GetLocalID() != 0
                          ? setup->VideoInputs().FindByLocalID(m_ownerId, m_value->GetLocalID())
                          : nullptr;
  f.Get<TEditState>("TV_E_Name").Text = input ? input->GetName() : std::string();
  threshold.SetValue(m_value->GetThreshold());
}

void TQLTThresholdValueDlg::Confirm() {
  if (!AcceptAnyItem(this, 0)) return KeepOpen();
  if (!m_value) return;
  const TFormState& f = Form();
  const auto& active = f.Get<TCheckBoxState>("TV_CB_Active");
  const int threshold = SpinValueOf(f, kThreshold);
  std::vector<CThresholdValue*> values;
  for (TListItem* item = m_list ? m_list->Selected() : nullptr; item; item = m_list->NextSelected(item))
    values.push_back(static_cast<CThresholdValue*>(item->Data));
  // Without a list or a selection the value given to Edit is the only target. Otherwise the
  // selected rows alone are written, and m_value is among them only if its row is selected.
  if (values.empty()) values.push_back(m_value);
  for (CThresholdValue* value : values) {
    if (active.State != TCheckState::Grayed) value->SetEnabled(active.Checked());
    // Several differing thresholds show 0: only a changed value is written.
    if (!m_multi || m_thresholdChanged) value->SetThreshold(threshold);
  }
}
