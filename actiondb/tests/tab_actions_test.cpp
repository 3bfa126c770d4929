#include <gtest/gtest.h>

#include "actiondb/db_bytes.h"
#include "actiondb/tab_actions.h"
#include "actiondb/tab_alarm.h"
#include "messages/actions/act_system.h"
#include "actiondb/db_exception.h"
#include "pool_fixture.h"

using namespace tavidb;

namespace {

const TQsmNativeDateTime kTime{3600000, 739000};

class ActionsTest : public PoolTest {
 protected:
  int64_t Insert(CDB_Tab_Actions& table, const std::vector<uint8_t>& bytes, const char* text, int64_t reference = 0,
                 int64_t alarm = 0, uint8_t kind = 0) {
    int64_t key = table.NextKey();
    table.InsertAction(key, kTime, bytes.data(), int32_t(bytes.size()), text, reference, alarm, kind);
    return key;
  }
  std::vector<uint8_t> Record(CDB_Tab_Actions& table, int64_t key) {
    CDB_TabPagePtr page(table.NewPageObject(false));
    std::vector<uint8_t> r(kActionRecordSize);
    if (!table.GetAction(key, 0, CDB_Tab::kExact, *page, r.data())) r.clear();
    return r;
  }
  int32_t DataCount(int64_t key) {
    CDB_TabPagePtr page(pool->Data().NewPageObject(false));
    TDB_TabPosition position;
    const uint8_t* r = pool->Data().Fetch(key, 0, CDB_Tab::kExact, position, *page);
    return r ? GetI32(r + kDataRefCount) : 0;
  }
  int32_t DescCount(int64_t key) {
    CDB_TabPagePtr page(pool->Desc().NewPageObject(false));
    const uint8_t* r = pool->Desc().GetDescription(key, *page);
    return r ? GetI32(r + kDescRefCount) : 0;
  }
};

}  // namespace

TEST_F(ActionsTest, AnActionWithoutSenderEventOrMonitorDescribesNothing) {
  Open();
  int64_t key = Insert(pool->Actions(), PlainBytes(), nullptr);
  std::vector<uint8_t> r = Record(pool->Actions(), key);
  ASSERT_FALSE(r.empty());
  for (int at : {kActText, kActSender, kActEventType, kActReserved, kActMonitorGroup, kActAlarm})
    EXPECT_EQ(GetI64(r.data() + at), 0) << at;
  EXPECT_EQ(GetI32(r.data() + kActLocalTime), kTime.Time);
  EXPECT_EQ(GetI32(r.data() + kActLocalTime + 4), kTime.Date);
  EXPECT_EQ(r[kActTypeId] | r[kActTypeId + 1] << 8, TaviAPI_Namespace::CActActionDataCorrupt::TypeId);
  EXPECT_EQ(pool->Desc().PageCount(), 0);
}

TEST_F(ActionsTest, TheSameActionTwiceSharesItsDescriptions) {
  Open();
  std::vector<uint8_t> bytes = SwitchBytes(5, 42);
  int64_t first = Insert(pool->Actions(), bytes, "one");
  int64_t second = Insert(pool->Actions(), bytes, "two");
  std::vector<uint8_t> a = Record(pool->Actions(), first), b = Record(pool->Actions(), second);
  EXPECT_NE(GetI64(a.data() + kActData), GetI64(b.data() + kActData));
  EXPECT_EQ(GetI64(a.data() + kActSender), GetI64(b.data() + kActSender));
  EXPECT_EQ(GetI64(a.data() + kActMonitorGroup), GetI64(b.data() + kActMonitorGroup));
  EXPECT_EQ(DescCount(GetI64(a.data() + kActSender)), 2);
  EXPECT_EQ(DescCount(GetI64(a.data() + kActMonitorGroup)), 2);
  EXPECT_EQ(GetI64(a.data() + kActSenderId), 42);
  EXPECT_EQ(GetI64(a.data() + kActEventType), 0);
}

TEST_F(ActionsTest, ARecordWithAReferenceSharesTheContent) {
  Open();
  CDB_Tab_Actions& table = pool->AlarmActions();
  int64_t original = Insert(table, SwitchBytes(2, 7), "shared text", 0, 5, 2);
  int64_t copy = Insert(table, PlainBytes(), "ignored", original, 6, 1);
  std::vector<uint8_t> a = Record(table, original), b = Record(table, copy);
  EXPECT_EQ(GetI64(b.data() + kActShared), original);
  EXPECT_EQ(GetI64(b.data() + kActAlarm), 6);
  EXPECT_EQ(b[kActAlarmKind], 2);  // the content, kind included, is the original's
  for (int at : {kActData, kActText}) EXPECT_EQ(DataCount(GetI64(a.data() + at)), 2) << at;
  EXPECT_EQ(DescCount(GetI64(a.data() + kActSender)), 2);
  // Releasing the original leaves the copy's text readable.
  CDB_TabPagePtr page(table.NewPageObject(true));
  TDB_TabPosition position;
  ASSERT_TRUE(table.Locate(CDB_Tab::kExact, original, *page, &position));
  table.ReleaseRecord(*page, position.Entry, position.Record, page->Record(position.Record));
  page->Unmap();
  EXPECT_TRUE(Record(table, original).empty());
  CDB_TabPagePtr data_page(pool->Data().NewPageObject(false));
  EXPECT_STREQ(pool->Data().GetText(GetI64(b.data() + kActText), *data_page), "shared text");
  EXPECT_EQ(DescCount(GetI64(a.data() + kActSender)), 1);
}

TEST_F(ActionsTest, BytesThatAreNoActionAreRefusedWithoutWriting) {
  Open();
  const std::vector<std::vector<uint8_t>> cases = {{}, {1, 2, 3}, std::vector<uint8_t>(40, 0xFF)};
  for (const auto& bytes : cases) {
    try {
      Insert(pool->Actions(), bytes, "text");
      FAIL() << bytes.size();
    } catch (const DB_Exception& e) {
      EXPECT_EQ(e.Code(), DBERR_LOG_CANNOT_READ_ACTION);
    }
  }
  EXPECT_EQ(pool->Actions().PageCount(), 0);
  EXPECT_EQ(pool->Data().PageCount(), 0);
}

TEST_F(ActionsTest, ActionsUnderAnAlarmUpdateItsRecord) {
  Open();
  CDB_Tab_Alarm& alarms = pool->Alarm();
  int64_t alarm = alarms.NextKey();
  alarms.InsertAlarm(kTime, alarm, 3, 2, "fire");
  struct Step {
    uint8_t kind;
    bool video;
  };
  std::vector<int64_t> keys;
  for (Step s : {Step{1, false}, Step{2, true}, Step{3, false}, Step{3, false}, Step{4, false}}) {
    std::vector<uint8_t> bytes = s.video ? SwitchBytes(9, 0) : PlainBytes();
    int64_t key = Insert(pool->AlarmActions(), bytes, nullptr, 0, alarm, s.kind);
    keys.push_back(key);
    CDB_TabPagePtr page(alarms.NewPageObject(false));
    TDB_TabPosition position;
    ASSERT_TRUE(alarms.Locate(CDB_Tab::kExact, alarm, *page, &position));
    alarms.UpdateAlarm(position, s.kind, key, false, s.video);
  }
  CDB_TabPagePtr page(alarms.NewPageObject(false));
  uint8_t r[kAlarmRecordSize];
  ASSERT_TRUE(alarms.GetAlarm(alarm, 0, CDB_Tab::kExact, *page, r));
  EXPECT_EQ(GetI64(r + kAlmFirstAction), keys[0]);
  EXPECT_EQ(GetI64(r + kAlmLastAction), keys[4]);
  EXPECT_EQ(GetI64(r + kAlmAcknowledge), keys[3]);
  EXPECT_EQ(GetI64(r + kAlmQuit), keys[4]);
  EXPECT_EQ(r[kAlmMonitor], 1);
  EXPECT_EQ(r[kAlmQsmRelation], 0);
  EXPECT_EQ(GetI32(r + kAlmTypeId), 3);
  EXPECT_EQ(GetI32(r + kAlmGroupId), 2);
  CDB_TabPagePtr data_page(pool->Data().NewPageObject(false));
  EXPECT_STREQ(pool->Data().GetText(GetI64(r + kAlmText), *data_page), "fire");
  EXPECT_EQ(Record(pool->AlarmActions(), keys[2])[kActAlarmKind], 3);
}
