// Alarm queries on real tables: entries with their flags, the alarm's actions,
// the look into them for monitor groups, and deleting alarms with their actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actiondb/tests/query_harness.h"
#include "messages/actions/act_system.h"
#include "messages/actions/act_video.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;

namespace {

struct Alarm {
  int64_t key;
  std::vector<int64_t> actions;
};

class AlarmQueries : public ::testing::Test {
 protected:
  // Alarm 0: started on group 5, acknowledged and quit. Alarm 1: group 6, one
  // action switching monitor 5, acknowledged. Alarm 2: group 7, only started.
  void SetUp() override {
    const int32_t groups[] = {5, 6, 7};
    for (int i = 0; i < 3; ++i) {
      Alarm alarm;
      alarm.key = h.LogAlarm(40 + i, groups[i], ("alarm " + std::to_string(i)).c_str());
      alarm.actions.push_back(h.LogAction(new CActSystemStarted(), "start", alarm.key, 1));
      if (i == 1) alarm.actions.push_back(h.LogAction(new CActCrossSwitch(3, 5, 0), "switch", alarm.key, 2));
      if (i <= 1) alarm.actions.push_back(h.LogAction(new CActSystemStarted(), "ack", alarm.key, 3));
      if (i == 0) alarm.actions.push_back(h.LogAction(new CActSystemStarted(), "quit", alarm.key, 4));
      alarms.push_back(alarm);
    }
    plain = h.LogAction(new CActSystemStarted(), "plain");
    h.WaitLogged();
  }

  std::vector<Answer> WalkAlarms(int64_t handle) {
    std::vector<Answer> entries;
    h.Send(new CDBQGetFirst(handle), 1);
    for (Answer a = h.Next(); a.type == 31; a = h.Next()) {
      entries.push_back(a);
      h.Send(new CDBQGetNext(handle, 0), 1);
    }
    return entries;
  }

  std::vector<int64_t> Keys(const std::vector<Answer>& entries) {
    std::vector<int64_t> keys;
    for (const Answer& a : entries) keys.push_back(a.Key());
    return keys;
  }

  void Filter(CTaviMessage* filter) {
    h.Send(filter, 2);
    EXPECT_EQ(h.Next().type, 2);
  }

  QueryHarness h;
  std::vector<Alarm> alarms;
  int64_t plain = 0;
};

TEST_F(AlarmQueries, EntriesCarryTheAlarmAndItsFlags) {
  const int64_t handle = h.Create(new CDBQCreateAlarmQuery());
  std::vector<Answer> entries = WalkAlarms(handle);
  ASSERT_EQ(entries.size(), 3u);
  // key, local, UTC, type, group, presented, qsm, acknowledged, quitted, alarm text...
  const struct {
    int32_t type, group;
    uint8_t presented, acknowledged, quitted;
  } expected[] = {{40, 5, 0, 1, 1}, {41, 6, 1, 1, 0}, {42, 7, 0, 0, 0}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Answer& a = entries[i];
    EXPECT_EQ(a.Key(), alarms[i].key);
    EXPECT_EQ(a.I32(24), expected[i].type);
    EXPECT_EQ(a.I32(28), expected[i].group);
    EXPECT_EQ(a.body[32], expected[i].presented);
    EXPECT_EQ(a.body[34], expected[i].acknowledged);
    EXPECT_EQ(a.body[35], expected[i].quitted);
    const std::string type = std::to_string(expected[i].type), group = std::to_string(expected[i].group);
    size_t end = 0;
    EXPECT_EQ(a.Strings(36, 5, &end),
              (std::vector<std::string>{"alarm " + std::to_string(i), "Res7-" + type, "resource " + type + " of kind 7",
                                        "Res9-" + group, "resource " + group + " of kind 9"}));
    EXPECT_EQ(end, a.body.size());
  }
}

TEST_F(AlarmQueries, TextFiltersOnDescriptionsLookIntoPresentedAlarms) {
  const struct {
    const char* name;
    CTaviMessage* (*make)(int64_t handle);
    std::vector<size_t> alarms;
  } cases[] = {
      {"monitor group name",
       [](int64_t q) -> CTaviMessage* { return new CDBFMonitorGroupName(q, "Res9-5", 0); },
       {0, 1}},
      {"monitor group description",
       [](int64_t q) -> CTaviMessage* { return new CDBFMonitorGroupDesc(q, "resource 5 *", 0); },
       {0, 1}},
      {"start group name",
       [](int64_t q) -> CTaviMessage* { return new CDBFStartMonitorGroupName(q, "Res9-5", 0); },
       {0}},
      {"start group description",
       [](int64_t q) -> CTaviMessage* { return new CDBFStartMonitorGroupDesc(q, "*of kind 9", 0); },
       {0, 1, 2}},
      {"type name from", [](int64_t q) -> CTaviMessage* { return new CDBFTypeName(q, "Res7-41", 1); }, {1, 2}},
      {"type description",
       [](int64_t q) -> CTaviMessage* { return new CDBFTypeDesc(q, "resource 4[02]*", 0); },
       {0, 2}},
      {"alarm text", [](int64_t q) -> CTaviMessage* { return new CDBFText(q, "alarm ?", 0); }, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t handle = h.Create(new CDBQCreateAlarmQuery());
    Filter(c.make(handle));
    std::vector<int64_t> expected;
    for (size_t i : c.alarms) expected.push_back(alarms[i].key);
    EXPECT_EQ(Keys(WalkAlarms(handle)), expected);
  }
}

TEST_F(AlarmQueries, DeleteAllRemovesEveryAlarmWithItsActions) {
  h.LogAlarm(50, 1, nullptr);  // an alarm without actions
  h.WaitLogged();
  const int64_t handle = h.Create(new CDBQCreateDeleteAlarmsHandle());
  h.Send(new CDBQDeleteAll(handle), 3);
  Answer a = h.Next();
  ASSERT_EQ(a.type, 33);
  size_t actions = 0;
  for (const Alarm& alarm : alarms) actions += alarm.actions.size();
  EXPECT_EQ(a.I32(0), int32_t(actions));
  EXPECT_EQ(a.I32(4), 4);
  EXPECT_TRUE(Keys(WalkAlarms(h.Create(new CDBQCreateAlarmQuery()))).empty());
}

TEST_F(AlarmQueries, ActionQueryOfAnAlarmListsItsActionsOnly) {
  for (const Alarm& alarm : alarms) {
    const int64_t handle = h.Create(new CDBQCreateActionQuery(alarm.key));
    std::vector<int64_t> keys;
    h.Send(new CDBQGetFirst(handle), 1);
    for (Answer a = h.Next(); a.type == 32; a = h.Next()) {
      keys.push_back(a.Key());
      h.Send(new CDBQGetNext(handle, 0), 1);
    }
    EXPECT_EQ(keys, alarm.actions);
    // An alarm action of another alarm is not there for this query.
    const int64_t foreign = alarms[(&alarm - &alarms[0] + 1) % 3].actions[0];
    h.Send(new CDBQGet(handle, foreign), 2);
    EXPECT_EQ(h.Next().type, 5);
  }
}

TEST_F(AlarmQueries, MonitorGroupFilterLooksIntoThePresentedAlarmsActions) {
  const int64_t handle = h.Create(new CDBQCreateAlarmQuery());
  Filter(new CDBFMonitorGroupID(handle, 5, 5));
  // Alarm 0 started on group 5; alarm 1 was shown on monitor 5 by one of its actions.
  EXPECT_EQ(Keys(WalkAlarms(handle)), (std::vector<int64_t>{alarms[0].key, alarms[1].key}));

  const int64_t start_only = h.Create(new CDBQCreateAlarmQuery());
  Filter(new CDBFStartMonitorGroupID(start_only, 5, 5));
  EXPECT_EQ(Keys(WalkAlarms(start_only)), (std::vector<int64_t>{alarms[0].key}));
}

TEST_F(AlarmQueries, DeleteHandleDeletesQuitAlarmsWithTheirActions) {
  const int64_t handle = h.Create(new CDBQCreateDeleteAlarmsHandle());
  Filter(new CDBFWithQuit(handle, true));
  h.Send(new CDBQDeleteAll(handle), 3);
  Answer a = h.Next();
  ASSERT_EQ(a.type, 33);
  EXPECT_EQ(a.I32(0), int32_t(alarms[0].actions.size()));
  EXPECT_EQ(a.I32(4), 1);

  const int64_t all = h.Create(new CDBQCreateAlarmQuery());
  EXPECT_EQ(Keys(WalkAlarms(all)), (std::vector<int64_t>{alarms[1].key, alarms[2].key}));
  const int64_t gone = h.Create(new CDBQCreateActionQuery(alarms[0].key));
  h.Send(new CDBQGetFirst(gone), 4);
  EXPECT_EQ(h.Next().type, 5);
  // The plain action is untouched.
  const int64_t actions = h.Create(new CDBQCreateActionQuery(0));
  h.Send(new CDBQGetFirst(actions), 5);
  EXPECT_EQ(h.Next().Key(), plain);
}

}  // namespace

namespace {

// An action whose stored data is gone is still listed: with a stand-in action
// in place of its data and without texts.
TEST(MissingActionData, IsListedWithAStandIn) {
  QueryHarness h;
  const int64_t action = h.LogAction(new CActSystemStarted(), "still listed");
  h.WaitLogged();
  h.Restart([](const std::string& path) {
    // The first data page's first blob: its body starts with a copy of the blob's key.
    const int64_t page_area = int64_t(LeU64(ReadBytes(path, 52, 8), 0));
    for (int64_t page = 0;; ++page) {
      const int64_t at = page_area + page * 0x20000;
      ASSERT_LT(at, FileSize(path));
      if (ReadBytes(path, at + 12, 1)[0] != 1) continue;
      const std::vector<uint8_t> record = ReadBytes(path, at + 4096, 24);
      const int64_t body = at + int64_t(LeU32(record, 12));
      ASSERT_EQ(LeU64(ReadBytes(path, body, 8), 0), LeU64(record, 0));
      WriteBytesAt(path, body, std::vector<uint8_t>(8, 0xEE));
      return;
    }
  });
  const int64_t actions = h.Create(new CDBQCreateActionQuery(0));
  h.Send(new CDBQGetFirst(actions), 2);
  Answer e = h.Next();
  ASSERT_EQ(e.type, 32);
  EXPECT_EQ(e.Key(), action);
  const int32_t length = e.I32(24);
  EXPECT_EQ(e.I32(28 + 20), 402);  // the stand-in for data that cannot be read
  const size_t texts = 28 + size_t(length);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e.I32(texts + 4 * size_t(i)), 0);
}

}  // namespace
