#include "setup/connections/qsm_record_dialog.h"

#include "setup/connections/dialog_frame.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"

namespace {

void SetReadOnly(TEditState& edit, bool readOnly) {
  edit.ReadOnly = readOnly;
  edit.Colour = readOnly ? TColour::ButtonFace : TColour::Window;
}

}  // namespace

TQsmRecordDlg::TQsmRecordDlg(const char* formName, const char* caption, const std::string& prefix,
                             const char* nameField, const char* nameLabel, const char* extraButton,
                             const char* extraCaption)
    : TFormPresenter(formName), m_prefix(prefix), m_nameField(prefix + "E_" + nameField) {
  TFormState& f = Form();
  SetUpConnectionDialog(f, caption, 330, 170, prefix + "BT_Ok", prefix + "BT_Cancel");
  f.Add<TCheckBoxState>(prefix + "CB_Active").Caption = "Active";
  auto& label = f.Add<TLabelState>(prefix + "L_Name");
  label.Caption = nameLabel;
  label.FocusControl = m_nameField;
  f.Add<TEditState>(m_nameField);
  auto& description = f.Add<TLabelState>(prefix + "L_Description");
  description.Caption = "Description:";
  description.FocusControl = prefix + "E_Description";
  f.Add<TEditState>(prefix + "E_Description");
  f.Add<TPanelState>(prefix + "P_Buttons").Layout = TLayout::Columns;
  if (extraButton != nullptr) f.Add<TButtonState>(extraButton, prefix + "P_Buttons").Caption = extraCaption;
  AddOkCancelButtons(f, prefix + "P_Buttons", prefix + "BT_Ok", "OK", prefix + "BT_Cancel", "Cancel");
}

TCheckBoxState& TQsmRecordDlg::Active() { return Form().Get<TCheckBoxState>(m_prefix + "CB_Active"); }
TEditState& TQsmRecordDlg::NameField() { return Form().Get<TEditState>(m_nameField); }
TEditState& TQsmRecordDlg::DescriptionField() { return Form().Get<TEditState>(m_prefix + "E_Description"); }

void TQsmRecordDlg::ActivateFields(const std::function<bool(void* record)>& isActive) {
  SetReadOnly(NameField(), false);
  Active().AllowGrayed = false;
  Form().ActiveControl = m_nameField;
  if (Mode == TQsmEditMode::New) {
    Active().SetChecked(true);
    NameField().Text.clear();
    DescriptionField().Text.clear();
  } else if (Mode == TQsmEditMode::Several) {
    SetReadOnly(NameField(), true);
    NameField().Text = kSeveral;
    DescriptionField().Text = kSeveral;
    int total = 0;
    int active = 0;
    ForEachSelected([&](void* record) {
      ++total;
      if (isActive(record)) ++active;
    });
    SetCheckBoxTriState(Active(), total, active);
    Form().ActiveControl = m_prefix + "CB_Active";
  }
}

void TQsmRecordDlg::Refuse(uint32_t textId, bool focusName) {
  InfoDialogById(0, textId, 0, ButtonsOK, ModalResult::None);
  if (focusName) Form().ActiveControl = m_nameField;
  KeepOpen();
}

bool TQsmRecordDlg::NameAccepted(const std::function<bool(const std::string& name)>& clashes) {
  if (Mode == TQsmEditMode::Several) return true;
  const std::string& name = NameField().Text;
  if (name.empty()) {
    Refuse(10143, true);
    return false;
  }
  if (clashes(name)) {
    Refuse(10142, true);
    return false;
  }
  return true;
}

void TQsmRecordDlg::ForEachSelected(const std::function<void(void* record)>& store) {
  if (ListView == nullptr) return;
  for (TListItem* row = ListView->Selected(); row != nullptr; row = ListView->NextSelected(row))
    if (row->Data != nullptr) store(row->Data);
}

TQsmRecordDlg::TTaken TQsmRecordDlg::Taken() {
  TTaken taken;
  taken.HasActive = Active().State != TCheckState::Grayed;
  taken.Active = Active().Checked();
  taken.HasName = NameField().Text != kSeveral;
  taken.HasDescription = DescriptionField().Text != kSeveral;
  return taken;
}
