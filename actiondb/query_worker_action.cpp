#include "actiondb/query_worker_action.h"

#include <string>

#include "actiondb/db_bytes.h"
#include "messages/actions/act_system.h"
#include "messages/queries/db_answers.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;
using namespace tavidb;

namespace {

class CDB_QueryAction_Realizer_Send : public CDB_QuerySendRealizer<CDB_QueryGetInfo_Action> {
 public:
  using CDB_QuerySendRealizer::CDB_QuerySendRealizer;

 protected:
  bool SendFull() override {
    const std::string& data = info_.Data();
    if (data.empty()) return false;
    TActionData action(reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size()));
    return channel_.SendNew<CDBAActionEntry>(request_, info_.Key(), info_.LocalTime(), info_.UtcTime(), action,
                                             info_.SenderName().c_str(), info_.SenderDesc().c_str(),
                                             info_.Text().c_str(), int8_t(info_.AlarmActionKind()), info_.AlarmKey());
  }

  // Missing or oversized data: a stand-in action and no texts.
  bool SendReduced() override {
    auto* corrupt = new CActActionDataCorrupt();
    uint8_t area[1000];
    int32_t error = 0, used = 0;
    bool written = false;
    if (CTaviMessage::WriteBinary(corrupt, area, sizeof(area), error, used)) {
      TActionData action(area, used);
      written = channel_.SendNew<CDBAActionEntry>(request_, info_.Key(), info_.LocalTime(), info_.UtcTime(), action,
                                                  "", "", "", int8_t(info_.AlarmActionKind()), info_.AlarmKey());
    }
    corrupt->Release();
    return written;
  }
};

class CDB_QueryAction_Realizer_DeleteAll : public CDB_QueryRealizer {
 public:
  CDB_QueryAction_Realizer_DeleteAll(CDB_QueryTables* tables, CDB_QueryGetInfo_Action& info)
      : tables_(tables), info_(info) {}

  void Realize(bool& stop) override {
    stop = false;
    const int64_t key = info_.Key();
    if (key == 0) return;
    const uint8_t table = info_.AlarmKey() == 0 ? DBID_Actions : DBID_AlarmActions;
    CAutoExclusiveLock lock(tables_->MultiLock());
    if (tables_->DeleteAction(table, key)) ++count;
  }

  int32_t count = 0;

 private:
  CDB_QueryTables* tables_;
  CDB_QueryGetInfo_Action& info_;
};

class CDB_QueryAction_Realizer_FilterAlarmActions : public CDB_QueryRealizer {
 public:
  void Realize(bool& stop) override {
    found = true;
    stop = true;
  }
  bool found = false;
};

}  // namespace

CDB_QueryWorkerAction::CDB_QueryWorkerAction(const CDB_QueryAnswerChannel& channel, CDB_QueryTables* tables,
                                             CDB_QueryPages* pages, bool deleting_allowed, int64_t alarm_key)
    : CDB_QueryWorker0(channel, tables, deleting_allowed),
      alarm_key_(alarm_key),
      inner_(false),
      pages_(pages),
      info_(tables, pages) {}

CDB_QueryWorkerAction::CDB_QueryWorkerAction(CDB_QueryTables* tables, CDB_QueryPages* pages)
    : CDB_QueryWorker0(CDB_QueryAnswerChannel(), tables, true),
      alarm_key_(0),
      inner_(true),
      pages_(pages),
      info_(tables, pages) {}

bool CDB_QueryWorkerAction::FetchAndLoad(int64_t position, int64_t bound, int32_t mode, int64_t* key, bool* skip,
                                         TDB_TabPosition* cursor) {
  // Fetched straight into the record information; a skipped record is never looked at.
  uint8_t* record = info_.RecordForLoad();
  if (!tables_->FetchRecord(ScanTable(), *pages_, position, bound, mode, record, cursor)) return false;
  *key = info_.Key();
  *skip = info_.AlarmKey() != alarm_key_;
  return true;
}

void CDB_QueryWorkerAction::UnmapRecord() {
  info_.Clear();
  if (!inner_) info_.Unmap();
}

std::unique_ptr<CDB_QueryFilter_0> CDB_QueryWorkerAction::CreateFilter(const CDataBaseFilter& filter) {
  return CreateActionFilter(filter, info_);
}

std::unique_ptr<CDB_QueryRealizer> CDB_QueryWorkerAction::NewSendRealizer(const CDB_Request& request, bool* sent,
                                                                          int64_t* key_sent) {
  return std::make_unique<CDB_QueryAction_Realizer_Send>(channel_, info_, request, sent, key_sent);
}

int32_t CDB_QueryWorkerAction::DeletePassing(CThread* thread, const std::atomic<bool>* abort_flag, bool* aborted) {
  CDB_QueryAction_Realizer_DeleteAll deleter(tables_, info_);
  *aborted = Scan(thread, CDB_Tab::kNext, 0, nullptr, &deleter, false, abort_flag);
  if (deleter.count > 0) tables_->SignalPack();
  return deleter.count;
}

void CDB_QueryWorkerAction::DeleteAll(CThread* thread, const CDB_Request& request) {
  if (!deleting_allowed_) {
    channel_.SendResponse_Error(DBERR_QUERY_DELETE_NOT_ALLOWED, request);
    return;
  }
  bool aborted = false;
  int32_t count = 0;
  WithDeleteBound([&] {
    abort_ = false;
    count = DeletePassing(thread, &abort_, &aborted);
  });
  if (aborted) {
    channel_.SendResponse_Terminated(request);
  } else {
    channel_.SendResponse_DeletedEntries(count, 0, request);
  }
}

int32_t CDB_QueryWorkerAction::DeleteActionsOfAlarm(CThread* thread, int64_t alarm_key, int64_t first, int64_t last,
                                                    const std::atomic<bool>* abort_flag, bool* aborted) {
  alarm_key_ = alarm_key;
  filters_.Clear();
  lower_ = first;
  upper_ = last;
  return DeletePassing(thread, abort_flag, aborted);
}

bool CDB_QueryWorkerAction::FindAlarmAction(CThread* thread, int64_t alarm_key, int64_t first, int64_t last,
                                            std::unique_ptr<CDB_QueryFilter_0> filter,
                                            const std::atomic<bool>* abort_flag) {
  alarm_key_ = alarm_key;
  filters_.Clear();
  filters_.Add(std::move(filter));
  lower_ = first;
  upper_ = last;
  CDB_QueryAction_Realizer_FilterAlarmActions finder;
  Scan(thread, CDB_Tab::kNext, 0, &finder, nullptr, true, abort_flag);
  return finder.found;
}
