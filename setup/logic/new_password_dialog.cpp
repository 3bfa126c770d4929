#include "setup/logic/new_password_dialog.h"

#include "dialogs/common/utf_text.h"
#include "setup/toolkit/form_building.h"

namespace {

constexpr char kPassword[] = "NP_E_Password";
constexpr char kVerify[] = "NP_E_PasswordVerify";

size_t Characters(const std::string& text) { return Utf8ToUtf16(text).size(); }

}  // namespace

TNewPasswordDlg::TNewPasswordDlg() : TFormPresenter(kNewPasswordDialogName) {
  TFormState& form = Form();
  form.Caption = "New password";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 300;
  for (auto [name, label, caption] : {std::tuple{kPassword, "NP_L_Password", "Password:"},
                                      std::tuple{kVerify, "NP_L_PasswordVerify", "Password verify:"}}) {
    AddCaptioned<TLabelState>(form, label, "", caption).FocusControl = name;
    form.Add<TEditState>(name).PasswordChar = '*';
    const std::string control = name;
    On(name, TEventKind::KeyPress, [this, control](TFormEvent& event) {
      // A printable character beyond the limit is not taken, unless it replaces a selection.
      const auto& edit = Form().Get<TEditState>(control);
      if (event.Key >= 32 && edit.SelLength == 0 && Characters(edit.Text) >= kMaxCharacters) event.Key = 0;
    });
    On(name, TEventKind::Change, [this, control](TFormEvent&) {
      auto& edit = Form().Get<TEditState>(control);
      std::u16string text = Utf8ToUtf16(edit.Text);
      if (text.size() > kMaxCharacters) {
        text.resize(kMaxCharacters);
        edit.Text = Utf16ToUtf8(text);
      }
      PasswordChange();
    });
  }
  auto& ok = AddCaptioned<TButtonState>(form, "NP_BT_Ok", "", "&OK");
  ok.ModalResult = ModalResult::Ok;
  ok.Enabled = false;
  AddCaptioned<TButtonState>(form, "NP_BT_Cancel", "", "&Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "NP_BT_Ok";
  form.CancelButton = "NP_BT_Cancel";
}

const std::string& TNewPasswordDlg::Password() const { return Form().Get<TEditState>(kPassword).Text; }

void TNewPasswordDlg::FormActivate() {
  Form().Get<TEditState>(kPassword).Text.clear();
  Form().Get<TEditState>(kVerify).Text.clear();
  Form().ActiveControl = kPassword;
  Form().Get<TButtonState>("NP_BT_Ok").Enabled = false;
}

void TNewPasswordDlg::PasswordChange() {
  const std::string& password = Form().Get<TEditState>(kPassword).Text;
  Form().Get<TButtonState>("NP_BT_Ok").Enabled = !password.empty() && password == Form().Get<TEditState>(kVerify).Text;
}
