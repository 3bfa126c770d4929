/*
 * Builds Quasmere II servers and their event types from registry nodes and writes them back.
 * CQsmIIServerList turns a node into a server, whose own event type list then reads the child
 * "EventTypes" and creates items bound to that server. That list has the setup's list as its
 * parent, so a server that goes away first takes its types out of the parent and then releases its
 * own list. The node readers return null instead of a half-read object when a value is missing.
 */
#include "setupmodel/qsm_servers.h"

#include <vector>

#include "setupmodel/numbered_list.h"
#include "setupmodel/setup_values.h"

// ---- CQsmIIEventTyp ----

CQsmIIEventTyp::CQsmIIEventTyp(TRessourceOwner* owner, CQsmIIServer* server, int32_t eventTypeId,
                               std::string eventName, std::string description, bool enabled)
    : TRessource(owner, eventTypeId, eventTypeId, std::to_string(eventTypeId), std::move(description), enabled,
                 TRessourceKind::QsmIIEventTyp),
      m_server(server),
      m_eventName(std::move(eventName)) {}

void CQsmIIEventTyp::Save(TQsmRegNode& node) const {
  node.WriteInt("EventTypeID", GetEventTypeID());
  node.WriteString("Name", m_eventName);
  node.WriteString("Description", GetDescription());
  node.WriteBool("Enabled", IsEnabled());
}

// ---- CQsmIIEventTypList ----

CQsmIIEventTypList::CQsmIIEventTypList(TRessourceOwner* context, TSetupRessources* setup, CQsmIIServer* server,
                                       CQsmIIEventTypList* parent)
    : TRessourceList(context, setup, parent == nullptr, parent), m_server(server) {}

TRessource* CQsmIIEventTypList::CreateFromNode(const TQsmRegNode& node) {
  if (m_server == nullptr) return nullptr;
  int32_t id = 0;
  std::string name;
  std::string description;
  bool enabled = false;
  TSetupValueReader r(node);
  // The chain stops at the first value that cannot be read, so a node without "Enabled" gives no
  // event type at all, not a disabled one.
  if (!(r.Int("EventTypeID", id) && r.Text("Name", name) && r.Text("Description", description) &&
        r.Bool("Enabled", enabled)))
    return nullptr;
  return new CQsmIIEventTyp(Context(), m_server, id, std::move(name), std::move(description), enabled);
}

// The cast also fails for null, so null and resources of another kind are refused here; ItemAt
// casts without a check and relies on this.
bool CQsmIIEventTypList::Add(TRessource* resource) {
  return dynamic_cast<CQsmIIEventTyp*>(resource) != nullptr && TRessourceList::Add(resource);
}

// Scans in list order under the lock and returns the first match. Servers are compared by id, not
// by address, and names without regard to ASCII case.
TRessource* TRessourceList::FindEntryOf(TRessourceList& list, const TRessource* server, std::string_view name) {
  if (server == nullptr) return nullptr;
  TRessourceListLock lock(list);
  for (int32_t i = list.First(); i >= 0; i = list.Next(i)) {
    auto* type = dynamic_cast<CQsmIIEventTyp*>(list.At(i));
    if (type == nullptr || type->GetServer() == nullptr) continue;
    if (type->GetServer()->GetServerID() != server->GetGlobalID()) continue;
    if (CompareRegNames(type->GetEventName(), name) == 0) return type;
  }
  return nullptr;
}

// ---- CQsmIIServer ----

CQsmIIServer::CQsmIIServer(TRessourceOwner* owner, TSetupRessources* setup, CQsmIIEventTypList* eventTypes,
                           int32_t serverId, std::string name, std::string description, bool enabled,
                           std::string password)
    : TRessource(owner, serverId, serverId, std::move(name), std::move(description), enabled,
                 TRessourceKind::QsmIIServer),
      m_password(std::move(password)),
      m_eventTypes(owner, setup, this, eventTypes) {}

// The body runs before the members are destroyed, so the event type list can still be walked here.
CQsmIIServer::~CQsmIIServer() { LeaveSetupList(); }

void CQsmIIServer::LeaveSetupList() {
  if (m_leftSetupList) return;
  m_leftSetupList = true;
  TRessourceList* parent = m_eventTypes.Parent();
  if (parent == nullptr) return;
  std::vector<TRessource*> own;
  // Collected first, so that the lock on the own list is released again before the parent's lock
  // is taken.
  m_eventTypes.ForEach([&own](CQsmIIEventTyp& type) { own.push_back(&type); });
  TRessourceListLock lock(*parent);
  for (TRessource* type : own) {
    // The parent may hold another server's type under the same id. If id 5 there is a different
    // object, it stays.
    if (parent->FindByGlobalID(type->GetGlobalID()) == type) parent->Remove(type);
  }
}

void CQsmIIServer::ReleaseReferences() {
  // Must come before ReleaseAll, because it walks the server's own list to learn which types to
  // take out of the parent.
  LeaveSetupList();
  m_eventTypes.ReleaseAll();
  TRessource::ReleaseReferences();
}

CQsmIIServer* CQsmIIServer::CreateFromNode(TRessourceOwner* owner, TSetupRessources* setup,
                                           CQsmIIEventTypList* eventTypes, const TQsmRegNode& node) {
  int32_t id = 0;
  std::string name;
  std::string description;
  std::string password;
  bool enabled = false;
  TSetupValueReader r(node);
  if (!(r.Int("ServerID", id) && r.Text("Name", name) && r.Text("Description", description) &&
        r.Text("Password", password) && r.Bool("Enabled", enabled)))
    return nullptr;
  auto* server = new CQsmIIServer(owner, setup, eventTypes, id, std::move(name), std::move(description), enabled,
                                  std::move(password));
  // Loaded after construction because each event type stores a pointer to its server. A node
  // without "EventTypes" still gives a server, with an empty list.
  if (const TQsmRegNode* types = node.OpenKey("EventTypes")) server->m_eventTypes.LoadFromNode(*types);
  return server;
}

void CQsmIIServer::Save(TQsmRegNode& node) const {
  node.WriteInt("ServerID", GetServerID());
  node.WriteString("Name", GetName());
  node.WriteString("Description", GetDescription());
  node.WriteString("Password", m_password);
  node.WriteBool("Enabled", IsEnabled());
  // OpenKey gives null when a plain value already has this name; the event types are then not
  // written.
  if (TQsmRegNode* types = node.OpenKey("EventTypes", true)) {
    const_cast<CQsmIIEventTypList&>(m_eventTypes).SaveNumbered(*types);
  }
}

// ---- CQsmIIServerList ----

CQsmIIServerList::CQsmIIServerList(TRessourceOwner* context, TSetupRessources* setup,
                                   CQsmIIEventTypList* eventTypes)
    : TRessourceList(context, setup, true, nullptr), m_eventTypes(eventTypes) {}

TRessource* CQsmIIServerList::CreateFromNode(const TQsmRegNode& node) {
  return CQsmIIServer::CreateFromNode(Context(), Setup(), m_eventTypes, node);
}

bool CQsmIIServerList::Add(TRessource* resource) {
  return dynamic_cast<CQsmIIServer*>(resource) != nullptr && TRessourceList::Add(resource);
}
