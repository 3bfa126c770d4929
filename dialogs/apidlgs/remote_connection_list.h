// TRemoteConnectionList: the saved connections of the current user, names
// with their objects in the registry's order (new ones appended), read once
// (Load) and kept with their connected flags until Unload. Names compare
// without regard to case. SavedConnections() is the process's list, over the
// linked client API.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/apidlgs/remote_connection.h"

class IClientApi;
class TConnectionsRegistry;

class TRemoteConnectionList {
 public:
  explicit TRemoteConnectionList(IClientApi& api);
  ~TRemoteConnectionList();  // unloads first
  TRemoteConnectionList(const TRemoteConnectionList&) = delete;
  TRemoteConnectionList& operator=(const TRemoteConnectionList&) = delete;

  IClientApi& ClientApi() const { return m_api; }
  // The registry accessor, opened when first needed.
  TConnectionsRegistry& Registry();

  // Unless loaded: moves the old key's connections over (errors ignored),
  // opens the key and reads every connection. Registry errors of the current
  // key throw TRegistryError.
  void Load();
  // Destroys the connection objects and closes the registry access.
  void Unload();
  bool IsLoaded() const { return m_loaded; }

  int Count() const { return static_cast<int>(m_entries.size()); }
  TRemoteConnection& Item(int index) const { return *m_entries.at(static_cast<size_t>(index)).Connection; }
  // The name of the entry at the index, as the list holds it.
  const std::string& NameAt(int index) const { return m_entries.at(static_cast<size_t>(index)).Name; }
  // The index of the connection, -1 when it is none of the list's.
  int IndexOf(const TRemoteConnection& connection) const;

  // Appends the connection under its name (saved already, or saved next).
  TRemoteConnection& Add(std::unique_ptr<TRemoteConnection> connection);
  // A new connection from the filled wizard.
  std::unique_ptr<TRemoteConnection> CreateFromWizard(const TNewConnectionInput& wizard);

  // Free when no other entry has the name (the own index is -1 for a new
  // connection); otherwise the error box "This name is already used by
  // another connection! Specify another name." with the single button Yes,
  // and false.
  bool IsNameFree(const std::string& name, int ownIndex);
  // Renames the connection; an empty or taken name is refused and newName
  // becomes the old name again. A change beyond letter case saves the
  // connection under the new key and erases the old one; a change of case
  // alone writes nothing.
  bool Rename(TRemoteConnection& connection, std::string& newName);
  // Erases the connection's key and takes it out of the list; the caller gets
  // the object.
  std::unique_ptr<TRemoteConnection> Remove(TRemoteConnection& connection);

 private:
  struct TEntry {
    std::string Name;
    std::unique_ptr<TRemoteConnection> Connection;
  };
  int IndexOfName(const std::string& name) const;

  IClientApi& m_api;
  std::unique_ptr<TConnectionsRegistry> m_registry;
  std::vector<TEntry> m_entries;
  bool m_loaded = false;
};

TRemoteConnectionList& SavedConnections();

// Equal without regard to ASCII letter case, as the registry compares key names.
bool SameName(const std::string& a, const std::string& b);
