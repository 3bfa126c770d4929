// The server dispatcher's operations on the system, its users and rights, the
// clients' clocks and rescans, and server redundancy.
#include <cstring>

#include "base/debug_out.h"
#include "base/time_stamp.h"
#include "messages/actions/actions.h"
#include "server/bridges/redirect_resources.h"
#include "server/dispatch/camera_priority.h"
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_thread.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/resource_init_file.h"
#include "server/dispatch/resource_predicates.h"
#include "server/dispatch/server_dispatcher.h"
#include "setupmodel/right_profile.h"

using namespace TaviAPI_Namespace;

namespace {

// OPC items of the client logins.
constexpr int32_t kOPCItemClientLogin = 0x00010010;
constexpr int32_t kOPCItemClientLogout = 0x00010020;
// SystemError of camera priority control naming the user whose locks end.
constexpr int32_t kPriorityErrorCode = 10000;
constexpr int32_t kPriorityErrorSubCode = 12;
constexpr size_t kPriorityUserFrom = 19;
constexpr size_t kPriorityUserTail = 6;
constexpr size_t kPriorityTextMin = 25;
// The client type of the I/O program.
constexpr int32_t kClientTypeIO = 1;

}  // namespace

bool CIfaceServerDispatcher::SystemStarted(CAction& /*action*/) {
  ProcessResourceInitFile(Setup());
  return true;
}

bool CIfaceServerDispatcher::ImportDialUp(CAction& /*action*/) {
  Services().ImportDialUpServers();
  return true;
}

bool CIfaceServerDispatcher::RedirectResource(CAction& action) {
  auto& redirect = static_cast<CActRedirectResource&>(action);
  RedirectResources().SetRedirection(redirect.ResourceType(), redirect.OldNumber(), redirect.NewNumber());
  return true;
}

bool CIfaceServerDispatcher::UserLogin(CAction& action) {
  CDispatchUser* user = Setup().Users().FindByName(static_cast<CActUserLogin&>(action).User1());
  if (user != nullptr && user->GetUserKind() == USER_KIND_CLIENT) {
    NotifyOPC(0, kOPCItemClientLogin, static_cast<int32_t>(user->GetUserID()), 0);
  }
  return true;
}

bool CIfaceServerDispatcher::UserLogout(CAction& action) {
  CDispatchUser* client = Setup().Users().FindByName(static_cast<CActUserLogout&>(action).User1());
  if (client == nullptr || client->GetUserKind() != USER_KIND_CLIENT) return true;
  NotifyOPC(0, kOPCItemClientLogout, static_cast<int32_t>(client->GetUserID()), 0);
  TKameraPrioServer& priority = KameraPrioServer();
  if (client->GetClientType() != kClientTypeIO || !priority.IsEnabled()) return true;
  Setup().Users().ForEachUser([&](CDispatchUser& user) {
    if (user.GetUserKind() == USER_KIND_INTERFACE && user.GetInterfaceType() == INTERFACE_TAVITEL &&
        user.GetClientLogin() == client) {
      priority.Control().ReleaseCamera(PrioControl::User(user.GetUserID()));
    }
  });
  return true;
}

bool CIfaceServerDispatcher::TimeRangeEnded(CAction& action) {
  return static_cast<CActTimeRangeEnded&>(action).ID() != -1;
}

bool CIfaceServerDispatcher::ChangeRightProfile(CAction& action) {
  auto& change = static_cast<CActChangeRightProfile&>(action);
  std::string userName = change.UserName();
  int64_t userId = change.UserID();
  CDispatchUser* user = IdentifyUser(userName, userId);
  if (user == nullptr) return false;
  std::string profileName = change.ProfileName();
  int32_t profileId = change.ProfileID();
  CRightProfile* profile = nullptr;
  if (!profileName.empty() || profileId != 0) {
    profile = dynamic_cast<CRightProfile*>(
        IdentifyRessource(Setup().Ressources().RightProfiles(), profileName, profileId));
    if (profile == nullptr) return false;
  }
  user->SetActiveRightProfile(profile, profile == nullptr);
  Replace<CActChangeRightProfile>(action, userId, userName.c_str(), profileId, profileName.c_str());
  return true;
}

bool CIfaceServerDispatcher::RestoreRightProfile(CAction& action) {
  auto& restore = static_cast<CActRestoreRightProfile&>(action);
  std::string name = restore.UserName();
  int64_t id = restore.UserID();
  CDispatchUser* user = IdentifyUser(name, id);
  if (user == nullptr) return false;
  user->SetActiveRightProfile(nullptr, true);
  Replace<CActRestoreRightProfile>(action, id, name.c_str());
  return true;
}

bool CIfaceServerDispatcher::DisconnectUser(CAction& action) {
  auto& disconnect = static_cast<CActDisconnectUser&>(action);
  std::string name = disconnect.UserName();
  int64_t id = disconnect.UserID();
  CDispatchUser* user = IdentifyUser(name, id);
  if (user == nullptr || !IsClientPresent(user)) return false;
  // The server's own request (no sender) keeps the administrator it names.
  const int64_t admin = action.GetSender() != 0 ? action.GetSender() : disconnect.AdminID();
  Replace<CActDisconnectUser>(action, id, name.c_str(), admin, disconnect.Reason().c_str());
  user->DisconnectAll();
  return true;
}

bool CIfaceServerDispatcher::SystemError(CAction& action) {
  auto& error = static_cast<CActSystemError&>(action);
  TKameraPrioServer& priority = KameraPrioServer();
  const std::string& text = error.ErrorText();
  if (priority.IsEnabled() && error.ErrorCode() == kPriorityErrorCode &&
      error.ErrorSubCode() == kPriorityErrorSubCode && text.size() > kPriorityTextMin) {
    const std::string name = text.substr(kPriorityUserFrom, text.size() - kPriorityUserTail - kPriorityUserFrom);
    if (CDispatchUser* user = Setup().Users().FindByName(name)) {
      priority.Control().ReleaseCamera(PrioControl::User(user->GetUserID()));
    }
  }
  Replace<CActSystemError>(action, action.GetSender(), error.ErrorCode(), error.ErrorSubCode(), text.c_str());
  m_thread.CountReport(COUNTER_SERVER_1);
  return true;
}

bool CIfaceServerDispatcher::SystemWarning(CAction& action) {
  auto& warning = static_cast<CActSystemWarning&>(action);
  Replace<CActSystemWarning>(action, action.GetSender(), warning.WarningCode(), warning.WarningSubCode(),
                             warning.WarningText().c_str());
  m_thread.CountReport(COUNTER_SERVER_2);
  return true;
}

void CIfaceServerDispatcher::ForEachPresentEntry(const std::function<CAction*(CDispatchUser&)>& build) {
  Setup().Users().ForEachUser([&](CDispatchUser& user) {
    if (!IsClientPresent(&user)) return;
    if (CAction* request = build(user)) {
      request->SetSender(0);
      user.Send(request);
    }
  });
}

bool CIfaceServerDispatcher::SyncTimeRequest(CAction& action) {
  const bool devices = static_cast<CActSyncTimeRequest&>(action).InformDevices();
  ForEachPresentEntry([&](CDispatchUser& user) -> CAction* {
    return new CActSyncTimeRequestToClient(user.GetUserID(), user.GetUserName().c_str(), devices);
  });
  return true;
}

bool CIfaceServerDispatcher::SyncTimeSetTime(CAction& action) {
  auto& set = static_cast<CActSyncTimeSetTime&>(action);
  const TQsmNativeDateTime when = set.DateAndTime();
  const bool devices = set.InformDevices();
  ForEachPresentEntry([&](CDispatchUser& user) -> CAction* {
    return new CActSyncTimeSetTimeClient(user.GetUserID(), user.GetUserName().c_str(), devices, when);
  });
  return true;
}

bool CIfaceServerDispatcher::SyncTimeSetTimeActual(CAction& action) {
  auto* set = new CActSyncTimeSetTime(GetCurrentTimeStamp(), static_cast<CActSyncTimeSetTimeActual&>(action).InformDevices());
  const bool done = SyncTimeSetTime(*set);
  set->Release();
  return done;
}

bool CIfaceServerDispatcher::RescannRequest(CAction& action) {
  const bool devices = static_cast<CActRescannRequest&>(action).InformDevices();
  ForEachPresentEntry([&](CDispatchUser& user) -> CAction* {
    return new CActRescannRequestToClient(user.GetUserID(), user.GetUserName().c_str(), devices);
  });
  return true;
}

// SyncTimeRequestToClient, SyncTimeSetTimeClient, RescannRequestToClient: the
// client by name or id; to the client when it is logged in.
bool CIfaceServerDispatcher::ToClient(CAction& action) {
  std::string name;
  int64_t id = 0;
  auto lookup = [&](auto& typed) {
    name = typed.ClientName();
    id = typed.ClientID();
    return IdentifyUser(name, id);
  };
  CDispatchUser* client = nullptr;
  CAction* filled = nullptr;
  switch (action.GetTypeId()) {
    case CActSyncTimeRequestToClient::TypeId: {
      auto& typed = static_cast<CActSyncTimeRequestToClient&>(action);
      client = lookup(typed);
      if (client == nullptr || !IsClientPresent(client)) return false;
      filled = Replace<CActSyncTimeRequestToClient>(action, id, name.c_str(), typed.InformDevices());
      break;
    }
    case CActSyncTimeSetTimeClient::TypeId: {
      auto& typed = static_cast<CActSyncTimeSetTimeClient&>(action);
      client = lookup(typed);
      if (client == nullptr || !IsClientPresent(client)) return true;
      filled = Replace<CActSyncTimeSetTimeClient>(action, id, name.c_str(), typed.InformDevices(), typed.DateAndTime());
      break;
    }
    case CActRescannRequestToClient::TypeId: {
      auto& typed = static_cast<CActRescannRequestToClient&>(action);
      client = lookup(typed);
      if (client == nullptr || !IsClientPresent(client)) return true;
      filled = Replace<CActRescannRequestToClient>(action, id, name.c_str(), typed.InformDevices());
      break;
    }
    default:
      return false;
  }
  SendTo(*client, *filled);
  return true;
}

bool CIfaceServerDispatcher::ActionByName(CAction& /*action*/) {
  DebugOutError("Recursive named actions are not allowed!\n");
  return false;
}

bool CIfaceServerDispatcher::CustomAction(CAction& action) {
  auto& custom = static_cast<CActCustomAction&>(action);
  Services().KVRCustomAction(custom.CustomInt(), custom.CustomText());
  return true;
}

bool CIfaceServerDispatcher::RedChangeMaster(CAction& action) {
  auto& change = static_cast<CActRedChangeMaster&>(action);
  Services().ChangeMaster(change.NewMaster(), change.DisconnectIOClients());
  return true;
}
