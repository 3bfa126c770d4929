// The server dispatcher's operations on the link to the older matrix product.
#include <string>

#include "messages/actions/actions.h"
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/dispatch/server_dispatcher.h"
#include "setupmodel/qsm_servers.h"

using namespace TaviAPI_Namespace;

namespace {

// The server by name or id, the missing one filled in; null when not found.
template <class Action>
CQsmIIServer* IdentifyServer(CDispatchSetup& setup, Action& action) {
  CQsmIIServerList* servers = setup.QsmServers();
  if (servers == nullptr) return nullptr;
  return static_cast<CQsmIIServer*>(CIfaceServerDispatcher::IdentifyRessource(
      *servers, action.QsmServerName(), action.QsmServerID(), [&](int32_t id) { action.SetQsmServerID(id); },
      [&](const std::string& name) { action.SetQsmServerName(name.c_str()); }));
}

// The event of the server by its own name or its reference, the missing one
// filled in; false when not found.
template <class Action>
bool IdentifyEvent(CQsmIIServer& server, Action& action) {
  const std::string name = action.QsmEventName();
  const int32_t ref = action.QsmEventRef();
  bool found = false;
  server.EventTypes().ForEach([&](CQsmIIEventTyp& event) {
    if (found) return;
    if (!name.empty() ? event.GetEventName() == name : event.GetEventTypeID() == ref) {
      found = true;
      if (!name.empty()) {
        action.SetQsmEventRef(event.GetEventTypeID());
      } else {
        action.SetQsmEventName(event.GetEventName().c_str());
      }
    }
  });
  return found;
}

template <class Action>
bool Identify(CDispatchSetup& setup, Action& action) {
  CQsmIIServer* server = IdentifyServer(setup, action);
  return server != nullptr && IdentifyEvent(*server, action);
}

}  // namespace

bool CIfaceServerDispatcher::QsmEvent(CAction& action) {
  const bool found = action.GetTypeId() == CActStartQsmEvent::TypeId
                         ? Identify(Setup(), static_cast<CActStartQsmEvent&>(action))
                         : Identify(Setup(), static_cast<CActStopQsmEvent&>(action));
  if (!found) return false;
  if (Services().HasQsmLink()) {
    action.AddRef();
    Services().ToQsmLink(&action);
  }
  return true;
}

bool CIfaceServerDispatcher::QsmServerDisconnect(CAction& action) {
  if (IdentifyServer(Setup(), static_cast<CActQsmServerDisconnect&>(action)) == nullptr) return false;
  action.AddRef();
  Services().ToQsmLink(&action);
  return true;
}
