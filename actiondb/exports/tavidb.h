// The DB_ exports of libTaviDB.so (C linkage). Every export is a guard around
// one engine operation: no exception leaves the library; a failure gives
// false and, where there is an err argument, an error code (DB_ErrorText).
#pragma once

#include <cstdint>

#include "actiondb/db_callbacks.h"
#include "actiondb/tavidb_infos.h"

#define DB_EXPORT __attribute__((visibility("default")))

extern "C" {

DB_EXPORT int32_t DB_GetVersion_Interface(void);
DB_EXPORT bool DB_Create(const char* path, int32_t page_area_size, bool ring_mode, int32_t* err);
DB_EXPORT bool DB_Start(void* context, TDB_ActionCallback callback, void* resolver_context,
                        TDB_ResourceResolver resolve_resource, TDB_ClientResolver resolve_client,
                        TDB_EventTypeResolver resolve_event_type, const char* path, int32_t* err);
// Stops and destroys the engine. False also when the database could not be
// written back completely (the engine is gone all the same): errno then holds
// the first write or sync error.
DB_EXPORT bool DB_Stop(void);
DB_EXPORT bool DB_SetBusyMarker(int32_t* marker);
DB_EXPORT bool DB_LogAlarm(int32_t ms, int32_t day, int32_t alarm_type, int32_t start_group, const char* text,
                           int64_t* id, int32_t* err);
DB_EXPORT bool DB_LogAction(const void* bytes, int32_t count, int32_t ms, int32_t day, const char* text, int64_t* id,
                            int32_t* err);
DB_EXPORT bool DB_LogAction_Alarm_Start(const void* bytes, int32_t count, int32_t ms, int32_t day, const char* text,
                                        int32_t alarm_low, int32_t alarm_high, int32_t reference_low,
                                        int32_t reference_high, int64_t* id, int32_t* err);
DB_EXPORT bool DB_LogAction_Alarm(const void* bytes, int32_t count, int32_t ms, int32_t day, const char* text,
                                  int32_t alarm_low, int32_t alarm_high, int64_t* id, int32_t* err);
DB_EXPORT bool DB_LogAction_Alarm_Acknowledge(const void* bytes, int32_t count, int32_t ms, int32_t day,
                                              const char* text, int32_t alarm_low, int32_t alarm_high, int64_t* id,
                                              int32_t* err);
DB_EXPORT bool DB_LogAction_Alarm_Quit(const void* bytes, int32_t count, int32_t ms, int32_t day, const char* text,
                                       int32_t alarm_low, int32_t alarm_high, int64_t* id, int32_t* err);
DB_EXPORT bool DB_DeleteAll(int32_t* err);
DB_EXPORT bool DB_OpenRegistry(void);
DB_EXPORT bool DB_RewriteRegistry(void);
DB_EXPORT bool DB_CloseRegistry(void);
DB_EXPORT bool DB_RegWrite(const void* bytes, int32_t count);
DB_EXPORT bool DB_RegRead(void* bytes, int32_t count);
DB_EXPORT bool DB_HandleQuery(const TDB_DataBlock* request, int32_t* err);
DB_EXPORT bool DB_FreeClientQueries(int32_t client);
DB_EXPORT bool DB_SetAlarmSpaceRelation(int32_t relation);
DB_EXPORT bool DB_GetAlarmSpaceRelation(int32_t* relation);
DB_EXPORT bool DB_ResetRingModeCounter(void);
DB_EXPORT bool DB_GetInfos(DB_Infos* infos, int32_t* err);
DB_EXPORT bool DB_Debugout(bool with_times);
}
