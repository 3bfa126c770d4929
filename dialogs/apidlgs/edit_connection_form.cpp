#include "dialogs/apidlgs/edit_connection_form.h"

#include "dialogs/apidlgs/apidlgs_text.h"
#include "dialogs/apidlgs/logon_controls.h"

TFrmEditConnection::TFrmEditConnection() : TFormPresenter("TFrmEditConnection") {
  TFormState& f = Form();
  f.Caption = ApiDlgsString(ApiDlgsText::PropertiesCaption);
  f.Border = TBorderStyle::Sizeable;
  f.Position = TFormPosition::OwnerCenter;
  f.ClientWidth = 363;
  f.ClientHeight = 362;

  f.Add<TPanelState>("PanelName").Layout = TLayout::Columns;
  f.Add<TImageState>("Image1", "PanelName").Icon = TStandardIcon::Computer;
  auto& name = f.Add<TEditState>("edConnectionName", "PanelName");
  name.Text = ApiDlgsString(ApiDlgsText::NoName);
  name.ReadOnly = true;
  name.TabStop = false;
  name.Bold = true;
  AddLogonControls(f, "", ApiDlgsText::ViaLanProperties);
  auto& ok = f.Add<TButtonState>("BtnOk");
  ok.Caption = ApiDlgsString(ApiDlgsText::Ok);
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {0, 0, 75, 25};
  auto& cancel = f.Add<TButtonState>("BtnCancel");
  cancel.Caption = ApiDlgsString(ApiDlgsText::Cancel);
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {0, 0, 75, 25};
  f.DefaultButton = "BtnOk";
  f.CancelButton = "BtnCancel";
  f.ActiveControl = "edAddress";

  On("RBConnectLocal", TEventKind::Click, [this](TFormEvent&) { TypeClick(true, false); });
  On("RBConnectViaLAN", TEventKind::Click, [this](TFormEvent&) { TypeClick(false, false); });
  On("RBConnectViaModem", TEventKind::Click, [this](TFormEvent&) { TypeClick(false, true); });
  On("cbSavePassword", TEventKind::Click, [this](TFormEvent&) { SavePasswordClick(); });
  On("BtnDialUpSettings", TEventKind::Click, [this](TFormEvent&) { DialUpSettingsClick(); });
}

void TFrmEditConnection::TypeClick(bool local, bool modem) {
  Form().Get<TButtonState>("BtnDialUpSettings").Enabled = modem;
  if (!modem) Form().Get<TEditState>("edAddress").Enabled = !local;
}

void TFrmEditConnection::SavePasswordClick() {
  Form().Get<TEditState>("edPassword").Enabled = Form().Get<TCheckBoxState>("cbSavePassword").Checked();
}

void TFrmEditConnection::DialUpSettingsClick() {
  TDialUpSettings settings = DialUp;
  if (DialUpLinks().EditDialUpSettings(settings)) DialUp = settings;
}
