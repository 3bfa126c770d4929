// CDB_Main: what the DB_ exports work on while the engine runs: the engine
// (pool, log queue, threads), the query list and the setup stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "actiondb/db_engine.h"
#include "actiondb/query_list.h"
#include "actiondb/query_tables.h"
#include "actiondb/registry_storage.h"
#include "actiondb/tavidb_infos.h"

class CDB_Main {
 public:
  // Starts the engine (its errors end the construction), then the query list.
  explicit CDB_Main(const TDB_EngineSetup& setup);
  // Stops the queries first (they read the tables), then the engine; a setup
  // still open for writing is dropped, the previous one stays current. The
  // engine's stop result: 0, or the errno value of the first write-back that
  // failed. Idempotent.
  int Stop();
  ~CDB_Main();
  CDB_Main(const CDB_Main&) = delete;
  CDB_Main& operator=(const CDB_Main&) = delete;

  CDB_Engine& Engine() { return *engine_; }
  CDB_QueryList& Queries() { return *queries_; }

  // 401 when a stream is open already, or no setup is stored (reading).
  void OpenSetup(bool for_write);
  // 401 when none is open; a write stream commits its slot.
  void CloseSetup();
  void WriteSetup(const void* bytes, int32_t count);
  void ReadSetup(void* bytes, int32_t count);

  void GetInfos(DB_Infos& infos);

 private:
  void DiscardSetup();

  std::unique_ptr<CDB_Engine> engine_;
  std::unique_ptr<CDB_QueryTables> tables_;
  std::unique_ptr<CDB_QueryList> queries_;
  std::unique_ptr<CDB_RegStream> setup_;
  // A write into the open setup stream failed: closing it drops the slot.
  bool setup_failed_ = false;
  int32_t setup_capacity_ = 0;
  // Read by DB_GetInfos, which may run on another thread than the setup calls.
  std::atomic<int32_t> last_setup_length_{0};
};
