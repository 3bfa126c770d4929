// What the query engine reads and deletes in the tables of the pool: record
// copies by key, the blobs and description texts behind a record, and the
// deletes of the deleting queries. Record layouts: tab_actions.h, tab_alarm.h.
#pragma once

#include <cstdint>
#include <string>

#include "actiondb/auto_reader.h"
#include "actiondb/tab.h"
#include "actiondb/tab_alarm.h"
#include "base/multi_lock.h"

class CDB_TabPool;

// The page objects one reader fetches with: one per table, unmapped together.
class CDB_QueryPages {
 public:
  explicit CDB_QueryPages(CDB_TabPool& pool);
  // Unmaps first; call with the lock held shared.
  ~CDB_QueryPages();
  CDB_QueryPages(const CDB_QueryPages&) = delete;
  CDB_QueryPages& operator=(const CDB_QueryPages&) = delete;

  void Unmap();
  CDB_TabPage& Of(uint8_t table);

 private:
  CDB_TabPagePtr alarm_, alarm_actions_, actions_, desc_, data_;
};

class CDB_QueryTables {
 public:
  explicit CDB_QueryTables(CDB_TabPool& pool) : pool_(pool) {}

  CMultiLock& MultiLock();
  // The lock shared, through the pool (CDB_TabPool::LockShared).
  void LockShared();
  void UnlockShared();
  // Wakes the pack thread.
  void SignalPack();

  // The following run under the lock held shared by the caller.
  // Copies the record found from key in mode (CDB_Tab::Mode) within bound
  // (0: none) into record (112 bytes for the action tables, 96 for alarms).
  bool FetchRecord(uint8_t table, CDB_QueryPages& pages, int64_t key, int64_t bound, int32_t mode, uint8_t* record,
                   TDB_TabPosition* cursor = nullptr);
  int64_t LastKey(uint8_t table);
  // Blob of the data table; false when missing.
  bool GetData(CDB_QueryPages& pages, int64_t key, std::string& data);
  // Zero-terminated text blob; false when missing or malformed.
  bool GetText(CDB_QueryPages& pages, int64_t key, std::string& text);
  // Name and description of a description record; false when missing.
  bool GetTexts(CDB_QueryPages& pages, int64_t key, std::string& name, std::string& description);

  // The following run under the lock held exclusively by the caller.
  // Deletes an action record with its blob and description references.
  bool DeleteAction(uint8_t table, int64_t key);
  // Gives back an alarm's text and descriptions, then deletes the record by key.
  void DeleteAlarm(const uint8_t* record);

  CDB_TabPool& Pool() { return pool_; }

 private:
  CDB_Tab_Actions& ActionTable(uint8_t table);

  CDB_TabPool& pool_;
};
