// CSetupUpdateThread: applies a new setup to the running server. Under the
// exclusive setup lock it carries the logged-in users over to the new user
// objects (and tells their clients that the setup changed), notifies the
// server's parts and swaps tree and setup object. The old pair lives on in a
// reference-counted generation until the last connection that still refers
// to one of its users lets go.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "base/reference_object.h"
#include "base/thread.h"
#include "compat/event.h"
#include "setupmodel/setup_handler.h"

class CUserList;
class TaviServerGlobalVarsRef;

// The life of one setup. While the setup is current the handler owns it and
// the generation is empty; when it is replaced, the old tree and setup object
// move into its generation, which deletes them with its last reference. Every
// connection block holds the generation of its user.
class CSetupGeneration : public CReferenceObject {
 public:
  CSetupGeneration();
  ~CSetupGeneration() override;

  // Takes the replaced pair over.
  void Adopt(std::unique_ptr<NewSetupInfo> info) { m_info = std::move(info); }

  // Generations alive in the process.
  static int32_t LiveCount();

 private:
  std::unique_ptr<NewSetupInfo> m_info;
};

// The logged-in users of the old list move to the users of the same name and
// kind in the new one (those left without one are disconnected); virtual
// clients of the new list are marked logged in. Locks the old list, then the new.
void CarryUsersOver(CUserList& old_list, CUserList& new_list, CSetupGeneration* generation);

class CSetupUpdateThread final : public CThread {
 public:
  // The current setup's generation is given with one reference, which the
  // thread takes over; it starts itself.
  CSetupUpdateThread(TaviServerGlobalVarsRef& globals, CServerSetupHandler& handler, CSetupGeneration* current);

  const char* GetTypeName() const override { return "CSetupUpdateThread"; }

  // True when taken; false (the caller keeps and deletes the info) when an
  // update is pending or running already. The info's Applied promise is set
  // when the update has ended (true when the setup came into force).
  bool PostNewSetup(std::unique_ptr<NewSetupInfo>& info);
  // An update is pending or running.
  bool IsBusy();
  // The current generation with one reference for the caller.
  CSetupGeneration* AcquireCurrentGeneration();
  // Updates applied since the start.
  int32_t GetUpdateCount() const { return m_updates.load(); }

 protected:
  ~CSetupUpdateThread() override;
  void Execute() override;

 private:
  // in_force is set once the new setup is the current one.
  void RunUpdate(std::unique_ptr<NewSetupInfo> info, bool& in_force);

  TaviServerGlobalVarsRef& m_globals;
  CServerSetupHandler& m_handler;
  compat::Event m_updateEvent{compat::EventReset::kManual};
  std::mutex m_lock;
  std::unique_ptr<NewSetupInfo> m_pending;
  bool m_running = false;
  CSetupGeneration* m_current;
  std::atomic<int32_t> m_updates{0};
};
