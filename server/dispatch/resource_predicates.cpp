#include "server/dispatch/resource_predicates.h"

#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/dispatch_user.h"
#include "server/dispatch/runtime_resources.h"
#include "server/server_options.h"
#include "setupmodel/resource_link.h"

CDispatchUser* FindOwnerLogin(CDispatchSetup& setup, int64_t ownerId) {
  if (ownerId == 0) return nullptr;
  return setup.Users().FindByAddress(ownerId);
}

CDispatchUser* ClientOf(CDispatchUser* interface_login) {
  if (interface_login == nullptr) return nullptr;
  CDispatchUser* client = interface_login->GetClientLogin();
  return client != nullptr ? client : interface_login;
}

bool IsClientPresent(const CDispatchUser* client) {
  return client != nullptr && (client->IsVirtualClient() || client->IsLoggedIn());
}

namespace {
bool OwnerUsable(CDispatchSetup& setup, int64_t ownerId, CDispatchUser** client_out) {
  CDispatchUser* iface = FindOwnerLogin(setup, ownerId);
  CDispatchUser* client = ClientOf(iface);
  if (client_out != nullptr) *client_out = client;
  return iface != nullptr && iface->IsUserEnabled() && client->IsUserEnabled();
}

bool IsRoutingLine(const TRessource& resource) {
  if (auto* input = dynamic_cast<const CServerVideoInput*>(&resource)) return input->RoutingLine.load();
  if (auto* output = dynamic_cast<const CServerVideoOutput*>(&resource)) return output->RoutingLine.load();
  return false;
}
}  // namespace

bool IsUsable(CDispatchSetup& setup, const TRessource& resource) {
  return resource.IsEnabled() && OwnerUsable(setup, resource.GetOwnerID(), nullptr);
}

bool IsPresent(CDispatchSetup& setup, const TRessource& resource) {
  CDispatchUser* client = nullptr;
  return resource.IsEnabled() && OwnerUsable(setup, resource.GetOwnerID(), &client) && IsClientPresent(client);
}

bool IsReachable(CDispatchSetup& setup, const TRessource& resource) {
  if (!IsPresent(setup, resource)) return false;
  if (!IsRoutingLine(resource)) return true;
  if (dynamic_cast<const TVideoOutput*>(&resource) != nullptr) return AllowUseVideoOutputs.load();
  return AllowUseVideoInputs.load();
}

bool IsLinkOwnerPresent(CDispatchSetup& setup, const TRessourceLink& link) {
  CDispatchUser* client = nullptr;
  return OwnerUsable(setup, link.GetOwnerID(), &client) && IsClientPresent(client);
}

namespace {
template <class Link>
Link* UsableLink(CDispatchSetup& setup, CServerVideoInput& camera, Link* link) {
  if (link == nullptr || !link->IsEnabled()) return nullptr;
  if (!IsUsable(setup, camera) || camera.RoutingLine.load()) return nullptr;
  return IsLinkOwnerPresent(setup, *link) ? link : nullptr;
}
}  // namespace

TVideoInputLink* GetPtzLink(CDispatchSetup& setup, CServerVideoInput& camera) {
  TVideoInputLink* link = nullptr;
  camera.GetPTZLink(link);
  return UsableLink(setup, camera, link);
}

TVideoSensor* GetSensorLink(CDispatchSetup& setup, CServerVideoInput& camera) {
  TVideoSensor* sensor = nullptr;
  camera.GetSensor(sensor);
  return UsableLink(setup, camera, sensor);
}

namespace {
// Published by the dispatcher thread while a list answers a query.
CDispatchSetup* g_askingSetup = nullptr;
TSessionID g_askingSession = 0;
}  // namespace

CAskingSession::CAskingSession(CDispatchSetup* setup, TSessionID session) {
  g_askingSetup = setup;
  g_askingSession = session;
}

CAskingSession::~CAskingSession() {
  g_askingSetup = nullptr;
  g_askingSession = 0;
}

bool AskerMayUse(int32_t right, int32_t number) {
  if (g_askingSetup == nullptr || g_askingSession == 0) return false;
  const auto kind = static_cast<TResourceRight>(right);
  CDispatchUserList& users = g_askingSetup->Users();
  if (CDispatchUser* user = FindSessionUser(users, g_askingSession); user != nullptr && user->MayUse(kind, number)) {
    return true;
  }
  CDispatchUser* second = FindSecondUser(users, g_askingSession);
  return second != nullptr && second->MayUse(kind, number);
}
