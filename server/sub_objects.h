// What the server directory and the server object need of each of the eight
// sub-objects. The classes that do the work derive from these: the listen
// ports, the setup handler, the database object, the dispatcher, the alarm and
// event handlers, the time scheduler and the Quasmere II link. A sub-object
// that this build lacks is simply absent from the directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/server_object.h"

namespace TaviAPI_Namespace {
class CAction;
class CTaviMessage;
}  // namespace TaviAPI_Namespace

class CGeneralUser;
class CReferenceObject;
class CServerServerSetup;
class TQsmRegistry;
struct NewSetupInfo;

// What became of a setup handed over to be stored and put in force.
enum class TSetupStore {
  kInForce,     // stored (where there is a database) and in force
  kRefused,     // no setup of this server: unreadable, another root, not loadable
  kPending,     // an earlier setup is still being put in force
  kNotStored,   // the database did not store it (its slot was not committed)
  kNotInForce,  // stored, but it did not come into force
};

// Listen ports and their wait threads.
class CServerWaitThreadsRef : public CTaviServerBaseObject {
 public:
  using CTaviServerBaseObject::CTaviServerBaseObject;
};

// The setup handler: the current setup tree and setup object. The setup lock
// itself is the directory's (GetSetupLock); the handler takes it as the
// directory's operations say.
class CServerSetupHandlerRef : public CTaviServerBaseObject {
 public:
  using CTaviServerBaseObject::CTaviServerBaseObject;

  virtual CServerServerSetup* GetSetup() = 0;
  virtual TQsmRegistry* GetSetupRegistry() = 0;
  // Takes over the tree; false when the new setup cannot take effect (an
  // update is pending already), and the tree is then deleted.
  virtual bool SetNewSetup(TQsmRegistry* tree) = 0;
  // SetNewSetup in two steps, for a caller that stores the setup in between:
  // the tree (taken over) checked and built, null when it cannot be loaded;
  // then the built setup handed over, false when refused (an update is
  // pending). Its Applied promise becomes true once it is in force. By
  // default the tree is taken as it is and handed to SetNewSetup.
  virtual std::unique_ptr<NewSetupInfo> BuildNewSetup(TQsmRegistry* tree);
  virtual bool HandOverNewSetup(std::unique_ptr<NewSetupInfo> info);
  // True while a new setup waits to be applied.
  virtual bool IsSetupUpdatePending() { return false; }
  // The current setup's generation (its life, see the setup update thread)
  // with one reference for the caller, or null.
  virtual CReferenceObject* AcquireSetupGeneration() { return nullptr; }
  // The named action's action (no reference added), or null; any letter case.
  virtual TaviAPI_Namespace::CAction* FindNamedAction(const char* name) = 0;
  // One reference for the caller, or null; any letter case.
  virtual CGeneralUser* FindUser(const char* name) = 0;
  // The user id (its bus address) of a user found by name; false when none.
  virtual bool FindUserAddress(const char* name, int64_t* user_id) = 0;
  // Called with the setup lock held shared.
  virtual bool WriteSetupToFile(int fd) = 0;
  virtual bool WriteClientSetupToFile(int fd, const char* client_name) = 0;
  // Runtime resets, called with the setup lock held exclusively.
  virtual void ResetAlarms() = 0;
  virtual void ResetMonitorGroups() = 0;
  virtual void ResetEvents() = 0;
};

// The action database object.
class CServerDatabaseObjectRef : public CTaviServerBaseObject {
 public:
  using CTaviServerBaseObject::CTaviServerBaseObject;

  // The database runs and can store a setup.
  virtual bool IsReady() { return true; }
  // Size of the information record of GetInfo.
  static constexpr int32_t kInfoRecordSize = 208;
  // Each returns true on success and gives the database thread's result code.
  virtual bool StartDatabase(int32_t& result) = 0;
  virtual bool StopDatabase(int32_t& result) = 0;
  virtual bool CreateDatabase(const char* path, int32_t size_mb, bool ring_mode, int32_t& result) = 0;
  virtual bool AttachDatabase(const char* path, int32_t& result) = 0;
  virtual bool RemoveDatabase(int32_t& result) = 0;
  // Reads a .set stream from the open file, stores it and puts it in force;
  // closes nothing.
  virtual TSetupStore StoreSetup(int fd) = 0;
  // The bytes of the largest setup stream that StoreSetup can store; false when
  // the database cannot tell.
  virtual bool GetSetupCapacity(int64_t& /*bytes*/) { return false; }
  // Takes over the message's reference.
  virtual bool HandleQuery(TaviAPI_Namespace::CTaviMessage* message, int32_t& result) = 0;
  virtual void ClearQueues() = 0;
  // A session has ended: the database thread frees its open queries.
  virtual void ClientDisconnected(uint32_t /*session*/) {}
  // The name of a database result code.
  virtual const char* ResultText(int32_t result) = 0;

  // Logging, stamped with the local time of the call. The plain and internal
  // forms give false and 22 when the database is too busy.
  virtual bool LogAction(TaviAPI_Namespace::CAction* /*action*/, const char* /*text*/, int32_t& result) {
    result = kDatabaseNotStarted;
    return false;
  }
  virtual bool LogAlarmActionInternal(TaviAPI_Namespace::CAction* /*action*/, const char* /*text*/,
                                      int64_t /*alarm_key*/, int32_t& result) {
    result = kDatabaseNotStarted;
    return false;
  }
  // Waits up to 2000 ms for the alarm's key.
  virtual bool LogAlarm(int32_t /*alarm_id*/, int32_t /*group_id*/, const char* /*text*/, int64_t& /*alarm_key*/,
                        int32_t& result) {
    result = kDatabaseNotStarted;
    return false;
  }
  virtual bool LogAlarmActionStart(TaviAPI_Namespace::CAction* /*action*/, const char* /*text*/,
                                   int64_t /*alarm_key*/, int32_t& result) {
    result = kDatabaseNotStarted;
    return false;
  }
  virtual bool LogAlarmActionAck(TaviAPI_Namespace::CAction* /*action*/, const char* /*text*/,
                                 int64_t /*alarm_key*/, int32_t& result) {
    result = kDatabaseNotStarted;
    return false;
  }
  virtual bool LogAlarmActionQuit(TaviAPI_Namespace::CAction* /*action*/, const char* /*text*/,
                                  int64_t /*alarm_key*/, int32_t& result) {
    result = kDatabaseNotStarted;
    return false;
  }
  // Named-pipe and housekeeping services.
  virtual bool DeleteAll(int32_t& result) {
    result = kDatabaseNotStarted;
    return false;
  }
  // The engine's 208-byte information record; untouched on failure.
  virtual bool GetInfo(uint8_t* /*record*/, int32_t& result) {
    result = kDatabaseNotStarted;
    return false;
  }
  virtual bool ResetRingModeCounter() { return false; }
  // The database thread's path, size in MiB, whether the engine runs and whether
  // the last start succeeded; false when there is no such state.
  virtual bool GetState(std::string& /*path*/, int32_t& /*size_mb*/, bool& /*started*/, bool& /*usable*/) {
    return false;
  }

 protected:
  static constexpr int32_t kDatabaseNotStarted = 952;
};

// The dispatcher. Posts take over the message's reference.
class CServerDispatchObjectRef : public CTaviServerBaseObject {
 public:
  using CTaviServerBaseObject::CTaviServerBaseObject;

  virtual void Dispatch(TaviAPI_Namespace::CTaviMessage* message) = 0;
  virtual void DispatchPrior(TaviAPI_Namespace::CTaviMessage* message) = 0;
  // A round of the dispatcher on the calling thread while its own waits idle
  // (see CDispatchThread::RunRoundHere); false when nothing ran.
  virtual bool RunRoundHere() { return false; }
  // Count and highest count of the prior queue, of the normal queue, two load figures.
  virtual void GetStatistics(int32_t values[6]) = 0;
  virtual void ClearQueues() = 0;
  // The dispatcher's nine message counters (TDispatchCounter order); zeros
  // without a dispatcher thread.
  virtual void GetCounters(uint64_t values[9]) {
    for (int i = 0; i < 9; ++i) values[i] = 0;
  }
};

// A handler with one worker thread and its queue: the alarm and event handlers.
class CServerQueueHandlerRef : public CTaviServerBaseObject {
 public:
  using CTaviServerBaseObject::CTaviServerBaseObject;

  virtual void Post(TaviAPI_Namespace::CTaviMessage* message) = 0;
  // Queue count, highest count, two load figures.
  virtual void GetStatistics(int32_t values[4]) = 0;
  virtual void ClearQueue() = 0;
};

// The alarm handler.
class CServerAlarmHandlerRef : public CServerQueueHandlerRef {
 public:
  using CServerQueueHandlerRef::CServerQueueHandlerRef;

  // True while alarms are pending.
  virtual bool IsBusy() = 0;
  // The alarms were reset: none is pending any more.
  virtual void AlarmsReset() {}
};

// The event handler.
class CServerEventHandlerRef : public CServerQueueHandlerRef {
 public:
  using CServerQueueHandlerRef::CServerQueueHandlerRef;
};

// The time scheduler.
class CSrvTimeSchedulerRef : public CTaviServerBaseObject {
 public:
  using CTaviServerBaseObject::CTaviServerBaseObject;

  virtual void Post(TaviAPI_Namespace::CTaviMessage* message) = 0;
  // Resets the time server's runtime state.
  virtual void ResetRuntime() = 0;
};

// The Quasmere II link (which also runs the housekeeping thread).
class CQsmIIConnectionRef : public CTaviServerBaseObject {
 public:
  using CTaviServerBaseObject::CTaviServerBaseObject;

  virtual void Post(TaviAPI_Namespace::CTaviMessage* message) = 0;
};
