#include "setup/app/main_lists.h"

#include <cstdio>
#include <string>

#include "setup/devices/new_entry_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/dialog_manager.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/reference_checks.h"
#include "setup/toolkit/reference_removals.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"

namespace {

namespace Text {
constexpr uint32_t RemoveUser = 10054;
constexpr uint32_t RemoveClient = 10056;
constexpr uint32_t NotConfigured = 10076;
constexpr uint32_t Modified = 10078;
constexpr uint32_t DeleteUserQuestion = 10502;
constexpr uint32_t DependencyQuestion = 10504;
constexpr uint32_t Delete = 10966;
}  // namespace Text

constexpr int64_t kSysAdminID = 1;
constexpr int32_t kUserManagerRight = 0x1;

std::string Formatted(uint32_t id, const std::string& value) {
  const std::string format = TaviSetString(id);
  std::string text;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format.compare(i, 2, "%s") == 0) {
      text += value;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

bool AskDelete(const std::string& name, uint32_t detailId) {
  return ShowMessageDialog(TMessageType::Confirmation, TaviSetString(Text::Delete), name, TaviSetString(detailId),
                           ButtonsYesNo, ModalResult::No) == ModalResult::Yes;
}

void SetupListColumns(TListViewState& list, std::initializer_list<std::pair<const char*, int>> columns) {
  list.Columns.clear();
  for (auto [caption, width] : columns) list.Columns.push_back({caption, width});
  list.ReadOnly = true;
}

// Refills rows inside one update of the list with the user list locked; the
// row of selectID is selected, focused and brought into view.
template <class Row>
void Refill(TListViewState& list, CUserList& users, int64_t selectID, Row row) {
  list.BeginUpdate();
  list.Clear();
  TListItem* chosen = nullptr;
  users.ForEachUser([&](CGeneralUser& entry) {
    TListItem* item = row(entry);
    if (item && selectID != 0 && entry.GetUserID() == selectID) chosen = item;
  });
  if (chosen) {
    list.SelectOnly(chosen);
    chosen->Focused = true;
    list.MakeVisible(chosen);
  }
  list.EndUpdate();
}

}  // namespace

std::string EntryStatusText(const CGeneralUser& entry) {
  if (!entry.IsConfigured()) return TaviSetString(Text::NotConfigured);
  if (entry.IsModified()) return TaviSetString(Text::Modified);
  return {};
}

bool RemoveUserGuarded(CUserList& users, CGeneralUser* user, bool quiet) {
  if (!user) return false;
  std::vector<std::pair<CUser*, CSecondUser*>> dependencies;
  users.ForEachUser([&](CGeneralUser& entry) {
    if (&entry == user || entry.GetKind() != USER_KIND_OPERATOR) return;
    auto* other = dynamic_cast<CUser*>(&entry);
    if (!other) return;
    if (CSecondUser* second = other->SecondUsers().FindByID(user->GetUserID())) dependencies.emplace_back(other, second);
  });
  for (auto [other, second] : dependencies) {
    if (!quiet) {
      const int answer = ShowMessageDialog(TMessageType::Confirmation, TaviSetString(TaviSetText::Caption),
                                           Formatted(Text::DeleteUserQuestion, user->GetName()),
                                           Formatted(Text::DependencyQuestion, other->GetName()), ButtonsYesNo,
                                           ModalResult::No);
      if (answer != ModalResult::Yes) return false;
    }
    other->SecondUsers().RemoveElement(second);
    second->Release();
  }
  return users.RemoveUser(user);
}

// --- clients ---------------------------------------------------------------

CQX_MainListViewClients::CQX_MainListViewClients(TFormPresenter& form, CQX_SetupObjectManager& manager,
                                                 const TMainListDialogs& dialogs)
    : CQX_ListViewAndButtons(form, "MF_LV_Clients", false, true, "MF_B_AddClient", "MF_B_ConfigureClient",
                             "MF_B_RemoveClient"),
      m_manager(manager),
      m_dialogs(dialogs) {
  SetupListColumns(*ListView, {{"Type", 150}, {"Name", 250}, {"Status", 120}});
}

void CQX_MainListViewClients::ShowRow(TListItem& item, CKC0_SO_Client& client) {
  item.Caption = ClientTypeDisplayName(client.GetClientType());
  item.SubItems = {client.GetName(), EntryStatusText(client)};
  item.StateIndex = client.IsEnabled() ? 0 : -1;
  item.Data = &client;
}

void CQX_MainListViewClients::Fill(int64_t selectID) {
  if (!m_manager.Setup) {
    ListView->Clear();
    return;
  }
  Refill(*ListView, m_manager.Setup->Users(), selectID, [&](CGeneralUser& entry) -> TListItem* {
    if (entry.GetKind() != USER_KIND_CLIENT) return nullptr;
    auto* client = dynamic_cast<CKC0_SO_Client*>(&entry);
    if (!client) return nullptr;
    TListItem& item = ListView->Add();
    ShowRow(item, *client);
    return &item;
  });
}

CKC0_SO_Client* CQX_MainListViewClients::SelectedClient() const {
  TListItem* item = ListView->Selected();
  return item ? static_cast<CKC0_SO_Client*>(item->Data) : nullptr;
}

int64_t CQX_MainListViewClients::SelectedID() const {
  CKC0_SO_Client* client = SelectedClient();
  return client ? client->GetUserID() : 0;
}

int CQX_MainListViewClients::Add() {
  if (!IsEnabled() || !AddButton->Enabled || !m_manager.Setup) return 0;
  CServerSetupObject& setup = *m_manager.Setup;
  auto dialog = std::make_unique<TTQX_DlgNewUser>(LastClientType, true, DeviceText::NewClient, &setup.Users());
  for (int32_t type : {CLIENT_TYPE_IO, CLIENT_TYPE_KEYBOARD}) AddTypeChoice(*dialog, ClientTypeDisplayName(type), type);
  TTQX_DlgNewUser& entry = *dialog;
  CQX_DialogManager manager(std::move(dialog));
  if (manager.ShowModal() != ModalResult::Ok) return 0;
  LastClientType = entry.ChosenType;
  const int64_t id = setup.Users().NextFreeID();
  CKC0_SO_Client* client = nullptr;
  if (entry.ChosenType == CLIENT_TYPE_IO) {
    client = new CTIO_SO_Client(&setup, id, entry.EnteredName(), "", "");
  } else if (entry.ChosenType == CLIENT_TYPE_KEYBOARD) {
    client = new CTK_SO_Client(&setup, id, entry.EnteredName(), "", "");
  }
  if (!client || !setup.Users().AddUser(client, true)) return 0;
  TListItem& item = ListView->Add();
  ShowRow(item, *client);
  ListView->SelectOnly(&item);
  ListView->MakeVisible(&item);
  Form.Form().ActiveControl = ListView->Name;
  return 1;
}

int CQX_MainListViewClients::Configure() {
  if (!IsEnabled() || !EditButton->Enabled || !m_manager.Setup) return 0;
  CKC0_SO_Client* client = SelectedClient();
  if (!client) return 0;
  int result = 0;
  if (client->GetClientType() == CLIENT_TYPE_IO) {
    TFormPresenter* dialog = m_dialogs.IOClientDialog ? m_dialogs.IOClientDialog() : nullptr;
    if (!dialog) return 0;
    CurrentIOClient() = client;
    result = DialogServices().ShowModal(*dialog);
  } else if (client->GetClientType() == CLIENT_TYPE_KEYBOARD) {
    if (!m_dialogs.KeyboardClientDialog) return 0;
    CQX_DialogManager manager(m_dialogs.KeyboardClientDialog(*client));
    result = manager.ShowModal();
  }
  if (result == ModalResult::Ok) {
    if (TListItem* item = ListView->Selected()) ShowRow(*item, *client);
    Form.Form().ActiveControl = ListView->Name;
  }
  return result;
}

int CQX_MainListViewClients::Remove() {
  if (!IsEnabled() || !RemoveButton->Enabled || !m_manager.Setup) return 0;
  CKC0_SO_Client* client = SelectedClient();
  if (!client) return 0;
  if (!AskDelete(client->GetName(), Text::RemoveClient)) return 0;
  CServerSetupObject& setup = *m_manager.Setup;
  int answer = 1;
  if (client->GetClientType() == CLIENT_TYPE_IO) {
    answer = CheckClientInProfiles(setup, client);
    if (answer != ModalResult::Cancel && answer != ModalResult::YesToAll) answer = CheckClientReferences(setup, client);
    if (answer == ModalResult::Cancel || answer == ModalResult::No) return answer;
    DialogServices().SetBusyCursor(true);
    RemoveClientWithInterfaces(setup, client);
    DialogServices().SetBusyCursor(false);
  } else {
    setup.Users().RemoveUser(client);
  }
  Fill(0);
  return 1;
}

// --- users -----------------------------------------------------------------

CQX_MainListViewUser::CQX_MainListViewUser(TFormPresenter& form, CQX_SetupObjectManager& manager,
                                           const TMainListDialogs& dialogs, std::function<bool()> connected)
    : CQX_ListViewAndButtons(form, "MF_LV_Users", false, true, "MF_BT_AddUser", "MF_BT_ConfigureUser",
                             "MF_BT_RemoveUser"),
      m_manager(manager),
      m_dialogs(dialogs),
      m_connected(std::move(connected)) {
  SetupListColumns(*ListView, {{"Name", 400}, {"Status", 120}});
}

void CQX_MainListViewUser::Fill(int64_t selectID) {
  if (!m_manager.Setup) return;
  Refill(*ListView, m_manager.Setup->Users(), selectID, [&](CGeneralUser& entry) -> TListItem* {
    if (entry.GetKind() != USER_KIND_OPERATOR && entry.GetKind() != USER_KIND_SYSADMIN) return nullptr;
    TListItem& item = ListView->Add();
    item.Caption = entry.GetName();
    item.SubItems = {EntryStatusText(entry)};
    item.Data = &entry;
    return &item;
  });
}

CGeneralUser* CQX_MainListViewUser::SelectedUser() const {
  TListItem* item = ListView->Selected();
  return item ? static_cast<CGeneralUser*>(item->Data) : nullptr;
}

int64_t CQX_MainListViewUser::SelectedID() const {
  CGeneralUser* user = SelectedUser();
  return user ? user->GetUserID() : 0;
}

void CQX_MainListViewUser::UpdateButtons(bool enable) {
  EnableButton(AddButton, false);
  EnableButton(EditButton, false);
  EnableButton(RemoveButton, false);
  if (!enable || !m_connected()) return;
  const bool mayAdminister = m_manager.LoginMayAdministerUsers();
  const int64_t login = m_manager.LoginUserID;
  EnableButton(AddButton, mayAdminister);
  if (CGeneralUser* user = SelectedUser()) {
    const int64_t id = user->GetUserID();
    const bool manager = (user->GetAccessProfile() & kUserManagerRight) != 0;
    EnableButton(EditButton, id == login || login == kSysAdminID || (mayAdminister && !manager));
    EnableButton(RemoveButton, id != kSysAdminID && (login == kSysAdminID || (mayAdminister && !manager)));
  }
}

int CQX_MainListViewUser::Add() {
  if (!IsEnabled() || !AddButton->Enabled || !m_manager.Setup) return 0;
  CServerSetupObject& setup = *m_manager.Setup;
  auto dialog = std::make_unique<TTQX_DlgNewUser>(0, false, DeviceText::NewUser, &setup.Users());
  TTQX_DlgNewUser& entry = *dialog;
  CQX_DialogManager manager(std::move(dialog));
  if (manager.ShowModal() != ModalResult::Ok) return 0;
  auto* user = new CUser(&setup, setup.Users().NextFreeID(), entry.EnteredName(), "", "", "", "", -1, 513);
  if (!setup.Users().AddUser(user, true)) return 0;
  TListItem& item = ListView->Add();
  item.Caption = user->GetName();
  item.SubItems = {EntryStatusText(*user)};
  item.Data = static_cast<CGeneralUser*>(user);
  ListView->SelectOnly(&item);
  ListView->MakeVisible(&item);
  UpdateButtons(true);
  Form.Form().ActiveControl = ListView->Name;
  return 1;
}

int CQX_MainListViewUser::Configure() {
  if (!IsEnabled() || !EditButton->Enabled || !m_manager.Setup) return 0;
  CGeneralUser* user = SelectedUser();
  if (!user || !m_dialogs.UserDialog) return 0;
  TFormPresenter* dialog = m_dialogs.UserDialog(m_manager, *user);
  if (!dialog) return 0;
  if (DialogServices().ShowModal(*dialog) != ModalResult::Ok) return ModalResult::Cancel;
  TUserValues values = user->Values();
  values.Configured = true;
  values.Modified = true;
  user->TakeValues(values);
  if (TListItem* item = ListView->Selected()) item->SubItems = {TaviSetString(Text::Modified)};
  return 1;
}

int CQX_MainListViewUser::Remove() {
  if (!IsEnabled() || !RemoveButton->Enabled || !m_manager.Setup) return 0;
  CGeneralUser* user = SelectedUser();
  if (!user) return 0;
  if (!AskDelete(user->GetName(), Text::RemoveUser)) return 0;
  TListItem* item = ListView->Selected();
  if (!RemoveUserGuarded(m_manager.Setup->Users(), user, false)) return 0;
  ListView->Delete(*item);
  return 1;
}
