#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "actiondb/db_exception.h"
#include "actiondb/db_main.h"
#include "actiondb/exports/tavidb.h"
#include "actiondb/tab_file.h"
#include "base/debug_out.h"
#include "base/thread_map.h"

namespace {

constexpr int32_t kInterfaceVersion = 0x00010001;

// The running engine; null while none runs. Exports that use it hold the lock
// shared, DB_Create, DB_Start and DB_Stop exclusively, so that a call from
// another thread (DB_GetInfos) never meets an engine being destroyed.
std::shared_mutex g_engine_lock;
CDB_Main* g_engine = nullptr;

void LogDbException(const DB_Exception& e) {
  if (std::strcmp(e.Message(), " ") != 0)
    DebugOutError("TaviDB, DB_Main-Exception: %i (%s), %s\n", e.Code(), DB_ErrorText(e.Code()), e.Message());
}

// kEngine: a running engine, used shared; kStopEngine: a running engine, taken
// exclusively; kNoEngine: none may run (exclusive).
enum class Need { kEngine, kStopEngine, kNoEngine };

// The guard of an export with an err argument: the state check, then fn
// (which may set *err itself); true exactly when *err stays 0.
template <typename Fn>
bool Guard(int32_t* err, Need need, Fn fn) {
  int32_t local = 0;
  if (err == nullptr) err = &local;
  std::shared_lock<std::shared_mutex> shared(g_engine_lock, std::defer_lock);
  std::unique_lock<std::shared_mutex> exclusive(g_engine_lock, std::defer_lock);
  try {
    if (need == Need::kEngine) {
      shared.lock();
    } else {
      exclusive.lock();
    }
    CDB_Main* engine = g_engine;
    if (need == Need::kNoEngine && engine != nullptr) {
      *err = DBERR_ALREADY_RUNNING;
      return false;
    }
    if (need != Need::kNoEngine && engine == nullptr) {
      *err = DBERR_NOT_STARTED;
      return false;
    }
    *err = DBERR_OK;
    fn(engine, err);
    return *err == DBERR_OK;
  } catch (const DB_Exception& e) {
    *err = e.Code();
    LogDbException(e);
  } catch (...) {
    *err = DBERR_UNKNOWN_EXCEPTION;
  }
  return false;
}

// The guard of an export without err: false without an engine or on any exception.
template <typename Fn>
bool PlainGuard(Fn fn, Need need = Need::kEngine) {
  int32_t err = 0;
  return Guard(&err, need, [&](CDB_Main* engine, int32_t*) { fn(engine); });
}

int64_t JoinKey(int32_t low, int32_t high) { return int64_t(uint64_t(uint32_t(high)) << 32 | uint32_t(low)); }

bool LogActionOfKind(const void* bytes, int32_t count, int32_t ms, int32_t day, const char* text, int64_t alarm,
                     uint8_t kind, int64_t reference, int64_t* id, int32_t* err) {
  return Guard(err, Need::kEngine, [&](CDB_Main* engine, int32_t*) {
    if (count < 0 || (bytes == nullptr && count > 0)) DB_Raise(DBERR_LOG_CANNOT_READ_ACTION);
    const int64_t new_id = engine->Engine().LogAction(static_cast<const uint8_t*>(bytes), count,
                                                      TQsmNativeDateTime{ms, day}, text, alarm, kind, reference);
    if (id != nullptr) *id = new_id;
  });
}

}  // namespace

extern "C" {

int32_t DB_GetVersion_Interface(void) { return kInterfaceVersion; }

bool DB_Create(const char* path, int32_t page_area_size, bool ring_mode, int32_t* err) {
  return Guard(err, Need::kNoEngine, [&](CDB_Main*, int32_t*) {
    if (path == nullptr) DB_Raise(DBERR_CREATE_ERROR);
    try {
      CDB_TabFile file;
      file.Create(path, page_area_size, ring_mode);
    } catch (const DB_Exception&) {
      throw;
    } catch (...) {
      DB_Raise(DBERR_CREATE_ERROR);
    }
  });
}

bool DB_Start(void* context, TDB_ActionCallback callback, void* resolver_context, TDB_ResourceResolver resolve_resource,
              TDB_ClientResolver resolve_client, TDB_EventTypeResolver resolve_event_type, const char* path,
              int32_t* err) {
  return Guard(err, Need::kNoEngine, [&](CDB_Main*, int32_t*) {
    if (path == nullptr) DB_Raise(DBERR_NOT_TAVI_DATABASE);
    TDB_EngineSetup setup;
    setup.ServerContext = context;
    setup.ActionCallback = callback;
    setup.Resolvers = TDB_Resolvers{resolver_context, resolve_resource, resolve_client, resolve_event_type};
    setup.Path = path;
    g_engine = new CDB_Main(setup);
  });
}

bool DB_Stop(void) {
  int failure = 0;
  const bool stopped = PlainGuard(
      [&](CDB_Main* engine) {
        g_engine = nullptr;
        std::unique_ptr<CDB_Main> gone(engine);
        failure = gone->Stop();
      },
      Need::kStopEngine);
  if (!stopped || failure == 0) return stopped;
  // The engine is gone either way; errno tells what the file missed.
  errno = failure;
  return false;
}

bool DB_SetBusyMarker(int32_t* marker) {
  return PlainGuard([&](CDB_Main* engine) { engine->Engine().SetBusyMarker(marker); });
}

bool DB_LogAlarm(int32_t ms, int32_t day, int32_t alarm_type, int32_t start_group, const char* text, int64_t* id,
                 int32_t* err) {
  return Guard(err, Need::kEngine, [&](CDB_Main* engine, int32_t*) {
    const int64_t new_id = engine->Engine().LogAlarm(TQsmNativeDateTime{ms, day}, alarm_type, start_group, text);
    if (id != nullptr) *id = new_id;
  });
}

bool DB_LogAction(const void* bytes, int32_t count, int32_t ms, int32_t day, const char* text, int64_t* id,
                  int32_t* err) {
  return LogActionOfKind(bytes, count, ms, day, text, 0, 0, 0, id, err);
}

bool DB_LogAction_Alarm_Start(const void* bytes, int32_t count, int32_t ms, int32_t day, const char* text,
                              int32_t alarm_low, int32_t alarm_high, int32_t reference_low, int32_t reference_high,
                              int64_t* id, int32_t* err) {
  return LogActionOfKind(bytes, count, ms, day, text, JoinKey(alarm_low, alarm_high), 1,
                         JoinKey(reference_low, reference_high), id, err);
}

bool DB_LogAction_Alarm(const void* bytes, int32_t count, int32_t ms, int32_t day, const char* text, int32_t alarm_low,
                        int32_t alarm_high, int64_t* id, int32_t* err) {
  return LogActionOfKind(bytes, count, ms, day, text, JoinKey(alarm_low, alarm_high), 2, 0, id, err);
}

bool DB_LogAction_Alarm_Acknowledge(const void* bytes, int32_t count, int32_t ms, int32_t day, const char* text,
                                    int32_t alarm_low, int32_t alarm_high, int64_t* id, int32_t* err) {
  return LogActionOfKind(bytes, count, ms, day, text, JoinKey(alarm_low, alarm_high), 3, 0, id, err);
}

bool DB_LogAction_Alarm_Quit(const void* bytes, int32_t count, int32_t ms, int32_t day, const char* text,
                             int32_t alarm_low, int32_t alarm_high, int64_t* id, int32_t* err) {
  return LogActionOfKind(bytes, count, ms, day, text, JoinKey(alarm_low, alarm_high), 4, 0, id, err);
}

bool DB_DeleteAll(int32_t* err) {
  return Guard(err, Need::kEngine, [](CDB_Main* engine, int32_t*) { engine->Engine().DeleteAll(); });
}

bool DB_OpenRegistry(void) {
  return PlainGuard([](CDB_Main* engine) { engine->OpenSetup(false); });
}

bool DB_RewriteRegistry(void) {
  return PlainGuard([](CDB_Main* engine) { engine->OpenSetup(true); });
}

bool DB_CloseRegistry(void) {
  return PlainGuard([](CDB_Main* engine) { engine->CloseSetup(); });
}

bool DB_RegWrite(const void* bytes, int32_t count) {
  return PlainGuard([&](CDB_Main* engine) { engine->WriteSetup(bytes, count); });
}

bool DB_RegRead(void* bytes, int32_t count) {
  return PlainGuard([&](CDB_Main* engine) { engine->ReadSetup(bytes, count); });
}

bool DB_HandleQuery(const TDB_DataBlock* request, int32_t* err) {
  return Guard(err, Need::kEngine, [&](CDB_Main* engine, int32_t* code) {
    if (request == nullptr) {
      *code = DBERR_QUERY_CANNOT_READ_MESSAGE;
      return;
    }
    *code = engine->Queries().HandleQuery(static_cast<const uint8_t*>(request->Data), request->Size);
  });
}

bool DB_FreeClientQueries(int32_t client) {
  return PlainGuard([&](CDB_Main* engine) { engine->Queries().FreeClientQueries(client); });
}

bool DB_SetAlarmSpaceRelation(int32_t relation) {
  return PlainGuard([&](CDB_Main* engine) { engine->Engine().Pool().SetAlarmSpaceRelation(relation); });
}

bool DB_GetAlarmSpaceRelation(int32_t* relation) {
  return PlainGuard([&](CDB_Main* engine) {
    if (relation != nullptr) *relation = engine->Engine().Pool().AlarmSpaceRelation();
  });
}

bool DB_ResetRingModeCounter(void) {
  return PlainGuard([](CDB_Main* engine) { engine->Engine().Pool().ResetRingCounters(); });
}

bool DB_GetInfos(DB_Infos* infos, int32_t* err) {
  return Guard(err, Need::kEngine, [&](CDB_Main* engine, int32_t* code) {
    if (infos == nullptr) {
      *code = DBERR_UNKNOWN_EXCEPTION;
      return;
    }
    engine->GetInfos(*infos);
  });
}

bool DB_Debugout(bool with_times) {
  return PlainGuard([&](CDB_Main*) {
    std::string text;
    if (with_times) {
      CThreadMapList::Instance().OutputThreadTimeList(text);
    } else {
      CThreadMapList::Instance().OutputThreadList(text);
    }
    DebugOut("%s\n", text.c_str());
  });
}

}  // extern "C"
