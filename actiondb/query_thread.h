// One thread per open query: it answers the creating query with the query
// handle, then handles the query's requests one at a time in arrival order.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "actiondb/query_answer.h"
#include "base/thread.h"
#include "compat/event.h"

class CDB_QueryList;
class CDB_QueryTables;
class CDB_QueryPages;
class CDB_QueryWorker0;

class CDB_QueryThread0 : public CThread {
 public:
  // Takes over creating (the create request). Without tables (a database
  // that has none to read) every request but close is answered with error 507.
  CDB_QueryThread0(CDB_QueryList& list, const CDB_QueryAnswerChannel& channel, CDB_Request creating,
                   CDB_QueryTables* tables);

  int64_t Handle() const { return channel_.Handle(); }
  int32_t OwnerClient() const { return owner_client_; }
  // False when an event of the thread could not be made.
  bool EventsValid() { return GetStopEvent().valid() && GetEndedEvent().valid() && queue_event_.valid(); }
  const CDB_QueryAnswerChannel& Channel() const { return channel_; }

  // Queues a request (called under the list's lock while the thread is listed).
  void AddRequest(CDB_Request request);
  // Sets the worker's abort flag (called under the list's lock).
  void AbortRequest();
  int32_t QueuedCount();

 protected:
  ~CDB_QueryThread0() override;
  void Execute() override;

  CDB_QueryTables* tables_;
  // Page objects of the thread's own (action queries).
  std::unique_ptr<CDB_QueryPages> pages_;
  std::unique_ptr<CDB_QueryWorker0> worker_;

 private:
  // Gives up the worker and the pages after the thread has left the list and
  // before it reports its end: after that the engine may destroy the tables.
  void ReleaseTables();
  void PreExecute();
  void PostExecute();
  void HandleOne(CDB_Request& request);

  CDB_QueryList& list_;
  CDB_QueryAnswerChannel channel_;
  int32_t owner_client_;
  CDB_Request current_;
  std::mutex queue_mutex_;
  std::deque<CDB_Request> queue_;
  compat::Event queue_event_{compat::EventReset::kManual};
};

class CDB_QueryThreadAlarm : public CDB_QueryThread0 {
 public:
  CDB_QueryThreadAlarm(CDB_QueryList& list, const CDB_QueryAnswerChannel& channel, CDB_Request creating,
                       CDB_QueryTables* tables, bool deleting_allowed);
  const char* GetTypeName() const override { return "CDB_QueryThreadAlarm"; }
};

class CDB_QueryThreadAction : public CDB_QueryThread0 {
 public:
  CDB_QueryThreadAction(CDB_QueryList& list, const CDB_QueryAnswerChannel& channel, CDB_Request creating,
                        CDB_QueryTables* tables, bool deleting_allowed, int64_t alarm_key);
  const char* GetTypeName() const override { return "CDB_QueryThreadAction"; }
};
