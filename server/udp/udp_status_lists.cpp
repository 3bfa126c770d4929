#include "server/udp/udp_status_lists.h"

#include <strings.h>

#include "base/debug_out.h"
#include "server/server_identity.h"
#include "server/session_users.h"
#include "server/udp/udp_server_list.h"
#include "setupmodel/general_user.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/user_list.h"

namespace {

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

template <class Entry>
std::vector<std::string> EnabledAliases(const std::vector<Entry>& servers) {
  std::vector<std::string> names;
  for (const Entry& server : servers) {
    if (server.Enabled) names.push_back(server.Alias);
  }
  return names;
}

}  // namespace

TUDPServerInformation& GetUDPServerInformation() {
  static TUDPServerInformation* information = [] {
    const TServerIdentity& identity = GetOwnServerIdentity();
    TUDPGuid guid;
    std::copy(std::begin(identity.Guid), std::end(identity.Guid), guid.begin());
    DebugOutTrace("SERVER INFORMATION:\n");
    DebugOutTrace("    HOST: '%s'\n", identity.HostName.c_str());
    DebugOutTrace("    GUID: '%s'\n", GuidText(identity.Guid).c_str());
    return new TUDPServerInformation(identity.HostName, guid);
  }();
  return *information;
}

bool IsMasterServer() { return GetUDPServerInformation().IsMaster(); }

void TTaviUDPProtectedList::Rebuild(const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> lock(m_lock);
  std::vector<CCMD_TaviUDPServerSpecialClientInfo> entries;
  entries.reserve(names.size());
  for (const std::string& name : names) {
    CCMD_TaviUDPServerSpecialClientInfo entry{name, 0};
    if (const auto* old = Find(m_entries, name)) {
      entry.State = old->State;
    } else if (const auto* reported = Find(m_unlisted, name)) {
      entry.State = reported->State;
    }
    entries.push_back(std::move(entry));
  }
  m_entries = std::move(entries);
  m_unlisted.clear();
}

bool TTaviUDPProtectedList::SetState(const std::string& name, int32_t state) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (auto* entry = Find(m_entries, name)) {
    entry->State = state;
    return true;
  }
  if (auto* reported = Find(m_unlisted, name)) {
    reported->State = state;
  } else {
    m_unlisted.push_back({name, state});
  }
  return false;
}

CCMD_TaviUDPServerSpecialClientInfo* TTaviUDPProtectedList::Find(std::vector<CCMD_TaviUDPServerSpecialClientInfo>& in,
                                                                 const std::string& name) {
  for (auto& entry : in) {
    if (SameName(entry.Name, name)) return &entry;
  }
  return nullptr;
}

std::vector<CCMD_TaviUDPServerSpecialClientInfo> TTaviUDPProtectedList::Copy() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_entries;
}

TTaviUDPIOClientList& GetUDPIOClientList() {
  static TTaviUDPIOClientList list;
  return list;
}

TTaviUDPPlavikServerList& GetUDPPlavikServerList() {
  static TTaviUDPPlavikServerList list;
  return list;
}

TTaviUDPMrvServerList& GetUDPMrvServerList() {
  static TTaviUDPMrvServerList list;
  return list;
}

std::vector<std::string> IOClientNames(CServerServerSetup& setup) {
  std::vector<std::string> names;
  setup.Users().ForEachUser([&](CGeneralUser& user) {
    if (UserKind(user) == USER_KIND_CLIENT && !IsClientVirtual(user)) names.push_back(user.GetName());
  });
  return names;
}

std::vector<std::string> PlavikServerNames(const CServerServerSetup& setup) {
  return EnabledAliases(setup.PlavikServers.Servers);
}

std::vector<std::string> MrvServerNames(const CServerServerSetup& setup) {
  return EnabledAliases(setup.MrvServers.Servers);
}

void RebuildUDPLists(CServerServerSetup& setup) {
  GetUDPServerInformation();
  GetUDPIOClientList().Rebuild(IOClientNames(setup));
  GetUDPPlavikServerList().Rebuild(PlavikServerNames(setup));
  GetUDPMrvServerList().Rebuild(MrvServerNames(setup));
  GetUDPServerList().RebuildServerList(setup.Redundancy);
}

void SetIOClientConnected(const std::string& name) { GetUDPIOClientList().SetState(name, 1); }
void SetIOClientDisconnected(const std::string& name) { GetUDPIOClientList().SetState(name, 0); }
void SetMrvServerConnected(const std::string& name) { GetUDPMrvServerList().SetState(name, 1); }
void SetMrvServerDisconnected(const std::string& name) { GetUDPMrvServerList().SetState(name, 0); }
void SetPlavikServerConnected(const std::string& name) { GetUDPPlavikServerList().SetState(name, 1); }
void SetPlavikServerDisconnected(const std::string& name) { GetUDPPlavikServerList().SetState(name, 0); }
