#include "server/setup_update_thread.h"

#include <future>
#include <mutex>

#include "messages/command_message.h"
#include "base/debug_out.h"
#include "base/multi_lock.h"
#include "server/plugins/condition_bridge.h"
#include "server/plugins/text_action_bridge.h"
#include "compat/wait.h"
#include "server/bridges/opc/opc_setup_templates.h"
#include "server/dispatch/camera_priority.h"
#include "server/dispatch/login_history.h"
#include "server/dispatch/mq_list.h"
#include "server/dispatch/setup_binding.h"
#include "server/global_vars.h"
#include "server/macro/macro_player.h"
#include "server/routing/kvr_object.h"
#include "server/routing/video_routing.h"
#include "server/session_users.h"
#include "server/udp/udp_status_lists.h"
#include "setupmodel/general_user.h"
#include "setupmodel/login_user.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/user_list.h"

using TaviAPI_Namespace::CCommandSetupChanged;

namespace {

std::atomic<int32_t> g_liveGenerations{0};

// The dispatcher finds a user's sessions by the user's id: the sessions of a
// login carried over to a user that the new setup gave another id move along.
void MoveDispatchSessions(CGeneralUser& old_user, int64_t new_id) {
  const int64_t old_id = old_user.GetUserID();
  if (old_id == new_id) return;
  CSocketThreadInfoBlockList& blocks = old_user.GetInfoBlocks();
  CAutoLock<CSocketThreadInfoBlockList> lock(blocks);
  blocks.ForEach([&](CSocketThreadInfoBlock* block) {
    GetSetupLogins().MoveSession(old_id, new_id, GetMQList().GetSession(block->GetQueue()));
  });
}

// A login that the new setup ends: what its sessions read before is refused
// (the id may be another user's in the new setup).
void EndDispatchSessions(CGeneralUser& old_user) {
  CSocketThreadInfoBlockList& blocks = old_user.GetInfoBlocks();
  CAutoLock<CSocketThreadInfoBlockList> lock(blocks);
  blocks.ForEach([&](CSocketThreadInfoBlock* block) {
    GetLoginHistory().Ended(GetMQList().GetSession(block->GetQueue()), old_user.GetUserID());
  });
}

}  // namespace

CSetupGeneration::CSetupGeneration() { g_liveGenerations.fetch_add(1); }

CSetupGeneration::~CSetupGeneration() {
  if (m_info != nullptr) {
    DebugOut("UST: Deleting old structures...\n");
    m_info.reset();
  }
  g_liveGenerations.fetch_sub(1);
}

int32_t CSetupGeneration::LiveCount() { return g_liveGenerations.load(); }

CSetupUpdateThread::CSetupUpdateThread(TaviServerGlobalVarsRef& globals, CServerSetupHandler& handler,
                                       CSetupGeneration* current)
    : CThread(true), m_globals(globals), m_handler(handler), m_current(current) {
  StartThread(false, true);
}

CSetupUpdateThread::~CSetupUpdateThread() {
  if (m_current != nullptr) m_current->Release();
}

bool CSetupUpdateThread::PostNewSetup(std::unique_ptr<NewSetupInfo>& info) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_pending != nullptr || m_running) {
    DebugOutWarning("already running the akt...\n");
    return false;
  }
  m_pending = std::move(info);
  m_updateEvent.Set();
  return true;
}

bool CSetupUpdateThread::IsBusy() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_pending != nullptr || m_running;
}

CSetupGeneration* CSetupUpdateThread::AcquireCurrentGeneration() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_current != nullptr) m_current->AddRef();
  return m_current;
}

void CSetupUpdateThread::Execute() {
  while (!IsStopRequested()) {
    const int ready = compat::WaitAny({m_updateEvent, GetStopEvent()}, compat::kInfinite);
    if (ready != 0 || IsStopRequested()) break;
    std::unique_ptr<NewSetupInfo> info;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      info = std::move(m_pending);
      m_running = info != nullptr;
      m_updateEvent.Reset();
    }
    if (info == nullptr) continue;
    // Told once the thread is free again, so that the next setup is not refused as pending.
    std::promise<bool> applied = std::move(info->Applied);
    bool in_force = false;
    try {
      RunUpdate(std::move(info), in_force);
    } catch (const std::exception& error) {
      DebugOutError("UST: update failed: %s\n", error.what());
    } catch (...) {
      DebugOutError("UST: update failed\n");
    }
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_running = false;
    }
    DebugOut("UST: ready!\n");
    applied.set_value(in_force);
  }
}

void CSetupUpdateThread::RunUpdate(std::unique_ptr<NewSetupInfo> info, bool& in_force) {
  DebugOut("UST: Going to update...\n");
  CSetupGeneration* old_generation = nullptr;
  {
    CAutoExclusiveLock lock(m_globals.GetSetupLock());
    auto* next = new CSetupGeneration;
    DebugOut("UST: Updating users...\n");
    if (CServerServerSetup* current = m_handler.GetSetup())
      CarryUsersOver(current->Users(), info->Setup->Users(), next);
    DebugOut("UST: Updating setup...\n");
    DebugOut("UST: Updating video routing tables...\n");
    ServerVideoRouting().Rebuild(*info->Setup);
    DebugOut("UST: Updating TaviMrv connections...\n");
    info->Setup->MrvServers.Apply();
    DebugOut("UST: Updating TaviPlavik connections...\n");
    info->Setup->PlavikServers.Apply();
    DebugOut("UST: Updating TRAVO connections...\n");
    KeepTextActionUsers(info->Setup->Users());
    ApplyTRAVOSettings(info->Setup->TRAVOSettings);
    DebugOut("UST: Updating UDP redundancy connections...\n");
    RebuildUDPLists(*info->Setup);
    DebugOut("UST: Updating special conditions...\n");
    ImportConditions(*info->Setup);
    DebugOut("UST: Updating Q-MakroPlayer...\n");
    MakroPlayer().Reload();
    DebugOut("UST: Notifying internal threads...\n");
    m_globals.PostToTimeScheduler(new CCommandSetupChanged);
    m_globals.PostToQsmII(new CCommandSetupChanged);
    DebugOut("UST: Notifying OPC...\n");
    NotifyOPCSetup(*info->Setup, m_handler.GetSetup());
    DebugOut("UST: Notifying KVR...\n");
    ServerKVR().NotifySetupChanged(info->Setup.get());
    DebugOut("UST: Notifying PTZ priorities...\n");
    KameraPrioServer().ApplySettings(info->Setup->PrioritySettings, info->Setup->Users());
    DebugOut("UST: Replacing setup structures...\n");
    // The new setup takes over the runtime state of the current one; the old
    // pair comes back and lives on in the old generation.
    std::unique_ptr<NewSetupInfo> old = m_handler.ReplaceSetup(std::move(info));
    in_force = true;
    if (CServerServerSetup* applied = m_handler.GetSetup()) RecomputeDispatchFlags(*applied);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      old_generation = m_current;
      m_current = next;
    }
    if (old_generation != nullptr) {
      old_generation->Adopt(std::move(old));
    }
    m_updates.fetch_add(1);
  }
  // Freed here unless a connection still refers to a user of the old setup.
  if (old_generation != nullptr) old_generation->Release();
}

void CarryUsersOver(CUserList& old_list, CUserList& new_list, CSetupGeneration* generation) {
  auto* changed = new CCommandSetupChanged;
  // Two user lists: taken together (setupmodel/lock_order.h).
  std::scoped_lock both(old_list, new_list);
  old_list.ForEachUser([&](CGeneralUser& old_entry) {
    CGeneralUser* old_user = &old_entry;
    CGeneralUser* new_user = FindListUser(new_list, old_user->GetName().c_str());
    const int32_t kind = UserKind(*old_user);
    if (kind == USER_KIND_OPERATOR || kind == USER_KIND_SYSADMIN) {
      if (new_user != nullptr && UserKind(*new_user) == kind) {
        MoveDispatchSessions(*old_user, new_user->GetUserID());
        UpdateLoginInfo(*new_user, *old_user, generation);
        changed->AddRef();
        SendMessageToUser(*new_user, changed);
      } else {
        EndDispatchSessions(*old_user);
        DisconnectUser(*old_user);
      }
    } else if (kind == USER_KIND_CLIENT &&
               (ClientType(*old_user) == CLIENT_TYPE_IO || ClientType(*old_user) == CLIENT_TYPE_KEYBOARD)) {
      if (new_user != nullptr && UserKind(*new_user) == USER_KIND_CLIENT && IsClientEnabled(*new_user)) {
        MoveDispatchSessions(*old_user, new_user->GetUserID());
        UpdateLoginInfo(*new_user, *old_user, generation);
        if (IsClientChanged(*new_user)) {
          changed->AddRef();
          SendMessageToUser(*new_user, changed);
        }
      } else {
        EndDispatchSessions(*old_user);
        DisconnectUser(*old_user);
      }
    }
  });
  new_list.ForEachUser([&](CGeneralUser& entry) {
    CGeneralUser* user = &entry;
    if (UserKind(*user) == USER_KIND_CLIENT && IsClientVirtual(*user)) {
      user->SetLoggedIn(true);
      DisconnectUser(*user);
    }
  });
  changed->Release();
}
