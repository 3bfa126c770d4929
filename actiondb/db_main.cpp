#include "actiondb/db_main.h"

#include <cstring>

#include "actiondb/db_exception.h"

CDB_Main::CDB_Main(const TDB_EngineSetup& setup) : engine_(std::make_unique<CDB_Engine>(setup)) {
  tables_ = std::make_unique<CDB_QueryTables>(engine_->Pool());
  queries_ = std::make_unique<CDB_QueryList>(setup.ServerContext, setup.ActionCallback, tables_.get());
  setup_capacity_ = engine_->Pool().File().SetupAreaSize() / 2 - 4096;
}

int CDB_Main::Stop() {
  queries_.reset();
  DiscardSetup();
  return engine_->Stop();
}

CDB_Main::~CDB_Main() {
  Stop();
  engine_.reset();
}

void CDB_Main::OpenSetup(bool for_write) {
  if (setup_) DB_Raise(DBERR_REGISTRY_ERROR);
  CDB_TabFile& file = engine_->Pool().File();
  setup_ = for_write ? file.OpenSetupForWrite() : file.OpenSetupForRead();
  if (!setup_) DB_Raise(DBERR_REGISTRY_ERROR);
  setup_failed_ = false;
  last_setup_length_ = 0;
}

void CDB_Main::CloseSetup() {
  if (!setup_) DB_Raise(DBERR_REGISTRY_ERROR);
  last_setup_length_ = setup_->Position();
  std::unique_ptr<CDB_RegStream> stream = std::move(setup_);
  if (stream->IsReadMode()) return;
  // A cut setup is never committed: the slot written before stays current.
  if (setup_failed_) {
    last_setup_length_ = 0;
    stream->Discard();
    return;
  }
  stream->Close();
}

void CDB_Main::WriteSetup(const void* bytes, int32_t count) {
  if (!setup_ || count < 0 || (bytes == nullptr && count > 0)) DB_Raise(DBERR_REGISTRY_ERROR);
  try {
    setup_->Write(bytes, size_t(count));
  } catch (...) {
    setup_failed_ = true;
    throw;
  }
}

void CDB_Main::ReadSetup(void* bytes, int32_t count) {
  if (!setup_ || count < 0 || (bytes == nullptr && count > 0)) DB_Raise(DBERR_REGISTRY_ERROR);
  setup_->Read(bytes, size_t(count));
}

void CDB_Main::DiscardSetup() {
  if (setup_ && !setup_->IsReadMode()) setup_->Discard();
  setup_.reset();
}

namespace {
void CopyStatistics(DB_TableStatistics& to, const int32_t (&from)[4]) {
  to = DB_TableStatistics{from[0], from[1], from[2], from[3]};
}
}  // namespace

void CDB_Main::GetInfos(DB_Infos& infos) {
  std::memset(&infos, 0, sizeof(infos));
  infos.SetupCapacity = setup_capacity_;
  if (setup_capacity_ > 0) infos.SetupUsage = int32_t(int64_t(last_setup_length_.load()) * 100000 / setup_capacity_);
  infos.Queries = queries_->Count();
  infos.QueriesMax = queries_->HighestCount();
  infos.LogRequests = engine_->Queue().Count();
  infos.LogRequestsMax = engine_->Queue().HighestCount();

  TDB_PoolInfo pool;
  engine_->Pool().GetInfo(pool);
  infos.CreationMs = pool.Created.Time;
  infos.CreationDay = pool.Created.Date;
  infos.Reserved20 = pool.Reserved20;
  infos.Reserved24 = pool.Reserved24;
  infos.FormatVersion = pool.FormatVersion;
  infos.RingMode = pool.RingMode ? 1 : 0;
  infos.PageAreaOffset = pool.PageAreaOffset;
  infos.PageSize = pool.PageSize;
  infos.TotalPages = pool.TotalPages;
  infos.UsablePages = pool.UsablePages;
  infos.FreePages = pool.FreePages;
  infos.Exploitation = pool.Exploitation;
  infos.NextAlarmId = pool.NextAlarmId;
  infos.NextActionId = pool.NextActionId;
  infos.PagesInMemory = pool.PagesInMemory;
  infos.PagesInMemoryMax = pool.PagesInMemoryMax;
  infos.AlarmSpaceRelation = pool.AlarmSpaceRelation;
  infos.AlarmRingCounter = pool.AlarmRingCounter;
  infos.ActionRingCounter = pool.ActionRingCounter;
  CopyStatistics(infos.Alarms, pool.Alarm);
  CopyStatistics(infos.AlarmActions, pool.AlarmActions);
  CopyStatistics(infos.Actions, pool.Actions);
  CopyStatistics(infos.Descriptions, pool.Desc);
  CopyStatistics(infos.Data, pool.Data);
}
