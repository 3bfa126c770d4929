// Video switching through the action road: a TaviCom interface (cameras and
// monitors 1-4) of client D, a second interface (cameras 5-6) of client E, and
// operators.
#include "dispatch_fixture.h"

namespace dispatch_test {
namespace {

constexpr int64_t kClientE = 20;
constexpr int64_t kIfaceE = 200;

// Switches cameras to monitors through the dispatcher harness and compares the monitor state with
// the activities the two clients receive. Both clients are logged in from the start. The sessions
// stand after the harness, so they go first on destruction.
class VideoSwitching : public testing::Test {
 protected:
  VideoSwitching() {
    auto& users = H.Setup.UserList;
    D = users.Add(new TestUser(kClientD, USER_KIND_CLIENT, "D"));
    E = users.Add(new TestUser(kClientE, USER_KIND_CLIENT, "E"));
    IfaceD = users.Add(new TestUser(kIfaceD, USER_KIND_INTERFACE, "TaviCom D"));
    IfaceD->InterfaceType = INTERFACE_TAVICOM;
    IfaceD->Client = D;
    IfaceE = users.Add(new TestUser(kIfaceE, USER_KIND_INTERFACE, "TaviCom E"));
    IfaceE->InterfaceType = INTERFACE_TAVICOM;
    IfaceE->Client = E;
    Keyboard = users.Add(new TestUser(kKeyboard, USER_KIND_INTERFACE, "MDask"));
    Keyboard->InterfaceType = INTERFACE_TAVITEL;
    // The keyboard has numbers of its own: monitor 2 is its 12, cameras 1 and 3 are its 21 and 23.
    // Camera 4 and monitor 3 have no link, which the test of the keyboard's numbers uses.
    Keyboard->MonitorLinks = {{2, 12}};
    Keyboard->CameraLinks = {{1, 21}, {3, 23}};
    Keyboard->KeyboardCameras = {1, 3};
    Operator = users.Add(new TestUser(kOperator, USER_KIND_OPERATOR, "A"));

    auto* ownerD = new TestOwner(kIfaceD);
    auto* ownerE = new TestOwner(kIfaceE);
    for (int32_t n = 1; n <= 4; ++n) {
      H.Setup.AddCamera(ownerD, n, n);
      H.Setup.AddMonitor(ownerD, n, n);
    }
    // Client E's devices count from 1 again, while the setup knows the cameras as 5 and 6 and the
    // monitor as 5.
    H.Setup.AddCamera(ownerE, 1, 5);
    H.Setup.AddCamera(ownerE, 2, 6);
    H.Setup.AddMonitor(ownerE, 1, 5);
    ownerD->Release();
    ownerE->Release();
    SessionD = std::make_unique<TestSession>(D);
    SessionE = std::make_unique<TestSession>(E);
    g_ServerOptions.ResetToDefaults();
  }
  // The options are process-wide and some tests switch filters off, so they are reset on the way
  // out as well.
  ~VideoSwitching() override { g_ServerOptions.ResetToDefaults(); }

  // Sends the action from a sender through the road.
  void Send(CAction* action, int64_t sender = kOperator) {
    action->SetSender(sender);
    H.Handle(action);
  }
  int32_t Shown(int32_t monitor) { return H.Setup.Monitor(monitor)->CurrentCamera.load(); }

  DispatcherHarness H;
  TestUser* D;
  TestUser* E;
  TestUser* IfaceD;
  TestUser* IfaceE;
  TestUser* Keyboard;
  TestUser* Operator;
  std::unique_ptr<TestSession> SessionD;
  std::unique_ptr<TestSession> SessionE;
};

TEST_F(VideoSwitching, CrossSwitchOnOneInterfaceDrivesTheDeviceAndTheState) {
  Send(new CActCrossSwitch(3, 2, 0));
  EXPECT_EQ(Shown(2), 3);
  EXPECT_EQ(SessionD->TakeActivities(), (std::vector<std::string>{"@CrossSwitch(3,2,0)"}));
  ASSERT_FALSE(H.Services.OPC.empty());
  EXPECT_EQ(H.Services.OPC.back(), (std::vector<int32_t>{2, OPC_ITEM_MONITOR_CAMERA, 3, 1}));
  EXPECT_TRUE(SessionE->TakeActivities().empty());
}

TEST_F(VideoSwitching, CameraZeroShowsThePreviousCamera) {
  Send(new CActCrossSwitch(3, 2, 0));
  Send(new CActCrossSwitch(4, 2, 0));
  // After 3 and 4 the monitor remembers 3 as the previous camera. Camera 0 brings 3 back and 4
  // becomes the previous one, so the two change places.
  Send(new CActCrossSwitch(0, 2, 0));
  EXPECT_EQ(Shown(2), 3);
  EXPECT_EQ(H.Setup.Monitor(2)->PreviousCamera.load(), 4);
}

TEST_F(VideoSwitching, TheAlarmFlagBlocksPlainSwitchesOnly) {
  struct Step {
    CAction* action;
    int32_t shown;
    bool alarm;
  };
  // The rows share monitor 2, so each starts from the state the one before left. While the flag is
  // set, a plain switch to 3 and a clear leave camera 1 in place, but another alarm switch to 4
  // goes through. Clearing the flag keeps 4 on the monitor and lets the plain switch to 3 pass.
  const Step steps[] = {
      {new CActCrossSwitchWithAlarm(1, 2), 1, true},
      {new CActCrossSwitch(3, 2, 0), 1, true},           // refused
      {new CActClearVideoOutput(2), 1, true},            // refused
      {new CActCrossSwitchWithAlarm(4, 2), 4, true},     // allowed
      {new CActClearAlarmFlagVideoOutput(2), 4, false},  // clears
      {new CActCrossSwitch(3, 2, 0), 3, false},
      {new CActClearVideoOutput(2), 0, false},
  };
  Operator->Rights.insert(TUserRight::SystemActions);
  int n = 0;
  for (const Step& step : steps) {
    Send(step.action);
    EXPECT_EQ(Shown(2), step.shown) << "step " << n;
    EXPECT_EQ(H.Setup.Monitor(2)->AlarmFlag.load(), step.alarm) << "step " << n;
    ++n;
  }
}

TEST_F(VideoSwitching, CamerasOfAnotherDeviceNeedARouteOrAnException) {
  struct Case {
    const char* name;
    bool disable_filter;
    bool virtual_client;
    int32_t shown;
  };
  // Camera 5 belongs to E, monitor 2 to D. Without a route the switch is refused and the monitor
  // stays at 0; the option or a virtual client E lets the state change to 5.
  const Case cases[] = {
      {"no route", false, false, 0},
      {"filter disabled", true, false, 5},
      {"virtual client", false, true, 5},
  };
  for (const Case& c : cases) {
    Send(new CActClearVideoOutput(2));
    g_ServerOptions.DisableCrossSwitchFilter.store(c.disable_filter);
    E->Virtual = c.virtual_client;
    SessionD->TakeActivities();
    Send(new CActCrossSwitch(5, 2, 0));
    EXPECT_EQ(Shown(2), c.shown) << c.name;
    // A direct switch across devices sends no activity.
    EXPECT_TRUE(SessionD->TakeActivities().empty()) << c.name;
  }
}

TEST_F(VideoSwitching, AbsentOrDisabledDevicesAreNotDriven) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"client logged out", [&] { SessionD.reset(); }},
      {"client disabled", [&] { D->Enabled = false; }},
      {"interface disabled", [&] { IfaceD->Enabled = false; }},
      {"monitor inactive", [&] { H.Setup.Monitor(2)->SetEnabled(false); }},
      {"unknown monitor", [&] {}},
  };
  for (const Case& c : cases) {
    c.arrange();
    const int32_t monitor = std::string(c.name) == "unknown monitor" ? 9 : 2;
    Send(new CActCrossSwitch(3, monitor, 0));
    // Monitor 9 does not exist, so there is no state to read; that case just has to get through
    // the road without a crash.
    if (monitor == 2) {
      EXPECT_EQ(Shown(2), 0) << c.name;
    }
    D->Enabled = true;
    IfaceD->Enabled = true;
    H.Setup.Monitor(2)->SetEnabled(true);
  }
}

TEST_F(VideoSwitching, NextAndPreviousCameraStayOnTheMonitorsDeviceAndTheSendersRights) {
  struct Case {
    int32_t current;
    int32_t request;
    std::set<int32_t> denied;
    int32_t expected;
  };
  // -1 asks for the next camera and -2 for the previous one. From 4 the next is 1, since 5 and 6
  // belong to the other device. With 3 denied, 2 goes on to 4; with 1, 3 and 4 denied nothing is
  // left and 2 stays.
  const Case cases[] = {
      {0, -1, {}, 1},    // nothing shown: the first
      {0, -2, {}, 4},    // nothing shown: the last of the device (5 and 6 are elsewhere)
      {2, -1, {}, 3},
      {4, -1, {}, 1},    // wraps over the other device's cameras
      {1, -2, {}, 4},
      {2, -1, {3}, 4},   // the sender may not use camera 3
      {2, -1, {1, 3, 4}, 2},
  };
  for (const Case& c : cases) {
    CServerVideoOutput* monitor = H.Setup.Monitor(2);
    monitor->CurrentCamera.store(c.current);
    Operator->Denied.clear();
    for (int32_t camera : c.denied) Operator->Denied.insert({static_cast<int32_t>(TResourceRight::VideoInput), camera});
    Send(new CActCrossSwitch(c.request, 2, 0));
    EXPECT_EQ(Shown(2), c.expected) << "from " << c.current << " by " << c.request;
  }
}

TEST_F(VideoSwitching, NextCameraOnARunningCyclePausesThenSteps) {
  CServerVideoOutput* monitor = H.Setup.Monitor(2);
  // The first request pauses the running cycle 7 and leaves camera 1 in place. Once paused, -1 and
  // -2 turn into steps for the scheduler, and the cycle is still 7 at the end.
  monitor->CurrentCycle.store(7);
  monitor->CurrentCamera.store(1);
  TestSession operatorSession(Operator);
  Send(new CActCrossSwitch(-1, 2, 0));
  EXPECT_TRUE(monitor->CyclePaused.load());
  EXPECT_EQ(Shown(2), 1) << "the switch itself is not carried out";
  Send(new CActCrossSwitch(-1, 2, 0));
  Send(new CActCrossSwitch(-2, 2, 0));
  EXPECT_EQ(H.Services.SchedulerNames(),
            (std::vector<std::string>{"CameraCyclePause(2)", "CameraCycleNext(2)", "CameraCyclePrev(2)"}));
  // The pause and step actions are distributed; the refused switches are not.
  EXPECT_EQ(operatorSession.Take(),
            (std::vector<std::string>{"CameraCyclePause(2)", "CameraCycleNext(2)", "CameraCyclePrev(2)"}));
  EXPECT_EQ(monitor->CurrentCycle.load(), 7);
}

TEST_F(VideoSwitching, AManualSwitchStopsTheCycleACycleSwitchKeepsIt) {
  CServerVideoOutput* monitor = H.Setup.Monitor(2);
  monitor->CurrentCycle.store(7);
  // Mode -1 marks a switch made by the cycle itself, so cycle 7 runs on. With mode 0 the switch
  // counts as manual: it goes through, but the cycle is set to 0 and the scheduler gets a stop.
  Send(new CActCrossSwitch(3, 2, -1));
  EXPECT_EQ(Shown(2), 3);
  EXPECT_EQ(monitor->CurrentCycle.load(), 7);
  EXPECT_TRUE(H.Services.Scheduler.empty());

  LogCapture log;
  Send(new CActCrossSwitch(4, 2, 0));
  EXPECT_NE(log.Text().find("Stopping the monitor cycle on 2 due to manual switch"), std::string::npos);
  EXPECT_EQ(Shown(2), 4);
  EXPECT_EQ(monitor->CurrentCycle.load(), 0);
  EXPECT_EQ(H.Services.SchedulerNames(), (std::vector<std::string>{"CameraCycleStop(2)"}));

  Send(new CActCrossSwitch(1, 2, -1));
  EXPECT_EQ(Shown(2), 4) << "a cycle switch without a cycle is refused";
}

TEST_F(VideoSwitching, ACycleSwitchLeavesTheRoadAsAPlainSwitch) {
  H.Setup.Monitor(2)->CurrentCycle.store(7);
  // The order counts: -1 needs the running cycle, which the manual switch with 0 then stops.
  // Afterwards both actions carry mode 0, read through the extra reference taken before sending.
  for (int32_t mode : {-1, 0}) {
    auto* action = new CActCrossSwitch(3, 2, mode);
    action->AddRef();
    Send(action);
    EXPECT_EQ(action->SwitchMode(), 0) << mode;
    action->Release();
  }
}

TEST_F(VideoSwitching, TheStartedCycleIsWrittenIntoTheAction) {
  auto* context = new TestOwner(0);
  auto* night = new CMonitorCycle(context, 7, "Night", "", true, 1000);
  ASSERT_TRUE(H.Setup.Ressources().MonitorCycles().Add(night));
  auto* day = new CMonitorCycle(context, 9, "Day", "", true, 1000);
  ASSERT_TRUE(H.Setup.Ressources().MonitorCycles().Add(day));
  context->Release();
  H.Setup.Monitor(2)->SetDefaultCycleID(9);
  // Called after both cycles are in the list, so that the default number 9 can be matched to Day.
  H.Setup.Monitor(2)->ResolveReferences(H.Setup.Ressources());
  struct Case {
    int32_t number;
    const char* name;
    int32_t expected_number;
    const char* expected_name;
  };
  // A known name wins over the number, as 3 with Night becomes 7. A number alone gets its name
  // filled in, 7 becoming Night, and with neither the monitor's default is taken, 9 and Day.
  for (const Case& c : {Case{0, "Night", 7, "Night"}, Case{7, "", 7, "Night"}, Case{0, "", 9, "Day"},
                        Case{3, "Night", 7, "Night"}}) {
    auto* action = new CActCameraCycleStart(2, c.number, c.name);
    action->AddRef();
    Send(action);
    EXPECT_EQ(action->CycleID(), c.expected_number) << c.number << " " << c.name;
    EXPECT_EQ(action->CycleName(), c.expected_name) << c.number << " " << c.name;
    EXPECT_EQ(H.Setup.Monitor(2)->CurrentCycle.load(), c.expected_number);
    action->Release();
  }
}

TEST_F(VideoSwitching, TheMDaskRepeatFilter) {
  TestSession keyboardSession(Keyboard);
  Send(new CActCrossSwitch(3, 2, 0));
  H.Setup.Monitor(2)->CurrentCycle.store(7);
  SessionD->TakeActivities();
  // Monitor 2 already shows 3, so from the keyboard this is a repeat and the device hears nothing;
  // the running cycle is stopped all the same.
  Send(new CActCrossSwitch(3, 2, 0), kKeyboard);
  EXPECT_TRUE(SessionD->TakeActivities().empty()) << "the keyboard's repeat is refused";
  EXPECT_EQ(H.Setup.Monitor(2)->CurrentCycle.load(), 0) << "the cycle stays stopped";
  g_ServerOptions.DisableMdaskCrossSwitchRepeatFilter.store(true);
  Send(new CActCrossSwitch(3, 2, 0), kKeyboard);
  EXPECT_EQ(SessionD->TakeActivities(), (std::vector<std::string>{"@CrossSwitch(3,2,0)"}));
  // With the filter on again the operator sends the same repeat, and it goes through: the filter
  // depends on the sender being the keyboard.
  g_ServerOptions.DisableMdaskCrossSwitchRepeatFilter.store(false);
  Send(new CActCrossSwitch(3, 2, 0));
  EXPECT_EQ(SessionD->TakeActivities(), (std::vector<std::string>{"@CrossSwitch(3,2,0)"})) << "others are not filtered";
}

TEST_F(VideoSwitching, KeyboardsHearOfSwitchesInTheirOwnNumbers) {
  TestSession keyboardSession(Keyboard);
  // Translation needs a link for both numbers: camera 3 becomes 23 and monitor 2 becomes 12. Where
  // one is missing the keyboard gets no message, rather than one with the setup's numbers.
  Send(new CActCrossSwitch(3, 2, 0));
  EXPECT_EQ(keyboardSession.Take(), (std::vector<std::string>{"@CrossSwitch(23,12,0)"}));
  Send(new CActCrossSwitch(4, 2, 0));
  EXPECT_TRUE(keyboardSession.Take().empty()) << "no link for camera 4";
  Send(new CActCrossSwitch(1, 3, 0));
  EXPECT_TRUE(keyboardSession.Take().empty()) << "no link for monitor 3";
  Send(new CActCrossSwitch(1, 2, 0), kKeyboard);
  EXPECT_TRUE(keyboardSession.Take().empty()) << "not told of its own switch";
}

TEST_F(VideoSwitching, ClearCopyAndTexts) {
  Send(new CActCrossSwitch(3, 2, 0));
  SessionD->TakeActivities();
  // A copy reaches the device as an ordinary switch of the camera shown, here 3 to monitor 4. Once
  // monitor 2 is cleared there is no camera to copy, and the same action becomes a clear of
  // monitor 4.
  Send(new CActCopyCameraOnMonitor(2, 4));
  EXPECT_EQ(Shown(4), 3);
  Send(new CActVideoTextOut(4, "hello"));
  Send(new CActVideoClearTextOut(4));
  Send(new CActClearVideoOutput(2));
  EXPECT_EQ(Shown(2), 0);
  Send(new CActCopyCameraOnMonitor(2, 4));
  EXPECT_EQ(Shown(4), 0);
  EXPECT_EQ(SessionD->TakeActivities(),
            (std::vector<std::string>{"@CrossSwitch(3,4,0)", "@VideoTextOut(4,\"hello\")", "@VideoClearTextOut(4)",
                                      "@ClearVideoOutput(2)", "@ClearVideoOutput(4)"}));
}

TEST_F(VideoSwitching, MonitorCycles) {
  auto* context = new TestOwner(0);
  auto* cycle = new CMonitorCycle(context, 7, "Night", "", true, 1000);
  ASSERT_TRUE(H.Setup.Ressources().MonitorCycles().Add(cycle));
  context->Release();
  CServerVideoOutput* monitor = H.Setup.Monitor(2);

  Send(new CActCameraCycleStop(2));
  EXPECT_EQ(H.Services.SchedulerNames(), (std::vector<std::string>{"CameraCycleStop(2)"}))
      << "a stop without a cycle still reaches the scheduler";
  for (CTaviMessage* m : H.Services.Scheduler) m->Release();
  H.Services.Scheduler.clear();

  Send(new CActCameraCycleStart(2, 0, "Night"));
  EXPECT_EQ(monitor->CurrentCycle.load(), 7);
  Send(new CActCameraCyclePause(2));
  EXPECT_TRUE(monitor->CyclePaused.load());
  // Starting the cycle that is paused resumes it: the scheduler gets CameraCycleResume instead of
  // a second start. The unknown cycle 8 adds nothing to the list, and the stop then ends 7.
  Send(new CActCameraCycleStart(2, 7, ""));
  EXPECT_FALSE(monitor->CyclePaused.load());
  Send(new CActCameraCycleStart(2, 8, ""));  // unknown cycle
  Send(new CActCameraCycleStop(2));
  EXPECT_EQ(monitor->CurrentCycle.load(), 0);
  std::vector<std::string> expected = {"CameraCycleStart(2,7,\"Night\")", "CameraCyclePause(2)",
                                       "CameraCycleResume(2)", "CameraCycleStop(2)"};
  EXPECT_EQ(H.Services.SchedulerNames(), expected);
  for (CTaviMessage* m : H.Services.Scheduler) m->Release();
  H.Services.Scheduler.clear();

  H.Services.SchedulerPresent = false;
  Send(new CActCameraCycleStart(2, 7, ""));
  EXPECT_EQ(monitor->CurrentCycle.load(), 0) << "no time scheduler, no cycle";
}

}  // namespace
}  // namespace dispatch_test
