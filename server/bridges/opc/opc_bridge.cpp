#include "server/bridges/opc/opc_bridge.h"

#include <mutex>
#include <shared_mutex>
#include <string>

#include "base/debug_out.h"
#include "base/registry_values.h"
#include "messages/actions/actions.h"
#include "server/dispatch/dispatch_thread.h"
#include "server/opc_calls.h"
#include "server/server_options.h"

using namespace TaviAPI_Namespace;

namespace {

// Held shared while a callback uses the dispatcher, exclusively to change it.
std::shared_mutex g_dispatcherLock;
CDispatchThread* g_dispatcher = nullptr;

int64_t ToId(const OPCUserId& user) {
  return static_cast<int64_t>((static_cast<uint64_t>(user.High) << 32) | user.Low);
}

std::string AnonymousUserName() {
  char name[256] = {};
  if (ReadRegistryString(kServerOptionsKey, kOPCAnonymousUserValue, name, sizeof name)) return name;
  return kOPCAnonymousUserDefault;
}

// The sender of what the client causes: its own id, or for a client that did
// not log on the id of the anonymous user; false when there is none.
bool SenderOf(CDispatchThread& dispatcher, const OPCUserId* user, int64_t& sender) {
  sender = user != nullptr ? ToId(*user) : 0;
  if (sender != 0) return true;
  const std::string name = AnonymousUserName();
  if (dispatcher.FindUserID(name.c_str(), sender) && sender != 0) return true;
  DebugOutError("OPC: write without logon refused, no user '%s'\n", name.c_str());
  return false;
}

// Gives the message the sender and posts it; releases it when there is none.
bool Post(CDispatchThread& dispatcher, const OPCUserId* user, CTaviMessage* message) {
  int64_t sender = 0;
  if (!SenderOf(dispatcher, user, sender)) {
    message->Release();
    return false;
  }
  message->SetSender(sender);
  dispatcher.PostNormal(message);
  return true;
}

}  // namespace

void SetCurrentDispatcher(CDispatchThread* dispatcher) {
  std::unique_lock<std::shared_mutex> lock(g_dispatcherLock);
  g_dispatcher = dispatcher;
}

void ClearCurrentDispatcher(CDispatchThread* dispatcher) {
  std::unique_lock<std::shared_mutex> lock(g_dispatcherLock);
  if (g_dispatcher == dispatcher) g_dispatcher = nullptr;
}

CAction* BuildItemWriteAction(uint32_t resource, uint32_t code, int32_t value) {
  const auto r = static_cast<int32_t>(resource);
  switch (code) {
    case OPC_CODE_CAMERA_SENSOR:
      if (value == 0 || value == 1) return new CActVSArmed(r, value == 1);
      return new CActVSAlarmExtern(r);
    case OPC_CODE_CAMERA_POSITION:
      if (value < 0) return new CActDefaultPosCallUp(r);
      return new CActPrePosCallUp(r, value);
    case OPC_CODE_CAMERA_TOUR:
      if (value == 0) return new CActCameraTourStop(r);
      return new CActCameraTourStart(r, value < 0 ? 0 : value, "");
    case OPC_CODE_MONITOR_CAMERA:
      if (value == 0) return new CActClearVideoOutput(r);
      return new CActCrossSwitch(value, r, 0);
    case OPC_CODE_MONITOR_CYCLE:
      if (value == 0) return new CActCameraCycleStop(r);
      return new CActCameraCycleStart(r, value < 0 ? 0 : value, "");
    case OPC_CODE_INPUT_STATE:
      if (value == 0 || value == 1) return new CActInputContact(r, value == 1);
      return new CActInputContactSabotage(r);
    case OPC_CODE_OUTPUT_STATE:
      if (value == 0) return new CActOpenContact(r);
      if (value == 1) return new CActCloseContact(r);
      return new CActAlternateContact(r, 500, 500);
    default:
      return nullptr;
  }
}

namespace opc_bridge {

bool OPCWriteItemCallback(const OPCUserId* user, const uint32_t* key, const int32_t* value) {
  std::shared_lock<std::shared_mutex> lock(g_dispatcherLock);
  if (g_dispatcher == nullptr || key == nullptr || value == nullptr) return false;
  CAction* action = BuildItemWriteAction(key[0], key[1], value[0]);
  if (action == nullptr) return false;
  return Post(*g_dispatcher, user, action);
}

bool OPCActionTextCallback(const OPCUserId* user, const char* text) {
  std::shared_lock<std::shared_mutex> lock(g_dispatcherLock);
  if (g_dispatcher == nullptr || text == nullptr) return false;
  int32_t error = 0;
  int32_t used = 0;
  CTaviMessage* message =
      CTaviMessage::CreateFromText(text, static_cast<int32_t>(std::char_traits<char>::length(text)), error, used);
  if (message == nullptr) return false;
  if (message->GetKind() != 1) {
    message->Release();
    return false;
  }
  return Post(*g_dispatcher, user, message);
}

bool OPCUserLoginCallback(OPCUserId* user, const char* name, const char* password) {
  std::shared_lock<std::shared_mutex> lock(g_dispatcherLock);
  if (g_dispatcher == nullptr || user == nullptr) return false;
  int64_t id = 0;
  if (!g_dispatcher->CheckLogin(id, name, password)) return false;
  user->Low = static_cast<uint32_t>(static_cast<uint64_t>(id));
  user->High = static_cast<uint32_t>(static_cast<uint64_t>(id) >> 32);
  return true;
}

}  // namespace opc_bridge

const OPCServerCallbacks& OPCBridgeCallbacks() {
  static const OPCServerCallbacks callbacks{&opc_bridge::OPCWriteItemCallback, &opc_bridge::OPCActionTextCallback,
                                            &opc_bridge::OPCUserLoginCallback};
  return callbacks;
}

void StartOPCBridge() { CallOPCStartServer(&OPCBridgeCallbacks()); }

void StopOPCBridge() { CallOPCStopServer(); }
