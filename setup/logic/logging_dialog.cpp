#include "setup/logic/logging_dialog.h"

#include "setup/toolkit/form_building.h"
#include "setupmodel/log_settings.h"

namespace {

// The boxes and the flag each one shows.
struct TFlagBox {
  const char* Name;
  bool CSetupLogInfo::*Flag;
};

constexpr TFlagBox kBoxes[] = {
    {"LG_CB_LogIntoDB", &CSetupLogInfo::DB},
    {"LG_CB_InformUser", &CSetupLogInfo::User},
    {"LG_CB_InformTaviCom", &CSetupLogInfo::Com},
};

}  // namespace

TLoggingDlg::TLoggingDlg() : TFormPresenter(kLoggingDialogName) {
  TFormState& form = Form();
  form.Caption = "Logging settings";
  form.ClientWidth = 320;
  form.ClientHeight = 170;
  form.DefaultButton = "LG_BT_Ok";
  form.CancelButton = "LG_BT_Cancel";

  AddCaptioned<TLabelState>(form, "LG_L_Name", "", "Action:").FocusControl = "LG_E_Name";
  auto& name = form.Add<TEditState>("LG_E_Name");
  name.ReadOnly = true;
  name.Colour = TColour::ButtonFace;
  AddCaptioned<TCheckBoxState>(form, "LG_CB_LogIntoDB", "", "Log into database");
  AddCaptioned<TCheckBoxState>(form, "LG_CB_InformUser", "", "Notify user");
  AddCaptioned<TCheckBoxState>(form, "LG_CB_InformTaviCom", "", "Notify TaviCom");
  form.Add<TPanelState>("LG_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "LG_BT_Ok", "LG_P_Buttons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "LG_BT_Cancel", "LG_P_Buttons", "Cancel").ModalResult = ModalResult::Cancel;

  On("LG_BT_Ok", TEventKind::Click, [this](TFormEvent&) { Store(); });
}

void TLoggingDlg::EditOne(CSetupLogInfo& entry, std::string name) {
  m_entries = {&entry};
  m_name = std::move(name);
  m_several = false;
}

void TLoggingDlg::EditSeveral(std::vector<CSetupLogInfo*> entries) {
  m_entries = std::move(entries);
  m_name.clear();
  m_several = true;
}

void TLoggingDlg::FormShow() {
  Form().Get<TEditState>("LG_E_Name").Text = m_name;
  for (const TFlagBox& b : kBoxes) {
    size_t set = 0;
    for (const CSetupLogInfo* entry : m_entries) set += entry->*b.Flag ? 1 : 0;
    auto& box = Form().Get<TCheckBoxState>(b.Name);
    const bool mixed = m_several && set != 0 && set != m_entries.size();
    box.AllowGrayed = false;  // grey only as the program shows it
    box.State = mixed ? TCheckState::Grayed
                      : (set != 0 && set == m_entries.size() ? TCheckState::Checked : TCheckState::Unchecked);
  }
  Form().ActiveControl = "LG_CB_LogIntoDB";
}

void TLoggingDlg::Store() {
  for (const TFlagBox& b : kBoxes) {
    const auto& box = Form().Get<TCheckBoxState>(b.Name);
    if (box.State == TCheckState::Grayed) continue;
    for (CSetupLogInfo* entry : m_entries) entry->*b.Flag = box.Checked();
  }
}
