// The server dispatcher's operations for matrix keyboards: the RK4 reset,
// camera locks of camera priority control and the keyboard initialisation.
#include <cstdio>
#include <string>

#include "messages/actions/actions.h"
#include "server/dispatch/camera_priority.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/resource_predicates.h"
#include "server/dispatch/runtime_resources.h"
#include "server/dispatch/server_dispatcher.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kRecordsPerSeq = 50;

// The interface with that id whose client is present; null otherwise.
CDispatchUser* PresentInterface(CDispatchSetup& setup, int64_t id) {
  CDispatchUser* iface = setup.Users().FindByAddress(id);
  if (iface == nullptr || iface->GetUserKind() != USER_KIND_INTERFACE) return nullptr;
  return IsClientPresent(ClientOf(iface)) ? iface : nullptr;
}

}  // namespace

// One initialisation record: the monitor's local number times the factor plus
// the camera number, as exactly width digits (higher digits cut off).
std::string MDaskInitRecord(int32_t localMonitor, int32_t camera, bool wide) {
  const int32_t limit = wide ? 9999 : 999;
  const int64_t factor = wide ? 10000 : 1000;
  const int width = wide ? 7 : 5;
  if (camera > limit || camera < 0) camera = 0;
  int64_t value = static_cast<int64_t>(localMonitor) * factor + camera;
  int64_t modulus = 1;
  for (int i = 0; i < width; ++i) modulus *= 10;
  value %= modulus;
  if (value < 0) value += modulus;
  char text[24];
  std::snprintf(text, sizeof(text), "%0*lld", width, static_cast<long long>(value));
  return text;
}

bool CIfaceServerDispatcher::RK4SystemReset(CAction& action) {
  auto& reset = static_cast<CActRK4SystemReset&>(action);
  std::string name = reset.ClientName();
  int64_t id = reset.ClientID();
  CDispatchUser* iface = IdentifyUser(name, id);
  if (iface == nullptr || iface->GetUserKind() != USER_KIND_INTERFACE ||
      iface->GetInterfaceType() != INTERFACE_BRILLAX3 || !IsClientPresent(ClientOf(iface)) ||
      !iface->IsUserEnabled()) {
    return false;
  }
  Replace<CActRK4SystemReset>(action, id, name.c_str());
  SendActivity(iface->GetUserID(), new CAtyRK4SystemReset(id));
  return true;
}

bool CIfaceServerDispatcher::MDaskLockCamera(CAction& action) {
  TKameraPrioServer& priority = KameraPrioServer();
  if (!priority.IsEnabled()) return false;
  auto& lock = static_cast<CActMDaskLockCamera&>(action);
  Replace<CActMDaskLockCamera>(action, action.GetSender(), lock.VideoInput());
  priority.Control().RequestCamera(PrioControl::User(action.GetSender()), PrioControl::Camera(lock.VideoInput()));
  return true;
}

bool CIfaceServerDispatcher::MDaskUnlockCamera(CAction& action) {
  TKameraPrioServer& priority = KameraPrioServer();
  if (!priority.IsEnabled()) return false;
  Replace<CActMDaskUnlockCamera>(action, action.GetSender());
  priority.Control().ReleaseCamera(PrioControl::User(action.GetSender()));
  return true;
}

bool CIfaceServerDispatcher::MDaskInitRequest(CAction& action) {
  auto& request = static_cast<CActMDaskInitRequest&>(action);
  if (request.Client() == 0) Replace<CActMDaskInitRequest>(action, action.GetSender());
  const int64_t client = request.Client() != 0 ? request.Client() : action.GetSender();
  CDispatchUser* keyboard = PresentInterface(Setup(), client);
  if (keyboard == nullptr) return false;
  if (keyboard->GetInterfaceType() == INTERFACE_HVX) return true;
  if (keyboard->GetInterfaceType() != INTERFACE_TAVITEL) return false;
  const bool wide = keyboard->GetKeyboardProtocol() == 1;
  const int64_t id = keyboard->GetUserID();
  std::string seq;
  int32_t records = 0;
  auto send = [&] {
    SendActivity(id, new CAtyMDaskInitSeq(id, seq.c_str()));
    seq.clear();
    records = 0;
  };
  for (const auto& [local, global] : keyboard->GetKeyboardVideoOutputs()) {
    auto* monitor = dynamic_cast<CServerVideoOutput*>(Setup().Ressources().VideoOutputs().FindByGlobalID(global));
    if (monitor == nullptr || !monitor->IsEnabled()) continue;
    int32_t camera = monitor->CurrentCamera.load();
    int32_t localCamera = 0;
    if (keyboard->FindLocalVideoInput(camera, localCamera)) camera = localCamera;
    seq += MDaskInitRecord(local, camera, wide);
    if (++records == kRecordsPerSeq) send();
  }
  send();
  return true;
}

bool CIfaceServerDispatcher::MDaskInitSeq(CAction& action) {
  auto& seq = static_cast<CActMDaskInitSeq&>(action);
  CAction* filled = &action;
  if (seq.Client() == 0) filled = Replace<CActMDaskInitSeq>(action, action.GetSender(), seq.Seq().c_str());
  const int64_t client = seq.Client() != 0 ? seq.Client() : action.GetSender();
  CDispatchUser* keyboard = PresentInterface(Setup(), client);
  if (keyboard == nullptr) return false;
  if (keyboard->GetInterfaceType() != INTERFACE_TAVITEL && keyboard->GetInterfaceType() != INTERFACE_HVX) {
    return false;
  }
  SendTo(*keyboard, *filled);
  return true;
}
