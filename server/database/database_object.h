// CServerDatabaseObject: the server's database sub-object. It binds the engine
// library, owns the database thread and forwards the server's requests to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "server/database/db_hack_object.h"
#include "server/sub_objects.h"

class CDBThread;

class CServerDatabaseObject : public CServerDatabaseObjectRef {
 public:
  // library_file: the engine's library file name (tests offer others).
  explicit CServerDatabaseObject(TaviServerGlobalVarsRef& globals,
                                 const std::string& library_file = CDBHackObject::kLibraryFile);
  ~CServerDatabaseObject() override;

  // The database object registered last (null after its stop).
  static CServerDatabaseObject* Current();

  bool Start(int32_t timeout_ms, int32_t& state) override;
  bool Stop(int32_t timeout_ms, int32_t& state) override;
  bool HasRunningThreads() const override;

  bool IsReady() override;
  bool StartDatabase(int32_t& result) override;
  bool StopDatabase(int32_t& result) override;
  bool CreateDatabase(const char* path, int32_t size_mb, bool ring_mode, int32_t& result) override;
  bool AttachDatabase(const char* path, int32_t& result) override;
  bool RemoveDatabase(int32_t& result) override;
  TSetupStore StoreSetup(int fd) override;
  bool GetSetupCapacity(int64_t& bytes) override;
  bool HandleQuery(TaviAPI_Namespace::CTaviMessage* message, int32_t& result) override;
  void ClearQueues() override;
  void ClientDisconnected(uint32_t session) override;
  const char* ResultText(int32_t result) override;

  bool LogAction(TaviAPI_Namespace::CAction* action, const char* text, int32_t& result) override;
  bool LogAlarmActionInternal(TaviAPI_Namespace::CAction* action, const char* text, int64_t alarm_key,
                              int32_t& result) override;
  bool LogAlarm(int32_t alarm_id, int32_t group_id, const char* text, int64_t& alarm_key, int32_t& result) override;
  bool LogAlarmActionStart(TaviAPI_Namespace::CAction* action, const char* text, int64_t alarm_key,
                           int32_t& result) override;
  bool LogAlarmActionAck(TaviAPI_Namespace::CAction* action, const char* text, int64_t alarm_key,
                         int32_t& result) override;
  bool LogAlarmActionQuit(TaviAPI_Namespace::CAction* action, const char* text, int64_t alarm_key,
                          int32_t& result) override;
  bool DeleteAll(int32_t& result) override;
  bool GetInfo(uint8_t* record, int32_t& result) override;
  bool ResetRingModeCounter() override;
  bool GetState(std::string& path, int32_t& size_mb, bool& started, bool& usable) override;

  CDBThread& Thread() { return *m_thread; }
  CDBHackObject& Binding() { return m_binding; }
  bool IsLibraryLoaded() const { return m_libraryLoaded; }

 private:
  CDBHackObject m_binding;
  bool m_libraryLoaded;
  CDBThread* m_thread;
  bool m_stuck = false;
};
