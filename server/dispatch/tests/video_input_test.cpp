// Camera actions through the action road: a matrix interface of client D with
// cameras 1-3, a PTZ interface of D driving camera 1 as local 5, two MDask
// keyboards (protocol 1 and 0) that know camera 1, and an operator.
#include "dispatch_fixture.h"
#include "server/dispatch/video_input_dispatcher.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/tours_cycles.h"

namespace dispatch_test {
namespace {

constexpr int64_t kClientK = 20;
constexpr int64_t kKeyboard1 = 300;
constexpr int64_t kKeyboard0 = 301;
constexpr int32_t kDay = 739000;

// Sends camera actions through the dispatcher harness and checks camera state, scheduler messages,
// OPC reports and what the clients are told. The sessions are declared after the harness, so they
// are destroyed before it and the user list it holds.
class CameraActions : public testing::Test {
 protected:
  CameraActions() {
    g_ServerOptions.ResetToDefaults();
    auto& users = H.Setup.UserList;
    D = users.Add(new TestUser(kClientD, USER_KIND_CLIENT, "D"));
    K = users.Add(new TestUser(kClientK, USER_KIND_CLIENT, "K"));
    Matrix = users.Add(new TestUser(kMatrix, USER_KIND_INTERFACE, "Matrix"));
    Matrix->InterfaceType = INTERFACE_BRILLAX3;
    Matrix->Client = D;
    Ptz = users.Add(new TestUser(kPtz, USER_KIND_INTERFACE, "Ptz"));
    Ptz->InterfaceType = INTERFACE_TAVICOM;
    Ptz->Client = D;
    // Both keyboards know camera 1 as 21 and belong to K, so SessionK hears for both; what tells
    // them apart is the protocol.
    for (auto [id, protocol] : {std::pair{kKeyboard1, 1}, std::pair{kKeyboard0, 0}}) {
      TestUser* keyboard = users.Add(new TestUser(id, USER_KIND_INTERFACE, "MDask" + std::to_string(protocol)));
      keyboard->InterfaceType = INTERFACE_TAVITEL;
      keyboard->Client = K;
      keyboard->Protocol = protocol;
      keyboard->CameraLinks = {{1, 21}};
    }
    TestUser* op = users.Add(new TestUser(kOperator, USER_KIND_OPERATOR, "A"));
    op->Rights.insert(TUserRight::SystemActions);
    auto* matrix = new TestOwner(kMatrix);
    // The matrix knows them as 11 to 13, the setup as 1 to 3; Camera(n) takes the setup's number.
    for (int32_t n = 1; n <= 3; ++n) H.Setup.AddCamera(matrix, 10 + n, n);
    matrix->Release();
    auto* ptzOwner = new TestOwner(kPtz);
    Link = new TVideoInputLink(ptzOwner, 5, 1, true, true);
    Link->AttachTo(Camera(1));
    ptzOwner->Release();
    auto* context = new TestOwner(0);
    EXPECT_TRUE(H.Setup.Ressources().CameraTours().Add(new CCameraTour(context, 4, "Round", "", true, 1000)));
    EXPECT_TRUE(H.Setup.Ressources().CameraTours().Add(new CCameraTour(context, 6, "Off", "", false, 1000)));
    context->Release();
    SessionD = std::make_unique<TestSession>(D);
    SessionK = std::make_unique<TestSession>(K);
  }
  ~CameraActions() override {
    Link->Release();
    g_ServerOptions.ResetToDefaults();
  }

  CServerVideoInput* Camera(int32_t n) {
    return dynamic_cast<CServerVideoInput*>(H.Setup.Ressources().VideoInputs().FindByGlobalID(n));
  }
  // Sends the action stamped at ms of kDay (plus days) through the road.
  void Send(CAction* action, int32_t ms = 1000, int32_t days = 0, int64_t sender = kOperator) {
    // Sender and time stamp go in before handling, since the repeat window for tours is measured
    // from the stamps, not from the clock.
    action->SetSender(sender);
    action->SetTimeStamp(ms, kDay + days);
    H.Handle(action);
  }
  // Returns the scheduler's messages since the last call and empties the list. The texts are built
  // before the release, as the messages may be gone afterwards.
  std::vector<std::string> Scheduled() {
    std::vector<std::string> names = H.Services.SchedulerNames();
    for (CTaviMessage* m : H.Services.Scheduler) m->Release();
    H.Services.Scheduler.clear();
    return names;
  }

  DispatcherHarness H;
  TestUser* D;
  TestUser* K;
  TestUser* Matrix;
  TestUser* Ptz;
  TVideoInputLink* Link;
  std::unique_ptr<TestSession> SessionD;
  std::unique_ptr<TestSession> SessionK;
};

TEST_F(CameraActions, SignalReportsSetTheStateAndTellTheOPCServer) {
  struct Step {
    CAction* action;
    bool sync;
    bool alarm;
    bool pre;
    int32_t value;
    std::vector<int32_t> opc;  // empty: none
  };
  // All rows act on camera 2 and build on each other. A pre-alarm changes the camera state but
  // sends nothing to OPC, hence its empty row; an alarm of 17 also ends up in ContrastValue, and
  // the OK puts it back to 0.
  const Step steps[] = {
      {new CActVideoSyncFailure(2), false, false, false, 0, {2, OPC_ITEM_CAMERA_SYNC, 1, 0}},
      {new CActVideoSyncOk(2), true, false, false, 0, {2, OPC_ITEM_CAMERA_SYNC, 0, 0}},
      {new CActVideoContrastAlarm(2, 17), true, true, false, 17, {2, OPC_ITEM_CAMERA_CONTRAST, 1, 0}},
      {new CActVideoContrastPreAlarm(2, 40), true, false, true, 40, {}},
      {new CActVideoContrastOk(2), true, false, false, 0, {2, OPC_ITEM_CAMERA_CONTRAST, 0, 0}},
  };
  int32_t ms = 1000;
  for (const Step& step : steps) {
    const std::string name = step.action->GetName();
    H.Services.OPC.clear();
    Send(step.action, ms);
    CServerVideoInput* camera = Camera(2);
    EXPECT_EQ(camera->SyncOk.load(), step.sync) << name;
    EXPECT_EQ(camera->ContrastAlarm.load(), step.alarm) << name;
    EXPECT_EQ(camera->ContrastPreAlarm.load(), step.pre) << name;
    EXPECT_EQ(camera->ContrastValue.load(), step.value) << name;
    EXPECT_EQ(camera->LastChangeTime.Load(), (TQsmNativeDateTime{ms, kDay})) << name;
    if (step.opc.empty()) {
      EXPECT_TRUE(H.Services.OPC.empty()) << name;
    } else {
      ASSERT_EQ(H.Services.OPC.size(), 1u) << name;
      EXPECT_EQ(H.Services.OPC[0], step.opc) << name;
    }
    // A new stamp per step, so a step that left LastChangeTime alone would be noticed.
    ms += 10;
  }
}

TEST_F(CameraActions, ReportsOfAnAbsentDeviceChangeNothing) {
  // Ending the session logs client D out, and with it the matrix that camera 2 belongs to goes
  // absent.
  SessionD.reset();
  LogCapture log;
  Send(new CActVideoSyncFailure(2));
  Send(new CActVideoContrastAlarm(2, 5));
  EXPECT_TRUE(Camera(2)->SyncOk.load());
  EXPECT_FALSE(Camera(2)->ContrastAlarm.load());
  EXPECT_TRUE(Camera(2)->LastChangeTime.Load().IsEmpty());
  EXPECT_NE(log.Text().find("Unable to execute action: VideoSyncFailure"), std::string::npos);
}

TEST_F(CameraActions, SupervisedContrastIsJudgedAgainstTheThresholds) {
  Camera(3)->SetContrastSupervision(50, 60);
  struct Case {
    CAction* report;
    bool alarm;
    bool pre;
  };
  // With thresholds 50 and 60 the value decides, not the kind of report: up to 50 is an alarm, 51
  // to 60 a pre-alarm, above that neither. So a pre-alarm report with 50 raises the alarm, and an
  // alarm report with 61 clears both.
  const Case cases[] = {
      {new CActVideoContrastPreAlarm(3, 55), false, true}, {new CActVideoContrastPreAlarm(3, 60), false, true},
      {new CActVideoContrastPreAlarm(3, 61), false, false}, {new CActVideoContrastPreAlarm(3, 50), true, false},
      {new CActVideoContrastAlarm(3, 61), false, false},   {new CActVideoContrastAlarm(3, 49), true, false},
  };
  for (const Case& c : cases) {
    auto* alarm = dynamic_cast<CActVideoContrastAlarm*>(c.report);
    const int32_t value =
        alarm != nullptr ? alarm->Threshold() : static_cast<CActVideoContrastPreAlarm*>(c.report)->Threshold();
    Send(c.report);
    EXPECT_EQ(Camera(3)->ContrastAlarm.load(), c.alarm) << value;
    EXPECT_EQ(Camera(3)->ContrastPreAlarm.load(), c.pre) << value;
    EXPECT_EQ(Camera(3)->ContrastValue.load(), value);
  }
}

TEST_F(CameraActions, ClearAlarmFlagNeedsPresenceOnly) {
  Camera(2)->AlarmLockCount.store(3);
  Camera(2)->RoutingLine.store(true);  // not reachable while "AllowUseVideoInputs" is off
  Send(new CActClearAlarmFlagVideoInput(2));
  EXPECT_EQ(Camera(2)->AlarmLockCount.load(), 0);
  // Clearing the count leaves the time of the last change alone. Without D's session, the count of
  // camera 3 below stays at 2.
  EXPECT_TRUE(Camera(2)->LastChangeTime.Load().IsEmpty());
  Camera(3)->AlarmLockCount.store(2);
  SessionD.reset();
  Send(new CActClearAlarmFlagVideoInput(3));
  EXPECT_EQ(Camera(3)->AlarmLockCount.load(), 2);
}

TEST_F(CameraActions, TourStartResolvesTheTourAndTellsTheSchedulerAndProtocolOneKeyboards) {
  auto* byName = new CActCameraTourStart(1, 0, "Round");
  // The extra reference keeps the action readable after the road, which writes the number 4 found
  // for Round into it.
  byName->AddRef();
  Send(byName);
  EXPECT_EQ(byName->TourID(), 4);
  byName->Release();
  EXPECT_EQ(Camera(1)->CurrentTour.load(), 4);
  EXPECT_EQ(Scheduled(), (std::vector<std::string>{"CameraTourStart(1,4,\"Round\")"}));
  ASSERT_FALSE(H.Services.OPC.empty());
  EXPECT_EQ(H.Services.OPC.back(), (std::vector<int32_t>{1, OPC_ITEM_CAMERA_TOUR, 4, 0}));
  // One line, although two keyboards know camera 1: the one with protocol 0 is not told. The
  // camera appears as 21, the keyboard's number, and the name is left empty.
  EXPECT_EQ(SessionK->TakeActivities(), (std::vector<std::string>{"@CameraTourStart(21,4,\"\")"}));

  // A number without a tour is recorded as running; the scheduler is not involved.
  Send(new CActCameraTourStart(1, 9, ""), 5000);
  EXPECT_EQ(Camera(1)->CurrentTour.load(), 9);
  EXPECT_TRUE(Scheduled().empty());
  // A disabled tour is refused.
  Send(new CActCameraTourStart(1, 6, ""), 9000);
  // Still 9 from the step before, so a refused start does not stop what is recorded as running.
  // The stamps lie seconds apart to keep the repeat window out of it.
  EXPECT_EQ(Camera(1)->CurrentTour.load(), 9);
  // Number 0 without a default tour: stopped, keyboards told so.
  SessionK->TakeActivities();
  Send(new CActCameraTourStart(1, 0, ""), 12000);
  EXPECT_EQ(Camera(1)->CurrentTour.load(), 0);
  EXPECT_EQ(SessionK->TakeActivities(), (std::vector<std::string>{"@CameraTourStop(21)"}));
  EXPECT_TRUE(Scheduled().empty());
  // No PTZ link: no tour.
  Send(new CActCameraTourStart(2, 4, ""), 15000);
  EXPECT_EQ(Camera(2)->CurrentTour.load(), 0);
}

TEST_F(CameraActions, TourRepeatWithinOneSecondIsIgnored) {
  struct Case {
    int32_t firstMs;
    int32_t secondMs;
    int32_t secondDays;
    int lines;
  };
  // 400 ms and 1200 ms fall inside and outside the window. Over midnight the day has to be counted
  // in: a day has 86400000 ms, so from 86399800 to 200 on the next day is 200 + 200 = 400 ms, and
  // to 900 it is 1100 ms.
  const Case cases[] = {
      {10000, 10400, 0, 1},
      {10000, 11200, 0, 0},
      {86399800, 200, 1, 1},  // 400 ms later, across midnight
      {86399800, 900, 1, 0},
  };
  for (const Case& c : cases) {
    // Puts the camera back to no tour and no last change, or the first start of a case could be
    // taken for a repeat of the case before.
    Camera(1)->CurrentTour.store(0);
    Camera(1)->LastChangeTime.Store(TQsmNativeDateTime{});
    testing::internal::CaptureStderr();
    Send(new CActCameraTourStart(1, 4, ""), c.firstMs);
    Send(new CActCameraTourStart(1, 4, ""), c.secondMs, c.secondDays);
    const std::string err = testing::internal::GetCapturedStderr();
    int lines = 0;
    for (size_t at = err.find("CameraTourStart ignored (problem by Vellmont Airport)\n"); at != std::string::npos;
         at = err.find("CameraTourStart ignored", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, c.lines) << c.firstMs << " " << c.secondMs;
    EXPECT_EQ(Scheduled().size(), static_cast<size_t>(2 - c.lines));
  }
}

TEST_F(CameraActions, TourStopAndStepsNeedARunningTour) {
  Send(new CActCameraTourStart(1, 4, ""), 1000);
  // Called for its side effect: it drops the start message, so the next check sees the pause and
  // the step alone.
  Scheduled();
  SessionK->TakeActivities();
  Send(new CActCameraTourPause(1), 3000);
  Send(new CActCameraTourNext(1), 3100);
  EXPECT_EQ(Scheduled(), (std::vector<std::string>{"CameraTourPause(1)", "CameraTourNext(1)"}));
  H.Services.SchedulerPresent = false;
  Send(new CActCameraTourResume(1), 3200);
  EXPECT_TRUE(Scheduled().empty());
  H.Services.SchedulerPresent = true;
  Send(new CActCameraTourStop(1), 4000);
  EXPECT_EQ(Camera(1)->CurrentTour.load(), 0);
  EXPECT_EQ(Scheduled(), (std::vector<std::string>{"CameraTourStop(1)"}));
  EXPECT_EQ(SessionK->TakeActivities(), (std::vector<std::string>{"@CameraTourStop(21)"}));
  // No tour: inside the window ignored, outside it still reaches the scheduler.
  testing::internal::CaptureStderr();
  LogCapture log;
  // The stop at 4000 was the last change. 4500 is 500 ms later and is ignored, 6000 is 2000 ms
  // later and goes to the scheduler even with no tour running. A step such as Prev has no such
  // exception.
  Send(new CActCameraTourStop(1), 4500);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("CameraTourStop ignored (problem by Vellmont Airport)"),
            std::string::npos);
  EXPECT_TRUE(Scheduled().empty());
  Send(new CActCameraTourStop(1), 6000);
  EXPECT_EQ(Scheduled(), (std::vector<std::string>{"CameraTourStop(1)"}));
  Send(new CActCameraTourPrev(1), 7000);
  EXPECT_TRUE(Scheduled().empty());
  EXPECT_NE(log.Text().find("Unable to execute action: CameraTourStop"), std::string::npos);
}

}  // namespace
}  // namespace dispatch_test
