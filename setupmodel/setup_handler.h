// CServerSetupHandler: owns the running configuration, the current tree and the
// setup object built from it, which always describe the same setup. At
// construction it holds a complete default setup. A new tree becomes a new setup
// object at once (SetNewSetup); the swap is left to the update thread, which
// calls ReplaceSetup under the exclusive setup lock.
//
// The handler takes no lock itself: the setup lock is the server's. Readers hold
// it shared around GetSetup, GetSetupRegistry, FindUser and the file writers.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>

#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

struct NewSetupInfo {
  std::unique_ptr<TQsmRegistry> Tree;
  std::unique_ptr<CServerServerSetup> Setup;
  // Set to true by whoever installs the setup once it is in force; broken when
  // the info goes without that.
  std::promise<bool> Applied;
};

class CServerSetupHandler {
 public:
  // Hands a new setup to the update thread; false when one is still pending (the
  // handler then deletes it). Without one the handler replaces the setup itself.
  using PostNewSetup = std::function<bool(std::unique_ptr<NewSetupInfo>& info)>;

  explicit CServerSetupHandler(const TServerSetupFactory* factory = nullptr, PostNewSetup post = {});
  ~CServerSetupHandler();
  CServerSetupHandler(const CServerSetupHandler&) = delete;
  CServerSetupHandler& operator=(const CServerSetupHandler&) = delete;

  CServerServerSetup* GetSetup() const { return m_setup.get(); }
  TQsmRegistry* GetSetupRegistry() const { return m_tree.get(); }
  // The user or client of that name (any case) with one reference for the caller.
  CGeneralUser* FindUser(std::string_view name) const;
  // The user id (bus address) of the user or client of that name; false when none.
  bool FindUserAddress(std::string_view name, int64_t& userId) const;

  // Takes the tree over and builds a setup object from it. Nothing changes when
  // the tree cannot be loaded; false then, or when the update was refused.
  bool SetNewSetup(TQsmRegistry* tree);
  // The two steps of SetNewSetup: the tree (taken over) built into a setup
  // object, null (logged) when it cannot be loaded; then the built setup handed
  // to the update thread, or installed at once without one.
  std::unique_ptr<NewSetupInfo> BuildNewSetup(TQsmRegistry* tree) const;
  bool HandOver(std::unique_ptr<NewSetupInfo> info);
  // Installs the new setup (it takes over the runtime state of the current one)
  // and gives back the old tree and setup to be deleted by the caller.
  std::unique_ptr<NewSetupInfo> ReplaceSetup(std::unique_ptr<NewSetupInfo> info);

  // Rewinds the open file and writes the whole current tree (the file ends where
  // the stream ends); false without a tree. Raises EQsmRegistry on a write error.
  bool WriteSetupToFile(int fd) const;
  // Writes "Clients"/<type name>/<client> wrapped in its ancestors; false (nothing
  // written) when the name is no device client.
  bool WriteClientSetupToFile(int fd, std::string_view clientName) const;

 private:
  const TServerSetupFactory* m_factory;
  PostNewSetup m_post;
  std::unique_ptr<CServerServerSetup> m_setup;
  std::unique_ptr<TQsmRegistry> m_tree;
};

// Writes the bytes at the start of the open file and cuts it there; the file is
// made 0600 when it is a regular file. Raises EQsmRegistry on failure.
void RewriteSetupFile(int fd, const std::string& bytes);
