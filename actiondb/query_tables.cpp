#include "actiondb/query_tables.h"

#include <cstring>

#include "actiondb/db_bytes.h"
#include "actiondb/db_exception.h"
#include "actiondb/tab_pool.h"

CDB_QueryPages::CDB_QueryPages(CDB_TabPool& pool)
    : alarm_(pool.Alarm().NewPageObject(false)),
      alarm_actions_(pool.AlarmActions().NewPageObject(false)),
      actions_(pool.Actions().NewPageObject(false)),
      desc_(pool.Desc().NewPageObject(false)),
      data_(pool.Data().NewPageObject(false)) {}

CDB_QueryPages::~CDB_QueryPages() { Unmap(); }

void CDB_QueryPages::Unmap() {
  for (CDB_TabPage* page : {alarm_.get(), alarm_actions_.get(), actions_.get(), desc_.get(), data_.get()}) {
    if (page->IsMapped()) page->Unmap();
  }
}

CDB_TabPage& CDB_QueryPages::Of(uint8_t table) {
  switch (table) {
    case DBID_Alarm:
      return *alarm_;
    case DBID_AlarmActions:
      return *alarm_actions_;
    case DBID_Actions:
      return *actions_;
    case DBID_Desc:
      return *desc_;
    case DBID_Data:
      return *data_;
    default:
      DB_Raise(DBERR_TABPOOL_UNKNOWN_TAB);
  }
}

CMultiLock& CDB_QueryTables::MultiLock() { return pool_.MultiLock(); }
void CDB_QueryTables::LockShared() { pool_.LockShared(); }
void CDB_QueryTables::UnlockShared() { pool_.UnlockShared(); }

void CDB_QueryTables::SignalPack() { pool_.PackEvent().Set(); }

CDB_Tab_Actions& CDB_QueryTables::ActionTable(uint8_t table) {
  if (table == DBID_Actions) return pool_.Actions();
  if (table == DBID_AlarmActions) return pool_.AlarmActions();
  DB_Raise(DBERR_TABPOOL_UNKNOWN_TAB);
}

bool CDB_QueryTables::FetchRecord(uint8_t table, CDB_QueryPages& pages, int64_t key, int64_t bound, int32_t mode,
                                  uint8_t* record, TDB_TabPosition* cursor) {
  if (table == DBID_Alarm) return pool_.Alarm().GetAlarm(key, bound, mode, pages.Of(table), record, cursor);
  return ActionTable(table).GetAction(key, bound, mode, pages.Of(table), record, cursor);
}

int64_t CDB_QueryTables::LastKey(uint8_t table) {
  if (table == DBID_Alarm) return pool_.Alarm().LastKey();
  return ActionTable(table).LastKey();
}

bool CDB_QueryTables::GetData(CDB_QueryPages& pages, int64_t key, std::string& data) {
  int32_t length = 0;
  const uint8_t* bytes = pool_.Data().GetData(key, pages.Of(DBID_Data), &length);
  if (bytes == nullptr || length <= 0) return false;
  data.assign(reinterpret_cast<const char*>(bytes), size_t(length));
  return true;
}

bool CDB_QueryTables::GetText(CDB_QueryPages& pages, int64_t key, std::string& text) {
  const char* found = pool_.Data().GetText(key, pages.Of(DBID_Data));
  if (found == nullptr) return false;
  text = found;
  return true;
}

bool CDB_QueryTables::GetTexts(CDB_QueryPages& pages, int64_t key, std::string& name, std::string& description) {
  return pool_.Desc().GetTexts(key, pages.Of(DBID_Desc), &name, &description);
}

bool CDB_QueryTables::DeleteAction(uint8_t table, int64_t key) {
  CDB_Tab_Actions& actions = ActionTable(table);
  CDB_TabPagePtr writable(actions.NewPageObject(true));
  CDB_TabPage& page = *writable;
  TDB_TabPosition position;
  if (!actions.Locate(CDB_Tab::kExact, key, page, &position)) return false;
  actions.ReleaseRecord(page, position.Entry, position.Record, page.Record(position.Record));
  return true;
}

void CDB_QueryTables::DeleteAlarm(const uint8_t* record) {
  uint8_t copy[tavidb::kAlarmRecordSize];
  std::memcpy(copy, record, sizeof(copy));
  pool_.Alarm().ReleaseAlarm(copy);
  pool_.Alarm().Delete(tavidb::GetI64(copy));
}
