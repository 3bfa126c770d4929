// What the query engine needs of the tables: record fetches by key, the blobs
// and description texts behind a record, deletes, the engine's lock and the
// pack event. The table pool provides it; the query workers use nothing else.
//
// Action record (112 bytes, actions and alarm-actions tables):
//   0 key (i64)   8 shared-content key (i64)   16 local ms   20 local day
//   24 UTC ms   28 UTC day   32 data key (i64)   40 text key (i64)
//   48 sender description key   56 event type description key   64 reserved key
//   72 monitor group description key   80 alarm key (i64)   88 alarm action kind (u8)
//   89 sender id (i64, unaligned)   97 action type id (i16, unaligned)
//   99 older-matrix relation (u8)   100..111 zero
// Alarm record (96 bytes):
//   0 key   8 local ms   12 local day   16 UTC ms   20 UTC day
//   24 alarm type description key   32 start monitor group description key
//   40 text key   48 alarm type id (i32)   52 start monitor group id (i32)
//   56 presented (u8)   57 older-matrix relation (u8)   64 first alarm-action key
//   72 last alarm-action key   80 acknowledge action key   88 quit action key
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actiondb/db_format.h"
#include "base/multi_lock.h"

namespace tavidb {

constexpr int32_t kActionRecordSize = 112;
constexpr int kActKey = 0;
constexpr int kActLocalMs = 16;
constexpr int kActLocalDay = 20;
constexpr int kActUtcMs = 24;
constexpr int kActUtcDay = 28;
constexpr int kActDataKey = 32;
constexpr int kActTextKey = 40;
constexpr int kActSenderDesc = 48;
constexpr int kActMonitorDesc = 72;
constexpr int kActAlarmKey = 80;
constexpr int kActAlarmKind = 88;
constexpr int kActSenderId = 89;
constexpr int kActTypeId = 97;
constexpr int kActQsmFlag = 99;

constexpr int32_t kAlarmRecordSize = 96;
constexpr int kAlmKey = 0;
constexpr int kAlmLocalMs = 8;
constexpr int kAlmLocalDay = 12;
constexpr int kAlmUtcMs = 16;
constexpr int kAlmUtcDay = 20;
constexpr int kAlmTypeDesc = 24;
constexpr int kAlmGroupDesc = 32;
constexpr int kAlmTextKey = 40;
constexpr int kAlmTypeId = 48;
constexpr int kAlmGroupId = 52;
constexpr int kAlmPresented = 56;
constexpr int kAlmQsmFlag = 57;
constexpr int kAlmFirstAction = 64;
constexpr int kAlmLastAction = 72;
constexpr int kAlmAckKey = 80;
constexpr int kAlmQuitKey = 88;

// Fetch modes: the record with the key; the first live record with a greater
// key; the first live record with a smaller key.
enum TDB_FetchMode : int32_t { kFetchExact = 0, kFetchForward = 1, kFetchBackward = 2 };

}  // namespace tavidb

// The page objects one reader fetches with (one per table). Unmap gives them up.
class CDB_QueryPages {
 public:
  virtual ~CDB_QueryPages() = default;
  virtual void Unmap() = 0;
};

class CDB_QueryTables {
 public:
  virtual ~CDB_QueryTables() = default;

  virtual CMultiLock& MultiLock() = 0;
  // Wakes the pack thread.
  virtual void SignalPack() = 0;
  virtual std::unique_ptr<CDB_QueryPages> NewPages() = 0;

  // The following run under the lock held shared by the caller.
  // Copies the record found from key in mode (a tavidb::TDB_FetchMode) into
  // record (kActionRecordSize or kAlarmRecordSize bytes). bound 0: none;
  // forward stops above it, backward below it.
  virtual bool FetchRecord(uint8_t table, CDB_QueryPages& pages, int64_t key, int64_t bound, int32_t mode,
                           uint8_t* record) = 0;
  virtual int64_t LastKey(uint8_t table) = 0;
  // Blob of the data table; false when missing.
  virtual bool GetData(CDB_QueryPages& pages, int64_t key, std::string& data) = 0;
  // Zero-terminated text blob; false when missing or malformed.
  virtual bool GetText(CDB_QueryPages& pages, int64_t key, std::string& text) = 0;
  // Name and description of a description record; false when missing.
  virtual bool GetTexts(CDB_QueryPages& pages, int64_t key, std::string& name, std::string& description) = 0;

  // The following run under the lock held exclusively by the caller.
  // Deletes an action record with its blob and description references.
  virtual bool DeleteAction(uint8_t table, int64_t key) = 0;
  // Gives back an alarm's text and descriptions, then deletes the record by key.
  virtual void DeleteAlarm(const uint8_t* record) = 0;
};
