// CDB_TabPool: the open database: the file, the page map and the five tables,
// with the readers/writer lock that orders their users (exclusive to change,
// shared to read), the space rule (3 pages are kept free), the fill reports,
// ring mode, packing, and the drain step of the log thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "actiondb/auto_reader.h"
#include "actiondb/db_callbacks.h"
#include "actiondb/db_exception.h"
#include "actiondb/header_writer.h"
#include "actiondb/log_queue.h"
#include "actiondb/tab_alarm.h"
#include "actiondb/tab_file.h"
#include "base/multi_lock.h"
#include "compat/event.h"

namespace TaviAPI_Namespace {
class CAction;
}

// The file, page and table figures of the status record.
struct TDB_PoolInfo {
  TQsmNativeDateTime Created;
  uint32_t Reserved20 = 0;
  uint32_t Reserved24 = 0;
  uint32_t FormatVersion = 0;
  bool RingMode = false;
  int64_t PageAreaOffset = 0;
  int32_t PageSize = 0;
  int32_t TotalPages = 0;
  int32_t UsablePages = 0;
  int32_t FreePages = 0;
  int32_t Exploitation = 0;  // thousandths of a percent of the usable pages in use
  int64_t NextAlarmId = 0;
  int64_t NextActionId = 0;
  int32_t PagesInMemory = 0;
  int32_t PagesInMemoryMax = 0;
  int32_t AlarmSpaceRelation = 0;
  int64_t AlarmRingCounter = 0;
  int64_t ActionRingCounter = 0;
  // Per table: pages; capacity, records and deleted records of its last page.
  int32_t Alarm[4] = {};
  int32_t AlarmActions[4] = {};
  int32_t Actions[4] = {};
  int32_t Desc[4] = {};
  int32_t Data[4] = {};
  int64_t LostRecords = 0;
};

class CDB_TabPool {
 public:
  static constexpr int32_t kReservedPages = 3;
  static constexpr int32_t kDefaultAlarmSpaceRelation = 50000;
  // How long a batch waits for readers that wait for the lock to get in first.
  static constexpr int32_t kReaderGraceMs = 10;

  // Opens the file (its checks and system errors end the construction) and
  // loads the page map and the tables.
  CDB_TabPool(void* server_context, TDB_ActionCallback callback, const TDB_Resolvers& resolvers, const char* path,
              CDB_LogQueue& queue, TDB_Env* env = TDB_Env::Default());
  // Seals the key marks, writes everything back and closes the file.
  ~CDB_TabPool();
  CDB_TabPool(const CDB_TabPool&) = delete;
  CDB_TabPool& operator=(const CDB_TabPool&) = delete;

  // Ring mode, or at least 3 free pages.
  bool HasSpace() const;
  // Releases the oldest alarms or the oldest action page (caller holds the lock
  // exclusively). False when there is nothing it could release.
  bool RingModeDelete();
  // Reports a fill threshold crossed between two free-page counts.
  void ReportFill(int32_t free_before, int32_t free_after);
  // Hands an action to the host and releases it.
  void SendAction(TaviAPI_Namespace::CAction* action);
  // Writes back every table, syncs the file and reports records not written.
  void FlushAll();
  // FlushAll for the log thread: the records are written here, the sync and the
  // headers that count them are left to the header writer, which does them
  // while the caller goes on (FlushAll and the next call wait for it).
  void FlushOverlapped();
  // Hands the records of pages that the tables' write pages left since the
  // last flush to the header writer's thread, which writes them ahead of the
  // flush; their headers wait for the flush.
  void FlushRetiredBodies();
  // Waits until the header writer has written everything handed over.
  void WaitForWriter() { header_writer_.WaitIdle(); }
  // Enough pages wait for their write-back that a flush should come now.
  bool FlushDue() const;
  // Gives every page back (caller holds the lock exclusively).
  void DeleteAll();
  // Packs every table, one step under the lock at a time.
  void Pack(const CThread* stop);
  void GetInfo(TDB_PoolInfo& info);
  // Writes queued requests in queue order under one hold of the exclusive lock:
  // up to max_records of them or for about max_ms (drain: all of them, until the
  // queue is empty). True when requests are still waiting.
  // written: the requests taken in this call.
  bool Realize_Log(bool drain, int32_t max_records = 1, int32_t max_ms = 1000, int32_t* written = nullptr);

  // Readers take the lock shared here: a log thread that lets waiting readers
  // in before its next batch hears from each one that got in.
  void LockShared();
  void UnlockShared() { lock_.UnlockShared(); }

  int32_t TotalPages() const { return map_.Size(); }
  int32_t FreePages() const { return map_.Free(); }
  bool RingMode() const { return ring_mode_; }
  CMultiLock& MultiLock() { return lock_; }
  compat::Event& PackEvent() { return pack_event_; }
  compat::Event& RingModeEvent() { return ring_mode_event_; }

  int32_t AlarmSpaceRelation() const { return alarm_space_relation_.load(); }
  void SetAlarmSpaceRelation(int32_t relation) { alarm_space_relation_.store(relation); }
  int64_t AlarmRingCounter() const { return alarm_ring_counter_.load(); }
  int64_t ActionRingCounter() const { return action_ring_counter_.load(); }
  void ResetRingCounters() {
    alarm_ring_counter_ = 0;
    action_ring_counter_ = 0;
  }
  // Records that could not be written since the start.
  int64_t LostRecords() const { return lost_records_.load(); }

  CDB_TabFile& File() { return file_; }
  CDB_ContentsOfAllPages& PageMap() { return map_; }
  CDB_Tab_Data& Data() { return data_; }
  CDB_Tab_Desc& Desc() { return desc_; }
  CDB_Tab_Actions& Actions() { return actions_; }
  CDB_Tab_AlarmActions& AlarmActions() { return alarm_actions_; }
  CDB_Tab_Alarm& Alarm() { return alarm_; }

 private:
  // Realize_Log's batch under the locks; what it reports is sent after it.
  bool WriteBatch(bool drain, int32_t max_records, int32_t max_ms, int32_t* written);
  void WriteRequest(CDB_LogQueueRec_0& request, CDB_TabPage& alarm_page);
  // The exclusive lock for a batch, after waiting (blocked, up to max_wait_ms)
  // until readers that wait for the lock got in.
  void LockForBatch(int32_t max_wait_ms);
  // Counts a record that could not be written and reports it (at most once a
  // second; FlushAll sends what is pending).
  // code is of category (an engine code unless said otherwise).
  void NoteLost(const char* what, int64_t key, int32_t code, int64_t count = 1,
                int32_t category = DB_EXCEPTION_KIND);
  void ReportLost();
  template <class Fn>
  void ForEachTable(Fn&& fn);
  void SendError(const char* text);
  void LogRingError(const char* text);
  bool ReleaseOldestAlarms();

  compat::Event pack_event_{compat::EventReset::kManual};
  compat::Event ring_mode_event_{compat::EventReset::kManual};
  void* server_context_;
  TDB_ActionCallback callback_;
  CDB_ContentsOfAllPages map_;
  CDB_LogQueue& queue_;
  std::atomic<int32_t> alarm_space_relation_{kDefaultAlarmSpaceRelation};
  std::atomic<int64_t> alarm_ring_counter_{0};
  std::atomic<int64_t> action_ring_counter_{0};
  CDB_TabFile file_;
  TDB_HeaderWriter header_writer_;
  bool ring_mode_ = false;
  CMultiLock lock_;
  CDB_Tab_Data data_;
  CDB_Tab_Desc desc_;
  CDB_Tab_Actions actions_;
  CDB_Tab_AlarmActions alarm_actions_;
  CDB_Tab_Alarm alarm_;
  // LockForBatch waits here for readers to get in.
  std::mutex readers_mutex_;
  std::condition_variable readers_in_;
  std::atomic<bool> writer_waits_{false};
  std::atomic<int64_t> lost_records_{0};
  int64_t unreported_lost_ = 0;
  int64_t last_lost_report_ms_ = -1;
  std::string last_lost_;
};
