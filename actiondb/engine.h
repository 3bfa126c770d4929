// CDB_Engine: the one engine object behind the DB_ exports: the open database
// file, the query list and the setup stream, with the counters that
// DB_GetInfos reports.
#pragma once

#include <cstdint>
#include <memory>

#include "actiondb/page_map.h"
#include "actiondb/query_list.h"
#include "actiondb/registry_storage.h"
#include "actiondb/tab_file.h"
#include "actiondb/tavidb_infos.h"
#include "actiondb/tavidb_types.h"

struct TDB_StartArgs {
  void* context = nullptr;
  DB_ActionCallback callback = nullptr;
  void* resolver_context = nullptr;
  DB_ResolveResource resolve_resource = nullptr;
  DB_ResolveClient resolve_client = nullptr;
  DB_ResolveEventType resolve_event_type = nullptr;
  const char* path = nullptr;
};

class CDB_Engine {
 public:
  // Opens and checks the file (11 when it is no action database, 920 for
  // another format version) and starts the query list. Raises on failure.
  explicit CDB_Engine(const TDB_StartArgs& args);
  ~CDB_Engine();
  CDB_Engine(const CDB_Engine&) = delete;
  CDB_Engine& operator=(const CDB_Engine&) = delete;

  CDB_QueryList& Queries() { return *queries_; }

  // Logging needs the tables; until they are part of the engine the log
  // exports raise 953 and nothing is queued.
  int64_t LogAlarm();
  int64_t LogAction(int32_t kind);
  void DeleteAll();

  void OpenSetup(bool for_write);
  void CloseSetup();
  void WriteSetup(const void* bytes, int32_t count);
  void ReadSetup(void* bytes, int32_t count);
  // Gives up an open write stream without committing it.
  void DiscardSetup();

  void SetBusyMarker(int32_t* marker) { busy_marker_ = marker; }
  void SetAlarmSpaceRelation(int32_t value) { alarm_space_relation_ = value; }
  int32_t AlarmSpaceRelation() const { return alarm_space_relation_; }
  void ResetRingCounters() {
    alarm_ring_counter_ = 0;
    action_ring_counter_ = 0;
  }
  void GetInfos(DB_Infos& infos);

 private:
  CDB_TabFile file_;
  CDB_ContentsOfAllPages page_map_;
  std::unique_ptr<CDB_QueryList> queries_;
  std::unique_ptr<CDB_RegStream> setup_;
  int32_t setup_capacity_ = 0;
  int32_t last_setup_length_ = 0;
  int32_t* busy_marker_ = nullptr;
  int32_t alarm_space_relation_ = 0;
  int64_t alarm_ring_counter_ = 0;
  int64_t action_ring_counter_ = 0;
  int64_t last_alarm_id_ = 0;
  int64_t last_action_id_ = 0;
};
