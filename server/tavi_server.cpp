#include "server/tavi_server.h"

#include <chrono>
#include <memory>

#include "base/debug_out.h"
#include "server/alarm_handler.h"
#include "server/database/database_object.h"
#include "server/dispatch/dispatch_object.h"
#include "server/dispatch/runtime_resources.h"
#include "server/dispatch/setup_binding.h"
#include "server/qsmii/qsmii_connection.h"
#include "server/scheduler/event_handler.h"
#include "server/scheduler/time_scheduler.h"
#include "server/setup_handler_object.h"
#include "server/wait_threads.h"

namespace {

struct TOrderEntry {
  int32_t position;  // status printout position
  int32_t timeout_ms;
  const char* failure_text;
  const char* exception_text;
};

const TOrderEntry kStartOrder[] = {
    {STATUS_SETUP_OBJECT, 4000, "Cannot start setup object!\n", "Exception while start setup object!\n"},
    {STATUS_DATABASE_OBJECT, 150000, "Cannot start database object!\n", "Exception while start database object!\n"},
    {STATUS_EVENT_HANDLER, 4000, "Cannot start event handler!\n", "Exception while start event handler!\n"},
    {STATUS_ALARM_HANDLER, 4000, "Cannot start alarm handler!\n", "Exception while start alarm handler!\n"},
    {STATUS_DISPATCH_OBJECT, 4000, "Cannot start dispatch object!\n", "Exception while start dispatch object!\n"},
    {STATUS_WAIT_THREADS, 4000, "Cannot start wait threads!\n", "Exception while start wait threads!\n"},
    {STATUS_TIME_SCHEDULER, 4000, "Cannot start time scheduler!\n", "Exception while start time scheduler!\n"},
    {STATUS_QSMII_CONNECTION, 4000, "Cannot start Qsm II connection!\n", "Exception while start Qsm II connection!\n"},
};

const TOrderEntry kStopOrder[] = {
    {STATUS_QSMII_CONNECTION, 4000, "Cannot stop Qsm II connection!\n", "Exception while stop Qsm II connection!\n"},
    {STATUS_TIME_SCHEDULER, 4000, "Cannot stop time scheduler!\n", "Exception while stop time scheduler!\n"},
    {STATUS_WAIT_THREADS, 4000, "Cannot stop wait threads!\n", "Exception while stop wait threads!\n"},
    {STATUS_DISPATCH_OBJECT, 4000, "Cannot stop dispatch object!\n", "Exception while stop dispatch object!\n"},
    {STATUS_ALARM_HANDLER, 4000, "Cannot stop alarm handler!\n", "Exception while stop alarm handler!\n"},
    {STATUS_EVENT_HANDLER, 4000, "Cannot stop event handler!\n", "Exception while stop event handler!\n"},
    {STATUS_SETUP_OBJECT, 4000, "Cannot stop setup object!\n", "Exception while stop setup object!\n"},
    {STATUS_DATABASE_OBJECT, 60000, "Cannot stop database object!\n", "Exception while stop database object!\n"},
};

template <class T>
void Make(const TServerObjectFactory::Maker<T>& maker, TaviServerGlobalVars& globals, T*& slot) {
  if (maker) slot = maker(globals);
}

}  // namespace

TServerObjectFactory DefaultServerObjectFactory() {
  TServerObjectFactory factory;
  factory.WaitThreads = [](TaviServerGlobalVarsRef& globals) { return new CServerWaitThreads(globals); };
  factory.SetupHandler = [](TaviServerGlobalVarsRef& globals) {
    return new CServerSetupHandlerObject(globals, &ServerRessourceFactory());
  };
  factory.DatabaseObject = [](TaviServerGlobalVarsRef& globals) { return new CServerDatabaseObject(globals); };
  factory.DispatchObject = [](TaviServerGlobalVarsRef& globals) -> CServerDispatchObjectRef* {
    auto source = std::make_shared<CServerSetupSource>([&globals] { return globals.GetSetup(); });
    return new CServerDispatchObject(globals, [source] { return (*source)(); });
  };
  factory.AlarmHandler = [](TaviServerGlobalVarsRef& globals) -> CServerAlarmHandlerRef* {
    return new CServerAlarmHandler(globals);
  };
  factory.EventHandler = [](TaviServerGlobalVarsRef& globals) { return new CServerEventHandler(globals); };
  factory.TimeScheduler = [](TaviServerGlobalVarsRef& globals) { return new CSrvTimeScheduler(globals); };
  factory.QsmIIConnection = [](TaviServerGlobalVarsRef& globals) { return new CQsmIIConnection(globals); };
  return factory;
}

CTaviServer::CTaviServer(TServerObjectFactory factory) : m_factory(std::move(factory)) {}

CTaviServer::~CTaviServer() = default;

bool CTaviServer::CreateSubObjects() {
  try {
    Make(m_factory.WaitThreads, m_globals, m_globals.m_waitThreads);
    Make(m_factory.SetupHandler, m_globals, m_globals.m_setupHandler);
    Make(m_factory.DatabaseObject, m_globals, m_globals.m_databaseObject);
    Make(m_factory.DispatchObject, m_globals, m_globals.m_dispatchObject);
    Make(m_factory.AlarmHandler, m_globals, m_globals.m_alarmHandler);
    Make(m_factory.EventHandler, m_globals, m_globals.m_eventHandler);
    Make(m_factory.TimeScheduler, m_globals, m_globals.m_timeScheduler);
    Make(m_factory.QsmIIConnection, m_globals, m_globals.m_qsmIIConnection);
    return true;
  } catch (...) {
    DebugOutError("Exception raised while creating server objects!\n");
    return false;
  }
}

bool CTaviServer::Start() {
  if (m_started) return true;
  m_globals.SetServerStartTime(GetCurrentTimeStamp());
  if (!CreateSubObjects()) return false;
  for (const TOrderEntry& entry : kStartOrder) {
    int32_t& state = m_startStates[entry.position];
    state = SERVER_OBJECT_NOT_STARTED;
    CTaviServerBaseObject* object = m_globals.SubObjectAt(entry.position);
    try {
      if (object == nullptr || !object->Start(entry.timeout_ms, state)) DebugOutError("%s", entry.failure_text);
    } catch (...) {
      DebugOutError("%s", entry.exception_text);
      Stop();
      return false;
    }
  }
  PrintServerStatus(STATUS_COUNT, m_startStates);
  m_started = true;
  return true;
}

void CTaviServer::Stop() {
  m_started = false;
  for (const TOrderEntry& entry : kStopOrder) {
    int32_t& state = m_stopStates[entry.position];
    CTaviServerBaseObject* object = m_globals.SubObjectAt(entry.position);
    if (object == nullptr) {
      state = SERVER_OBJECT_NOT_STARTED;  // never there: nothing to stop, nothing to say
      continue;
    }
    state = SERVER_OBJECT_OK;
    try {
      if (!object->Stop(entry.timeout_ms, state)) DebugOutError("%s", entry.failure_text);
    } catch (...) {
      DebugOutError("%s", entry.exception_text);
    }
  }
  PrintServerStatus(STATUS_COUNT, m_stopStates);
}

bool CTaviServer::Reset(int32_t flags) {
  if (!m_started) return false;
  CWorkerSemaphore& workers = m_globals.GetWorkerSemaphore();
  compat::Event& reset_event = m_globals.GetResetEvent();
  reset_event.Set();
  // Workers that do not run hold no count; the ones that run give theirs back
  // when they park. One that does not park in time aborts the reset.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_resetTimeout);
  int32_t taken = 0;
  while (taken < workers.Maximum()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!workers.Acquire(left.count() > 0 ? static_cast<int32_t>(left.count()) : 0)) break;
    ++taken;
  }
  reset_event.Reset();
  if (taken < workers.Maximum()) {
    workers.Release(taken);
    DebugOutError("Reset aborted: %d worker thread(s) did not park within %d ms\n", workers.Maximum() - taken,
                  m_resetTimeout);
    return false;
  }
  {
    CAutoExclusiveLock lock(m_globals.GetSetupLock());
    CServerSetupHandlerRef* setup = m_globals.m_setupHandler;
    if (flags & RESET_ALARMS) {
      DebugOut("** Resetting alarms...\n");
      if (setup != nullptr) setup->ResetAlarms();
      DebugOut("** Resetting monitor groups...\n");
      if (setup != nullptr) setup->ResetMonitorGroups();
      if (m_globals.m_alarmHandler != nullptr) m_globals.m_alarmHandler->AlarmsReset();
    }
    if (flags & RESET_EVENTS) {
      DebugOut("** Resetting events...\n");
      if (setup != nullptr) setup->ResetEvents();
    }
    if (flags & RESET_TIME_SERVER) {
      DebugOut("** Resetting time server...\n");
      if (m_globals.m_timeScheduler != nullptr) m_globals.m_timeScheduler->ResetRuntime();
    }
    if (flags & RESET_MESSAGES) {
      DebugOut("** Resetting messages...\n");
      if (m_globals.m_databaseObject != nullptr) m_globals.m_databaseObject->ClearQueues();
      if (m_globals.m_dispatchObject != nullptr) m_globals.m_dispatchObject->ClearQueues();
      if (m_globals.m_alarmHandler != nullptr) m_globals.m_alarmHandler->ClearQueue();
      if (m_globals.m_eventHandler != nullptr) m_globals.m_eventHandler->ClearQueue();
    }
    workers.Release(workers.Maximum());
  }
  return true;
}
