#include "dialogs/apidlgs/remote_connection_list.h"

#include <cctype>

#include "dialogs/apidlgs/apidlgs_text.h"
#include "dialogs/apidlgs/client_api.h"
#include "dialogs/apidlgs/connections_registry.h"
#include "dialogs/common/dialog_services.h"

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

TRemoteConnectionList::TRemoteConnectionList(IClientApi& api) : m_api(api) {}

TRemoteConnectionList::~TRemoteConnectionList() { Unload(); }

TConnectionsRegistry& TRemoteConnectionList::Registry() {
  if (!m_registry) m_registry = std::make_unique<TConnectionsRegistry>();
  return *m_registry;
}

void TRemoteConnectionList::Load() {
  if (m_loaded) return;
  TConnectionsRegistry::MoveOldKey();
  TConnectionsRegistry& registry = Registry();
  std::vector<TEntry> entries;
  for (std::string& name : registry.ReadSections()) {
    auto connection = std::make_unique<TRemoteConnection>(*this, name);
    entries.push_back({std::move(name), std::move(connection)});
  }
  m_entries = std::move(entries);
  m_loaded = true;
}

void TRemoteConnectionList::Unload() {
  if (!m_loaded) return;
  m_entries.clear();
  m_registry.reset();
  m_loaded = false;
}

int TRemoteConnectionList::IndexOf(const TRemoteConnection& connection) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].Connection.get() == &connection) return static_cast<int>(i);
  return -1;
}

int TRemoteConnectionList::IndexOfName(const std::string& name) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (SameName(m_entries[i].Name, name)) return static_cast<int>(i);
  return -1;
}

TRemoteConnection& TRemoteConnectionList::Add(std::unique_ptr<TRemoteConnection> connection) {
  TRemoteConnection& added = *connection;
  m_entries.push_back({added.Name, std::move(connection)});
  return added;
}

std::unique_ptr<TRemoteConnection> TRemoteConnectionList::CreateFromWizard(const TNewConnectionInput& wizard) {
  return std::make_unique<TRemoteConnection>(*this, wizard);
}

bool TRemoteConnectionList::IsNameFree(const std::string& name, int ownIndex) {
  const int found = IndexOfName(name);
  if (found < 0 || found == ownIndex) return true;
  DialogServices().MessageDialog({TMessageType::Error, "", ApiDlgsString(ApiDlgsText::NameTaken), ButtonYes, 0});
  return false;
}

bool TRemoteConnectionList::Rename(TRemoteConnection& connection, std::string& newName) {
  const int index = IndexOf(connection);
  if (newName.empty() || !IsNameFree(newName, index)) {
    newName = connection.Name;
    return false;
  }
  if (!SameName(newName, connection.Name)) {
    const std::string oldName = connection.Name;
    connection.Name = newName;
    if (index >= 0) m_entries[static_cast<size_t>(index)].Name = newName;
    connection.Save(*this);
    Registry().EraseSection(oldName);
  }
  return true;
}

std::unique_ptr<TRemoteConnection> TRemoteConnectionList::Remove(TRemoteConnection& connection) {
  Registry().EraseSection(connection.Name);
  const int index = IndexOf(connection);
  if (index < 0) return nullptr;
  std::unique_ptr<TRemoteConnection> removed = std::move(m_entries[static_cast<size_t>(index)].Connection);
  m_entries.erase(m_entries.begin() + index);
  return removed;
}

TRemoteConnectionList& SavedConnections() {
  static TRemoteConnectionList list(ProcApiClient());
  return list;
}
