#include "actiondb/tab_actions.h"

#include <algorithm>
#include <cstring>

#include "actiondb/db_bytes.h"
#include "actiondb/db_exception.h"
#include "actiondb/db_time.h"

using namespace tavidb;

CDB_Tab_Actions::CDB_Tab_Actions(TDB_PagedFile& file, CDB_ContentsOfAllPages& map, CDB_Tab_Data& data,
                                 CDB_Tab_Desc& desc, uint8_t kind)
    : CDB_Tab(file, kind, map), data_(data), desc_(desc) {}

CDB_TabPage* CDB_Tab_Actions::NewPageObject(bool writable) {
  return new CDB_TabPage_Actions(PagedFile(), writable, Kind());
}

void CDB_Tab_Actions::Initialize() {
  CDB_Tab::Initialize();
  ref_page_.reset(NewPageObject(false));
  AddOwnPage(ref_page_.get());
}

namespace {
constexpr int kDataKeys[] = {kActData, kActText};
constexpr int kDescKeys[] = {kActSender, kActEventType, kActReserved, kActMonitorGroup};
}  // namespace

CDB_Tab_Actions::InsertResult CDB_Tab_Actions::InsertAction(int64_t key, const TQsmNativeDateTime& local,
                                                            const uint8_t* bytes, int32_t length, const char* text,
                                                            int64_t reference, int64_t alarm, uint8_t alarm_kind,
                                                            const TDB_ActionFacts* known) {
  TDB_ActionFacts facts;
  if (known)
    facts = *known;
  else if (!DB_ReadActionFacts(bytes, length, &facts))
    DB_Raise(DBERR_LOG_CANNOT_READ_ACTION);
  InsertResult result{facts.QsmRelation, facts.VideoOutput != 0};
  uint8_t record[kActionRecordSize] = {};
  TDB_TabPosition position;
  if (reference != 0 && Locate(kExact, reference, *ref_page_, &position)) {
    std::memcpy(record, ref_page_->Record(position.Record), kActionRecordSize);
    PutI64(record, key);
    PutI64(record + kActShared, reference);
    PutI64(record + kActAlarm, alarm);
    AppendRecord(key, record);
    for (int at : kDataKeys) data_.AddRef(GetI64(record + at), Kind());
    for (int at : kDescKeys) desc_.AddRef(GetI64(record + at), Kind());
    return result;
  }
  PutI64(record, key);
  PutTimeStamps(record + kActLocalTime, record + kActUtcTime, local);
  PutI64(record + kActData, data_.AddData(bytes, length, Kind()));
  PutI64(record + kActText, data_.AddText(text, Kind()));
  if (facts.Sender != 0) {
    PutI64(record + kActSenderId, facts.Sender);
    PutI64(record + kActSender, desc_.LogClient(facts.Sender, Kind()));
  }
  if (facts.EventInstance != 0) PutI64(record + kActEventType, desc_.LogEventType(facts.EventType, Kind()));
  if (facts.VideoOutput != 0)
    PutI64(record + kActMonitorGroup, desc_.LogResource(kResourceMonitorGroup, facts.VideoOutput, Kind()));
  record[kActQsmRelation] = facts.QsmRelation ? 1 : 0;
  PutI64(record + kActAlarm, alarm);
  record[kActAlarmKind] = alarm_kind;
  record[kActTypeId] = uint8_t(facts.TypeId);
  record[kActTypeId + 1] = uint8_t(facts.TypeId >> 8);
  AppendRecord(key, record);
  return result;
}

bool CDB_Tab_Actions::GetAction(int64_t key, int64_t bound, int mode, CDB_TabPage& page,
                                uint8_t record[kActionRecordSize], TDB_TabPosition* cursor) {
  return FetchCopy(key, bound, mode, page, record, kActionRecordSize, cursor);
}

void CDB_Tab_Actions::ReleaseReferences(CDB_TabPage& page, int32_t record_number, const uint8_t* record) {
  uint8_t copy[kActionRecordSize];
  std::memcpy(copy, record, kActionRecordSize);
  for (int at : kDataKeys) data_.Release(GetI64(copy + at));
  for (int at : kDescKeys) desc_.Release(GetI64(copy + at));
  page.MarkDeleted(record_number);
}

bool CDB_Tab_Actions::ReleaseRecord(CDB_TabPage& page, int32_t entry, int32_t record_number, const uint8_t* record) {
  ReleaseReferences(page, record_number, record);
  return DropIfAllDeleted(page, entry);
}

void CDB_Tab_Actions::DeleteOldestPage() {
  if (Entries().empty()) return;
  CDB_TabPage& page = *read_page_;
  page.Map(Entries().front().Page, 0, 0);
  // Every record goes, then the page: no count of its marks per record, and
  // no pack pass for a page that is dropped anyway.
  int32_t count = page.RecordCount();
  for (int32_t i = 0; i < count; ++i) {
    if (page.IsRecordDeleted(i)) continue;
    ReleaseReferences(page, i, page.Record(i));
  }
  DropPage(0, page);
}

void CDB_Tab_Actions::DeleteAlarmActions(CMultiLock* /*lock*/, int64_t lowest, int64_t highest, int64_t from,
                                         int64_t up_to, bool* acted, bool* finished) {
  *acted = false;
  *finished = false;
  TDB_TabPosition position;
  CDB_TabPage& page = *read_page_;
  if (!Locate(kNext, from - 1, page, &position)) {
    *finished = true;
    return;
  }
  // Free slots of the last three pages walked: when they add up to a page, a
  // pack step merges them at once.
  int32_t window[3] = {0, 0, 0};
  int32_t walked = 0;
  for (int32_t entry = position.Entry; entry < int32_t(Entries().size()); ++entry) {
    page.Map(Entries()[size_t(entry)].Page, 0, 0);
    if (page.AllDeleted()) {
      DropPage(entry, page);
      *acted = true;
      return;
    }
    bool stop = false;
    int32_t count = page.RecordCount();
    for (int32_t i = entry == position.Entry ? position.Record : 0; i < count; ++i) {
      if (page.IsRecordDeleted(i)) continue;
      const uint8_t* r = page.Record(i);
      int64_t key = GetI64(r);
      int64_t alarm = GetI64(r + kActAlarm);
      if (key >= up_to) stop = true;
      if (key > 0 && alarm > 0 && key <= up_to && alarm >= lowest && alarm <= highest) {
        if (ReleaseRecord(page, entry, i, r)) {
          *acted = true;
          return;
        }
      }
      if (stop) break;
    }
    int32_t capacity = page.Capacity();
    int32_t free = capacity - (page.RecordCount() - page.DeletedCount());
    if (walked < 3) {
      window[walked] = free;
    } else {
      window[0] = window[1];
      window[1] = window[2];
      window[2] = free;
    }
    int32_t n = std::min(++walked, 3);
    if (n >= 2 && window[n - 2] + window[n - 1] >= capacity) {
      Pack(entry - 1, false, nullptr, nullptr, false);
      *acted = true;
    } else if (n >= 3 && window[0] + window[1] + window[2] >= capacity) {
      Pack(entry - 2, false, nullptr, nullptr, false);
      *acted = true;
    }
    if (stop) {
      *finished = true;
      return;
    }
    if (*acted) return;
  }
  *finished = true;
}
