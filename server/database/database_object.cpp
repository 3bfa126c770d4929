#include "server/database/database_object.h"

#include <unistd.h>

#include <cstring>

#include "base/debug_out.h"
#include "base/time_stamp.h"
#include "messages/action.h"
#include "server/database/db_status_text.h"
#include "server/database/db_thread.h"
#include "server/server_options.h"

namespace {

std::atomic<CServerDatabaseObject*> g_currentDatabaseObject{nullptr};

static_assert(sizeof(DB_Infos) == CServerDatabaseObjectRef::kInfoRecordSize);

}  // namespace

CServerDatabaseObject* CServerDatabaseObject::Current() { return g_currentDatabaseObject.load(); }

CServerDatabaseObject::CServerDatabaseObject(TaviServerGlobalVarsRef& globals, const std::string& library_file)
    : CServerDatabaseObjectRef(globals),
      m_binding(reinterpret_cast<int32_t*>(&g_DatabaseBusy), library_file),
      m_libraryLoaded(m_binding.IsLoaded()) {
  g_DatabaseRunning = false;
  m_thread = new CDBThread(globals, g_DatabaseRunning, m_binding, g_DatabaseBusy, g_DatabaseLostActions);
  m_thread->StartThread(false, true);
  g_currentDatabaseObject = this;
}

CServerDatabaseObject::~CServerDatabaseObject() {
  CServerDatabaseObject* self = this;
  g_currentDatabaseObject.compare_exchange_strong(self, nullptr);
  if (m_stuck) return;  // the running thread keeps the object's binding in use
  m_thread->TerminateAndWaitForEnd(compat::kInfinite);
  m_thread->Release();
}

bool CServerDatabaseObject::Start(int32_t /*timeout_ms*/, int32_t& state) {
  DebugOut("Starting database object...\n");
  const std::string directory = GetDatabaseFile();
  if (directory.empty()) {
    DebugOutError("DATABASE FILE NOT SPECIFIED. DBE NOT STARTED!\n");
    state = SERVER_OBJECT_DATABASE_MISSING;
    return false;
  }
  int32_t result = 0;
  if (!m_thread->StartDB(directory.c_str(), result)) {
    DebugOutError("CANNOT START THE DBE (reason: %d)!\n", result);
    state = SERVER_OBJECT_DATABASE_CORRUPT;
    return false;
  }
  state = SERVER_OBJECT_OK;
  return true;
}

bool CServerDatabaseObject::Stop(int32_t timeout_ms, int32_t& state) {
  CServerDatabaseObject* self = this;
  g_currentDatabaseObject.compare_exchange_strong(self, nullptr);
  DebugOut("Stopping database object...\n");
  if (g_DatabaseRunning.load()) {
    int32_t result = 0;
    if (!m_thread->StopDB(result)) {
      DebugOutError("CANNOT STOP DATABASE (%d)!\n", result);
      g_DatabaseNotClosedCleanly = true;
    }
  }
  if (!m_thread->TerminateAndWaitForEnd(timeout_ms)) {
    DebugOut("Stopping database object failed due to timeout!\n");
    m_stuck = true;
    state = SERVER_OBJECT_TIMEOUT;
    return false;
  }
  state = SERVER_OBJECT_OK;
  return true;
}

bool CServerDatabaseObject::HasRunningThreads() const { return m_stuck && m_thread->IsRunning(); }

bool CServerDatabaseObject::IsReady() { return g_DatabaseRunning.load(); }

bool CServerDatabaseObject::StartDatabase(int32_t& result) { return m_thread->StartDB(nullptr, result); }

bool CServerDatabaseObject::StopDatabase(int32_t& result) { return m_thread->StopDB(result); }

bool CServerDatabaseObject::CreateDatabase(const char* path, int32_t size_mb, bool ring_mode, int32_t& result) {
  return m_thread->CreateDB(path, size_mb, ring_mode, result);
}

bool CServerDatabaseObject::AttachDatabase(const char* path, int32_t& result) {
  return m_thread->AttachDB(path, result);
}

bool CServerDatabaseObject::RemoveDatabase(int32_t& result) { return m_thread->RemoveDB(result); }

TSetupStore CServerDatabaseObject::StoreSetup(int fd) {
  // The command closes its own copy; the caller's file stays open.
  const int copy = fd >= 0 ? dup(fd) : -1;
  if (copy < 0) return TSetupStore::kNotStored;
  int32_t result = 0;
  return m_thread->NewRegistry(copy, result);
}

bool CServerDatabaseObject::HandleQuery(TaviAPI_Namespace::CTaviMessage* message, int32_t& result) {
  const bool queued = m_thread->Query(message, result);
  if (message != nullptr) message->Release();
  return queued;
}

void CServerDatabaseObject::ClearQueues() { m_thread->ClearQueues(); }

void CServerDatabaseObject::ClientDisconnected(uint32_t session) { m_thread->ClientDisconnected(session); }

const char* CServerDatabaseObject::ResultText(int32_t result) { return DatabaseStatusText(result); }

bool CServerDatabaseObject::LogAction(TaviAPI_Namespace::CAction* action, const char* text, int32_t& result) {
  const TQsmNativeDateTime now = GetCurrentTimeStamp();
  return m_thread->LogAction(now.Time, now.Date, action, text, result);
}

bool CServerDatabaseObject::LogAlarmActionInternal(TaviAPI_Namespace::CAction* action, const char* text,
                                                   int64_t alarm_key, int32_t& result) {
  const TQsmNativeDateTime now = GetCurrentTimeStamp();
  return m_thread->LogAlarmActionInternal(now.Time, now.Date, action, text, alarm_key, result);
}

bool CServerDatabaseObject::LogAlarm(int32_t alarm_id, int32_t group_id, const char* text, int64_t& alarm_key,
                                     int32_t& result) {
  const TQsmNativeDateTime now = GetCurrentTimeStamp();
  return m_thread->LogAlarm(now.Time, now.Date, alarm_id, group_id, text, alarm_key, result);
}

bool CServerDatabaseObject::LogAlarmActionStart(TaviAPI_Namespace::CAction* action, const char* text,
                                                int64_t alarm_key, int32_t& result) {
  const TQsmNativeDateTime now = GetCurrentTimeStamp();
  result = 0;
  return m_thread->LogAlarmActionStart(now.Time, now.Date, action, text, alarm_key);
}

bool CServerDatabaseObject::LogAlarmActionAck(TaviAPI_Namespace::CAction* action, const char* text,
                                              int64_t alarm_key, int32_t& result) {
  const TQsmNativeDateTime now = GetCurrentTimeStamp();
  result = 0;
  return m_thread->LogAlarmActionAck(now.Time, now.Date, action, text, alarm_key);
}

bool CServerDatabaseObject::LogAlarmActionQuit(TaviAPI_Namespace::CAction* action, const char* text,
                                               int64_t alarm_key, int32_t& result) {
  const TQsmNativeDateTime now = GetCurrentTimeStamp();
  result = 0;
  return m_thread->LogAlarmActionQuit(now.Time, now.Date, action, text, alarm_key);
}

bool CServerDatabaseObject::DeleteAll(int32_t& result) { return m_thread->DeleteAll(result); }

bool CServerDatabaseObject::GetInfo(uint8_t* record, int32_t& result) {
  DB_Infos info{};
  if (record == nullptr || !m_thread->GetInfo(info, result)) return false;
  std::memcpy(record, &info, sizeof info);
  return true;
}

bool CServerDatabaseObject::GetSetupCapacity(int64_t& bytes) {
  DB_Infos info{};
  int32_t result = 0;
  if (!m_thread->GetInfo(info, result) || info.SetupCapacity <= 0) return false;
  bytes = info.SetupCapacity;
  return true;
}

bool CServerDatabaseObject::ResetRingModeCounter() { return m_thread->ResetRingModeCounter(); }

bool CServerDatabaseObject::GetState(std::string& path, int32_t& size_mb, bool& started, bool& usable) {
  path = m_thread->GetDirectory();
  size_mb = m_thread->GetSize();
  started = g_DatabaseRunning.load();
  usable = m_thread->IsStartOk();
  return true;
}
