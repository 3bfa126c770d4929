#include "dialogs/apidlgs/new_connection_form.h"

#include "dialogs/apidlgs/apidlgs_text.h"
#include "dialogs/apidlgs/logon_controls.h"
#include "dialogs/apidlgs/remote_connection_list.h"

namespace {

constexpr int kNamePage = 0;
constexpr int kLogonPage = 1;

TButtonState& AddButton(TFormState& form, const std::string& name, uint32_t text) {
  auto& button = form.Add<TButtonState>(name, "PanelBottom");
  button.Caption = ApiDlgsString(text);
  button.Bounds = {0, 0, 75, 25};
  return button;
}

}  // namespace

TNewConnectionForm::TNewConnectionForm(TRemoteConnectionList& list)
    : TFormPresenter("TNewConnectionForm"), m_list(list) {
  TFormState& f = Form();
  f.Caption = ApiDlgsString(ApiDlgsText::WizardCaption);
  f.Border = TBorderStyle::Sizeable;
  f.Position = TFormPosition::OwnerCenter;
  f.ClientWidth = 513;
  f.ClientHeight = 315;

  f.Add<TPanelState>("PanelMain").Layout = TLayout::Columns;
  auto& picture = f.Add<TImageState>("Image1", "PanelMain");
  picture.Icon = TStandardIcon::Computer;
  picture.Size = 48;
  auto& notebook = f.Add<TPageControlState>("Notebook", "PanelMain");
  notebook.ShowTabs = false;

  f.Add<TTabSheetState>("PageName", "Notebook");
  auto& info = f.Add<TLabelState>("LabelInfo", "PageName");
  info.Caption = ApiDlgsString(ApiDlgsText::WizardInfo);
  info.WordWrap = true;
  auto& nameLabel = f.Add<TLabelState>("LabelName", "PageName");
  nameLabel.Caption = ApiDlgsString(ApiDlgsText::WizardNameLabel);
  nameLabel.FocusControl = "edConnectionName";
  f.Add<TEditState>("edConnectionName", "PageName");

  f.Add<TTabSheetState>("PageLogon", "Notebook");
  AddLogonControls(f, "PageLogon", ApiDlgsText::ViaLan);

  f.Add<TPanelState>("PanelBottom");
  AddButton(f, "BtnBwd", ApiDlgsText::Back).Enabled = false;
  AddButton(f, "BtnFwd", ApiDlgsText::Forward).Enabled = false;
  AddButton(f, "BtnCancel", ApiDlgsText::Cancel).ModalResult = ModalResult::Cancel;
  f.DefaultButton = "BtnFwd";
  f.CancelButton = "BtnCancel";

  On("BtnFwd", TEventKind::Click, [this](TFormEvent&) { ForwardClick(); });
  On("BtnBwd", TEventKind::Click, [this](TFormEvent&) { BackClick(); });
  On("edConnectionName", TEventKind::Change, [this](TFormEvent&) { NameChange(); });
  On("edAddress", TEventKind::Change, [this](TFormEvent&) { AddressRule(); });
  for (const char* radio : {"RBConnectLocal", "RBConnectViaLAN", "RBConnectViaModem"})
    On(radio, TEventKind::Click, [this](TFormEvent&) { RadioRule(); });
  On("cbSavePassword", TEventKind::Click, [this](TFormEvent&) { SavePasswordRule(); });
  On("cbAutoConnect", TEventKind::Click, [this](TFormEvent&) { AutoConnectRule(); });
  On("BtnDialUpSettings", TEventKind::Click, [this](TFormEvent&) { DialUpSettingsClick(); });

  for (const char* edit : {"edAddress", "edUsername", "edPassword"}) f.Get<TEditState>(edit).Text.clear();
  notebook.ActivePage = kNamePage;
  f.Get<TButtonState>("BtnFwd").Enabled = !f.Get<TEditState>("edConnectionName").Text.empty();
  RadioRule();
  SavePasswordRule();
  AutoConnectRule();
  f.ActiveControl = "edConnectionName";
}

bool TNewConnectionForm::OnPage(int page) const { return Form().Get<TPageControlState>("Notebook").ActivePage == page; }

TNewConnectionInput TNewConnectionForm::Input() const { return NewConnectionInputOf(Form(), m_dialUp); }

void TNewConnectionForm::NameChange() {
  if (OnPage(kNamePage))
    Form().Get<TButtonState>("BtnFwd").Enabled = !Form().Get<TEditState>("edConnectionName").Text.empty();
}

void TNewConnectionForm::ForwardClick() {
  TFormState& f = Form();
  if (OnPage(kLogonPage)) {
    Close(ModalResult::Ok);
    return;
  }
  if (!m_list.IsNameFree(f.Get<TEditState>("edConnectionName").Text, -1)) return;
  f.Get<TPageControlState>("Notebook").ActivePage = kLogonPage;
  f.ActiveControl = "edAddress";
  f.Get<TButtonState>("BtnBwd").Enabled = true;
  f.Get<TButtonState>("BtnFwd").Enabled = f.Get<TRadioButtonState>("RBConnectLocal").Checked;
}

void TNewConnectionForm::BackClick() {
  TFormState& f = Form();
  if (!OnPage(kLogonPage)) return;
  f.Get<TPageControlState>("Notebook").ActivePage = kNamePage;
  f.ActiveControl = "edConnectionName";
  f.Get<TButtonState>("BtnBwd").Enabled = false;
  f.Get<TButtonState>("BtnFwd").Enabled = true;
}

void TNewConnectionForm::AddressRule() {
  if (!OnPage(kLogonPage)) return;
  TFormState& f = Form();
  f.Get<TButtonState>("BtnFwd").Enabled =
      f.Get<TRadioButtonState>("RBConnectLocal").Checked || !f.Get<TEditState>("edAddress").Text.empty();
}

void TNewConnectionForm::RadioRule() {
  TFormState& f = Form();
  f.Get<TButtonState>("BtnDialUpSettings").Enabled = f.Get<TRadioButtonState>("RBConnectViaModem").Checked;
  f.Get<TEditState>("edAddress").Enabled = !f.Get<TRadioButtonState>("RBConnectLocal").Checked;
  AddressRule();
}

void TNewConnectionForm::SavePasswordRule() {
  TFormState& f = Form();
  const bool save = f.Get<TCheckBoxState>("cbSavePassword").Checked();
  f.Get<TEditState>("edPassword").Enabled = save;
  f.Get<TLabelState>("LabelPassword").Enabled = save;
  if (save) f.ActiveControl = "edPassword";
}

void TNewConnectionForm::AutoConnectRule() {
  TFormState& f = Form();
  auto& save = f.Get<TCheckBoxState>("cbSavePassword");
  if (f.Get<TCheckBoxState>("cbAutoConnect").Checked()) {
    if (!save.Checked()) {
      save.SetChecked(true);
      SavePasswordRule();
    }
    save.Enabled = false;
  } else {
    save.Enabled = true;
  }
}

void TNewConnectionForm::DialUpSettingsClick() {
  TDialUpSettings settings = m_dialUp;
  if (DialUpLinks().EditDialUpSettings(settings)) m_dialUp = settings;
}
