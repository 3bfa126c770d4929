// The server directory: every part of the running server reaches the others
// through TaviServerGlobalVarsRef. TaviServerGlobalVars is embedded in the
// server object and owns the eight sub-objects.
#pragma once

#include <cstdint>

#include "base/multi_lock.h"
#include "base/time_stamp.h"
#include "compat/event.h"
#include "server/server_status.h"
#include "server/sub_objects.h"
#include "server/worker_semaphore.h"

class TaviServerGlobalVarsRef {
 public:
  virtual ~TaviServerGlobalVarsRef() = default;

  // Message routes: each takes over the caller's reference.
  virtual void AddNewClient() = 0;
  virtual void Dispatch(TaviAPI_Namespace::CTaviMessage* message) = 0;
  virtual void DispatchPrior(TaviAPI_Namespace::CTaviMessage* message) = 0;
  // For a thread that dispatched under a CWakeDeferral and has not flushed it:
  // the dispatcher's round over what is queued, run on this thread while the
  // dispatcher thread waits idle; false when nothing ran.
  virtual bool DispatchQueuedHere() = 0;
  // Sends the message to the user of that name (the caller keeps the name).
  virtual void DispatchToMessage(const char* user_name, TaviAPI_Namespace::CTaviMessage* message) = 0;
  virtual void PostToTimeScheduler(TaviAPI_Namespace::CTaviMessage* message) = 0;
  virtual void PostToQsmII(TaviAPI_Namespace::CTaviMessage* message) = 0;
  virtual void PostToEventHandler(TaviAPI_Namespace::CTaviMessage* message) = 0;
  virtual void PostToAlarmHandler(TaviAPI_Namespace::CTaviMessage* message) = 0;
  virtual bool HandleDatabaseQuery(TaviAPI_Namespace::CTaviMessage* message) = 0;

  // The setup and the shared objects.
  virtual TaviAPI_Namespace::CAction* FindNamedAction(const char* name) = 0;
  virtual CServerStatus* GetServerStatus() = 0;
  virtual CMultiLock& GetSetupLock() = 0;
  virtual CGeneralUser* FindUser(const char* name) = 0;
  virtual CServerServerSetup* GetSetup() = 0;
  virtual CServerDatabaseObjectRef* GetDatabaseObject() = 0;
  virtual TQsmRegistry* GetSetupRegistry() = 0;
  // False when the new setup cannot take effect (the tree is deleted).
  virtual bool SetNewSetup(TQsmRegistry* tree) = 0;
  // The setup handler's two steps of SetNewSetup (CServerSetupHandlerRef).
  virtual std::unique_ptr<NewSetupInfo> BuildNewSetup(TQsmRegistry* tree) = 0;
  virtual bool HandOverNewSetup(std::unique_ptr<NewSetupInfo> info) = 0;
  virtual bool IsSetupUpdatePending() = 0;
  // The current setup's generation with one reference, or null.
  virtual CReferenceObject* AcquireSetupGeneration() = 0;
  // The database object's StoreSetup; kNotStored without one (the file is then closed).
  virtual TSetupStore StoreSetupInDatabase(int fd) = 0;
  virtual bool WriteSetupToFile(int fd) = 0;
  virtual bool WriteClientSetupToFile(int fd, const char* client_name) = 0;
  virtual bool GetDispatchStatistics(int32_t values[6]) = 0;
  virtual bool GetEventStatistics(int32_t values[4]) = 0;
  virtual bool GetAlarmStatistics(int32_t values[4]) = 0;

  // Reset synchronisation with the four worker threads.
  virtual compat::Event& GetResetEvent() = 0;
  virtual CWorkerSemaphore& GetWorkerSemaphore() = 0;
  virtual void WaitWhileReset() = 0;
  virtual bool IsAlarmHandlerBusy() = 0;
};

class TaviServerGlobalVars final : public TaviServerGlobalVarsRef {
 public:
  TaviServerGlobalVars() = default;
  // Destroys the sub-objects in directory order; one whose threads still run
  // is reported and kept.
  ~TaviServerGlobalVars() override;
  TaviServerGlobalVars(const TaviServerGlobalVars&) = delete;
  TaviServerGlobalVars& operator=(const TaviServerGlobalVars&) = delete;

  void AddNewClient() override;
  void Dispatch(TaviAPI_Namespace::CTaviMessage* message) override;
  void DispatchPrior(TaviAPI_Namespace::CTaviMessage* message) override;
  bool DispatchQueuedHere() override;
  void DispatchToMessage(const char* user_name, TaviAPI_Namespace::CTaviMessage* message) override;
  void PostToTimeScheduler(TaviAPI_Namespace::CTaviMessage* message) override;
  void PostToQsmII(TaviAPI_Namespace::CTaviMessage* message) override;
  void PostToEventHandler(TaviAPI_Namespace::CTaviMessage* message) override;
  void PostToAlarmHandler(TaviAPI_Namespace::CTaviMessage* message) override;
  bool HandleDatabaseQuery(TaviAPI_Namespace::CTaviMessage* message) override;
  TaviAPI_Namespace::CAction* FindNamedAction(const char* name) override;
  CServerStatus* GetServerStatus() override { return &m_serverStatus; }
  CMultiLock& GetSetupLock() override { return m_setupLock; }
  CGeneralUser* FindUser(const char* name) override;
  CServerServerSetup* GetSetup() override;
  CServerDatabaseObjectRef* GetDatabaseObject() override { return m_databaseObject; }
  TQsmRegistry* GetSetupRegistry() override;
  bool SetNewSetup(TQsmRegistry* tree) override;
  std::unique_ptr<NewSetupInfo> BuildNewSetup(TQsmRegistry* tree) override;
  bool HandOverNewSetup(std::unique_ptr<NewSetupInfo> info) override;
  bool IsSetupUpdatePending() override;
  CReferenceObject* AcquireSetupGeneration() override;
  TSetupStore StoreSetupInDatabase(int fd) override;
  bool WriteSetupToFile(int fd) override;
  bool WriteClientSetupToFile(int fd, const char* client_name) override;
  bool GetDispatchStatistics(int32_t values[6]) override;
  bool GetEventStatistics(int32_t values[4]) override;
  bool GetAlarmStatistics(int32_t values[4]) override;
  compat::Event& GetResetEvent() override { return m_resetEvent; }
  CWorkerSemaphore& GetWorkerSemaphore() override { return m_workerSemaphore; }
  void WaitWhileReset() override;
  bool IsAlarmHandlerBusy() override;

  // Sub-object slots, filled by the server object.
  CServerWaitThreadsRef* m_waitThreads = nullptr;
  CServerSetupHandlerRef* m_setupHandler = nullptr;
  CServerDatabaseObjectRef* m_databaseObject = nullptr;
  CServerDispatchObjectRef* m_dispatchObject = nullptr;
  CServerAlarmHandlerRef* m_alarmHandler = nullptr;
  CServerEventHandlerRef* m_eventHandler = nullptr;
  CSrvTimeSchedulerRef* m_timeScheduler = nullptr;
  CQsmIIConnectionRef* m_qsmIIConnection = nullptr;

  TQsmNativeDateTime GetServerStartTime() const { return m_startTime; }
  void SetServerStartTime(TQsmNativeDateTime time) { m_startTime = time; }

  // The slot of a status printout position (STATUS_...), or null.
  CTaviServerBaseObject* SubObjectAt(int32_t position) const;
  // True when a sub-object still runs threads.
  bool HasRunningThreads() const;

 private:
  CServerStatus m_serverStatus;
  CMultiLock m_setupLock;
  CWorkerSemaphore m_workerSemaphore{4, 4};
  compat::Event m_resetEvent{compat::EventReset::kManual};
  TQsmNativeDateTime m_startTime;
};
