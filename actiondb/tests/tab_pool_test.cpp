#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "actiondb/db_bytes.h"
#include "actiondb/file_page.h"
#include "pool_fixture.h"

using namespace tavidb;

namespace {

const TQsmNativeDateTime kTime{3600000, 739000};

class TabPoolTest : public PoolTest {
 protected:
  void QueueAction(const std::vector<uint8_t>& bytes, int64_t alarm = 0, uint8_t kind = 0) {
    CDB_Tab& table = kind == 0 ? static_cast<CDB_Tab&>(pool->Actions()) : pool->AlarmActions();
    queue.Push(std::make_unique<CDB_LogQueueRec_Action>(bytes.data(), int32_t(bytes.size()), table.NextKey(), kTime,
                                                        "text", alarm, kind, 0));
  }
  void QueueAlarm() {
    queue.Push(std::make_unique<CDB_LogQueueRec_Alarm>(kTime, pool->Alarm().NextKey(), 1, 1, "alarm"));
  }
  // Fills the data table until fewer than 3 pages are free.
  void FillWithData() {
    std::vector<uint8_t> big(100000, 1);
    while (pool->FreePages() >= 3) pool->Data().AddData(big.data(), int32_t(big.size()), DBID_Actions);
  }
};

}  // namespace

TEST_F(TabPoolTest, FillReportsAtTheThresholds) {
  struct Case {
    bool ring;
    int32_t before, after;
    const char* expected;  // null: no report
  };
  const Case cases[] = {
      {false, 33, 32, "SystemWarning Tavi database exploitation 70 %"},
      {false, 8, 7, "SystemWarning Tavi database exploitation 96 %"},
      {false, 4, 3, "SystemError Tavi database is full"},
      {false, 31, 30, nullptr},
      {false, 32, 33, nullptr},
      {true, 33, 32, nullptr},
      {true, 4, 3, nullptr},
  };
  for (bool ring : {false, true}) {
    Open(100, ring);
    for (const Case& c : cases) {
      if (c.ring != ring) continue;
      messages.lines.clear();
      pool->ReportFill(c.before, c.after);
      std::vector<std::string> expected;
      if (c.expected) expected.push_back(c.expected);
      EXPECT_EQ(messages.Lines(), expected) << c.before << " " << c.after;
    }
    Close();
  }
}

TEST_F(TabPoolTest, RingModeReleasesAlarmsOrActionsByTheirShare) {
  struct Case {
    int32_t relation;
    bool alarms, actions, alarm_action;
    bool alarms_first;
  };
  const Case cases[] = {
      {50000, true, true, false, true},    // share 50 % reaches 50 %
      {50001, true, true, false, false},   // below the relation: actions go
      {150000, true, true, false, false},  // above 100 %: actions while there are any
      {150000, true, false, false, true},  // no action page left: alarms
      {50000, false, true, false, false},
      {0, true, true, true, true},         // the alarms' actions go first, page by page
  };
  for (const Case& c : cases) {
    Open(64, true);
    pool->SetAlarmSpaceRelation(c.relation);
    for (int i = 0; i < 5; ++i) {
      if (c.alarms) QueueAlarm();
      if (c.actions) QueueAction(SwitchBytes(1 + i, 3));
    }
    if (c.alarm_action) QueueAction(PlainBytes(), 1, 1);
    pool->Realize_Log(true);
    int32_t alarm_pages = pool->Alarm().PageCount(), action_pages = pool->Actions().PageCount();
    {
      CAutoExclusiveLock guard(pool->MultiLock());
      EXPECT_TRUE(pool->RingModeDelete());
    }
    EXPECT_EQ(pool->AlarmRingCounter(), c.alarms_first ? 1 : 0) << c.relation;
    EXPECT_EQ(pool->ActionRingCounter(), c.alarms_first ? 0 : 1) << c.relation;
    EXPECT_EQ(pool->Actions().PageCount(), c.alarms_first ? action_pages : action_pages - 1);
    bool alarm_page_goes = c.alarms_first && !c.alarm_action;
    EXPECT_EQ(pool->Alarm().PageCount(), alarm_page_goes ? alarm_pages - 1 : alarm_pages) << c.relation;
    EXPECT_EQ(pool->AlarmActions().PageCount(), 0);
    EXPECT_TRUE(pool->PackEvent().IsSet());
    Close();
  }
}

TEST_F(TabPoolTest, RingModeThatCannotReleaseAnythingRefusesTheRecordAndKeepsTheContent) {
  Open(16, true);
  FillWithData();
  int32_t data_pages = pool->Data().PageCount();
  QueueAction(SwitchBytes(1, 2));
  pool->Realize_Log(false);
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(pool->LostRecords(), 1);
  EXPECT_EQ(pool->Data().PageCount(), data_pages);
  EXPECT_EQ(pool->Actions().PageCount(), 0);
  EXPECT_EQ(messages.Count("SystemError Tavi database: 1 record(s) not written"), 1u);
  Reopen();
  EXPECT_EQ(pool->Data().PageCount(), data_pages);
}

TEST_F(TabPoolTest, RecordsThatCannotBeWrittenAreCountedAndReported) {
  Open();
  QueueAlarm();
  QueueAction(SwitchBytes(1, 2), 77, 3);   // no such alarm: dropped without a word
  QueueAction({1, 2, 3});                  // not an action
  QueueAction(PlainBytes(), 1, 4);         // the alarm's quit: written
  pool->Realize_Log(true);
  EXPECT_EQ(pool->LostRecords(), 1);
  EXPECT_EQ(pool->AlarmActions().PageCount(), 1);
  pool->FlushAll();  // reports what waited behind the once-a-second limit
  std::vector<std::string> lines = messages.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("action 1: 303"), std::string::npos) << lines[0];
}

TEST_F(TabPoolTest, AFullFileWithoutRingModeDropsWhatIsQueuedAndSaysSo) {
  Open(16, false);
  FillWithData();
  EXPECT_FALSE(pool->HasSpace());
  for (int i = 0; i < 5; ++i) QueueAction(PlainBytes());
  pool->Realize_Log(false);
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(pool->LostRecords(), 5);
  EXPECT_EQ(messages.Count("SystemError Tavi database: 5 record(s) not written"), 1u);
  EXPECT_EQ(pool->Actions().PageCount(), 0);
}

// A query answer holds the message buffer while it reads pages; a log batch
// that held the page lock while it waited for that buffer would deadlock with it.
TEST_F(TabPoolTest, ABatchSendsItsReportsAfterGivingThePagesBack) {
  Open(16, false);
  FillWithData();
  for (int i = 0; i < 2; ++i) QueueAction(PlainBytes());
  std::vector<bool> pages_free;
  messages.on_message = [&pages_free] {
    bool free = false;
    std::thread other([&free] {
      free = TDB_PageLock().TryEnter();
      if (free) TDB_PageLock().Leave();
    });
    other.join();
    pages_free.push_back(free);
  };
  pool->Realize_Log(false);
  EXPECT_EQ(messages.Count("SystemError Tavi database: 2 record(s) not written"), 1u);
  EXPECT_EQ(pages_free, std::vector<bool>{true});
}

TEST_F(TabPoolTest, DeleteAllStartsEveryTableAfresh) {
  Open();
  QueueAlarm();
  QueueAction(SwitchBytes(1, 2));
  QueueAction(PlainBytes(), 1, 1);
  pool->Realize_Log(true);
  ASSERT_GT(pool->PageMap().Used(), 0);
  {
    CAutoExclusiveLock guard(pool->MultiLock());
    pool->DeleteAll();
  }
  EXPECT_EQ(pool->PageMap().Used(), 0);
  EXPECT_EQ(pool->Actions().NextKey(), 1);
  Reopen();
  EXPECT_EQ(pool->PageMap().Used(), 0);
  EXPECT_EQ(pool->Alarm().NextKey(), 1);
  TDB_PoolInfo info;
  pool->GetInfo(info);
  EXPECT_EQ(info.FreePages, info.TotalPages);
  EXPECT_EQ(info.NextActionId, 1);
}
