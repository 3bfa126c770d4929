#include "server/dispatch/alarm_thread.h"

#include "base/debug_out.h"
#include "compat/wait.h"
#include "server/bridges/redirect_resources.h"
#include "server/dispatch/alarm_pass.h"
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_setup.h"
#include "server/global_vars.h"

using namespace TaviAPI_Namespace;

namespace {
constexpr int32_t kIdleWait = 60000;
constexpr int32_t kChangedWait = 10;
constexpr int32_t kSmallestWait = 10;
constexpr const char* kNotStartedText = "NOT STARTED";

std::atomic<int64_t> g_localInstance{0};

int64_t CounterMs() { return TaviTimerTicksToMs(TaviTimerCounter()); }
}  // namespace

// ---- services ----

bool CAlarmServices::LogAlarm(int32_t, int32_t, const char*, int64_t&, int32_t& reason) {
  reason = DB_REASON_NOT_STARTED;
  return false;
}

bool CAlarmServices::LogAlarmActionStart(CAction*, const char*, int64_t, int32_t& reason) {
  reason = DB_REASON_NOT_STARTED;
  return false;
}

bool CAlarmServices::LogAlarmActionAck(CAction*, const char*, int64_t, int32_t& reason) {
  reason = DB_REASON_NOT_STARTED;
  return false;
}

bool CAlarmServices::LogAlarmActionQuit(CAction*, const char*, int64_t, int32_t& reason) {
  reason = DB_REASON_NOT_STARTED;
  return false;
}

bool CAlarmServices::RedirectGroup(int32_t from, int32_t& to) {
  to = RedirectResources().RedirectMonitorGroup(from);
  return to != from;
}

const char* CAlarmServices::ReasonText(int32_t reason) {
  return reason == DB_REASON_NOT_STARTED ? kNotStartedText : "unknown";
}

void CAlarmDirectoryServices::PostPrior(CTaviMessage* message) { m_globals.DispatchPrior(message); }
void CAlarmDirectoryServices::PostNormal(CTaviMessage* message) { m_globals.Dispatch(message); }
void CAlarmDirectoryServices::ToTimeScheduler(CTaviMessage* message) { m_globals.PostToTimeScheduler(message); }

bool CAlarmDirectoryServices::LogAlarm(int32_t alarmType, int32_t group,
                                       const char* text, int64_t& instance, int32_t& reason) {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  if (database == nullptr) return CAlarmServices::LogAlarm(alarmType, group, text, instance, reason);
  return database->LogAlarm(alarmType, group, text, instance, reason);
}

bool CAlarmDirectoryServices::LogAlarmActionStart(CAction* action, const char* text, int64_t instance,
                                                  int32_t& reason) {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  if (database == nullptr) return CAlarmServices::LogAlarmActionStart(action, text, instance, reason);
  return database->LogAlarmActionStart(action, text, instance, reason);
}

bool CAlarmDirectoryServices::LogAlarmActionAck(CAction* action, const char* text, int64_t instance,
                                                int32_t& reason) {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  if (database == nullptr) return CAlarmServices::LogAlarmActionAck(action, text, instance, reason);
  return database->LogAlarmActionAck(action, text, instance, reason);
}

bool CAlarmDirectoryServices::LogAlarmActionQuit(CAction* action, const char* text, int64_t instance,
                                                 int32_t& reason) {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  if (database == nullptr) return CAlarmServices::LogAlarmActionQuit(action, text, instance, reason);
  return database->LogAlarmActionQuit(action, text, instance, reason);
}

const char* CAlarmDirectoryServices::ReasonText(int32_t reason) {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  return database != nullptr ? database->ResultText(reason) : CAlarmServices::ReasonText(reason);
}

// ---- the thread ----

CAlarmThread::CAlarmThread(TaviServerGlobalVarsRef& globals, CAlarmServices& services, SetupSource setups,
                           CMultiLock& alarmLock)
    : CThread(true), m_globals(globals), m_services(services), m_setups(std::move(setups)), m_alarmLock(alarmLock),
      m_clock(CounterMs) {}

CAlarmThread::~CAlarmThread() { m_queue.Clear(); }

int64_t CAlarmThread::NextLocalInstance() { return g_localInstance.fetch_sub(1) - 1; }

void CAlarmThread::Post(CTaviMessage* message) {
  if (message != nullptr) m_queue.AddMessage(message);
}

void CAlarmThread::ClearQueue() { m_queue.Clear(); }

bool CAlarmThread::GetStatistics(int32_t& queued, int32_t& highest, int32_t& averageMs, int32_t& largestMs) {
  m_queue.GetStatistics(queued, highest);
  m_passTimes.Get(averageMs, largestMs);
  return true;
}

bool CAlarmThread::HasActiveAlarms() {
  std::lock_guard<std::mutex> lock(m_countLock);
  return m_activeCount > 0;
}

void CAlarmThread::Execute() {
  CWorkerSemaphore& semaphore = m_globals.GetWorkerSemaphore();
  compat::Event& setupChange = m_globals.GetResetEvent();
  semaphore.Acquire();
  m_wait = kIdleWait;
  while (!IsStopRequested()) {
    if (setupChange.IsSet()) m_globals.WaitWhileReset();
    const int ready = compat::WaitAny({m_queue.GetEvent(), GetStopEvent(), setupChange}, m_wait);
    if (ready == 1) break;
    if (ready == 2) {
      m_globals.WaitWhileReset();
      continue;
    }
    CTaviMessage* message = nullptr;
    if (ready == 0 && !m_queue.GetFirstMessage(message)) continue;
    RunPass(message);
    if (message != nullptr) message->Release();
  }
  semaphore.Release();
  m_queue.Clear();
  DebugOut("AlarmThread terminated\n");
}

void CAlarmThread::RunPass(CTaviMessage* message) {
  m_wait = kIdleWait;
  CAction* action = message != nullptr && message->GetKind() == TAVI_KIND_ACTION ? static_cast<CAction*>(message)
                                                                                 : nullptr;
  m_changed = false;
  m_now = m_clock();
  m_passTimes.Begin();
  try {
    CAutoExclusiveLock alarmLock(m_alarmLock);
    CAutoMultiLock setupLock(m_globals.GetSetupLock());
    if (CDispatchSetup* setup = m_setups ? m_setups() : nullptr) CAlarmPass(*this, *setup).Run(action);
  } catch (...) {
    // One pass's failure does not end the thread; the scopes gave the locks back.
    DebugOutError("Exception in alarm thread\n");
  }
  m_passTimes.End(1);
  if (m_changed) m_wait = kChangedWait;
  if (m_wait < kSmallestWait) m_wait = kSmallestWait;
}
