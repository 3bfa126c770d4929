// CServerDispatchObject: the dispatch sub-object of the server. It creates the
// dispatcher thread at start and stops it at the end; the directory's Dispatch
// and DispatchPrior reach the thread's queues through it.
#pragma once

#include <memory>

#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_thread.h"
#include "server/sub_objects.h"

class CServerDispatchObject : public CServerDispatchObjectRef {
 public:
  // setups: the setup in force (null: none yet).
  CServerDispatchObject(TaviServerGlobalVarsRef& globals, CDispatchThread::SetupSource setups);
  ~CServerDispatchObject() override;

  bool Start(int32_t timeout_ms, int32_t& state) override;
  bool Stop(int32_t timeout_ms, int32_t& state) override;
  bool HasRunningThreads() const override;

  void Dispatch(TaviAPI_Namespace::CTaviMessage* message) override;
  void DispatchPrior(TaviAPI_Namespace::CTaviMessage* message) override;
  bool RunRoundHere() override { return m_thread->RunRoundHere(); }
  void GetStatistics(int32_t values[6]) override;
  void ClearQueues() override;
  void GetCounters(uint64_t values[9]) override;

  // The thread (null before Start); for the OPC login and the counters.
  CDispatchThread* GetThread() const { return m_thread; }

 private:
  CDirectoryServices m_services;
  CDispatchThread* m_thread;
  class QMakroPlayerThread* m_macroThread;
  bool m_stuck = false;
};
