#include "server/setup_handler_object.h"

#include "base/debug_out.h"
#include "base/multi_lock.h"
#include "server/dispatch/alarm_model.h"
#include "server/dispatch/server_event.h"
#include "server/global_vars.h"
#include "server/udp/udp_status_lists.h"
#include "setupmodel/general_user.h"

CServerSetupHandlerObject::CServerSetupHandlerObject(TaviServerGlobalVarsRef& globals,
                                                     const TServerSetupFactory* factory)
    : CServerSetupHandlerRef(globals),
      m_handler(factory, [this](std::unique_ptr<NewSetupInfo>& info) { return m_updateThread->PostNewSetup(info); }),
      m_updateThread(new CSetupUpdateThread(globals, m_handler, new CSetupGeneration)) {}

CServerSetupHandlerObject::~CServerSetupHandlerObject() {
  if (m_updateThread->TerminateAndWaitForEnd(4000)) {
    m_updateThread->Release();
  } else {
    DebugOutError("CSetupUpdateThread did not end, it is left running\n");
  }
}

bool CServerSetupHandlerObject::Start(int32_t /*timeout_ms*/, int32_t& state) {
  {
    // The UDP lists follow the setup in force from the start.
    CAutoMultiLock lock(m_globals.GetSetupLock());
    if (CServerServerSetup* setup = m_handler.GetSetup()) RebuildUDPLists(*setup);
  }
  state = SERVER_OBJECT_OK;
  return true;
}

bool CServerSetupHandlerObject::Stop(int32_t timeout_ms, int32_t& state) {
  m_threadRunning = !m_updateThread->TerminateAndWaitForEnd(timeout_ms);
  state = m_threadRunning ? SERVER_OBJECT_TIMEOUT : SERVER_OBJECT_OK;
  return !m_threadRunning;
}

bool CServerSetupHandlerObject::HasRunningThreads() const { return m_threadRunning && m_updateThread->IsRunning(); }

bool CServerSetupHandlerObject::SetNewSetup(TQsmRegistry* tree) {
  try {
    return m_handler.SetNewSetup(tree);
  } catch (...) {
    return false;
  }
}

std::unique_ptr<NewSetupInfo> CServerSetupHandlerObject::BuildNewSetup(TQsmRegistry* tree) {
  return m_handler.BuildNewSetup(tree);
}

bool CServerSetupHandlerObject::HandOverNewSetup(std::unique_ptr<NewSetupInfo> info) {
  try {
    return m_handler.HandOver(std::move(info));
  } catch (...) {
    return false;
  }
}

std::unique_ptr<NewSetupInfo> CServerSetupHandlerRef::BuildNewSetup(TQsmRegistry* tree) {
  if (tree == nullptr) return nullptr;
  auto info = std::make_unique<NewSetupInfo>();
  info->Tree.reset(tree);
  return info;
}

bool CServerSetupHandlerRef::HandOverNewSetup(std::unique_ptr<NewSetupInfo> info) {
  if (info == nullptr) return false;
  const bool taken = SetNewSetup(info->Tree.release());
  info->Applied.set_value(taken);
  return taken;
}

bool CServerSetupHandlerObject::IsSetupUpdatePending() { return m_updateThread->IsBusy(); }

CReferenceObject* CServerSetupHandlerObject::AcquireSetupGeneration() {
  return m_updateThread->AcquireCurrentGeneration();
}

TaviAPI_Namespace::CAction* CServerSetupHandlerObject::FindNamedAction(const char* /*name*/) {
  // The named actions come with the match library's setup lists.
  return nullptr;
}

CGeneralUser* CServerSetupHandlerObject::FindUser(const char* name) { return m_handler.FindUser(name); }

bool CServerSetupHandlerObject::FindUserAddress(const char* name, int64_t* user_id) {
  CGeneralUser* user = m_handler.FindUser(name);
  if (user == nullptr) return false;
  if (user_id != nullptr) *user_id = user->GetUserID();
  user->Release();
  return true;
}

bool CServerSetupHandlerObject::WriteSetupToFile(int fd) {
  try {
    return m_handler.WriteSetupToFile(fd);
  } catch (...) {
    return false;
  }
}

bool CServerSetupHandlerObject::WriteClientSetupToFile(int fd, const char* client_name) {
  try {
    return m_handler.WriteClientSetupToFile(fd, client_name);
  } catch (...) {
    return false;
  }
}

void CServerSetupHandlerObject::ResetAlarms() {
  if (CServerServerSetup* setup = GetSetup()) ResetAlarmRuntime(setup->Alarms());
}

void CServerSetupHandlerObject::ResetMonitorGroups() {
  if (CServerServerSetup* setup = GetSetup()) ResetMonitorGroupRuntime(setup->MonitorGroups());
}

void CServerSetupHandlerObject::ResetEvents() {
  CServerServerSetup* setup = m_handler.GetSetup();
  if (setup == nullptr) return;
  setup->Events().ForEach([](CTaviEvent& event) {
    if (auto* runtime = dynamic_cast<CTaviServerEvent*>(&event)) runtime->Running = false;
  });
}
