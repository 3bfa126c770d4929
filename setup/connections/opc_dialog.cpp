#include "setup/connections/opc_dialog.h"

#include "setup/connections/dialog_frame.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/message_dialogs.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr uint32_t kRunServiceAccount = 10560;
constexpr uint32_t kSeeDcomConfiguration = 10561;
constexpr uint32_t kFullAccessWarning = 10562;
constexpr uint32_t kFullAnonymousAccessWarning = 10563;
constexpr uint32_t kContinueAnyway = 10564;

}  // namespace

TTaviOpcDlg::TTaviOpcDlg(TConnectionSetupSource setup) : TFormPresenter(kOpcDialogName), m_setup(std::move(setup)) {
  TFormState& f = Form();
  SetUpConnectionDialog(f, "Halcyra OPC", 400, 230, "BtnOk", "BtnCancel");
  f.Add<TPanelState>("PnlTop").Layout = TLayout::Columns;
  f.Add<TImageState>("ImgOpc", "PnlTop").Icon = TStandardIcon::Computer;
  f.Add<TPanelState>("PnlOptions", "PnlTop");
  AddCaptioned<TCheckBoxState>(f, "CbOpcEnable", "PnlOptions", "&Enable OPC");
  AddCaptioned<TCheckBoxState>(f, "CbOpcAnonymousDcom", "PnlOptions", "Enable &anonymous access to DCOM server");
  AddCaptioned<TGroupBoxState>(f, "GbOpcNoLogin", "PnlOptions", "OPC clients without authorization have:");
  AddCaptioned<TRadioButtonState>(f, "RbOpcNoLoginNoRights", "GbOpcNoLogin", "&no access").Checked = true;
  AddCaptioned<TRadioButtonState>(f, "RbOpcNoLoginReadOnly", "GbOpcNoLogin", "&read only access");
  AddCaptioned<TRadioButtonState>(f, "RbOpcNoLoginReadWrite", "GbOpcNoLogin", "&full access");
  f.Add<TPanelState>("PnlButtons").Layout = TLayout::Columns;
  AddOkCancelButtons(f, "PnlButtons", "BtnOk", "&OK", "BtnCancel", "&Cancel");
  On("BtnOk", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

void TTaviOpcDlg::FormActivate() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  const TTaviOPCSettings& opc = setup->OPCSettings;
  TFormState& f = Form();
  f.Get<TCheckBoxState>("CbOpcEnable").SetChecked(opc.Active);
  f.Get<TCheckBoxState>("CbOpcAnonymousDcom").SetChecked(opc.DcomAnonymousAccess);
  f.CheckRadio(opc.GeneralWriteAccess  ? "RbOpcNoLoginReadWrite"
               : opc.GeneralReadAccess ? "RbOpcNoLoginReadOnly"
                                       : "RbOpcNoLoginNoRights");
}

void TTaviOpcDlg::OkClick() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  TTaviOPCSettings& opc = setup->OPCSettings;
  TFormState& f = Form();
  const bool active = f.Get<TCheckBoxState>("CbOpcEnable").Checked();
  const bool anonymous = f.Get<TCheckBoxState>("CbOpcAnonymousDcom").Checked();
  const bool full = f.Get<TRadioButtonState>("RbOpcNoLoginReadWrite").Checked;
  const bool readOnly = f.Get<TRadioButtonState>("RbOpcNoLoginReadOnly").Checked;
  if (active && !opc.Active) InfoDialogById(0, kRunServiceAccount, kSeeDcomConfiguration, ButtonsOK, ModalResult::None);
  if (full && !opc.GeneralWriteAccess &&
      ConfirmDialogById(0, anonymous ? kFullAnonymousAccessWarning : kFullAccessWarning, kContinueAnyway, ButtonsYesNo,
                        ModalResult::No) != ModalResult::Yes) {
    KeepOpen();
    return;
  }
  opc.Active = active;
  opc.DcomAnonymousAccess = anonymous;
  opc.GeneralReadAccess = readOnly || full;
  opc.GeneralWriteAccess = full;
}
