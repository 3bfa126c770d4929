#include "actiondb/query_list.h"

#include <chrono>
#include <thread>

#include "actiondb/db_bytes.h"
#include "actiondb/db_exception.h"
#include "actiondb/query_thread.h"
#include "base/debug_out.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;

CDB_QueryList::CDB_QueryList(void* context, TDB_ActionCallback callback, CDB_QueryTables* tables)
    : channel_(context, callback, 0), context_(context), callback_(callback), tables_(tables) {}

CDB_QueryList::~CDB_QueryList() {
  {
    CAutoCriticalSection lock(lock_);
    closing_ = true;
    for (auto& [handle, thread] : threads_) thread->Terminate();
  }
  // A query thread ends at its next record or wait (one that has not listed
  // itself yet is stopped when it does). One that does not end cannot be killed
  // here; it is waited for, since it still uses the list.
  for (int i = 0;; ++i) {
    {
      CAutoCriticalSection lock(lock_);
      if (live_ == 0) return;
    }
    if (i == 100) DebugOutError("TaviDB, CDB_QueryList: query threads do not end, still waiting\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int32_t CDB_QueryList::Count() {
  CAutoCriticalSection lock(lock_);
  return int32_t(threads_.size());
}

int32_t CDB_QueryList::HighestCount() {
  CAutoCriticalSection lock(lock_);
  return highest_;
}

int32_t CDB_QueryList::ClientCount(int32_t client) {
  CAutoCriticalSection lock(lock_);
  const auto it = live_by_client_.find(client);
  return it != live_by_client_.end() ? it->second : 0;
}

void CDB_QueryList::Register(CDB_QueryThread0* thread) {
  CAutoCriticalSection lock(lock_);
  threads_[thread->Handle()] = thread;
  if (int32_t(threads_.size()) > highest_) highest_ = int32_t(threads_.size());
  if (closing_) thread->Terminate();
}

void CDB_QueryList::Unregister(CDB_QueryThread0* thread, const std::function<void()>& last_step) {
  CAutoCriticalSection lock(lock_);
  auto it = threads_.find(thread->Handle());
  if (it != threads_.end() && it->second == thread) threads_.erase(it);
  last_step();
}

void CDB_QueryList::Ended(int32_t client) {
  CAutoCriticalSection lock(lock_);
  --live_;
  auto it = live_by_client_.find(client);
  if (it != live_by_client_.end() && --it->second <= 0) live_by_client_.erase(it);
}

// A refused request is answered too, so that no client waits for an answer
// that never comes; the server's database thread therefore adds none.
int32_t CDB_QueryList::Refuse(int32_t code, int64_t tag, int32_t client) {
  channel_.SendResponse_Error(code, tag, client);
  return code;
}

CDB_QueryThread0* CDB_QueryList::FindByHandle(int64_t handle) {
  auto it = threads_.find(handle);
  return it != threads_.end() ? it->second : nullptr;
}


int32_t CDB_QueryList::HandleQuery(const uint8_t* data, int32_t length) {
  if (data == nullptr || length < 12) return DBERR_QUERY_CANNOT_READ_MESSAGE;
  const int64_t tag = tavidb::GetI64(data);
  const int32_t client = tavidb::GetI32(data + 8);
  int32_t error = 0, used = 0;
  CTaviMessage* message = CTaviMessage::CreateFromBinary(data + 12, length - 12, error, used);
  if (message == nullptr) return Refuse(DBERR_QUERY_CANNOT_READ_MESSAGE, tag, client);
  auto* query = message->GetKind() == TAVI_KIND_DATABASE_QUERY ? dynamic_cast<CDataBaseQuery*>(message) : nullptr;
  if (query == nullptr) {
    message->Release();
    return Refuse(DBERR_QUERY_NOT_FOUND, tag, client);
  }
  query->SetQueryId(tag);
  CDB_Request request(query, tag, client);

  const int32_t type = query->GetTypeId();
  if (!query->IsFilter() && type >= CDBQCreateAlarmQuery::TypeId && type <= CDBQCreateDeleteAlarmsHandle::TypeId) {
    {
      CAutoCriticalSection lock(lock_);
      const auto it = live_by_client_.find(client);
      if (live_ >= kMaxQueries || (it != live_by_client_.end() && it->second >= kMaxQueriesPerClient)) {
        DebugOutError("TaviDB, HandleQuery: client %d has too many open queries (%d of %d in all)\n", client,
                      it != live_by_client_.end() ? it->second : 0, live_);
        return Refuse(DBERR_QUERY_NOT_CREATED, tag, client);
      }
    }
    const int64_t handle = last_handle_ + 1;
    const CDB_QueryAnswerChannel channel(context_, callback_, handle);
    CDB_QueryThread0* thread = nullptr;
    try {
      if (type == CDBQCreateAlarmQuery::TypeId || type == CDBQCreateDeleteAlarmsHandle::TypeId) {
        thread = new CDB_QueryThreadAlarm(*this, channel, std::move(request), tables_,
                                          type == CDBQCreateDeleteAlarmsHandle::TypeId);
      } else {
        const int64_t alarm_key = request.Key();
        thread = new CDB_QueryThreadAction(*this, channel, std::move(request), tables_,
                                           type == CDBQCreateDeleteActionsHandle::TypeId, alarm_key);
      }
    } catch (...) {
      return Refuse(DBERR_QUERY_NOT_CREATED, tag, client);
    }
    // Without its events (no descriptors left) the thread could neither wait nor be stopped.
    if (!thread->EventsValid()) {
      thread->Release();
      return Refuse(DBERR_QUERY_NOT_CREATED, tag, client);
    }
    {
      CAutoCriticalSection lock(lock_);
      ++live_;
      ++live_by_client_[client];
    }
    if (!thread->StartThread(false, true)) {
      thread->Release();
      Ended(client);
      return Refuse(DBERR_QUERY_NOT_CREATED, tag, client);
    }
    last_handle_ = handle;
    return DBERR_OK;
  }

  CAutoCriticalSection lock(lock_);
  CDB_QueryThread0* thread = FindByHandle(query->GetQueryHandle());
  if (thread == nullptr) return Refuse(DBERR_QUERY_NOT_EXISTS, tag, client);
  if (type == CDBQAbortQuery::TypeId && !query->IsFilter()) {
    if (client != thread->OwnerClient()) {
      thread->Channel().SendResponse_AccessDenied(request);
    } else {
      thread->AbortRequest();
      thread->Channel().SendResponse_Ok(request);
    }
    return DBERR_OK;
  }
  thread->AddRequest(std::move(request));
  return DBERR_OK;
}

void CDB_QueryList::FreeClientQueries(int32_t client) {
  CAutoCriticalSection lock(lock_);
  for (auto& [handle, thread] : threads_) {
    if (thread->OwnerClient() == client) thread->Terminate();
  }
}
