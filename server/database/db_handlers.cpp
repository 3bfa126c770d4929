// The database thread's command handlers.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "base/debug_out.h"
#include "compat/file_util.h"
#include "messages/actions/act_database.h"
#include "messages/queries/query_classes.h"
#include "messages/query_messages.h"
#include "server/database/db_callbacks.h"
#include "server/database/db_hack_object.h"
#include "server/database/db_status_text.h"
#include "server/database/db_thread.h"
#include "server/dispatch/reply_address.h"
#include "server/global_vars.h"
#include "server/server_options.h"

using TaviAPI_Namespace::CDataBaseQuery;
using TaviAPI_Namespace::CTaviMessage;

namespace {

constexpr int64_t kMegabyte = 1048576;
// Bytes of the requested size that the engine keeps for its setup area.
constexpr int64_t kSetupAreaBytes = 33554432;
constexpr int32_t kSmallestSizeMB = 64;

void PutInt32(uint8_t* bytes, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  bytes[0] = static_cast<uint8_t>(v);
  bytes[1] = static_cast<uint8_t>(v >> 8);
  bytes[2] = static_cast<uint8_t>(v >> 16);
  bytes[3] = static_cast<uint8_t>(v >> 24);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Codes for which the engine answered the client itself.
bool EngineAnswered(int32_t code) {
  return code == DBRES_QUERY_CANNOT_READ || code == DBRES_QUERY_NOT_FOUND || code == DBRES_QUERY_NOT_EXISTS ||
         code == DBRES_QUERY_NOT_CREATED;
}

}  // namespace

bool CDBThread::CheckLibrary(CDBMessage* message) {
  if (m_binding.IsLoaded()) return true;
  message->Finish(DBRES_LIBRARY_MISSING);
  return false;
}

bool CDBThread::CheckStarted(CDBMessage* message) {
  if (m_started.load()) return true;
  message->Finish(DBRES_NOT_STARTED);
  return false;
}

void CDBThread::PostDatabaseState(int32_t type_id) {
  CTaviMessage* action = nullptr;
  switch (type_id) {
    case TaviAPI_Namespace::CActDataBaseReady::TypeId:
      action = new TaviAPI_Namespace::CActDataBaseReady();
      break;
    case TaviAPI_Namespace::CActDataBaseMissing::TypeId:
      action = new TaviAPI_Namespace::CActDataBaseMissing();
      break;
    default:
      action = new TaviAPI_Namespace::CActDataBaseFailure();
      break;
  }
  action->SetTimeStampNow();
  m_globals.Dispatch(action);
}

void CDBThread::HandleStartDB(CDBMessage* message, const std::string& directory) {
  DebugOutNotice("Starting the DBE...\n");
  if (!m_binding.IsLoaded()) {
    DebugOutError("Starting the DBE failed: TaviDB.dll is missing!\n");
    message->Finish(DBRES_LIBRARY_MISSING);
    PostDatabaseState(TaviAPI_Namespace::CActDataBaseFailure::TypeId);
    return;
  }
  if (m_started.load()) {
    message->Finish(DBRES_ALREADY_STARTED);
    DebugOutError("Starting the DBE failed: DBE is already started!\n");
    return;
  }
  const std::string file = DatabaseFilePath(directory);
  int32_t error = 0;
  void* context = &m_globals;
  if (!m_binding.DB_Start(context, ActionNotify, context, GetResDesc, GetClientDesc, GetEventDesc, file.c_str(),
                          &error)) {
    DebugOutError("Starting the DBE failed (reason: %d)!\n", error);
    message->Finish(error);
    PostDatabaseState(TaviAPI_Namespace::CActDataBaseMissing::TypeId);
    m_startOk = false;
    return;
  }
  DebugOutNotice("Starting the DBE: Ok!\n");
  // The thread keeps the folder it runs on: a later start without one, and the
  // state report, use it.
  if (directory != GetDirectory()) {
    const uint32_t size = GetDatabaseSize();
    SetDirectory(directory, size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size));
  }
  m_binding.DB_SetBusyMarker(reinterpret_cast<int32_t*>(&m_busyMarker));
  m_startOk = true;
  m_started = true;
  PostDatabaseState(TaviAPI_Namespace::CActDataBaseReady::TypeId);
  // A new database, or one whose setup area was never written, gets the
  // current setup; otherwise the stored one becomes current.
  if (m_storeSetup || !SetupAreaWritten()) {
    m_storeSetup = false;
    message->Finish(StoreCurrentSetup());
  } else {
    message->Finish(ReadStoredSetup());
  }
}

void CDBThread::HandleStopDB(CDBMessage* message) {
  DebugOutNotice("Stopping the DBE...\n");
  if (!m_binding.IsLoaded()) {
    message->Finish(DBRES_LIBRARY_MISSING);
    DebugOutError("Stopping the DBE failed: TaviDB.dll is missing!\n");
    return;
  }
  if (!m_started.load()) {
    message->Finish(DBRES_NOT_STARTED);
    DebugOutError("Stopping the DBE failed: DBE is not started!\n");
    return;
  }
  m_started = false;
  // The engine is gone either way; false says the file missed part of what
  // was to be written back, errno what stopped it.
  errno = 0;
  if (!m_binding.DB_Stop()) {
    const int cause = errno;
    g_DatabaseNotClosedCleanly = true;
    const char* text = cause != 0 ? strerrordesc_np(cause) : nullptr;
    DebugOutError("Stopping the DBE failed: %s!\n", text != nullptr ? text : "database not closed cleanly");
    message->Finish(DBRES_NOT_CARRIED_OUT);
    return;
  }
  DebugOutNotice("Stopping the DBE: Ok!\n");
  message->Finish(DBRES_OK);
}

void CDBThread::HandleCreateDB(CDBCreateDB* message) {
  DebugOutNotice("Creating new database...\n");
  if (!m_binding.IsLoaded()) {
    message->Finish(DBRES_LIBRARY_MISSING);
    DebugOutNotice("Creating new database failed: TaviDB.dll is missing!\n");
    return;
  }
  if (m_started.load()) {
    message->Finish(DBRES_ALREADY_STARTED);
    DebugOutNotice("Creating new database failed: DBE is already started!\n");
    return;
  }
  const int32_t size_mb = message->SizeMB < kSmallestSizeMB ? kSmallestSizeMB : message->SizeMB;
  const int64_t bytes = static_cast<int64_t>(size_mb) * kMegabyte - kSetupAreaBytes;
  if (bytes > INT32_MAX) {
    // The engine takes the size as a 32-bit count.
    DebugOutNotice("Creating new database failed (reason: %d)!\n", DBRES_CREATE_ERROR);
    message->Finish(DBRES_CREATE_ERROR);
    return;
  }
  compat::MakeFolders(message->Directory, 0700);
  if (!IsDirectory(message->Directory)) {
    DebugOutNotice("Creating new database failed: database path is invalid!\n");
    message->Finish(DBRES_FILE_NOT_EXISTS);
    return;
  }
  const std::string file = DatabaseFilePath(message->Directory);
  int32_t error = 0;
  if (!m_binding.DB_Create(file.c_str(), static_cast<int32_t>(bytes), message->RingMode, &error)) {
    DebugOutNotice("Creating new database failed (reason: %d)!\n", error);
    message->Finish(error);
    return;
  }
  DebugOutNotice("Creating new database: Ok!\n");
  SetDatabaseFile(message->Directory);
  SetDatabaseSize(static_cast<uint32_t>(size_mb));
  SetDirectory(message->Directory, size_mb);
  m_storeSetup = true;
  message->Finish(DBRES_OK);
}

void CDBThread::HandleAttachDB(CDBAttachDB* message) {
  DebugOutNotice("Attaching to the database...\n");
  if (!m_binding.IsLoaded()) {
    message->Finish(DBRES_LIBRARY_MISSING);
    DebugOutNotice("Attaching to the database failed: TaviDB.dll is missing!\n");
    PostDatabaseState(TaviAPI_Namespace::CActDataBaseFailure::TypeId);
    return;
  }
  if (m_started.load()) {
    message->Finish(DBRES_ALREADY_STARTED);
    DebugOutNotice("Attaching to the database failed: DBE is already started!\n");
    return;
  }
  const std::string file = DatabaseFilePath(message->Directory);
  struct stat info {};
  if (file.empty() || stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    message->Finish(DBRES_FILE_NOT_EXISTS);
    DebugOutNotice("Attaching to the database failed: file does not exist!\n");
    PostDatabaseState(TaviAPI_Namespace::CActDataBaseMissing::TypeId);
    return;
  }
  const int64_t size_mb = static_cast<int64_t>(info.st_size) / kMegabyte;
  const int32_t size = size_mb > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size_mb);
  SetDatabaseFile(message->Directory);
  SetDatabaseSize(static_cast<uint32_t>(size));
  SetDirectory(message->Directory, size);
  m_storeSetup = false;
  HandleStartDB(message, message->Directory);
}

void CDBThread::HandleRemoveDB(CDBMessage* message) {
  DebugOutNotice("Removing database...\n");
  if (!m_binding.IsLoaded()) {
    message->Finish(DBRES_LIBRARY_MISSING);
    DebugOutNotice("Removing the database failed: TaviDB.dll is missing!\n");
    return;
  }
  if (m_started.load()) {
    message->Finish(DBRES_ALREADY_STARTED);
    DebugOutNotice("Removing the database failed: DBE is not stopped!\n");
    return;
  }
  const std::string file = DatabaseFilePath(GetDirectory());
  if (!file.empty() && unlink(file.c_str()) == 0) {
    DebugOutNotice("Removing the database: Ok!\n");
    message->Finish(DBRES_OK);
  } else {
    DebugOutNotice("Removing the database failed!\n");
    message->Finish(DBRES_FILE_NOT_EXISTS);
  }
}

void CDBThread::AnswerQueryError(CTaviMessage* query, int32_t code, const char* text) {
  auto* answer = new TaviAPI_Namespace::CDBADBError(code, text);
  answer->SetQueryId(static_cast<CDataBaseQuery*>(query)->GetQueryId());
  SetAnswerAddress(answer, GetAnswerAddress(query));
  m_globals.Dispatch(answer);
}

void CDBThread::HandleQuery(CDBQuery* message) {
  CTaviMessage* query = message->Query;
  int32_t code = DBRES_OK;
  if (!m_binding.IsLoaded()) {
    code = DBRES_LIBRARY_MISSING;
  } else if (!m_started.load()) {
    code = DBRES_NOT_STARTED;
  } else if (query == nullptr || query->GetKind() != TaviAPI_Namespace::TAVI_KIND_DATABASE_QUERY) {
    code = DBRES_UNKNOWN_EXCEPTION;
  } else {
    int32_t error = 0;
    int32_t used = 0;
    if (!CTaviMessage::WriteBinary(query, m_buffer + DB_REPLY_PREFIX_SIZE,
                                   static_cast<int32_t>(sizeof m_buffer) - DB_REPLY_PREFIX_SIZE, error, used)) {
      code = DBRES_UNKNOWN_EXCEPTION;
    } else {
      const int64_t id = static_cast<CDataBaseQuery*>(query)->GetQueryId();
      PutInt32(m_buffer, static_cast<int32_t>(static_cast<uint64_t>(id)));
      PutInt32(m_buffer + 4, static_cast<int32_t>(static_cast<uint64_t>(id) >> 32));
      PutInt32(m_buffer + 8, static_cast<int32_t>(GetAnswerAddress(query)));
      const TDB_DataBlock record{m_buffer, used + DB_REPLY_PREFIX_SIZE};
      if (!m_binding.DB_HandleQuery(&record, &error)) code = error;
    }
  }
  message->Finish(code);
  // The engine answers its own refusals; every other failure is answered here.
  if (code != DBRES_OK && query != nullptr && query->GetKind() == TaviAPI_Namespace::TAVI_KIND_DATABASE_QUERY &&
      !EngineAnswered(code)) {
    AnswerQueryError(query, code, DatabaseStatusText(code));
  }
}

void CDBThread::HandleGetInfo(CDBGetInfo* message) {
  if (!CheckLibrary(message) || !CheckStarted(message)) return;
  int32_t error = 0;
  message->Finish(m_binding.DB_GetInfos(&message->Info, &error) ? DBRES_OK : error);
}

void CDBThread::HandleDeleteAll(CDBMessage* message) {
  if (!CheckLibrary(message) || !CheckStarted(message)) return;
  int32_t error = 0;
  message->Finish(m_binding.DB_DeleteAll(&error) ? DBRES_OK : error);
}

void CDBThread::HandleLogAlarm(CDBLogAlarm* message) {
  if (!CheckLibrary(message) || !CheckStarted(message)) return;
  int32_t error = 0;
  int64_t key = 0;
  if (m_binding.DB_LogAlarm(message->TimeMs, message->Day, message->AlarmID, message->GroupID, message->TextOrNone(),
                            &key, &error)) {
    message->AlarmKey = key;
    message->Finish(DBRES_OK);
  } else {
    message->Finish(error);
  }
}

void CDBThread::HandleLogAction(CDBLogActionBase* message) {
  if (!CheckLibrary(message) || !CheckStarted(message)) return;
  int32_t error = 0;
  int32_t used = 0;
  if (message->Action == nullptr ||
      !CTaviMessage::WriteBinary(message->Action, m_buffer, static_cast<int32_t>(sizeof m_buffer), error, used)) {
    message->Finish(DBRES_UNKNOWN_EXCEPTION);
    return;
  }
  const auto low = static_cast<int32_t>(static_cast<uint64_t>(message->AlarmKey));
  const auto high = static_cast<int32_t>(static_cast<uint64_t>(message->AlarmKey) >> 32);
  const char* text = message->TextOrNone();
  int64_t key = 0;
  bool ok = false;
  switch (message->GetType()) {
    case DBMSG_LOG_ALARM_ACTION_START:
      ok = m_binding.DB_LogAction_Alarm_Start(m_buffer, used, message->TimeMs, message->Day, text, low, high, &key,
                                              &error);
      break;
    case DBMSG_LOG_ALARM_ACTION_INTERNAL:
      ok = m_binding.DB_LogAction_Alarm(m_buffer, used, message->TimeMs, message->Day, text, low, high, &key, &error);
      break;
    case DBMSG_LOG_ALARM_ACTION_ACK:
      ok = m_binding.DB_LogAction_Alarm_Acknowledge(m_buffer, used, message->TimeMs, message->Day, text, low, high,
                                                    &key, &error);
      break;
    case DBMSG_LOG_ALARM_ACTION_QUIT:
      ok = m_binding.DB_LogAction_Alarm_Quit(m_buffer, used, message->TimeMs, message->Day, text, low, high, &key,
                                             &error);
      break;
    default:
      ok = m_binding.DB_LogAction(m_buffer, used, message->TimeMs, message->Day, text, &key, &error);
      if (!ok) DebugOutError("Log action FAILED! %d\n", error);
      break;
  }
  if (ok) message->ActionKey = key;
  message->Finish(ok ? DBRES_OK : error);
}

void CDBThread::HandleClientDisconnected(CDBClientDisconnected* message) {
  if (!CheckLibrary(message) || !CheckStarted(message)) return;
  message->Finish(m_binding.DB_FreeClientQueries(static_cast<int32_t>(message->Client)) ? DBRES_OK
                                                                                        : DBRES_UNKNOWN_EXCEPTION);
}
