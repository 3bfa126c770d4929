#include "server/plugins/text_action_bridge.h"

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "base/debug_out.h"
#include "base/registry_values.h"
#include "compat/library_loader.h"
#include "server/dispatch/dispatch_thread.h"
#include "server/dispatch/reply_address.h"
#include "server/server_options.h"
#include "setupmodel/user_list.h"
#include "setupmodel/users.h"

using namespace TaviAPI_Namespace;

namespace {

using compat::BindSymbol;

std::mutex g_usersLock;
std::vector<std::pair<std::string, int64_t>> g_users;

TTextServerLibrary LoadTextServerLibrary() {
  TTextServerLibrary library{};
  void* module = compat::LoadLibrary("libTRAVO.so");
  if (module == nullptr) return library;
  BindSymbol(module, "TRAVO_Initialize", library.Initialize);
  BindSymbol(module, "TRAVO_NewSettings", library.NewSettings);
  BindSymbol(module, "TRAVO_DistributeAction", library.DistributeAction);
  BindSymbol(module, "TRAVO_Destroy", library.Destroy);
  BindSymbol(module, "halcyra_travo_takes_actions", library.TakesActions);
  return library;
}

}  // namespace

const TTextServerLibrary& TextServerLibrary() {
  static const TTextServerLibrary library = LoadTextServerLibrary();
  return library;
}

void TRAVOServer::Initialize(CDispatchThread& dispatcher) {
  const TTextServerLibrary& library = TextServerLibrary();
  if (library.Initialize != nullptr) library.Initialize(&dispatcher, OnTextAction);
  if (library.DistributeAction != nullptr) m_relay.Start(library.DistributeAction);
}

void TRAVOServer::Destroy() {
  m_relay.Stop();
  const TTextServerLibrary& library = TextServerLibrary();
  if (library.Destroy != nullptr) library.Destroy();
}

void TRAVOServer::DistributeAction(CTaviMessage* message, bool fromTextServer) {
  const TTextServerLibrary& library = TextServerLibrary();
  if (message == nullptr || library.DistributeAction == nullptr) return;
  const int32_t origin = fromTextServer ? 1 : 0;
  if (library.TakesActions != nullptr && !library.TakesActions(origin)) return;
  // The text form is written on the relay's thread; the action is not changed
  // any more once it is carried out.
  if (m_relay.PostMessage(message, origin)) return;
  char text[CTextActionRelay::kTextFormSize];
  size_t length = 0;
  if (CTextActionRelay::WriteTextForm(message, text, length)) {
    library.DistributeAction(text, static_cast<int32_t>(length), origin);
  }
}

TRAVOServer& TextActionServer() {
  static TRAVOServer server;
  return server;
}

TRAVOSettingsRecord MakeTRAVOSettingsRecord(const TTaviTRAVOSettings& settings) {
  TRAVOSettingsRecord record{};
  record.TCPPort = static_cast<uint32_t>(settings.TCPPort);
  record.TCPEnabled = settings.TCPEnabled;
  record.TCPSendReply = settings.TCPSendReply;
  record.TCPBinaryReplyDownwardsCompatible = false;
  record.TCPBinaryIntelByteOrder = true;
  record.SendAllActions = settings.SendAllActions;
  // The second group is never read; it goes with fixed values.
  record.UDPPort = travo::kDefaultTCPPort;
  record.UDPEnabled = false;
  record.UDPSendReply = true;
  record.UDPBinaryReplyDownwardsCompatible = false;
  record.UDPBinaryIntelByteOrder = true;
  record.UDPSendAllActions = true;
  record.CommandTerminationChars = settings.CommandTerminationChars.c_str();
  record.FormatReceivedActions = settings.FormatReceivedActions.c_str();
  record.FormatBinaryReply = travo::kDefaultFormatBinaryReply;
  record.FormatASCIIReply = settings.FormatASCIIReply.c_str();
  record.ActionFilterIn = settings.ActionFilterIn.c_str();
  record.ActionFilterOut = settings.ActionFilterOut.c_str();
  record.MaxTCPConnections = static_cast<uint32_t>(settings.MaxTCPConnections);
  return record;
}

void ApplyTRAVOSettings(const TTaviTRAVOSettings& settings) {
  const TTextServerLibrary& library = TextServerLibrary();
  if (library.NewSettings == nullptr) return;
  // Actions carried out before the new settings are shown under the old ones.
  TextActionServer().DrainActions();
  const TRAVOSettingsRecord record = MakeTRAVOSettingsRecord(settings);
  library.NewSettings(&record);
}

std::string TextActionUserName() {
  char name[256];
  if (ReadRegistryString(kServerOptionsKey, kTextActionUserValue, name, sizeof(name))) return name;
  return kDefaultTextActionUser;
}

void KeepTextActionUsers(CUserList& users) {
  std::vector<std::pair<std::string, int64_t>> kept;
  {
    CAutoLock<CUserList> lock(users);
    for (int32_t i = 0; i < users.Count(); ++i) {
      if (CGeneralUser* user = users.Get(i)) kept.emplace_back(user->GetName(), user->GetUserID());
    }
  }
  std::lock_guard<std::mutex> lock(g_usersLock);
  g_users.swap(kept);
}

bool FindTextActionUser(const std::string& name, int64_t& id) {
  std::lock_guard<std::mutex> lock(g_usersLock);
  for (const auto& [userName, userId] : g_users) {
    if (UserNamesEqual(userName, name)) {
      id = userId;
      return true;
    }
  }
  return false;
}

bool OnTextAction(void* user, const char* text, int32_t length) {
  auto* dispatcher = static_cast<CDispatchThread*>(user);
  if (dispatcher == nullptr || text == nullptr || length <= 0) return false;
  int32_t error = 0;
  int32_t used = 0;
  CTaviMessage* message = CTaviMessage::CreateFromText(text, length, error, used);
  if (message == nullptr) return false;
  if (message->GetKind() != TAVI_KIND_ACTION) {
    message->Release();
    return false;
  }
  // The action goes with the rights of the configured setup user, never with
  // the server's own identity.
  const std::string name = TextActionUserName();
  int64_t sender = 0;
  if (!FindTextActionUser(name, sender)) {
    DebugOutError("Text action refused: no setup user \"%s\"\n", name.c_str());
    message->Release();
    return false;
  }
  message->SetSender(sender);
  SetReplyAddress(message, kTextServerSessionID);
  dispatcher->PostNormal(message);
  return true;
}
