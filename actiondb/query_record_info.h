// The record a query scan stands on, as the filters and realizers see it: a
// copy of the fixed record and, read on first use and dropped by Clear, the
// blobs and description texts behind it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "actiondb/db_bytes.h"
#include "actiondb/query_tables.h"
#include "actiondb/tab_actions.h"
#include "base/time_stamp.h"

namespace TaviAPI_Namespace {
class CTaviMessage;
}
class CDB_QueryFilter_0;
class CDB_QueryWorkerAction;
class CThread;

// Milliseconds of the day, then the day number.
inline TQsmNativeDateTime RecordStamp(const uint8_t* field) {
  return TQsmNativeDateTime{tavidb::GetI32(field), tavidb::GetI32(field + 4)};
}

// Day number in the high half, milliseconds in the low half: compares in time order.
inline uint64_t TimeOrderValue(const TQsmNativeDateTime& stamp) {
  return uint64_t(uint32_t(stamp.Date)) << 32 | uint32_t(stamp.Time);
}

// What both record informations share: the tables, the page objects, and the
// texts read once per record.
class CDB_QueryGetInfo0 {
 public:
  CDB_QueryGetInfo0(const CDB_QueryGetInfo0&) = delete;
  CDB_QueryGetInfo0& operator=(const CDB_QueryGetInfo0&) = delete;
  // Gives up the page objects (under the lock held shared).
  void Unmap();

 protected:
  CDB_QueryGetInfo0(CDB_QueryTables* tables, CDB_QueryPages* pages) : tables_(tables), pages_(pages) {}
  ~CDB_QueryGetInfo0() = default;

  struct Texts {
    std::string name, description;
  };
  // A blob read once per record; its storage is kept for the next record.
  struct Blob {
    bool read = false;
    std::string bytes;
  };
  // The text blob of key, read into slot on first use; missing: empty.
  const std::string& TextOf(Blob& slot, int64_t key);
  // Name and description of the description record key; missing: empty.
  const Texts& DescTextsOf(std::optional<Texts>& slot, int64_t key);

  CDB_QueryTables* tables_;
  CDB_QueryPages* pages_;
};

class CDB_QueryGetInfo_Action : public CDB_QueryGetInfo0 {
 public:
  CDB_QueryGetInfo_Action(CDB_QueryTables* tables, CDB_QueryPages* pages);
  ~CDB_QueryGetInfo_Action();

  void Load(const uint8_t* record) { std::memcpy(RecordForLoad(), record, sizeof(record_)); }
  // Clear, then the record bytes for the caller to fill with the next record.
  uint8_t* RecordForLoad() {
    Clear();
    return record_;
  }
  void Clear() {
    if (cached_) ClearCached();
  }

  const uint8_t* Record() const { return record_; }
  int64_t Key() const { return tavidb::GetI64(record_); }
  TQsmNativeDateTime LocalTime() const { return RecordStamp(record_ + tavidb::kActLocalTime); }
  TQsmNativeDateTime UtcTime() const { return RecordStamp(record_ + tavidb::kActUtcTime); }
  int64_t AlarmKey() const { return tavidb::GetI64(record_ + tavidb::kActAlarm); }
  uint8_t AlarmActionKind() const { return record_[tavidb::kActAlarmKind]; }
  int64_t SenderId() const { return tavidb::GetI64(record_ + tavidb::kActSenderId); }
  int16_t TypeId() const {
    return int16_t(uint16_t(record_[tavidb::kActTypeId] | record_[tavidb::kActTypeId + 1] << 8));
  }
  uint8_t QsmFlag() const { return record_[tavidb::kActQsmRelation]; }

  const std::string& Data();
  // The decoded action, or null; owned by the information.
  TaviAPI_Namespace::CTaviMessage* Action();
  int32_t VideoOutput();
  const std::string& Text();
  const std::string& SenderName();
  const std::string& SenderDesc();
  const std::string& GroupName();
  const std::string& GroupDesc();

 private:
  void ClearCached();

  uint8_t record_[tavidb::kActionRecordSize] = {};
  // Something below was read for the current record.
  bool cached_ = false;
  Blob data_, text_;
  std::optional<Texts> sender_, group_;
  bool action_read_ = false;
  TaviAPI_Namespace::CTaviMessage* action_ = nullptr;
};

class CDB_QueryGetInfo_Alarm : public CDB_QueryGetInfo0 {
 public:
  CDB_QueryGetInfo_Alarm(CDB_QueryTables* tables, CDB_QueryPages* pages);

  void Load(const uint8_t* record);
  void Clear();

  const uint8_t* Record() const { return record_; }
  int64_t Key() const;
  TQsmNativeDateTime LocalTime() const;
  TQsmNativeDateTime UtcTime() const;
  int32_t TypeId() const;
  int32_t GroupId() const;
  uint8_t Presented() const { return record_[tavidb::kAlmMonitor]; }
  uint8_t QsmFlag() const { return record_[tavidb::kAlmQsmRelation]; }
  int64_t FirstActionKey() const;
  int64_t LastActionKey() const;
  int64_t AckKey() const;
  int64_t QuitKey() const;

  const std::string& Text();
  const std::string& TypeName();
  const std::string& TypeDesc();
  const std::string& GroupName();
  const std::string& GroupDesc();

  // For the look into the alarm's actions: the alarm worker's inner action
  // worker, the running thread and the abort flag of the scan.
  void SetActionLookup(CDB_QueryWorkerAction* worker, CThread* thread, const std::atomic<bool>* abort_flag) {
    actions_worker_ = worker;
    thread_ = thread;
    abort_flag_ = abort_flag;
  }
  // Whether one of the current alarm's actions passes filter (taken over).
  bool AnyActionPasses(std::unique_ptr<CDB_QueryFilter_0> filter);
  // The record information the action filters of that look are bound to.
  CDB_QueryGetInfo_Action& ActionInfo();

 private:
  uint8_t record_[tavidb::kAlarmRecordSize] = {};
  Blob text_;
  std::optional<Texts> type_, group_;
  CDB_QueryWorkerAction* actions_worker_ = nullptr;
  CThread* thread_ = nullptr;
  const std::atomic<bool>* abort_flag_ = nullptr;
};
