#include "dialogs/apidlgs/remote_connection.h"

#include <algorithm>

#include "dialogs/apidlgs/apidlgs_text.h"
#include "dialogs/apidlgs/client_api.h"
#include "dialogs/apidlgs/connect_result.h"
#include "dialogs/apidlgs/connections_registry.h"
#include "dialogs/apidlgs/edit_connection_form.h"
#include "dialogs/apidlgs/password_dialog.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_state.h"
#include "dialogs/common/string_table.h"

namespace {

constexpr char kAddress[] = "Address";
constexpr char kUserName[] = "UserName";
constexpr char kSavePassword[] = "ConfigBool";
constexpr char kAutoConnect[] = "AutoConnect";
constexpr char kDigest[] = "ConfigState";
constexpr char kType[] = "ConnectionType";
constexpr char kDialUpEntry[] = "DialUpEntryname";
constexpr char kDialUpRetries[] = "DialUpRetries";
constexpr char kDialUpDelay[] = "DialUpDelay";
constexpr size_t kDigestLength = 32;
constexpr int32_t kMostDialUpValue = 999;  // attempts and seconds
// What the password edit of the properties form shows for a saved password.
constexpr char kSavedPasswordMask[] = "**********";

int32_t ReadBounded(const TConnectionsRegistry& registry, const std::string& section, const char* ident,
                    int32_t fallback, int32_t low, int32_t high) {
  return std::clamp(registry.ReadInteger(section, ident, fallback), low, high);
}

std::string DialUpTextOf(const std::string& entry) {
  return FormatText(ApiDlgsString(ApiDlgsText::DialUpVia), {entry});
}

// Without the blanks and control characters around it.
std::string Trimmed(const std::string& text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  const auto first = std::find_if_not(text.begin(), text.end(), blank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

TNewConnectionInput NewConnectionInputOf(const TFormState& wizard, const TDialUpSettings& dialUp) {
  TNewConnectionInput input;
  input.Name = wizard.Get<TEditState>("edConnectionName").Text;
  input.Address = wizard.Get<TEditState>("edAddress").Text;
  input.UserName = wizard.Get<TEditState>("edUsername").Text;
  input.Password = wizard.Get<TEditState>("edPassword").Text;
  input.SavePassword = wizard.Get<TCheckBoxState>("cbSavePassword").Checked();
  if (wizard.Get<TRadioButtonState>("RBConnectLocal").Checked)
    input.ConnectionType = ConnectionType::Local;
  else if (wizard.Get<TRadioButtonState>("RBConnectViaLAN").Checked)
    input.ConnectionType = ConnectionType::Lan;
  else if (wizard.Get<TRadioButtonState>("RBConnectViaModem").Checked)
    input.ConnectionType = ConnectionType::DialUp;
  input.DialUpEntry = dialUp.Entry;
  input.DialUpAttempts = dialUp.Attempts;
  input.DialUpDelay = dialUp.Delay;
  return input;
}

TRemoteConnection::TRemoteConnection(TRemoteConnectionList& list, const std::string& name) : m_list(list) {
  const TConnectionsRegistry& registry = list.Registry();
  Name = name;
  Address = registry.ReadString(name, kAddress, "");
  UserName = registry.ReadString(name, kUserName, "");
  PasswordDigest = registry.ReadString(name, kDigest, "");
  SavePassword = ReadBounded(registry, name, kSavePassword, 0, 0, 1) != 0;
  AutoConnect = ReadBounded(registry, name, kAutoConnect, 0, 0, 1) != 0;
  if (PasswordDigest.size() != kDigestLength) SavePassword = false;
  if (!SavePassword) PasswordDigest.clear();
  ConnectionType = ReadBounded(registry, name, kType, ConnectionType::Local, ConnectionType::Local, ConnectionType::DialUp);
  DialUp = std::make_unique<TDialUpConnection>(*this);
  if (ConnectionType == ConnectionType::DialUp) {
    DialUp->Entry = registry.ReadString(name, kDialUpEntry, "");
    DialUp->Attempts = ReadBounded(registry, name, kDialUpRetries, 5, 0, kMostDialUpValue);
    DialUp->Delay = ReadBounded(registry, name, kDialUpDelay, 10, 0, kMostDialUpValue);
    DialUpText = DialUpTextOf(DialUp->Entry);
  }
  Connected = false;
}

TRemoteConnection::TRemoteConnection(TRemoteConnectionList& list, const TNewConnectionInput& wizard) : m_list(list) {
  Name = wizard.Name;
  Address = wizard.Address;
  UserName = wizard.UserName;
  PasswordDigest = ::PasswordDigest(list.ClientApi(), wizard.Password);
  SavePassword = wizard.SavePassword;
  AutoConnect = false;
  DialUp = std::make_unique<TDialUpConnection>(*this);
  if (!SavePassword) PasswordDigest.clear();
  ConnectionType = std::clamp(wizard.ConnectionType, ConnectionType::Local, ConnectionType::DialUp);
  if (ConnectionType == ConnectionType::Local) Address = "localhost";
  if (ConnectionType == ConnectionType::DialUp) {
    DialUp->Entry = wizard.DialUpEntry;
    DialUp->Attempts = std::clamp(wizard.DialUpAttempts, 0, kMostDialUpValue);
    DialUp->Delay = std::clamp(wizard.DialUpDelay, 0, kMostDialUpValue);
  }
  Connected = false;
  DialUpText = DialUpTextOf(DialUp->Entry);
}

TRemoteConnection::~TRemoteConnection() {
  if (Connected && ConnectionType == ConnectionType::DialUp) DialUp->HangUp();
}

void TRemoteConnection::Save(TRemoteConnectionList& list) {
  const TConnectionsRegistry& registry = list.Registry();
  registry.WriteString(Name, kAddress, Address);
  registry.WriteString(Name, kUserName, UserName);
  registry.WriteInteger(Name, kSavePassword, SavePassword ? 1 : 0);
  registry.WriteInteger(Name, kAutoConnect, AutoConnect ? 1 : 0);
  registry.WriteString(Name, kDigest, SavePassword ? PasswordDigest : std::string());
  registry.WriteInteger(Name, kType, ConnectionType);
  if (ConnectionType == ConnectionType::DialUp) {
    registry.WriteString(Name, kDialUpEntry, DialUp->Entry);
    registry.WriteInteger(Name, kDialUpRetries, DialUp->Attempts);
    registry.WriteInteger(Name, kDialUpDelay, DialUp->Delay);
  } else {
    for (const char* ident : {kDialUpEntry, kDialUpRetries, kDialUpDelay}) registry.DeleteKey(Name, ident);
  }
}

std::string TRemoteConnection::TypeText() const {
  switch (ConnectionType) {
    case ConnectionType::Local: return ApiDlgsString(ApiDlgsText::TypeLocal);
    case ConnectionType::Lan: return ApiDlgsString(ApiDlgsText::TypeLan);
    case ConnectionType::DialUp: return DialUpText;
    default: return {};
  }
}

bool TRemoteConnection::Connect(int32_t& handle, int32_t kind, TRemoteConnectionList& list) {
  if (Connected) {
    DialogServices().MessageDialog(
        {TMessageType::Confirmation, "", ApiDlgsString(ApiDlgsText::AlreadyConnected), ButtonOk, 0});
    return false;
  }
  IClientApi& api = list.ClientApi();
  std::string digest = PasswordDigest.substr(0, kDigestLength);
  std::string secondUser;
  std::string secondDigest;
  if (!SavePassword) {
    TTaviAPIDlgs_PasswordDialog dialog;
    dialog.Model().Prepare(UserName);
    if (DialogServices().ShowModal(dialog) != ModalResult::Ok) return false;
    const TPasswordAnswer answer = dialog.Model().Answer();
    UserName = answer.UserName;
    digest = ::PasswordDigest(api, answer.Password);
    SavePassword = answer.SavePassword;
    PasswordDigest = SavePassword ? digest : std::string();
    if (answer.Expanded && !Trimmed(answer.SecondUserName).empty()) {
      secondUser = answer.SecondUserName;
      secondDigest = ::PasswordDigest(api, answer.SecondPassword);
    }
    Save(list);
  }
  if (ConnectionType == ConnectionType::DialUp && !DialUp->Establish()) return false;

  int32_t created = 0;
  int32_t result = ConnectResult::OtherFailure;
  if (!api.Create(kind, &created, Name.c_str(), Address.c_str(), UserName.c_str(), digest.c_str(), secondUser.c_str(),
                  secondDigest.c_str())) {
    // No client was made: nothing to destroy.
    ShowConnectFailure(result);
    handle = 0;
    return false;
  }
  handle = created;
  if (!api.Connect(kind, created, &result) || result != ConnectResult::Connected) {
    ShowConnectFailure(result);
    api.Destroy(kind, created);
    handle = 0;  // the destroyed client's handle is never left for the host
    return false;
  }
  ClientHandle = created;
  ClientKind = kind;
  Connected = true;
  return true;
}

bool TRemoteConnection::Disconnect(int32_t& handle, int32_t kind) {
  if (!Connected) return false;
  if (ConnectionType == ConnectionType::DialUp) DialUp->HangUp();
  IClientApi& api = m_list.ClientApi();
  api.Disconnect(kind, handle);
  api.Destroy(kind, handle);
  Connected = false;
  return true;
}

void TRemoteConnection::OnLinkLost() {
  int32_t handle = ClientHandle;
  Disconnect(handle, ClientKind);
}

bool TRemoteConnection::EditProperties(TRemoteConnectionList& list) {
  TFrmEditConnection form;
  TFormState& f = form.Form();
  f.Get<TEditState>("edConnectionName").Text = Name;
  f.Get<TEditState>("edAddress").Text = Address;
  f.Get<TEditState>("edUsername").Text = UserName;
  auto& password = f.Get<TEditState>("edPassword");
  password.Text = Trimmed(PasswordDigest).empty() ? std::string() : kSavedPasswordMask;
  password.Modified = false;
  f.Get<TCheckBoxState>("cbSavePassword").SetChecked(SavePassword);
  password.Enabled = SavePassword;
  f.Get<TRadioButtonState>("RBConnectViaModem").Enabled = RasAvailable();
  // Every connection's dial-up settings, so a connection switched to the
  // modem starts from its own values (5 attempts, 10 seconds when new).
  form.DialUp = {DialUp->Entry, DialUp->Attempts, DialUp->Delay};
  switch (ConnectionType) {
    case ConnectionType::Local:
      f.CheckRadio("RBConnectLocal");
      f.Get<TEditState>("edAddress").Enabled = false;
      break;
    case ConnectionType::Lan: f.CheckRadio("RBConnectViaLAN"); break;
    case ConnectionType::DialUp:
      f.CheckRadio("RBConnectViaModem");
      f.Get<TButtonState>("BtnDialUpSettings").Enabled = RasAvailable();
      break;
    default: break;
  }
  if (DialogServices().ShowModal(form) != ModalResult::Ok) return false;

  Name = f.Get<TEditState>("edConnectionName").Text;
  Address = f.Get<TEditState>("edAddress").Text;  // a local connection keeps the address shown
  UserName = f.Get<TEditState>("edUsername").Text;
  if (password.Modified) PasswordDigest = ::PasswordDigest(list.ClientApi(), password.Text);
  SavePassword = f.Get<TCheckBoxState>("cbSavePassword").Checked();
  if (!SavePassword) PasswordDigest.clear();
  if (f.Get<TRadioButtonState>("RBConnectLocal").Checked)
    ConnectionType = ConnectionType::Local;
  else if (f.Get<TRadioButtonState>("RBConnectViaLAN").Checked)
    ConnectionType = ConnectionType::Lan;
  else
    ConnectionType = ConnectionType::DialUp;
  if (ConnectionType == ConnectionType::DialUp) {
    DialUp->Entry = form.DialUp.Entry;
    DialUp->Attempts = std::clamp(form.DialUp.Attempts, 0, kMostDialUpValue);
    DialUp->Delay = std::clamp(form.DialUp.Delay, 0, kMostDialUpValue);
    DialUpText = DialUpTextOf(DialUp->Entry);
  }
  Save(list);
  return true;
}
