// The actions table (kind 3) and the alarm-actions table (kind 4): one 112-byte
// record per logged action. The binary form and the text go to the data table,
// the sender, event type and monitor group to the description table.
//
// Action record (112 bytes, little-endian):
//   0 int64 key              8 int64 key of the record whose content it shares (0: own)
//   16 int32 local ms        20 int32 local day    24 int32 UTC ms    28 int32 UTC day
//   32 int64 data key of the binary form   40 int64 data key of the text (0: none)
//   48 int64 description key of the sender  56 of the event type  64 reserved (0)
//   72 int64 description key of the monitor group (resource kind 9)
//   80 int64 alarm key (0 in the actions table)
//   88 uint8 alarm action kind (0 plain, 1 start, 2 during, 3 acknowledge, 4 quit)
//   89 int64 sender id (unaligned)   97 int16 action type id (unaligned)
//   99 uint8 1 for the older matrix product's event start and stop   100..111 zero
#pragma once

#include <cstdint>

#include "actiondb/action_facts.h"
#include "actiondb/tab_desc.h"
#include "base/time_stamp.h"

namespace tavidb {
constexpr int32_t kActionRecordSize = 112;
constexpr int kActShared = 8;
constexpr int kActLocalTime = 16;
constexpr int kActUtcTime = 24;
constexpr int kActData = 32;
constexpr int kActText = 40;
constexpr int kActSender = 48;
constexpr int kActEventType = 56;
constexpr int kActReserved = 64;
constexpr int kActMonitorGroup = 72;
constexpr int kActAlarm = 80;
constexpr int kActAlarmKind = 88;
constexpr int kActSenderId = 89;
constexpr int kActTypeId = 97;
constexpr int kActQsmRelation = 99;
}  // namespace tavidb

class CDB_TabPage_Actions : public CDB_TabPage {
 public:
  CDB_TabPage_Actions(TDB_PagedFile& file, bool writable, uint8_t kind = DBID_Actions)
      : CDB_TabPage(file, writable, tavidb::kActionRecordSize, kind) {}
};

class CDB_Tab_Actions : public CDB_Tab {
 public:
  CDB_Tab_Actions(TDB_PagedFile& file, CDB_ContentsOfAllPages& map, CDB_Tab_Data& data, CDB_Tab_Desc& desc,
                  uint8_t kind = DBID_Actions);

  CDB_TabPage* NewPageObject(bool writable) override;
  void Initialize() override;

  struct InsertResult {
    bool QsmRelation = false;
    bool VideoOutput = false;
  };
  // Writes an action; 303 when its binary form cannot be read. known: the facts
  // already read from that form (null: read them here).
  InsertResult InsertAction(int64_t key, const TQsmNativeDateTime& local, const uint8_t* bytes, int32_t length,
                            const char* text, int64_t reference, int64_t alarm, uint8_t alarm_kind,
                            const TDB_ActionFacts* known = nullptr);
  // A copy of a record (exact, next or previous from key, within bound).
  bool GetAction(int64_t key, int64_t bound, int mode, CDB_TabPage& page, uint8_t record[tavidb::kActionRecordSize],
                 TDB_TabPosition* cursor = nullptr);
  // Releases the record's blobs and descriptions and marks it deleted; true when
  // that gave its page back.
  bool ReleaseRecord(CDB_TabPage& page, int32_t entry, int32_t record_number, const uint8_t* record);
  // The record's data and description references go and it is marked deleted.
  void ReleaseReferences(CDB_TabPage& page, int32_t record_number, const uint8_t* record);
  // Releases every live record of the oldest page; the page goes back.
  void DeleteOldestPage();
  // Releases the alarm actions of the alarms lowest..highest with keys from ..
  // up_to, page by page (the caller holds the lock exclusively). acted: a page
  // went back or a pack step merged the pages just walked; finished: the walk
  // reached up_to or the end.
  void DeleteAlarmActions(CMultiLock* lock, int64_t lowest, int64_t highest, int64_t from, int64_t up_to,
                          bool* acted, bool* finished);

 protected:
  CDB_Tab_Data& data_;
  CDB_Tab_Desc& desc_;

 private:
  CDB_TabPagePtr ref_page_;
};

class CDB_Tab_AlarmActions : public CDB_Tab_Actions {
 public:
  CDB_Tab_AlarmActions(TDB_PagedFile& file, CDB_ContentsOfAllPages& map, CDB_Tab_Data& data, CDB_Tab_Desc& desc)
      : CDB_Tab_Actions(file, map, data, desc, DBID_AlarmActions) {}
};
