// The running client queries: DB_HandleQuery hands every request record here.
// Create requests start a query thread; every other request goes to the thread
// that owns its query handle.
//
// Request record (what DB_HandleQuery receives):
//   0 request tag (i64, copied into every answer)   8 client number (i32)
//   12 the query message in binary form (header and body)
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "actiondb/query_answer.h"
#include "base/critical_section.h"

class CDB_QueryThread0;
class CDB_QueryTables;

class CDB_QueryList {
 public:
  // tables may be null (every query request but close then answers 507).
  CDB_QueryList(void* context, TDB_ActionCallback callback, CDB_QueryTables* tables);
  // Stops every query thread and waits for them to leave.
  ~CDB_QueryList();
  CDB_QueryList(const CDB_QueryList&) = delete;
  CDB_QueryList& operator=(const CDB_QueryList&) = delete;

  // Open queries one client may hold, and all clients together; a create
  // request past either is refused with 508, as when no thread can be made.
  static constexpr int32_t kMaxQueriesPerClient = 64;
  static constexpr int32_t kMaxQueries = 1024;

  // 0, or 501 (unreadable), 502 (not a database query), 503 (no such query),
  // 508 (no thread). A refused request is also answered with that error when
  // the record carries its routing prefix.
  int32_t HandleQuery(const uint8_t* data, int32_t length);
  // Asks every query thread of the client to stop.
  void FreeClientQueries(int32_t client);

  int32_t Count();
  int32_t HighestCount();
  // Query threads of the client started and not yet ended.
  int32_t ClientCount(int32_t client);
  int64_t LastHandle() const { return last_handle_; }

  // Called by the query threads on themselves.
  void Register(CDB_QueryThread0* thread);
  // Removes the thread and runs last_step under the lock.
  void Unregister(CDB_QueryThread0* thread, const std::function<void()>& last_step);
  // The thread of this client no longer touches the list or the tables.
  void Ended(int32_t client);

 private:
  CDB_QueryThread0* FindByHandle(int64_t handle);
  int32_t Refuse(int32_t code, int64_t tag, int32_t client);

  CXCriticalSection lock_;
  std::map<int64_t, CDB_QueryThread0*> threads_;
  // Threads started and not yet unregistered (listed or about to list themselves).
  int32_t live_ = 0;
  std::map<int32_t, int32_t> live_by_client_;
  bool closing_ = false;
  int32_t highest_ = 0;
  CDB_QueryAnswerChannel channel_;  // for refusals
  void* context_;
  TDB_ActionCallback callback_;
  CDB_QueryTables* tables_;
  int64_t last_handle_ = 0;
};
