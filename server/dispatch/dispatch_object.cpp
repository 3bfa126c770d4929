#include "server/dispatch/dispatch_object.h"

#include "base/debug_out.h"
#include "base/multi_lock.h"
#include "server/dispatch/camera_priority.h"
#include "server/dispatch/mq_list.h"
#include "server/dispatch/ptz_globals.h"
#include "server/dispatch/setup_binding.h"
#include "server/global_vars.h"
#include "server/macro/macro_player.h"
#include "server/macro/macro_thread.h"
#include "server/routing/kvr_object.h"
#include "setupmodel/server_setup.h"

CServerDispatchObject::CServerDispatchObject(TaviServerGlobalVarsRef& globals, CDispatchThread::SetupSource setups)
    : CServerDispatchObjectRef(globals), m_services(globals),
      m_thread(new CDispatchThread(globals, m_services, std::move(setups))),
      m_macroThread(new QMakroPlayerThread(MakroPlayer(), [thread = m_thread](TaviAPI_Namespace::CAction* action) {
        thread->PostNormal(action);
      })) {
  GetMQList().SetSessionEndedListener([this](TSessionID session) { m_services.SessionEnded(session); });
  TServerKVRObject::SetDispatcher([thread = m_thread](TaviAPI_Namespace::CTaviMessage* message) {
    thread->PostNormal(message);
  });
}

CServerDispatchObject::~CServerDispatchObject() {
  TServerKVRObject::SetDispatcher(nullptr);
  GetMQList().SetSessionEndedListener(nullptr);
  m_macroThread->TerminateAndWaitForEnd(5000);
  // Threads that never started (no Start) go with their own references.
  m_macroThread->ReleaseOwner();
  if (m_thread != nullptr && !m_stuck) m_thread->ReleaseOwner();
}

bool CServerDispatchObject::Start(int32_t /*timeout_ms*/, int32_t& state) {
  {
    CAutoExclusiveLock lock(m_globals.GetSetupLock());
    // The dispatcher starts with the dispatch flags, PTZ settings and camera
    // priorities of the setup in force.
    if (CServerServerSetup* setup = m_globals.GetSetup()) {
      RecomputeDispatchFlags(*setup);
      PublishInternals(setup->Internals);
      KameraPrioServer().ApplySettings(setup->PrioritySettings, setup->Users());
    }
  }
  // The macros of the setup in force; the player runs before the dispatcher.
  MakroPlayer().Reload();
  m_macroThread->StartThread(false, true);
  state = m_thread->StartThread(false, true) ? 0 : 1;
  return state == 0;
}

bool CServerDispatchObject::Stop(int32_t timeout_ms, int32_t& state) {
  m_macroThread->TerminateAndWaitForEnd(timeout_ms);
  if (!m_thread->TerminateAndWaitForEnd(timeout_ms)) {
    DebugOutError("CServerDispatchObject: the dispatcher thread did not stop\n");
    m_stuck = true;
    state = 1;
    return false;
  }
  state = 0;
  return true;
}

bool CServerDispatchObject::HasRunningThreads() const { return m_stuck && m_thread->IsRunning(); }

void CServerDispatchObject::Dispatch(TaviAPI_Namespace::CTaviMessage* message) { m_thread->PostNormal(message); }

void CServerDispatchObject::DispatchPrior(TaviAPI_Namespace::CTaviMessage* message) {
  m_thread->PostPrior(message);
}

void CServerDispatchObject::GetStatistics(int32_t values[6]) {
  m_thread->GetStatistics(values[0], values[1], values[2], values[3], values[4], values[5]);
}

void CServerDispatchObject::ClearQueues() { m_thread->ClearQueues(); }

void CServerDispatchObject::GetCounters(uint64_t values[9]) {
  static_assert(DISPATCH_COUNTER_COUNT == 9);
  for (int32_t i = 0; i < DISPATCH_COUNTER_COUNT; ++i) values[i] = m_thread->GetCounter(static_cast<TDispatchCounter>(i));
}
