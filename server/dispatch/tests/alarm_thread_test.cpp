// The alarm thread's passes on a test setup with an alarm clock of the test's:
// start, presentation, acknowledge and quit, retrigger, time-outs, auto cycle,
// keyboards, time ranges, the reset and a failing pass.
#include "alarm_fixture.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace dispatch_test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;


class AlarmThreadTest : public testing::Test {
 protected:
  AlarmThreadTest() {
    H.Services.DatabaseUp = true;
    Group1 = H.AddGroup(1, {1, 2});
    Door = H.AddAlarm(5, "Door", 3, {1, 2}, Group1);
  }

  AlarmHarness H;
  CServerMonitorGroup* Group1;
  CServerAlarm* Door;
};

TEST_F(AlarmThreadTest, StartPresentsOnTheHomeGroupAndLocksTheCameras) {
  H.Pass(new CActStartAlarm(kOperator, 5, "", "front"));
  EXPECT_THAT(H.Services.TakeAll(),
              ElementsAre("AlarmStarted(1001,500,5,\"Door\",1,\"front\")", "CrossSwitchWithAlarm(1,1)",
                          "CrossSwitchWithAlarm(2,2)", "AlarmDisplayed(1,500,5,\"Door\",true,true)"));
  EXPECT_THAT(H.Services.Contexts, ElementsAre(500, 500, 500, 500));
  EXPECT_TRUE(Door->Active.load());
  EXPECT_EQ(Door->StartingClient, kOperator);
  EXPECT_EQ(H.Camera(1)->AlarmLockCount.load(), 1);
  EXPECT_EQ(H.Camera(2)->AlarmLockCount.load(), 1);
  EXPECT_TRUE(H.Thread->HasActiveAlarms());
}

// A client that acknowledges on the group the moment it is told of the
// display: its Ack reaches the running alarm thread's queue inside the pass
// that presents the alarm, after AlarmDisplayed is posted and before the alarm
// joins the group's shown list. The pass ends first, so the Ack finds it shown.
TEST_F(AlarmThreadTest, AnAckThatComesBeforeTheDisplayedAlarmIsShownAcknowledgesIt) {
  bool shownWhenDisplayed = true;
  H.Services.OnPrior = [this, &shownWhenDisplayed](const std::string& posted) {
    if (posted.rfind("AlarmDisplayed(", 0) != 0) return;
    shownWhenDisplayed = Group1->Presented.Holds(Door);
    auto* ack = new CActAckAlarmByMG(kOperator, 1, "", "at once");
    ack->SetSender(kOperator);
    H.Thread->Post(ack);
  };
  // As the server starts it: the thread's own reference goes with its end.
  ASSERT_TRUE(H.Thread->StartThread(false, true));
  auto* start = new CActStartAlarm(kOperator, 5, "", "");
  start->SetSender(kOperator);
  H.Thread->Post(start);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Door->Acknowledged.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(H.Thread->TerminateAndWaitForEnd(10000));
  EXPECT_FALSE(shownWhenDisplayed) << "the Ack came before the alarm was shown";
  EXPECT_TRUE(Door->Acknowledged.load());
  const std::vector<std::string> posted = H.Services.TakeAll();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.back(), "AlarmAcked(1001,500,5,\"Door\",1,\"at once\")");
}

TEST_F(AlarmThreadTest, AckThenQuitRestoresTheMonitorsAndReturnsTheCameraLocks) {
  H.Setup.Monitor(1)->AfterAlarmMode.store(2);
  H.Setup.Monitor(2)->CurrentCamera.store(7);
  H.Setup.Monitor(2)->AfterAlarmMode.store(5);
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  H.Services.TakeAll();
  H.Pass(new CActAckAlarmByType(kOperator, 5, "", "seen"));
  EXPECT_THAT(H.Services.TakeAll(), ElementsAre("AlarmAcked(1001,500,5,\"Door\",1,\"seen\")"));
  H.Pass(new CActQuitAlarmByInstance(kOperator, 500, ""));
  EXPECT_THAT(H.Services.TakeAll(),
              ElementsAre("AlarmQuitted(1001,500,5,\"Door\",1,\"\")", "ClearAlarmFlagVideoOutput(1)",
                          "ClearVideoOutput(1)", "ClearAlarmFlagVideoOutput(2)", "CrossSwitch(7,2,0)"));
  EXPECT_FALSE(Door->Active.load());
  EXPECT_EQ(Group1->Queue.Length(), 0);
  EXPECT_EQ(Door->Groups.Length(), 0);
  EXPECT_EQ(H.Camera(1)->AlarmLockCount.load(), 0);
  EXPECT_FALSE(H.Thread->HasActiveAlarms());
}

TEST_F(AlarmThreadTest, WithoutDatabaseInstancesComeFromTheLocalCounterAndTheFailureIsLoggedOncePerStart) {
  H.Services.DatabaseUp = false;
  H.AddAlarm(6, "Window", 3, {3}, H.AddGroup(2, {3}));
  LogCapture log;
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  H.Pass(new CActStartAlarm(0, 6, "", ""));
  const std::string text = log.Text();
  const int64_t first = Door->InstanceID.load();
  EXPECT_LT(first, 0);
  EXPECT_EQ(H.Alarm(6)->InstanceID.load(), first - 1);
  size_t count = 0;
  for (size_t at = text.find("Cannot log alarm in the database, reason: NOT STARTED"); at != std::string::npos;
       at = text.find("Cannot log alarm in the database", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u);
  // Start actions that cannot be logged for reason 952 are not reported.
  EXPECT_EQ(text.find("Cannot log alarm start action"), std::string::npos);
}

TEST_F(AlarmThreadTest, RetriggerWithUndoAckClearsTheAcknowledgement) {
  Door->Rettrigerable = true;
  Door->UndoAck = true;
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  H.Pass(new CActAckAlarmByInstance(0, 500, ""));
  H.Services.TakeAll();
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  EXPECT_THAT(H.Services.TakeAll(), ElementsAre("AlarmRetriggered(500,true)"));
  EXPECT_FALSE(Door->Acknowledged.load());
  // Not retriggerable: a second start changes nothing.
  Door->Rettrigerable = false;
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  EXPECT_TRUE(H.Services.TakeAll().empty());
}

TEST_F(AlarmThreadTest, PopUpNextAlarmOnTheOnlyShownAlarmQuitsItWithQuitByOverride) {
  Group1->QuitByOverride = true;
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  H.Services.TakeAll();
  LogCapture log;
  H.Pass(new CActPopUpNextAlarm(1, 0));
  EXPECT_THAT(log.Text(), HasSubstr("Autoquit on presentation of alarm 500 (type 5)"));
  const std::vector<std::string> posted = H.Services.TakeAll();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.front(), "AlarmQuitted(0,500,5,\"Door\",1,\"\")");
  EXPECT_EQ(std::count(posted.begin(), posted.end(), "AlarmDisplayed(1,500,5,\"Door\",false,true)"), 0);
  EXPECT_FALSE(Door->Active.load());
  EXPECT_EQ(Group1->Queue.Length(), 0);
  EXPECT_EQ(Group1->Presented.Length(), 0);
}

TEST_F(AlarmThreadTest, AckByOverrideAcknowledgesTheDisplacedAlarmAndKeepsItQueued) {
  Group1->AckByOverride = true;
  H.AddAlarm(6, "Fire", 1, {3}, Group1);
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  H.Services.TakeAll();
  H.Pass(new CActStartAlarm(0, 6, "", ""));
  EXPECT_THAT(H.Services.TakeAll(),
              ElementsAre("AlarmStarted(1001,501,6,\"Fire\",1,\"\")", "AlarmAcked(0,500,5,\"Door\",1,\"\")",
                          "CrossSwitchWithAlarm(3,1)", "ClearAlarmFlagVideoOutput(2)", "ClearVideoOutput(2)",
                          "AlarmDisplayed(1,501,6,\"Fire\",true,true)"));
  EXPECT_TRUE(Group1->Queue.Holds(Door));
  EXPECT_FALSE(Group1->Presented.Holds(Door));
  // Quitting the shown alarm shows the queued one again.
  H.Pass(new CActQuitAlarmByType(0, 6, "", ""));
  const std::vector<std::string> posted = H.Services.TakeAll();
  EXPECT_EQ(posted.back(), "AlarmDisplayed(1,500,5,\"Door\",false,true)");
}

TEST_F(AlarmThreadTest, NotPresentedTimeoutWarnsThenDoesWhatTheGroupSays) {
  // The warning is the related action of what follows.
  static constexpr const char* kWarning = "TaviServer: Alarm 'Fire' was not presented, activating timeout handling!";
  struct Case {
    int32_t what;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {1, {"AlarmAcked(0,501,6,\"Fire\",1,\"" + std::string(kWarning) + "\")"}},
      {2, {"AlarmQuitted(0,501,6,\"Fire\",1,\"" + std::string(kWarning) + "\")"}},
      {3, {"AlarmStarted", "AlarmMoved(501,1,2)"}},
      {4, {"AlarmStarted", "AlarmCopied(501,1,2)"}},
      {5, {"CrossSwitch(4,4,0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AlarmHarness h;
    h.Services.DatabaseUp = true;
    CServerMonitorGroup* group = h.AddGroup(1, {1, 2});
    CServerMonitorGroup* target = h.AddGroup(2, {5, 6});
    group->TimeoutNotPresentedActive = true;
    group->TimeoutNotPresentedValue = 1000;
    group->TimeoutNotPresentedWhatToDo = c.what;
    group->TimeoutNotPresentedMGID = 2;
    group->ResolveReferences(h.Setup.Ressources());
    AlarmHarness::AddTemplate(group->NotPresentedUser(), new CActCrossSwitch(4, 4, 0));
    h.AddAlarm(5, "Door", 1, {1}, group);
    h.AddAlarm(6, "Fire", 3, {2}, group);
    h.Pass(new CActStartAlarm(0, 5, "", ""));
    h.Pass(new CActStartAlarm(0, 6, "", ""));
    h.Services.TakeAll();
    // Not due yet: the wait is the time left.
    h.Tick(400);
    EXPECT_TRUE(h.Services.TakeAll().empty());
    EXPECT_EQ(h.Thread->GetWait(), 600);
    h.Tick(601);
    const std::vector<std::string> normal = h.Services.Normal;
    std::vector<std::string> posted = h.Services.TakeAll();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), "SystemWarning(0,1000,102,\"" + std::string(kWarning) + "\")");
    EXPECT_EQ(h.Services.Contexts.at(h.Services.Contexts.size() - posted.size()), 501);
    posted.erase(posted.begin());
    if (c.what == 3 || c.what == 4) {
      // The alarm is presented on the target group, then reported.
      EXPECT_EQ(posted.back(), c.expected.back());
      EXPECT_TRUE(target->Queue.Holds(h.Alarm(6)));
      EXPECT_EQ(group->Queue.Holds(h.Alarm(6)), c.what == 4);
    } else {
      EXPECT_EQ(posted, c.expected);
    }
    if (c.what == 5) {
      EXPECT_THAT(normal, ElementsAre("CrossSwitch(4,4,0)"));
    }
    // A time-out fires once; a change shortens the next wait.
    EXPECT_EQ(h.Thread->GetWait(), 10);
    h.Tick(5000);
    EXPECT_EQ(h.Services.TakeAll().size(), 0u);
  }
}

TEST_F(AlarmThreadTest, AutoCycleShowsTheWaitingAlarmsInTurn) {
  Group1->AutoCycleActive = true;
  Group1->AutoCycleTime = 5000;
  Group1->OnlyIfAllAck = true;
  Group1->PopupIfEqual = false;
  H.AddAlarm(6, "Fire", 3, {3}, Group1);
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  H.Pass(new CActStartAlarm(0, 6, "", ""));
  H.Services.TakeAll();
  EXPECT_EQ(H.Thread->GetWait(), 5000);
  // An unacknowledged alarm in the queue stops the cycle.
  H.Tick(5000);
  EXPECT_TRUE(H.Services.TakeAll().empty());
  EXPECT_EQ(H.Thread->GetWait(), 60000);
  // Once all are acknowledged, the due cycle steps in the same pass.
  H.Pass(new CActAckAlarmByType(0, 5, "", ""));
  H.Pass(new CActAckAlarmByType(0, 6, "", ""));
  EXPECT_EQ(H.Services.TakeAll().back(), "AlarmDisplayed(1,501,6,\"Fire\",true,true)");
  EXPECT_EQ(H.Thread->GetWait(), 5000);
  H.Tick(4990);
  EXPECT_TRUE(H.Services.TakeAll().empty());
  EXPECT_EQ(H.Thread->GetWait(), 20);
  H.Tick(10);
  EXPECT_EQ(H.Services.TakeAll().back(), "AlarmDisplayed(1,500,5,\"Door\",false,true)");
}

class AlarmKeyboardTest : public AlarmThreadTest {
 protected:
  AlarmKeyboardTest() {
    auto& users = H.Setup.UserList;
    Client = users.Add(new TestUser(kKeyboardClient, USER_KIND_CLIENT, "K"));
    Keyboard = users.Add(new TestUser(kKeyboard, USER_KIND_INTERFACE, "Keyboard"));
    Keyboard->InterfaceType = INTERFACE_TAVITEL;
    Keyboard->Client = Client;
    Session = std::make_unique<TestSession>(Client);
  }
  TestUser* Client;
  TestUser* Keyboard;
  std::unique_ptr<TestSession> Session;
};

TEST_F(AlarmKeyboardTest, KeyboardsHearOfStartAckAndQuitWithTheirSmallestAndLargestLocalNumbers) {
  struct Case {
    std::map<int32_t, int32_t> links;
    std::string range;
  };
  const std::vector<Case> cases = {
      {{{1, 1}, {2, 99}}, "(1,99)"},
      {{{1, 37}, {2, 31}}, "(31,37)"},
      {{{2, 5}}, "(5,5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    Keyboard->MonitorLinks = c.links;
    H.Pass(new CActStartAlarm(0, 5, "", ""));
    EXPECT_THAT(H.Services.TakeNormal(), ElementsAre("@MDaskAlarmStart" + c.range + " ->300"));
    // The keyboard acknowledges through one of its monitors.
    H.Pass(new CActMDaskAlarmAck(c.links.begin()->second, c.links.begin()->second), kKeyboard);
    EXPECT_THAT(H.Services.TakeNormal(), ElementsAre("@MDaskAlarmAck" + c.range + " ->300"));
    EXPECT_TRUE(Door->Acknowledged.load());
    H.Pass(new CActMDaskAlarmQuit(1, 99), kKeyboard);
    EXPECT_THAT(H.Services.TakeNormal(), ElementsAre("@MDaskAlarmQuit" + c.range + " ->300"));
    EXPECT_FALSE(Door->Active.load());
    H.Services.TakeAll();
  }
}

TEST_F(AlarmKeyboardTest, KeyboardCommandsOutsideTheGroupOrFromOthersChangeNothing) {
  Keyboard->MonitorLinks = {{1, 11}, {2, 12}};
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  H.Services.TakeAll();
  H.Pass(new CActMDaskAlarmAck(13, 20), kKeyboard);
  H.Pass(new CActMDaskAlarmQuit(11, 12), kOperator);
  EXPECT_TRUE(H.Services.TakeAll().empty());
  EXPECT_FALSE(Door->Acknowledged.load());
  // Not logged in: no word to the keyboard.
  Session.reset();
  H.Pass(new CActQuitAlarmByType(0, 5, "", ""));
  EXPECT_TRUE(H.Services.TakeNormal().empty());
}

TEST_F(AlarmThreadTest, MonitorGroupDisableNeedsCanBeDisabledAndAnEmptyQueue) {
  H.Pass(new CActMonitorGroupDisable(1));
  EXPECT_TRUE(H.Services.TakeAll().empty());
  Group1->CanBeDisabled = true;
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  H.Services.TakeAll();
  H.Pass(new CActMonitorGroupDisable(1));
  EXPECT_TRUE(H.Services.TakeAll().empty());
  EXPECT_TRUE(Group1->GroupEnabled.load());
  H.Pass(new CActQuitAlarmByType(0, 5, "", ""));
  H.Services.TakeAll();
  H.Pass(new CActMonitorGroupDisable(1));
  EXPECT_THAT(H.Services.TakeNormal(), ElementsAre("MonitorGroupStatusChanged(1,false)"));
  H.Pass(new CActMonitorGroupEnable(1));
  EXPECT_THAT(H.Services.TakeNormal(), ElementsAre("MonitorGroupStatusChanged(1,true)"));
}

TEST_F(AlarmThreadTest, TimeRangeWithBothOptionsQuitsEveryActiveAlarmAndWarnsOnce) {
  CTimeRangeOptionItem item;
  item.GlobalID = 7;
  item.UnconditionalChange = true;
  item.DeleteDatabaseQueue = true;
  H.Setup.RangeOptions.Add(item);
  H.AddAlarm(6, "Fire", 3, {3}, H.AddGroup(2, {3}));
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  H.Pass(new CActStartAlarm(0, 6, "", ""));
  H.Services.TakeAll();
  H.Pass(new CActTimeRangeStarted(7, "Night"));
  const std::vector<std::string> posted = H.Services.TakeAll();
  EXPECT_EQ(std::count_if(posted.begin(), posted.end(),
                          [](const std::string& s) { return s.rfind("AlarmQuitted", 0) == 0; }),
            2);
  EXPECT_EQ(std::count(posted.begin(), posted.end(),
                       "SystemWarning(0,1000,1,\"TaviServer: Some alarms quitted on entering the time range 'Night'\")"),
            1);
  EXPECT_FALSE(H.Thread->HasActiveAlarms());
  // Another range without both options quits nothing.
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  H.Services.TakeAll();
  H.Pass(new CActTimeRangeStarted(8, "Day"));
  EXPECT_TRUE(H.Services.TakeAll().empty());
}

TEST_F(AlarmThreadTest, ResetTakesAlarmsOffTheGroupsAndReturnsTheCameraLocks) {
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  ASSERT_EQ(H.Camera(1)->AlarmLockCount.load(), 1);
  ResetAlarmRuntime(H.Setup.Ressources().Alarms());
  ResetMonitorGroupRuntime(H.Setup.Ressources().MonitorGroups());
  EXPECT_FALSE(Door->Active.load());
  EXPECT_EQ(Door->Groups.Length(), 0);
  EXPECT_EQ(Group1->Queue.Length(), 0);
  EXPECT_EQ(Group1->Presented.Length(), 0);
  EXPECT_EQ(H.Camera(1)->AlarmLockCount.load(), 0);
  EXPECT_EQ(H.Camera(2)->AlarmLockCount.load(), 0);
  H.Tick(1);
  EXPECT_FALSE(H.Thread->HasActiveAlarms());
  // The alarm starts again as a new one.
  H.Services.TakeAll();
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  EXPECT_EQ(H.Services.TakeAll().back(), "AlarmDisplayed(1,501,5,\"Door\",true,true)");
}

TEST_F(AlarmThreadTest, AnExceptionInAPassIsLoggedAndTheLocksAreGivenBack) {
  H.Setup.UserList.ThrowOn = 666;
  {
    LogCapture log;
    H.Pass(new CActMDaskAlarmAck(1, 2), 666);
    EXPECT_THAT(log.Text(), HasSubstr("Exception in alarm thread"));
  }
  // Both locks are free again and the next pass works.
  H.AlarmLock.LockExclusive();
  H.AlarmLock.UnlockExclusive();
  H.Globals.GetSetupLock().LockExclusive();
  H.Globals.GetSetupLock().UnlockExclusive();
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  EXPECT_TRUE(Door->Active.load());
}

TEST_F(AlarmThreadTest, FollowUpsPostAtOnceOrGoDelayedToTheTimeScheduler) {
  AlarmHarness::AddTemplate(Door->OnStart(), new CActCrossSwitch(3, 3, 0), 50);
  AlarmHarness::AddTemplate(Door->OnStart(), new CActCrossSwitch(4, 4, 0), 2000);
  H.Pass(new CActStartAlarm(0, 5, "", ""));
  const std::vector<std::string> posted = H.Services.TakePrior();
  EXPECT_EQ(posted.at(1), "CrossSwitch(3,3,0)");
  EXPECT_THAT(H.Services.Scheduler, ElementsAre("2000:CrossSwitch(4,4,0)"));
  EXPECT_EQ(H.Services.Contexts.at(1), 500);
}

TEST_F(AlarmThreadTest, ConditionsStartAcknowledgeAndQuit) {
  AlarmHarness::AddTemplate(Door->StartBy(), new CActInputContact(9, true));
  AlarmHarness::AddTemplate(Door->AckBy(), new CActInputContact(9, false));
  AlarmHarness::AddTemplate(Door->QuitBy(), new CActInputContact(9, true));
  H.Pass(new CActInputContact(9, true));
  EXPECT_TRUE(Door->Active.load());
  EXPECT_FALSE(Door->Acknowledged.load());
  H.Pass(new CActInputContact(9, false));
  EXPECT_TRUE(Door->Acknowledged.load());
  H.Pass(new CActInputContact(9, true));
  EXPECT_FALSE(Door->Active.load());
}

}  // namespace
}  // namespace dispatch_test
