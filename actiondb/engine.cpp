#include "actiondb/engine.h"

#include <algorithm>
#include <cstring>

#include "actiondb/db_exception.h"
#include "actiondb/db_format.h"

CDB_Engine::CDB_Engine(const TDB_StartArgs& args) {
  file_.Open(args.path);
  if (file_.FormatVersion() != tavidb::kFormatVersion) DB_Raise(DBERR_START_OLD_VERSION);
  page_map_.LoadFromFile(file_);
  queries_ = std::make_unique<CDB_QueryList>(args.context, args.callback, nullptr);
  setup_capacity_ = file_.SetupAreaSize() / 2 - 4096;
}

CDB_Engine::~CDB_Engine() {
  queries_.reset();
  DiscardSetup();
  file_.Close();
}

int64_t CDB_Engine::LogAlarm() { DB_Raise(DBERR_NOT_IMPLEMENTED); }

int64_t CDB_Engine::LogAction(int32_t) { DB_Raise(DBERR_NOT_IMPLEMENTED); }

void CDB_Engine::DeleteAll() { DB_Raise(DBERR_NOT_IMPLEMENTED); }

void CDB_Engine::OpenSetup(bool for_write) {
  if (setup_) DB_Raise(DBERR_REGISTRY_ERROR);
  setup_ = for_write ? file_.OpenSetupForWrite() : file_.OpenSetupForRead();
  if (!setup_) DB_Raise(DBERR_REGISTRY_ERROR);
  last_setup_length_ = 0;
}

void CDB_Engine::CloseSetup() {
  if (!setup_) DB_Raise(DBERR_REGISTRY_ERROR);
  last_setup_length_ = setup_->Position();
  std::unique_ptr<CDB_RegStream> stream = std::move(setup_);
  if (!stream->IsReadMode()) stream->Close();
}

void CDB_Engine::WriteSetup(const void* bytes, int32_t count) {
  if (!setup_) DB_Raise(DBERR_REGISTRY_ERROR);
  if (count < 0 || (bytes == nullptr && count > 0)) DB_Raise(DBERR_REGISTRY_ERROR);
  setup_->Write(bytes, size_t(count));
}

void CDB_Engine::ReadSetup(void* bytes, int32_t count) {
  if (!setup_) DB_Raise(DBERR_REGISTRY_ERROR);
  if (count < 0 || (bytes == nullptr && count > 0)) DB_Raise(DBERR_REGISTRY_ERROR);
  setup_->Read(bytes, size_t(count));
}

void CDB_Engine::DiscardSetup() {
  if (setup_ && !setup_->IsReadMode()) setup_->Discard();
  setup_.reset();
}

void CDB_Engine::GetInfos(DB_Infos& infos) {
  std::memset(&infos, 0, sizeof(infos));
  infos.SetupCapacity = setup_capacity_;
  if (setup_capacity_ > 0) infos.SetupUsage = int32_t(int64_t(last_setup_length_) * 100000 / setup_capacity_);
  infos.Queries = queries_->Count();
  infos.QueriesMax = queries_->HighestCount();
  infos.AlarmSpaceRelation = alarm_space_relation_;
  infos.AlarmRingCounter = alarm_ring_counter_;
  infos.ActionRingCounter = action_ring_counter_;
  infos.NextAlarmId = last_alarm_id_ + 1;
  infos.NextActionId = last_action_id_ + 1;

  const TQsmNativeDateTime created = file_.CreationTime();
  infos.CreationMs = created.Time;
  infos.CreationDay = created.Date;
  infos.FormatVersion = file_.FormatVersion();
  infos.RingMode = file_.RingMode() ? 1 : 0;
  infos.PageAreaOffset = file_.PageAreaOffset();
  infos.PageSize = file_.PageSize();
  infos.TotalPages = file_.PageCount();
  infos.UsablePages = infos.TotalPages - 3;
  infos.FreePages = page_map_.Free();
  if (infos.UsablePages > 0) {
    double percent = double(infos.TotalPages - infos.FreePages) / infos.UsablePages * 100.0;
    percent = std::clamp(percent, 0.0, 100.0);
    infos.Exploitation = int32_t(percent * 1000.0);
  }
  infos.PagesInMemory = file_.PagedFile().PagesInMemory();
  infos.PagesInMemoryMax = file_.PagedFile().PagesInMemoryMax();
}
