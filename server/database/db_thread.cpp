#include "server/database/db_thread.h"

#include <exception>

#include "base/debug_out.h"
#include "compat/wait.h"
#include "server/database/db_hack_object.h"
#include "messages/tavi_message.h"
#include "server/global_vars.h"
#include "server/setup_change.h"

using TaviAPI_Namespace::CTaviMessage;

std::string DatabaseFilePath(const std::string& directory) {
  if (directory.empty()) return std::string();
  return directory.back() == '/' ? directory + "TaviDB.mdb" : directory + "/TaviDB.mdb";
}

CDBThread::CDBThread(TaviServerGlobalVarsRef& globals, std::atomic<bool>& started, CDBHackObject& binding,
                     std::atomic<int32_t>& busy_marker, std::atomic<int32_t>& lost)
    : CThread(true), m_globals(globals), m_started(started), m_binding(binding), m_busyMarker(busy_marker),
      m_lost(lost) {}

std::string CDBThread::GetDirectory() const {
  std::lock_guard<std::mutex> lock(m_directoryLock);
  return m_directory;
}

void CDBThread::SetDirectory(const std::string& directory, int32_t size_mb) {
  std::lock_guard<std::mutex> lock(m_directoryLock);
  m_directory = directory;
  m_size = size_mb;
}

namespace {
constexpr int32_t kMessagesPerRound = 256;
}  // namespace

void CDBThread::Execute() {
  CWorkerSemaphore& semaphore = m_globals.GetWorkerSemaphore();
  compat::Event& pause = m_globals.GetResetEvent();
  semaphore.Acquire();
  CWorkerPoll& poll = m_normal.Poll();
  bool lookAgain = false;
  while (!IsStopRequested()) {
    if (pause.IsSet()) m_globals.WaitWhileReset();
    // Commands taken and not carried out yet go on without a wait; after a
    // round with work the queue is polled, since log requests then come
    // without setting the event.
    int timeout = compat::kInfinite;
    if (m_takenNext < m_taken.size() || lookAgain) {
      timeout = 0;
    } else if (poll.Polling()) {
      timeout = CWorkerPoll::kPollMs;
    }
    lookAgain = false;
    const int ready = compat::WaitAny({m_normal.GetEvent(), GetStopEvent(), pause, m_priority.GetEvent()}, timeout);
    if (ready == 1) break;
    if (ready == 2) {
      m_globals.WaitWhileReset();
      continue;
    }
    // What is queued goes without a wait per message (priority first each
    // time); the stop and the pause are looked at again after each round.
    int32_t n = 0;
    for (; n < kMessagesPerRound && !IsStopRequested(); ++n) {
      CDBMessage* message = NextMessage(static_cast<size_t>(kMessagesPerRound - n));
      if (message == nullptr) break;
      HandleMessage(message);
      Recycle(message);
    }
    if (n > 0) {
      poll.Start();
    } else if (poll.Polling()) {
      // One more look (through the queue's lock) before sleeping until woken.
      poll.Stop();
      lookAgain = true;
    }
  }
  semaphore.Release();
  DropTaken();
  m_normal.Clear();
  m_priority.Clear();
  for (CDBLogActionBase* spare : m_spares) spare->Release();
  m_spares.clear();
}

CDBMessage* CDBThread::NextMessage(size_t limit) {
  if (m_dropTaken.load(std::memory_order_relaxed) && m_dropTaken.exchange(false)) DropTaken();
  CDBMessage* message = nullptr;
  if (m_priority.Count() > 0 && m_priority.GetFirstMessage(message)) return message;
  if (m_takenNext == m_taken.size()) {
    m_taken.clear();
    m_takenNext = 0;
    m_normal.TakeMessages(m_taken, limit > 0 ? limit : 1, m_spares);
    // Beyond what the queue keeps for reuse.
    for (CDBLogActionBase* spare : m_spares) spare->Release();
    m_spares.clear();
    if (m_taken.empty()) return nullptr;
  }
  message = m_taken[m_takenNext++];
  m_normal.Started();
  return message;
}

void CDBThread::Recycle(CDBMessage* message) {
  const int32_t type = message->GetType();
  if (type >= DBMSG_LOG_ALARM_ACTION_START && type <= DBMSG_LOG_ACTION && message->IsDone() &&
      message->RefCount() == 1) {
    auto* request = static_cast<CDBLogActionBase*>(message);
    request->DropAction();
    m_spares.push_back(request);
    return;
  }
  message->Release();
}

void CDBThread::DropTaken() {
  for (size_t i = m_takenNext; i < m_taken.size(); ++i) {
    m_normal.Dropped();
    m_taken[i]->Release();
  }
  m_taken.clear();
  m_takenNext = 0;
}

void CDBThread::HandleMessage(CDBMessage* message) {
  try {
    switch (message->GetType()) {
      case DBMSG_NEW_REGISTRY:
        HandleNewRegistry(static_cast<CDBNewRegistry*>(message));
        break;
      case DBMSG_CREATE_DB:
        HandleCreateDB(static_cast<CDBCreateDB*>(message));
        break;
      case DBMSG_ATTACH_DB:
        HandleAttachDB(static_cast<CDBAttachDB*>(message));
        break;
      case DBMSG_START_DB:
        HandleStartDB(message, static_cast<CDBStartDB*>(message)->Directory);
        break;
      case DBMSG_STOP_DB:
        HandleStopDB(message);
        break;
      case DBMSG_REMOVE_DB:
        HandleRemoveDB(message);
        break;
      case DBMSG_QUERY:
        HandleQuery(static_cast<CDBQuery*>(message));
        break;
      case DBMSG_GET_INFO:
        HandleGetInfo(static_cast<CDBGetInfo*>(message));
        break;
      case DBMSG_DELETE_ALL:
        HandleDeleteAll(message);
        break;
      case DBMSG_LOG_ALARM:
        HandleLogAlarm(static_cast<CDBLogAlarm*>(message));
        break;
      case DBMSG_LOG_ALARM_ACTION_START:
      case DBMSG_LOG_ALARM_ACTION_INTERNAL:
      case DBMSG_LOG_ALARM_ACTION_ACK:
      case DBMSG_LOG_ALARM_ACTION_QUIT:
      case DBMSG_LOG_ACTION:
        HandleLogAction(static_cast<CDBLogActionBase*>(message));
        break;
      case DBMSG_CLIENT_DISCONNECTED:
        HandleClientDisconnected(static_cast<CDBClientDisconnected*>(message));
        break;
      default:
        message->Finish(DBRES_UNKNOWN_REQUEST);
        break;
    }
  } catch (const std::exception& error) {
    DebugOutError("Exception in database thread: %s\n", error.what());
  } catch (...) {
    DebugOutError("Exception in database thread\n");
  }
}

// ---- posting ------------------------------------------------------------------

bool CDBThread::PostAndWait(CDBMessageQueue& queue, CDBMessage* message, int32_t timeout_ms, int32_t& result) {
  message->AddRef();
  queue.AddMessage(message);
  const bool finished = message->WaitDone(timeout_ms);
  result = message->GetResult();
  message->Release();
  return finished && result == DBRES_OK;
}

bool CDBThread::StartDB(const char* directory, int32_t& result) {
  const std::string folder = directory != nullptr ? std::string(directory) : GetDirectory();
  return PostAndWait(m_priority, new CDBStartDB(folder, true), 5 * m_baseTimeout, result);
}

bool CDBThread::StopDB(int32_t& result) {
  return PostAndWait(m_priority, new CDBPlainCommand(DBMSG_STOP_DB, true), 2 * m_baseTimeout, result);
}

bool CDBThread::CreateDB(const char* directory, int32_t size_mb, bool ring_mode, int32_t& result) {
  return PostAndWait(m_priority, new CDBCreateDB(directory != nullptr ? directory : "", size_mb, ring_mode, true),
                     2 * m_baseTimeout, result);
}

bool CDBThread::AttachDB(const char* directory, int32_t& result) {
  return PostAndWait(m_priority, new CDBAttachDB(directory != nullptr ? directory : "", true), 5 * m_baseTimeout,
                     result);
}

bool CDBThread::RemoveDB(int32_t& result) {
  return PostAndWait(m_normal, new CDBPlainCommand(DBMSG_REMOVE_DB, true), m_baseTimeout, result);
}

TSetupStore CDBThread::NewRegistry(int fd, int32_t& result) {
  auto* message = new CDBNewRegistry(fd, true);
  message->AddRef();
  // A store that took too long may still come: the caller is told it was not stored.
  TSetupStore outcome = TSetupStore::kNotStored;
  PostAndWait(m_priority, message, 5 * m_baseTimeout, result);
  if (message->IsDone()) {
    outcome = message->Outcome.load();
    // Waited for on the caller's thread: the database thread goes on meanwhile.
    if (outcome == TSetupStore::kInForce && !WaitUntilInForce(message->Applied))
      outcome = TSetupStore::kNotInForce;
  }
  message->Release();
  return outcome;
}

bool CDBThread::DeleteAll(int32_t& result) {
  return PostAndWait(m_normal, new CDBPlainCommand(DBMSG_DELETE_ALL, true), 10000, result);
}

bool CDBThread::LogAlarm(int32_t time_ms, int32_t day, int32_t alarm_id, int32_t group_id, const char* text,
                         int64_t& alarm_key, int32_t& result) {
  auto* message = new CDBLogAlarm(time_ms, day, alarm_id, group_id, text, true);
  message->AddRef();
  const bool ok = PostAndWait(m_priority, message, 2000, result);
  if (ok) alarm_key = message->AlarmKey.load();
  message->Release();
  return ok;
}

bool CDBThread::Query(CTaviMessage* query, int32_t& result) {
  if (query == nullptr) {
    result = DBRES_NOT_CARRIED_OUT;
    return false;
  }
  query->AddRef();
  m_normal.AddMessage(new CDBQuery(query, false));
  result = DBRES_OK;
  return true;
}

bool CDBThread::RefusedLog(int32_t& result) {
  if (m_busyMarker.load() == 0 && m_normal.Count() < DB_NORMAL_QUEUE_LOG_LIMIT) return false;
  m_lost.fetch_add(1);
  result = DBRES_NOT_CARRIED_OUT;
  return true;
}

void CDBThread::PostLog(int32_t type, int32_t time_ms, int32_t day, CTaviMessage* action, const char* text,
                        int64_t alarm_key) {
  m_normal.AddLog(type, action, time_ms, day, text, alarm_key);
}

bool CDBThread::LogAction(int32_t time_ms, int32_t day, CTaviMessage* action, const char* text, int32_t& result) {
  if (RefusedLog(result)) return false;
  PostLog(DBMSG_LOG_ACTION, time_ms, day, action, text, 0);
  result = DBRES_OK;
  return true;
}

bool CDBThread::LogAlarmActionStart(int32_t time_ms, int32_t day, CTaviMessage* action, const char* text,
                                    int64_t alarm_key) {
  PostLog(DBMSG_LOG_ALARM_ACTION_START, time_ms, day, action, text, alarm_key);
  return true;
}

bool CDBThread::LogAlarmActionInternal(int32_t time_ms, int32_t day, CTaviMessage* action, const char* text,
                                       int64_t alarm_key, int32_t& result) {
  if (RefusedLog(result)) return false;
  PostLog(DBMSG_LOG_ALARM_ACTION_INTERNAL, time_ms, day, action, text, alarm_key);
  result = DBRES_OK;
  return true;
}

bool CDBThread::LogAlarmActionAck(int32_t time_ms, int32_t day, CTaviMessage* action, const char* text,
                                  int64_t alarm_key) {
  PostLog(DBMSG_LOG_ALARM_ACTION_ACK, time_ms, day, action, text, alarm_key);
  return true;
}

bool CDBThread::LogAlarmActionQuit(int32_t time_ms, int32_t day, CTaviMessage* action, const char* text,
                                   int64_t alarm_key) {
  PostLog(DBMSG_LOG_ALARM_ACTION_QUIT, time_ms, day, action, text, alarm_key);
  return true;
}

bool CDBThread::ClientDisconnected(uint32_t client) {
  m_normal.AddMessage(new CDBClientDisconnected(client));
  return true;
}

bool CDBThread::GetInfo(DB_Infos& info, int32_t& result) {
  auto* command = new CDBGetInfo(false);
  HandleGetInfo(command);
  result = command->GetResult();
  const bool ok = result == DBRES_OK;
  if (ok) info = command->Info;
  command->Release();
  return ok;
}

bool CDBThread::ResetRingModeCounter() { return m_binding.IsLoaded() && m_binding.DB_ResetRingModeCounter(); }

void CDBThread::ClearQueues() {
  m_dropTaken.store(true);
  m_normal.Clear();
  m_priority.Clear();
}
