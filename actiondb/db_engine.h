// CDB_Engine: the running action database: the table pool, the log queue and the
// engine's threads. Log calls hand out the new record's key at once and queue the
// request; the log thread writes it. Stopping writes what is queued and joins
// every thread before the pool goes, and tells whether all of it reached the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actiondb/db_callbacks.h"
#include "actiondb/db_env.h"
#include "actiondb/log_queue.h"
#include "actiondb/tab_pool.h"
#include "actiondb/write_failure_env.h"

class CDB_LogThread;
class CDB_PackThread;
class CDB_RingMode_Thread;

struct TDB_EngineSetup {
  void* ServerContext = nullptr;
  TDB_ActionCallback ActionCallback = nullptr;
  TDB_Resolvers Resolvers;
  std::string Path;
  TDB_Env* Env = TDB_Env::Default();
};

class CDB_Engine {
 public:
  static constexpr int kLogThreadStopMs = 60000;

  // Opens the database and starts the log, ring-mode and pack threads. Raises
  // DB_Exception 11 (not a database of ours), 920 (other format version), 921 to
  // 923 (a thread did not start) or a system error (the file cannot be opened).
  explicit CDB_Engine(const TDB_EngineSetup& setup);
  ~CDB_Engine();
  CDB_Engine(const CDB_Engine&) = delete;
  CDB_Engine& operator=(const CDB_Engine&) = delete;

  // Ends the threads (the log thread first writes what is queued) and closes
  // the file. 0 when everything written on the way reached the file, else the
  // errno value of the first write or sync that failed (logged). Idempotent.
  int Stop();

  void SetBusyMarker(int32_t* marker) { queue_->SetBusyMarker(marker); }
  // 302 when the file is full and not in ring mode; otherwise the new alarm key.
  int64_t LogAlarm(const TQsmNativeDateTime& time, int32_t type_id, int32_t group_id, const char* text);
  // Alarm action kind 0 takes its key from the actions table, 1 to 4 from the
  // alarm-actions table. 302 as above.
  int64_t LogAction(const uint8_t* bytes, int32_t length, const TQsmNativeDateTime& time, const char* text,
                    int64_t alarm, uint8_t alarm_kind, int64_t reference);
  // Empties the log queue and every table.
  void DeleteAll();

  CDB_TabPool& Pool() { return *pool_; }
  CDB_LogQueue& Queue() { return *queue_; }

 private:
  void StartThreads();

  // Every file operation of the pool passes here.
  TDB_WriteFailureEnv env_;
  std::unique_ptr<CDB_LogQueue> queue_;
  std::unique_ptr<CDB_TabPool> pool_;
  CDB_LogThread* log_thread_ = nullptr;
  CDB_RingMode_Thread* ring_thread_ = nullptr;
  CDB_PackThread* pack_thread_ = nullptr;
};
