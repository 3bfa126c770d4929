#include "setup/connections/qsm_server_dialog.h"

#include "base/md5.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "setup/logic/new_password_dialog.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/qsm_servers.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr uint32_t kPasswordNeeded = 10145;

}  // namespace

TQsmIIServerDlg::TQsmIIServerDlg(const TFormRegistry& forms, TConnectionSetupSource setup)
    : TQsmRecordDlg(kQsmServerDialogName, "QUASMERE server settings", "MC_", "ServerName", "Server name:",
                    "MC_BT_Password", "Password ..."),
      m_forms(forms),
      m_setup(std::move(setup)) {
  On("MC_BT_Password", TEventKind::Click, [this](TFormEvent&) { PasswordClick(); });
  On("MC_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

void TQsmIIServerDlg::FormActivate() {
  m_passwordChanged = false;
  m_edited = nullptr;
  NewServer = nullptr;
  ActivateFields([](void* record) { return static_cast<CQsmIIServer*>(record)->IsEnabled(); });
  m_password.clear();
  if (Mode == TQsmEditMode::One && ListView != nullptr && ListView->Selected() != nullptr) {
    m_edited = static_cast<CQsmIIServer*>(ListView->Selected()->Data);
    if (m_edited != nullptr) {
      Active().SetChecked(m_edited->IsEnabled());
      NameField().Text = m_edited->GetName();
      DescriptionField().Text = m_edited->GetDescription();
      m_password = m_edited->GetPassword();
    }
  }
}

void TQsmIIServerDlg::PasswordClick() {
  auto* dialog = m_forms.FindAs<TNewPasswordDlg>(kNewPasswordDialogName);
  if (dialog == nullptr || DialogServices().ShowModal(*dialog) != ModalResult::Ok) return;
  TMD5Result digest;
  m_password = MD5Text(digest, dialog->Password().c_str());
  m_passwordChanged = true;
}

void TQsmIIServerDlg::OkClick() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  CQsmIIServerList& servers = setup->QsmIIServers;
  if (!NameAccepted([&](const std::string& name) {
        TRessource* other = servers.FindByName(name);
        return other != nullptr && other != m_edited;
      }))
    return;
  if (Mode != TQsmEditMode::Several && m_password.empty()) {
    Refuse(kPasswordNeeded, false);
    PasswordClick();
    return;
  }
  const TTaken taken = Taken();
  if (Mode == TQsmEditMode::New) {
    const int32_t id = TRessourceListEdit::NextGlobalID(servers);
    auto* server = new CQsmIIServer(servers.Context(), setup, &setup->QsmIIEventTypes, id, NameField().Text,
                                    DescriptionField().Text, Active().Checked(), m_password);
    if (servers.Add(server)) NewServer = server;
    else server->Release();
    return;
  }
  bool renamed = false;
  ForEachSelected([&](void* record) {
    auto* server = static_cast<CQsmIIServer*>(record);
    if (taken.HasActive) server->SetEnabled(taken.Active);
    if (taken.HasName && server->GetName() != NameField().Text) {
      server->SetName(NameField().Text);
      renamed = true;
    }
    if (m_passwordChanged) server->SetPassword(m_password);
    if (taken.HasDescription) server->SetDescription(DescriptionField().Text);
  });
  if (renamed) TRessourceListEdit::Resort(servers, true, false, false);
}
