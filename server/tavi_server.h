// CTaviServer: the running server. It owns the directory, creates the eight
// sub-objects, starts and stops them in a fixed order with fixed time-outs and
// resets their runtime state on request.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "server/global_vars.h"

// How the server gets each sub-object. An empty entry means this build has no
// such sub-object: the server reports it as not started and goes on.
struct TServerObjectFactory {
  template <class T>
  using Maker = std::function<T*(TaviServerGlobalVarsRef&)>;

  Maker<CServerWaitThreadsRef> WaitThreads;
  Maker<CServerSetupHandlerRef> SetupHandler;
  Maker<CServerDatabaseObjectRef> DatabaseObject;
  Maker<CServerDispatchObjectRef> DispatchObject;
  Maker<CServerAlarmHandlerRef> AlarmHandler;
  Maker<CServerEventHandlerRef> EventHandler;
  Maker<CSrvTimeSchedulerRef> TimeScheduler;
  Maker<CQsmIIConnectionRef> QsmIIConnection;
};

// The sub-objects this build has.
TServerObjectFactory DefaultServerObjectFactory();

// Reset flags, tested in the order 1, 2, 8, 4.
constexpr int32_t RESET_ALARMS = 1;
constexpr int32_t RESET_EVENTS = 2;
constexpr int32_t RESET_MESSAGES = 4;
constexpr int32_t RESET_TIME_SERVER = 8;

class CTaviServer {
 public:
  explicit CTaviServer(TServerObjectFactory factory = DefaultServerObjectFactory());
  ~CTaviServer();
  CTaviServer(const CTaviServer&) = delete;
  CTaviServer& operator=(const CTaviServer&) = delete;

  // True when started (some sub-objects may not work); false after an exception
  // in a creation or a start, which stops everything again.
  bool Start();
  void Stop();
  // Parks the four workers and resets what the flags name under the exclusive
  // setup lock. False when the workers did not all park within the reset
  // time-out; then nothing is reset.
  bool Reset(int32_t flags);

  bool IsStarted() const { return m_started; }
  TaviServerGlobalVars& GetGlobals() { return m_globals; }
  // True when a sub-object still runs threads after its stop timed out.
  bool HasRunningThreads() const { return m_globals.HasRunningThreads(); }

  // States of the last start and stop by status printout position.
  const int32_t* GetStartStates() const { return m_startStates; }
  const int32_t* GetStopStates() const { return m_stopStates; }

  void SetResetTimeout(int32_t timeout_ms) { m_resetTimeout = timeout_ms; }

 private:
  bool CreateSubObjects();

  TServerObjectFactory m_factory;
  TaviServerGlobalVars m_globals;
  std::atomic<bool> m_started{false};
  int32_t m_resetTimeout = 30000;
  int32_t m_startStates[STATUS_COUNT] = {};
  int32_t m_stopStates[STATUS_COUNT] = {};
};
