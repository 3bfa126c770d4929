#include "dialogs/apidlgs/logon_controls.h"

#include "dialogs/apidlgs/apidlgs_text.h"
#include "dialogs/apidlgs/password_dialog.h"
#include "dialogs/common/form_state.h"

namespace {

TEditState& AddLabelled(TFormState& form, const std::string& parent, const std::string& label, uint32_t text,
                        const std::string& edit) {
  auto& caption = form.Add<TLabelState>(label, parent);
  caption.Caption = ApiDlgsString(text);
  caption.FocusControl = edit;
  return form.Add<TEditState>(edit, parent);
}

}  // namespace

void AddLogonControls(TFormState& f, const std::string& parent, uint32_t lanCaption) {
  AddLabelled(f, parent, "LabelAddress", ApiDlgsText::AddressLabel, "edAddress");
  AddLabelled(f, parent, "LabelUsername", ApiDlgsText::UserNameLabel, "edUsername").MaxLength = kPasswordEditLength;
  auto& password = AddLabelled(f, parent, "LabelPassword", ApiDlgsText::PasswordLabel, "edPassword");
  password.MaxLength = kPasswordEditLength;
  password.PasswordChar = '*';
  f.Add<TCheckBoxState>("cbSavePassword", parent).Caption = ApiDlgsString(ApiDlgsText::SavePassword);
  auto& autoConnect = f.Add<TCheckBoxState>("cbAutoConnect", parent);
  autoConnect.Caption = ApiDlgsString(ApiDlgsText::AutoConnect);
  autoConnect.Visible = false;
  f.Add<TGroupBoxState>("GBConnectionType", parent).Caption = ApiDlgsString(ApiDlgsText::ConnectionTypeGroup);
  f.Add<TRadioButtonState>("RBConnectLocal", "GBConnectionType").Caption = ApiDlgsString(ApiDlgsText::LocalConnection);
  auto& lan = f.Add<TRadioButtonState>("RBConnectViaLAN", "GBConnectionType");
  lan.Caption = ApiDlgsString(lanCaption);
  lan.Checked = true;
  f.Add<TRadioButtonState>("RBConnectViaModem", "GBConnectionType").Caption = ApiDlgsString(ApiDlgsText::ViaModem);
  auto& dialUp = f.Add<TButtonState>("BtnDialUpSettings", "GBConnectionType");
  dialUp.Caption = ApiDlgsString(ApiDlgsText::DialUpSettings);
  dialUp.Enabled = false;
}
