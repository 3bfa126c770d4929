// The server dispatcher's operations on the link to the older matrix product.
#include <string>

#include "messages/actions/actions.h"
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/server_dispatcher.h"
#include "setupmodel/qsm_servers.h"

using namespace TaviAPI_Namespace;

namespace {

// The server by name or id; null when not found.
CQsmIIServer* IdentifyServer(CDispatchSetup& setup, std::string& name, int32_t& id) {
  CQsmIIServerList* servers = setup.QsmServers();
  if (servers == nullptr) return nullptr;
  return static_cast<CQsmIIServer*>(CIfaceServerDispatcher::IdentifyRessource(*servers, name, id));
}

// The event of the server: by its name without regard to case when one is
// given, else by its reference; only the missing one of name and ref is
// filled in. False when not found.
bool IdentifyEvent(CQsmIIServer& server, std::string& name, int32_t& ref) {
  if (!name.empty()) {
    auto* event = static_cast<CQsmIIEventTyp*>(TRessourceList::FindEntryOf(server.EventTypes(), &server, name));
    if (event == nullptr) return false;
    ref = event->GetEventTypeID();
    return true;
  }
  bool found = false;
  server.EventTypes().ForEach([&](CQsmIIEventTyp& event) {
    if (found || event.GetEventTypeID() != ref) return;
    found = true;
    name = event.GetEventName();
  });
  return found;
}

// Server and event of a start or stop request, filled in; false when either is missing.
template <class Action>
bool Identify(CDispatchSetup& setup, Action& action, std::string& server, int32_t& serverId, std::string& event,
              int32_t& ref) {
  server = action.QsmServerName();
  serverId = action.QsmServerID();
  event = action.QsmEventName();
  ref = action.QsmEventRef();
  CQsmIIServer* found = IdentifyServer(setup, server, serverId);
  return found != nullptr && IdentifyEvent(*found, event, ref);
}

}  // namespace

bool CIfaceServerDispatcher::QsmEvent(CAction& action) {
  std::string server;
  std::string event;
  int32_t serverId = 0;
  int32_t ref = 0;
  CAction* filled = nullptr;
  if (action.GetTypeId() == CActStartQsmEvent::TypeId) {
    auto& start = static_cast<CActStartQsmEvent&>(action);
    if (!Identify(Setup(), start, server, serverId, event, ref)) return false;
    filled = Replace<CActStartQsmEvent>(action, serverId, server.c_str(), ref, event.c_str(), start.QsmStartKind(),
                                        start.QsmInt1(), start.QsmInt2(), start.QsmBlob().c_str());
  } else {
    auto& stop = static_cast<CActStopQsmEvent&>(action);
    if (!Identify(Setup(), stop, server, serverId, event, ref)) return false;
    filled = Replace<CActStopQsmEvent>(action, serverId, server.c_str(), ref, event.c_str(), stop.IgnoreRefs());
  }
  if (Services().HasQsmLink()) {
    filled->AddRef();
    Services().ToQsmLink(filled);
  }
  return true;
}

bool CIfaceServerDispatcher::QsmServerDisconnect(CAction& action) {
  auto& disconnect = static_cast<CActQsmServerDisconnect&>(action);
  std::string name = disconnect.QsmServerName();
  int32_t id = disconnect.QsmServerID();
  if (IdentifyServer(Setup(), name, id) == nullptr) return false;
  CAction* filled = Replace<CActQsmServerDisconnect>(action, id, disconnect.QsmDBGUID(), name.c_str());
  filled->AddRef();
  Services().ToQsmLink(filled);
  return true;
}
