// Camera control through the dispatcher: camera 1 of client D's matrix has its
// head driven by D's PTZ interface as local 5; operators A and B.
#include "dispatch_fixture.h"
#include "messages/actions/action_samples.h"
#include "server/dispatch/camera_control_dispatcher.h"
#include "server/dispatch/ptz_globals.h"
#include "server/dispatch/video_input_dispatcher.h"
#include "setupmodel/resource_link.h"

namespace dispatch_test {
namespace {

// Day part of each time stamp the tests set. Times are pairs of milliseconds and day, so a value
// past the end of a day must carry into this number.
constexpr int32_t kDay = 739000;

class CameraControl : public testing::Test {
 protected:
  // The options and internals are process-wide, so they go back to defaults before any setup is
  // built. The camera and its head belong to different interfaces of the same client: the matrix
  // owns camera 1, and the link ties that camera to head 5 on the PTZ interface.
  CameraControl() {
    g_ServerOptions.ResetToDefaults();
    PublishInternals(TServerInternals());
    auto& users = H.Setup.UserList;
    D = users.Add(new TestUser(kClientD, USER_KIND_CLIENT, "D"));
    AddInterface(users, D, kMatrix, "Matrix", INTERFACE_BRILLAX3);
    AddInterface(users, D, kPtz, "Ptz", INTERFACE_TAVICOM);
    AddSystemOperator(users, kA, "A");
    AddSystemOperator(users, kB, "B");
    auto* owner = new TestOwner(kMatrix);
    H.Setup.AddCamera(owner, 11, 1);
    H.Setup.AddCamera(owner, 12, 2);
    owner->Release();
    auto* ptzOwner = new TestOwner(kPtz);
    Link = new TVideoInputLink(ptzOwner, 5, 1, true, true);
    Link->AttachTo(Camera());
    ptzOwner->Release();
    SessionD = std::make_unique<TestSession>(D);
  }
  // Runs before the members are destroyed, so the link is released while the harness still exists.
  // Resetting the globals keeps one test's restrictions from reaching the next.
  ~CameraControl() override {
    Link->Release();
    PublishInternals(TServerInternals());
    g_ServerOptions.ResetToDefaults();
  }

  CServerVideoInput* Camera(int32_t n = 1) {
    return dynamic_cast<CServerVideoInput*>(H.Setup.Ressources().VideoInputs().FindByGlobalID(n));
  }
  // The dispatcher's answer for the action (its reference is released).
  bool Dispatch(CAction* action, int64_t sender = 0, int32_t ms = 1000) {
    action->SetSender(sender);
    action->SetTimeStamp(ms, kDay);
    // Follow-up messages land in a queue that dies with this call, so tests using Dispatch see
    // only the return value, the camera's state and what the session received.
    CMessageQueue followUps("test aux");
    CDispatchContext context(H.Services, followUps);
    CCameraControlDispatcher dispatcher(H.Setup, context);
    const bool done = dispatcher.Dispatch(action);
    // Uses up the caller's reference. A test that wants to read the action afterwards must call
    // AddRef first.
    action->Release();
    return done;
  }
  // Takes the harness's whole route instead of calling the camera dispatcher directly, and gives
  // no answer back. Callers read what they need from the action, such as its name, before sending
  // it.
  void Send(CAction* action, int64_t sender, int32_t ms = 1000) {
    action->SetSender(sender);
    action->SetTimeStamp(ms, kDay);
    H.Handle(action);
  }
  // Starts from default internals, so each call replaces everything published earlier instead of
  // merging with it.
  static void Restrict(bool alarms, bool movementOnly) {
    TServerInternals internals;
    internals.EnablePTZAlarmRestrictions = alarms;
    internals.PTZMovementOnlyRestrictions = movementOnly;
    PublishInternals(internals);
  }

  DispatcherHarness H;
  TestUser* D;
  TVideoInputLink* Link;
  // Declared after the harness and therefore destroyed before it. Resetting it by hand plays the
  // client going offline.
  std::unique_ptr<TestSession> SessionD;
};

TEST_F(CameraControl, AlarmRestrictionsPerTypeId) {
  // Type ids that stay refused under an alarm lock when only movements are restricted. Other head
  // actions then pass.
  const std::set<int32_t> movements = {510, 511, 513, 514, 515, 520, 521, 522, 523};
  int32_t types = 0;
  for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
    const TActionSample& sample = g_ActionSamples[i];
    if (sample.ResourceKind != RESOURCE_KIND_PTZ_HEAD) continue;
    ++types;
    // Dispatch releases its action, so every case needs a new one. Position 3 carries no tour
    // flag, which keeps the preset call from being judged as a step of a tour that isn't running.
    auto make = [&] {
      CAction* action = sample.MakeAction();
      action->SetVideoInput(1);
      if (sample.TypeId == CActPrePosCallUp::TypeId) static_cast<CActPrePosCallUp*>(action)->SetPosition(3);
      return action;
    };
    struct Case {
      bool alarms;
      bool movementOnly;
      int32_t locks;
      bool done;
    };
    // Type 510 is in the set, so its first case expects a refusal, while a type outside the set
    // expects acceptance. The second row refuses every type. The last two show that both the
    // switch and a lock are needed: no lock, or no restriction, lets everything through.
    const Case cases[] = {
        {true, true, 1, movements.count(sample.TypeId) == 0},
        {true, false, 1, false},
        {true, false, 0, true},
        {false, false, 1, true},
    };
    for (const Case& c : cases) {
      Restrict(c.alarms, c.movementOnly);
      Camera()->AlarmLockCount.store(c.locks);
      Camera()->CurrentTour.store(0);
      EXPECT_EQ(Dispatch(make()), c.done) << sample.Name << " restrictions " << c.alarms << " movement only "
                                           << c.movementOnly << " locks " << c.locks;
      std::vector<std::string> sent = SessionD->TakeActivities();
      // Taking control is accepted but changes only the server's own bookkeeping, so nothing goes
      // to the device.
      const bool sends = c.done && sample.TypeId != CActTakeCameraControl::TypeId;
      EXPECT_EQ(sent.size(), sends ? 1u : 0u) << sample.Name;
      if (sends && !sent.empty()) {
        // A prefix test: the text must begin with the action's name and head number 5, not camera
        // number 1. The remaining arguments differ by type and are left open.
        EXPECT_EQ(sent[0].rfind(std::string("@") + sample.Name + "(5", 0), 0u) << sent[0];
      }
    }
  }
  // Guards the loop itself: if the filter or the sample table lost types, the checks above would
  // pass without covering them.
  EXPECT_EQ(types, 52);
}

TEST_F(CameraControl, ExclusiveControlFollowsTheLastSenderForTheInterval) {
  TServerInternals internals;
  internals.EnablePTZExclusive = true;
  internals.PTZExclusiveInterval = 5;
  PublishInternals(internals);
  // A's move at 10000 ms holds the camera for 5 seconds, until 15000. B is therefore refused at
  // 13000 and accepted at 16000.
  EXPECT_TRUE(Dispatch(new CActPanRight(1, 3), kA, 10000));
  EXPECT_EQ(Camera()->ExclusiveOwner.load(), kA);
  EXPECT_FALSE(Dispatch(new CActPanLeft(1, 3), kB, 13000));
  EXPECT_TRUE(Dispatch(new CActPanLeft(1, 3), 0, 13000)) << "no sender: never refused";
  EXPECT_EQ(Camera()->ExclusiveOwner.load(), kA) << "and takes nothing";
  EXPECT_TRUE(Dispatch(new CActPanLeft(1, 3), kB, 16000));
  EXPECT_EQ(Camera()->ExclusiveOwner.load(), kB);
  // TakeCameraControl takes the camera from another controller for its period.
  EXPECT_TRUE(Dispatch(new CActTakeCameraControl(1, 30, 0), kA, 17000));
  EXPECT_EQ(Camera()->ExclusiveOwner.load(), kA);
  // 17000 ms plus 30 seconds gives 47000, well past the 22000 that the ordinary interval would
  // allow. B's stop at 46000 is still refused.
  EXPECT_EQ(Camera()->ExclusiveUntil.Load(), (TQsmNativeDateTime{47000, kDay}));
  EXPECT_FALSE(Dispatch(new CActPanStop(1), kB, 46000));
  // A period beyond 2^31 ms lies in the future, days carried.
  EXPECT_TRUE(Dispatch(new CActTakeCameraControl(1, 3000000, 0), kA, 17000));
  // 3000000 seconds are 3000000000 ms, or 34 whole days of 86400000 ms with 62400000 ms left over.
  // A signed 32-bit product would wrap and put the end in the past.
  EXPECT_EQ(Camera()->ExclusiveUntil.Load(), (TQsmNativeDateTime{17000 + 62400000, kDay + 34}));
  EXPECT_FALSE(Dispatch(new CActPanStop(1), kB, 86000000));
}

TEST_F(CameraControl, NoEchoToTheHeadsOwnInterfaceAndNothingWithoutItsClient) {
  // Accepted without a send: the head's interface reported the move itself, and returning it would
  // repeat the command. The same action from A does go out.
  EXPECT_TRUE(Dispatch(new CActZoomIn(1, 3), kPtz));
  EXPECT_TRUE(SessionD->TakeActivities().empty());
  EXPECT_TRUE(Dispatch(new CActZoomIn(1, 3), kA));
  EXPECT_EQ(SessionD->TakeActivities(), (std::vector<std::string>{"@ZoomIn(5,3)"}));
  SessionD.reset();
  // Without the client's session there is no one to carry out the command, so the answer is false,
  // with or without a sender.
  EXPECT_FALSE(Dispatch(new CActZoomIn(1, 3), kA));
  EXPECT_FALSE(Dispatch(new CActTiltStop(1), 0));
}

TEST_F(CameraControl, ManualMovesStopTheTourAndSetTheState) {
  struct Step {
    CAction* action;
    int32_t pan;
    int32_t tilt;
    bool autoPan;
    int32_t preset;
    const char* reason;  // null: the tour keeps running
  };
  // The steps build on each other, so their order matters. Tilting down keeps pan at 1 from the
  // step before, auto pan zeroes both directions, and the preset calls leave auto pan on. Tilting
  // up then clears auto pan and turns the preset from -2 back to -1.
  const Step steps[] = {
      {new CActZoomIn(1, 2), 0, 0, false, -1, nullptr},
      {new CActPanRight(1, 2), 1, 0, false, -1, "Stopping the camera tour on 1 due to manual pan"},
      {new CActTiltDown(1, 2), 1, 1, false, -1, "Stopping the camera tour on 1 due to manual tilt"},
      {new CActPanAuto(1, 0), 0, 0, true, -1, "Stopping the camera tour on 1 due to auto pan"},
      {new CActPrePosCallUp(1, 7), 0, 0, true, 7, "Stopping the camera tour on 1 due to manual position call up"},
      {new CActDefaultPosCallUp(1), 0, 0, true, -2, "Stopping the camera tour on 1 due to manual position call up"},
      {new CActTiltUp(1, 2), 0, -1, false, -1, "Stopping the camera tour on 1 due to manual tilt"},
      {new CActCameraStopAll(1), 0, 0, false, -1, "Stopping the camera tour on 1 due to manual reset command"},
  };
  for (const Step& step : steps) {
    const std::string name = step.action->GetName();
    // The previous step may have ended the tour, so it is set running again. Queued messages hold
    // references and are released before the list is cleared, leaving only this step's stop
    // message to compare.
    Camera()->CurrentTour.store(4);
    for (CTaviMessage* m : H.Services.Scheduler) m->Release();
    H.Services.Scheduler.clear();
    LogCapture log;
    Send(step.action, kA);
    const std::string text = log.Text();
    EXPECT_EQ(Camera()->PanDirection.load(), step.pan) << name;
    EXPECT_EQ(Camera()->TiltDirection.load(), step.tilt) << name;
    EXPECT_EQ(Camera()->AutoPan.load(), step.autoPan) << name;
    EXPECT_EQ(Camera()->Preset.load(), step.preset) << name;
    if (step.reason == nullptr) {
      EXPECT_EQ(Camera()->CurrentTour.load(), 4) << name;
      EXPECT_EQ(text.find("Stopping the camera tour"), std::string::npos) << name;
    } else {
      EXPECT_EQ(Camera()->CurrentTour.load(), 0) << name;
      EXPECT_NE(text.find(step.reason), std::string::npos) << name;
      EXPECT_EQ(H.Services.SchedulerNames(), (std::vector<std::string>{"CameraTourStop(1)"})) << name;
    }
  }
}

TEST_F(CameraControl, TourPositionCallsNeedARunningTourWithoutAlarmLock) {
  Camera()->CurrentTour.store(4);
  auto* call = new CActPrePosCallUp(1, 5 | kTourPositionFlag);
  // The extra reference keeps the action alive past Dispatch, so the test can see that the tour
  // flag was removed from the action itself. The head thus receives plain position 5.
  call->AddRef();
  EXPECT_TRUE(Dispatch(call));
  EXPECT_EQ(call->Position(), 5);
  call->Release();
  // A tour's own call must not stop the tour, unlike the manual call to position 7 in the test
  // above.
  EXPECT_EQ(Camera()->CurrentTour.load(), 4);
  EXPECT_EQ(Camera()->Preset.load(), 5);
  EXPECT_EQ(SessionD->TakeActivities(), (std::vector<std::string>{"@PrePosCallUp(5,5)"}));
  Camera()->AlarmLockCount.store(1);
  // The two refusals are separate: first the tour runs but an alarm holds the camera, then the
  // lock is gone but no tour runs. Neither may change the preset or reach the device.
  EXPECT_FALSE(Dispatch(new CActPrePosCallUp(1, 6 | kTourPositionFlag)));
  Camera()->AlarmLockCount.store(0);
  Camera()->CurrentTour.store(0);
  EXPECT_FALSE(Dispatch(new CActPrePosCallUp(1, 6 | kTourPositionFlag)));
  EXPECT_EQ(Camera()->Preset.load(), 5);
  EXPECT_TRUE(SessionD->TakeActivities().empty());
}

}  // namespace
}  // namespace dispatch_test
