#include "actiondb/query_thread.h"

#include "actiondb/db_exception.h"
#include "actiondb/query_list.h"
#include "actiondb/query_tables.h"
#include "actiondb/query_worker_alarm.h"
#include "base/debug_out.h"
#include "compat/wait.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;

CDB_QueryThread0::CDB_QueryThread0(CDB_QueryList& list, const CDB_QueryAnswerChannel& channel, CDB_Request creating,
                                   CDB_QueryTables* tables)
    : CThread(false),
      tables_(tables),
      list_(list),
      channel_(channel),
      owner_client_(creating.Client()),
      current_(std::move(creating)) {}

CDB_QueryThread0::~CDB_QueryThread0() { ReleaseTables(); }

void CDB_QueryThread0::ReleaseTables() {
  worker_.reset();
  if (pages_) {
    CDB_AutoReader<CDB_QueryTables> lock(*tables_);
    pages_->Unmap();
    pages_.reset();
  }
}

void CDB_QueryThread0::AddRequest(CDB_Request request) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  queue_.push_back(std::move(request));
  queue_event_.Set();
}

int32_t CDB_QueryThread0::QueuedCount() {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  return int32_t(queue_.size());
}

void CDB_QueryThread0::AbortRequest() {
  if (worker_) worker_->Abort();
}

void CDB_QueryThread0::PreExecute() {
  list_.Register(this);
  channel_.SendResponse_QueryHandle(current_);
  current_.Reset();
}

void CDB_QueryThread0::PostExecute() {
  if (current_) {
    channel_.SendResponse_Error(DBERR_QUERY_TERMINATED, current_);
    current_.Reset();
  }
  // Leaving the list under its lock: no request can be queued afterwards, so
  // what is still queued is answered here and nothing stays unanswered.
  list_.Unregister(this, [this] {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    for (CDB_Request& request : queue_) channel_.SendResponse_Error(DBERR_QUERY_TERMINATED, request);
    queue_.clear();
    queue_event_.Reset();
  });
  // Out of the list no abort reaches the worker any more; the tables are still
  // there until the list hears that this thread is done with them.
  ReleaseTables();
  list_.Ended(owner_client_);
}

void CDB_QueryThread0::Execute() {
  PreExecute();
  for (;;) {
    const int ready =
        compat::WaitAny({compat::Waitable(GetStopEvent()), compat::Waitable(queue_event_)}, compat::kInfinite);
    if (ready != 1) break;  // the stop event wins; a failed wait ends the thread too
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      if (queue_.empty()) {
        queue_event_.Reset();
        continue;
      }
      current_ = std::move(queue_.front());
      queue_.pop_front();
      if (queue_.empty()) queue_event_.Reset();
    }
    HandleOne(current_);
    current_.Reset();
  }
  PostExecute();
}

void CDB_QueryThread0::HandleOne(CDB_Request& request) {
  if (request.Client() != owner_client_) {
    channel_.SendResponse_AccessDenied(request);
    return;
  }
  if (!worker_) {
    if (request.TypeId() == CDBQCloseQuery::TypeId) {
      channel_.SendResponse_Ok(request);
      Terminate();
    } else {
      channel_.SendResponse_Error(DBERR_QUERY_NOT_IMPLEMENTED, request);
    }
    return;
  }
  const char* name = GetTypeName();
  try {
    worker_->HandleRequest(this, request);
  } catch (const DB_Exception& e) {
    channel_.SendResponse_Error(DBERR_QUERY_ERROR, request);
    if (std::string(e.Message()) != " ") {
      DebugOutError("TaviDB, %s::HandleRequest-Exception: %i (%s), %s\n", name, e.Code(), DB_ErrorText(e.Code()),
                    e.Message());
    } else {
      DebugOutError("TaviDB, %s::HandleRequest-Exception: %i (%s)\n", name, e.Code(), DB_ErrorText(e.Code()));
    }
  } catch (...) {
    channel_.SendResponse_Error(DBERR_QUERY_ERROR, request);
    DebugOutError("TaviDB, %s::HandleRequest-Exception: unknown", name);
  }
}

CDB_QueryThreadAlarm::CDB_QueryThreadAlarm(CDB_QueryList& list, const CDB_QueryAnswerChannel& channel,
                                           CDB_Request creating, CDB_QueryTables* tables, bool deleting_allowed)
    : CDB_QueryThread0(list, channel, std::move(creating), tables) {
  if (tables != nullptr) worker_ = std::make_unique<CDB_QueryWorkerAlarm>(channel, tables, deleting_allowed);
}

CDB_QueryThreadAction::CDB_QueryThreadAction(CDB_QueryList& list, const CDB_QueryAnswerChannel& channel,
                                             CDB_Request creating, CDB_QueryTables* tables, bool deleting_allowed,
                                             int64_t alarm_key)
    : CDB_QueryThread0(list, channel, std::move(creating), tables) {
  if (tables != nullptr) {
    pages_ = std::make_unique<CDB_QueryPages>(tables->Pool());
    worker_ = std::make_unique<CDB_QueryWorkerAction>(channel, tables, pages_.get(), deleting_allowed, alarm_key);
  }
}
