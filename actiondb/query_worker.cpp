#include "actiondb/query_worker.h"

#include <cstdint>

#include "base/thread.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;
using namespace tavidb;

CDB_QueryWorker0::CDB_QueryWorker0(const CDB_QueryAnswerChannel& channel, CDB_QueryTables* tables,
                                   bool deleting_allowed)
    : channel_(channel), tables_(tables), deleting_allowed_(deleting_allowed) {}

CDB_QueryWorker0::~CDB_QueryWorker0() = default;

void CDB_QueryWorker0::HandleRequest(CThread* thread, const CDB_Request& request) {
  if (request.Message()->IsFilter()) {
    AddFilter(request);
    return;
  }
  switch (request.TypeId()) {
    case CDBQCloseQuery::TypeId:
      channel_.SendResponse_Ok(request);
      if (thread != nullptr) thread->Terminate();
      return;
    case CDBQGet::TypeId:
      Navigate(thread, request, CDB_Tab::kExact, request.Key());
      return;
    case CDBQGetFirst::TypeId:
      Navigate(thread, request, CDB_Tab::kNext, 0);
      return;
    case CDBQGetLast::TypeId:
      Navigate(thread, request, CDB_Tab::kPrevious, kMaxKey);
      return;
    case CDBQGetNext::TypeId: {
      const int64_t key = request.Key() != 0 ? request.Key() : last_key_sent_;
      Navigate(thread, request, CDB_Tab::kNext, key);
      return;
    }
    case CDBQGetPrev::TypeId: {
      int64_t key = request.Key() != 0 ? request.Key() : last_key_sent_;
      if (key == 0) key = kMaxKey;
      Navigate(thread, request, CDB_Tab::kPrevious, key);
      return;
    }
    case CDBQDeleteAll::TypeId:
      DeleteAll(thread, request);
      return;
    default:
      channel_.SendResponse_Error(DBERR_QUERY_UNKNOWN, request);
      return;
  }
}

void CDB_QueryWorker0::AddFilter(const CDB_Request& request) {
  const auto* filter = static_cast<const CDataBaseFilter*>(request.Message());
  if (auto* bound = dynamic_cast<const CDBFPK_LowEqu*>(filter)) {
    upper_ = bound->PrimaryKey();
  } else if (auto* bound = dynamic_cast<const CDBFPK_GrtEqu*>(filter)) {
    lower_ = bound->PrimaryKey();
  } else {
    std::unique_ptr<CDB_QueryFilter_0> engine_filter = CreateFilter(*filter);
    if (!engine_filter) {
      channel_.SendResponse_Error(DBERR_QUERY_CANNOT_SET_FILTER, request);
      return;
    }
    filters_.Add(std::move(engine_filter));
  }
  channel_.SendResponse_Ok(request);
}

void CDB_QueryWorker0::Navigate(CThread* thread, const CDB_Request& request, int32_t mode, int64_t start) {
  abort_ = false;
  bool sent = false;
  int64_t key_sent = 0;
  std::unique_ptr<CDB_QueryRealizer> send = NewSendRealizer(request, &sent, &key_sent);
  const bool aborted = Scan(thread, mode, start, send.get(), nullptr);
  if (aborted) {
    channel_.SendResponse_Terminated(request);
  } else if (sent) {
    last_key_sent_ = key_sent;
  } else {
    channel_.SendResponse_Nothing(request);
  }
}

bool CDB_QueryWorker0::Scan(CThread* thread, int32_t mode, int64_t start, CDB_QueryRealizer* in_lock,
                            CDB_QueryRealizer* after_lock, bool locked, const std::atomic<bool>* abort_flag) {
  if (abort_flag == nullptr) abort_flag = &abort_;
  const bool outer = !scanning_.exchange(true);
  struct Unmapper {
    CDB_QueryWorker0* worker;
    bool outer;
    ~Unmapper() {
      worker->UnmapRecord();
      if (outer) worker->scanning_ = false;
    }
  } unmapper{this, outer};

  int64_t position = start;
  int64_t bound = 0;
  if (mode == CDB_Tab::kNext) {
    // A bound at the end of the key range has no key beyond it.
    if (lower_ != 0 && lower_ != INT64_MIN && position < lower_ - 1) position = lower_ - 1;
    bound = upper_;
  } else if (mode == CDB_Tab::kPrevious) {
    if (upper_ != 0 && upper_ != INT64_MAX && position > upper_ + 1) position = upper_ + 1;
    bound = lower_;
  }
  // The shared lock is held over a run of records (given back after kScanRun
  // records and before a realizer that runs outside it); within a run the walk
  // goes on from the last record's position instead of searching its key again.
  CDB_QueryTables& lock = *tables_;
  bool held = false;
  int32_t run = 0;
  TDB_TabPosition cursor{-1, 0};
  struct Hold {
    CDB_QueryTables& lock;
    bool& held;
    void Release() {
      if (held) lock.UnlockShared();
      held = false;
    }
    ~Hold() { Release(); }
  } hold{lock, held};
  for (;;) {
    if (thread != nullptr && thread->IsStopRequested()) return false;
    if (abort_flag->load()) return true;
    if (mode == CDB_Tab::kNext && upper_ != 0 && position > upper_) return false;
    if (mode == CDB_Tab::kPrevious && lower_ != 0 && position < lower_) return false;
    if (held && run >= kScanRun) hold.Release();
    if (!locked && !held) {
      lock.LockShared();
      held = true;
      run = 0;
      cursor = TDB_TabPosition{-1, 0};
    }
    ++run;

    bool accepted = false;
    bool stop = false;
    int64_t key = 0;
    bool skip = false;
    if (!FetchAndLoad(position, bound, mode, &key, &skip, held ? &cursor : nullptr)) return false;
    position = key;
    if (!skip) {
      accepted = mode == CDB_Tab::kExact || filters_.AllPass();
      if (accepted && in_lock != nullptr) in_lock->Realize(stop);
      ClearRecord();
    }
    if (accepted && after_lock != nullptr) {
      hold.Release();
      after_lock->Realize(stop);
    }
    if (mode == CDB_Tab::kExact || stop) return false;
  }
}
