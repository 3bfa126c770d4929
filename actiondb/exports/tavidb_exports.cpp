#include "actiondb/exports/tavidb.h"

#include <atomic>
#include <cstring>
#include <string>

#include "actiondb/db_exception.h"
#include "actiondb/engine.h"
#include "actiondb/tab_file.h"
#include "base/debug_out.h"
#include "base/thread_map.h"

namespace {

constexpr int32_t kInterfaceVersion = 0x00010001;

// The running engine; null while none runs.
std::atomic<CDB_Engine*> g_engine{nullptr};

void LogDbException(const DB_Exception& e) {
  if (std::strcmp(e.Message(), " ") != 0)
    DebugOutError("TaviDB, DB_Main-Exception: %i (%s), %s\n", e.Code(), DB_ErrorText(e.Code()), e.Message());
}

enum class Need { kEngine, kNoEngine };

// The guard of an export with an err argument: the state check, then fn
// (which may set *err itself); true exactly when *err stays 0.
template <typename Fn>
bool Guard(int32_t* err, Need need, Fn fn) {
  int32_t local = 0;
  if (err == nullptr) err = &local;
  try {
    CDB_Engine* engine = g_engine.load();
    if (need == Need::kNoEngine && engine != nullptr) {
      *err = DBERR_ALREADY_RUNNING;
      return false;
    }
    if (need == Need::kEngine && engine == nullptr) {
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
bool PlainGuard(Fn fn) {
  int32_t err = 0;
  return Guard(&err, Need::kEngine, [&](CDB_Engine* engine, int32_t*) { fn(engine); });
}

bool LogActionOfKind(int32_t kind, int64_t* id, int32_t* err) {
  return Guard(err, Need::kEngine, [&](CDB_Engine* engine, int32_t*) {
    const int64_t new_id = engine->LogAction(kind);
    if (id != nullptr) *id = new_id;
  });
}

}  // namespace

extern "C" {

int32_t DB_GetVersion_Interface(void) { return kInterfaceVersion; }

bool DB_Create(const char* path, int32_t page_area_size, bool ring_mode, int32_t* err) {
  return Guard(err, Need::kNoEngine, [&](CDB_Engine*, int32_t*) {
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

bool DB_Start(void* context, DB_ActionCallback callback, void* resolver_context, DB_ResolveResource resolve_resource,
              DB_ResolveClient resolve_client, DB_ResolveEventType resolve_event_type, const char* path,
              int32_t* err) {
  return Guard(err, Need::kNoEngine, [&](CDB_Engine*, int32_t*) {
    if (path == nullptr) DB_Raise(DBERR_NOT_TAVI_DATABASE);
    TDB_StartArgs args{context, callback, resolver_context, resolve_resource, resolve_client, resolve_event_type,
                       path};
    g_engine.store(new CDB_Engine(args));
  });
}

bool DB_Stop(void) {
  return PlainGuard([](CDB_Engine* engine) {
    g_engine.store(nullptr);
    delete engine;
    DebugOut("TaviDBDLL closed.\n");
  });
}

bool DB_SetBusyMarker(int32_t* marker) {
  return PlainGuard([&](CDB_Engine* engine) { engine->SetBusyMarker(marker); });
}

bool DB_LogAlarm(int32_t, int32_t, int32_t, int32_t, const char*, int64_t* id, int32_t* err) {
  return Guard(err, Need::kEngine, [&](CDB_Engine* engine, int32_t*) {
    const int64_t new_id = engine->LogAlarm();
    if (id != nullptr) *id = new_id;
  });
}

bool DB_LogAction(const void*, int32_t, int32_t, int32_t, const char*, int64_t* id, int32_t* err) {
  return LogActionOfKind(0, id, err);
}

bool DB_LogAction_Alarm_Start(const void*, int32_t, int32_t, int32_t, const char*, int32_t, int32_t, int32_t,
                              int32_t, int64_t* id, int32_t* err) {
  return LogActionOfKind(1, id, err);
}

bool DB_LogAction_Alarm(const void*, int32_t, int32_t, int32_t, const char*, int32_t, int32_t, int64_t* id,
                        int32_t* err) {
  return LogActionOfKind(2, id, err);
}

bool DB_LogAction_Alarm_Acknowledge(const void*, int32_t, int32_t, int32_t, const char*, int32_t, int32_t,
                                    int64_t* id, int32_t* err) {
  return LogActionOfKind(3, id, err);
}

bool DB_LogAction_Alarm_Quit(const void*, int32_t, int32_t, int32_t, const char*, int32_t, int32_t, int64_t* id,
                             int32_t* err) {
  return LogActionOfKind(4, id, err);
}

bool DB_DeleteAll(int32_t* err) {
  return Guard(err, Need::kEngine, [](CDB_Engine* engine, int32_t*) { engine->DeleteAll(); });
}

bool DB_OpenRegistry(void) {
  return PlainGuard([](CDB_Engine* engine) { engine->OpenSetup(false); });
}

bool DB_RewriteRegistry(void) {
  return PlainGuard([](CDB_Engine* engine) { engine->OpenSetup(true); });
}

bool DB_CloseRegistry(void) {
  return PlainGuard([](CDB_Engine* engine) { engine->CloseSetup(); });
}

bool DB_RegWrite(const void* bytes, int32_t count) {
  return PlainGuard([&](CDB_Engine* engine) { engine->WriteSetup(bytes, count); });
}

bool DB_RegRead(void* bytes, int32_t count) {
  return PlainGuard([&](CDB_Engine* engine) { engine->ReadSetup(bytes, count); });
}

bool DB_HandleQuery(const DB_DataBlock* request, int32_t* err) {
  return Guard(err, Need::kEngine, [&](CDB_Engine* engine, int32_t* code) {
    if (request == nullptr) {
      *code = DBERR_QUERY_CANNOT_READ_MESSAGE;
      return;
    }
    *code = engine->Queries().HandleQuery(static_cast<const uint8_t*>(request->Data), request->Length);
  });
}

bool DB_FreeClientQueries(int32_t client) {
  return PlainGuard([&](CDB_Engine* engine) { engine->Queries().FreeClientQueries(client); });
}

bool DB_SetAlarmSpaceRelation(int32_t relation) {
  return PlainGuard([&](CDB_Engine* engine) { engine->SetAlarmSpaceRelation(relation); });
}

bool DB_GetAlarmSpaceRelation(int32_t* relation) {
  return PlainGuard([&](CDB_Engine* engine) {
    if (relation != nullptr) *relation = engine->AlarmSpaceRelation();
  });
}

bool DB_ResetRingModeCounter(void) {
  return PlainGuard([](CDB_Engine* engine) { engine->ResetRingCounters(); });
}

bool DB_GetInfos(DB_Infos* infos, int32_t* err) {
  return Guard(err, Need::kEngine, [&](CDB_Engine* engine, int32_t* code) {
    if (infos == nullptr) {
      *code = DBERR_UNKNOWN_EXCEPTION;
      return;
    }
    engine->GetInfos(*infos);
  });
}

bool DB_Debugout(bool with_times) {
  return PlainGuard([&](CDB_Engine*) {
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
