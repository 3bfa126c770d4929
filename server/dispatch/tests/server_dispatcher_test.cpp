// The dispatcher of the actions without a resource. Operators A and C have
// sessions, B has none; client D owns the matrix with cameras and monitors
// and the keyboard K.
#include "dispatch_fixture.h"
#include "server/dispatch/camera_priority.h"
#include "server/dispatch/server_dispatcher.h"
#include "setupmodel/profile_lists.h"
#include "setupmodel/report_texts.h"
#include "setupmodel/state_profile.h"

namespace dispatch_test {
namespace {

constexpr int64_t kKeyboardD = 101;

class ServerDispatcher : public testing::Test {
 protected:
  ServerDispatcher() {
    auto& users = H.Setup.UserList;
    D = users.Add(new TestUser(kClientD, USER_KIND_CLIENT, "D"));
    AddInterface(users, D, kMatrix, "Matrix", INTERFACE_TAVICOM);
    K = AddInterface(users, D, kKeyboardD, "K", INTERFACE_TAVITEL);
    A = AddSystemOperator(users, kA, "A");
    B = AddSystemOperator(users, kB, "B");
    C = AddSystemOperator(users, kC, "C");
    SessionA = std::make_unique<TestSession>(A);
    SessionC = std::make_unique<TestSession>(C);
    SessionD = std::make_unique<TestSession>(D);
    H.Setup.Ressources().ReportTexts().Add(
        new CReportText(H.Setup.Ressources().Context(), 3, "door", "Door %AN at %TH:%TM %%", true));
  }

  void Send(CAction* action, int64_t sender = kA) {
    action->SetSender(sender);
    H.Handle(action);
  }
  // Carries the action out through the dispatcher alone (reference kept);
  // the action it goes on with in place of this one, if any, in replaced.
  bool Run(CAction& action, std::string* replaced = nullptr) {
    CMessageQueue followUps("test aux");
    CDispatchContext context(H.Services, followUps);
    CIfaceServerDispatcher dispatcher(H.Setup, context, H.Thread());
    const bool done = dispatcher.Dispatch(&action);
    if (CAction* replacement = context.TakeReplacement()) {
      if (replaced != nullptr) *replaced = TextOf(replacement);
      replacement->Release();
    }
    return done;
  }

  DispatcherHarness H;
  TestUser* D;
  TestUser* K;
  TestUser* A;
  TestUser* B;
  TestUser* C;
  std::unique_ptr<TestSession> SessionA;
  std::unique_ptr<TestSession> SessionC;
  std::unique_ptr<TestSession> SessionD;
};

TEST_F(ServerDispatcher, EveryTypeWithoutResourceHasAnOperation) {
  for (int32_t id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 49, 50, 51, 52, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70,
                     71, 72, 73, 74, 75, 76, 77, 80, 81, 82, 83, 84, 90, 91, 92, 93, 104, 300, 301, 401, 402, 411, 412,
                     413, 414, 415, 416, 417, 418, 419, 450, 451, 452, 455, 456, 457, 460, 461, 462, 463, 464, 568,
                     569, 570, 571, 572, 573, 700, 718, 738}) {
    EXPECT_NE(CIfaceServerDispatcher::FindOperation(id), nullptr) << id;
  }
  EXPECT_EQ(CIfaceServerDispatcher::FindOperation(100), nullptr);
}

TEST_F(ServerDispatcher, InformUserReachesTheLoggedInAddressee) {
  Send(new CActInformUser(0, "", 0, "C", "hello"));
  EXPECT_EQ(SessionC->Take(), (std::vector<std::string>{"InformUser(1001,\"A\",1003,\"C\",\"hello\")"}));
  auto* toB = new CActInformUser(0, "", kB, "", "hello");
  EXPECT_FALSE(Run(*toB)) << "B is not logged in";
  toB->Release();
  auto* fromNobody = new CActInformUser(0, "", kC, "", "hello");
  fromNobody->SetSender(999);
  EXPECT_FALSE(Run(*fromNobody)) << "unknown sender";
  fromNobody->Release();
  auto* fromServer = new CActInformUser(0, "", kC, "", "hello");
  std::string replaced;
  EXPECT_TRUE(Run(*fromServer, &replaced));
  EXPECT_EQ(replaced, "InformUser(0,\"System\",1003,\"C\",\"hello\")");
  fromServer->Release();
  SessionC->Take();
  Send(new CActInformAllUsers(0, "", "all"), 999);
  EXPECT_TRUE(SessionA->Take().empty()) << "unknown sender";
  Send(new CActInformAllUsers(0, "", "all"));
  EXPECT_EQ(SessionC->Take(), (std::vector<std::string>{"InformAllUsers(1001,\"A\",\"all\")"}));
  EXPECT_EQ(SessionD->Take(), (std::vector<std::string>{"InformAllUsers(1001,\"A\",\"all\")"}));
}

TEST_F(ServerDispatcher, InformUserFromAReportText) {
  const TQsmSystemTime before = GetLocalSystemTime();
  Send(new CActInformUserMSG(0, "", 0, "C", 3, "", TMessageContext{0, 0, 0, 0, 0}));
  const TQsmSystemTime after = GetLocalSystemTime();
  auto expected = [](const TQsmSystemTime& t) {
    char text[128];
    std::snprintf(text, sizeof text, "InformUser(1001,\"A\",1003,\"C\",\"Door -alarm name- at %02u:%02u %%\")",
                  t.Hour, t.Minute);
    return std::string(text);
  };
  const std::vector<std::string> got = SessionC->Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0] == expected(before) || got[0] == expected(after)) << got[0];

  LogCapture log;
  Send(new CActInformUserMSG(0, "", 0, "C", 0, "nope", TMessageContext{0, 0, 0, 0, 0}));
  EXPECT_TRUE(SessionC->Take().empty());
  EXPECT_NE(log.Text().find("Unable to execute last action"), std::string::npos);
}

TEST_F(ServerDispatcher, StateProfileUnfoldsInBatches) {
  auto* owner = new TestOwner(kMatrix);
  auto* profile = new CStateProfile(H.Setup.Ressources().Context(), 5, "Night", "", true);
  for (int32_t n = 1; n <= 1200; ++n) {
    auto* contact = H.Setup.Factory().NewOutputContact(owner, n, n, "Contact " + std::to_string(n), "", true, 0, 0, 0);
    ASSERT_TRUE(H.Setup.Ressources().OutputContacts().Add(contact));
    auto* entry = new COutputContactEntry(contact, false);
    entry->State = 2;
    ASSERT_TRUE(profile->OutputContacts().AddEntry(entry));
  }
  owner->Release();
  ASSERT_TRUE(H.Setup.Ressources().StateProfiles().Add(profile));
  LogCapture log;
  Send(new CActActivateAssignmentProfile(0, "night"));
  EXPECT_NE(log.Text().find("Activating state profile Night...\n"), std::string::npos);
  ASSERT_EQ(H.Services.Dispatcher.size(), 500u);
  EXPECT_EQ(TextOf(H.Services.Dispatcher.front()), "CloseContact(1)");
  EXPECT_EQ(TextOf(H.Services.Dispatcher.back()), "CloseContact(500)");
  const std::vector<std::string> delayed = H.Services.SchedulerNames();
  ASSERT_EQ(delayed.size(), 700u);
  EXPECT_EQ(std::count(delayed.begin(), delayed.end(), "1000:CloseContact"), 500);
  EXPECT_EQ(std::count(delayed.begin(), delayed.end(), "2000:CloseContact"), 200);
  EXPECT_EQ(delayed.back(), "2000:CloseContact");
}

TEST_F(ServerDispatcher, StateProfileStatesInListOrder) {
  auto* owner = new TestOwner(kMatrix);
  CServerVideoInput* camera = H.Setup.AddCamera(owner, 4, 4);
  CServerVideoOutput* monitor = H.Setup.AddMonitor(owner, 2, 2);
  auto* contact = H.Setup.Factory().NewOutputContact(owner, 9, 9, "", "", true, 0, 300, 0);
  ASSERT_TRUE(H.Setup.Ressources().OutputContacts().Add(contact));
  owner->Release();
  auto* profile = new CStateProfile(H.Setup.Ressources().Context(), 6, "Day", "", true);
  auto* screen = new CVideoOutputEntry(monitor, false);
  screen->State = 2;
  screen->StateAA = 5;
  profile->VideoOutputs().AddEntry(screen);
  auto* head = new CPTZEntry(camera);
  head->State = 2;
  head->Position = 7;
  profile->PTZHeads().AddEntry(head);
  auto* sensor = new CVSEntry(camera);
  sensor->State = 3;
  profile->VideoSensors().AddEntry(sensor);
  auto* blink = new COutputContactEntry(contact, false);
  blink->State = 4;
  profile->OutputContacts().AddEntry(blink);
  ASSERT_TRUE(H.Setup.Ressources().StateProfiles().Add(profile));

  Send(new CActActivateAssignmentProfile(6, ""));
  std::vector<std::string> posted;
  for (CTaviMessage* message : H.Services.Dispatcher) posted.push_back(TextOf(message));
  EXPECT_EQ(posted, (std::vector<std::string>{"ClearVideoOutput(2)", "PrePosCallUp(4,7)", "VSSetArmed(4,false)",
                                              "AlternateContact(9,300,0)"}));
  EXPECT_EQ(monitor->AfterAlarmMode.load(), 5);
  auto* unknown = new CActActivateAssignmentProfile(77, "");
  EXPECT_FALSE(Run(*unknown));
  unknown->Release();
}

TEST_F(ServerDispatcher, TimeRangeStarted) {
  auto* night = new TTimeRange();
  night->TimeRangeID = 4;
  night->Order = 1;
  night->Name = "Night";
  H.Setup.Ranges.Insert(night);
  CTimeRangeOptionItem strict;
  strict.GlobalID = 4;
  strict.UnconditionalChange = false;
  H.Setup.RangeOptions.Add(strict);
  CTimeRangeOptionItem rest;
  rest.GlobalID = 0;
  H.Setup.RangeOptions.Add(rest);
  TestSession sessionB(B);
  sessionB.Take();

  Send(new CActTimeRangeStarted(0, ""));
  EXPECT_EQ(H.Setup.ActiveRange, 0);
  EXPECT_EQ(SessionC->Take(), (std::vector<std::string>{"TimeRangeStarted(0,\"rest of time\")"}));
  // The range in force again: refused, no TimeRangeEnded.
  Send(new CActTimeRangeStarted(0, "Rest Of Time"));
  EXPECT_TRUE(SessionC->Take().empty());
  // Alarms active and a range without unconditional change: a warning instead.
  H.Services.ActiveAlarms = true;
  Send(new CActTimeRangeStarted(0, "night"));
  EXPECT_EQ(H.Setup.ActiveRange, 0);
  ASSERT_EQ(H.Services.Dispatcher.size(), 1u);
  EXPECT_EQ(TextOf(H.Services.Dispatcher[0]),
            "SystemWarning(0,1000,2,\"TaviServer: Entering time range 'Night' failed due to active alarms\")");
  H.Services.ActiveAlarms = false;
  Send(new CActTimeRangeStarted(4, ""));
  EXPECT_EQ(H.Setup.ActiveRange, 4);
  EXPECT_EQ(SessionC->Take(), (std::vector<std::string>{"TimeRangeEnded(0,\"\")", "TimeRangeStarted(4,\"Night\")"}));
  auto* unknown = new CActTimeRangeStarted(9, "");
  EXPECT_FALSE(Run(*unknown));
  unknown->Release();
}

TEST_F(ServerDispatcher, ErrorsAndWarningsAreCounted) {
  const uint64_t errors = H.Thread().GetCounter(COUNTER_SERVER_1);
  const uint64_t warnings = H.Thread().GetCounter(COUNTER_SERVER_2);
  Send(new CActSystemError(0, 1, 2, "broken"));
  EXPECT_EQ(H.Thread().GetCounter(COUNTER_SERVER_1), errors + 1);
  EXPECT_EQ(SessionC->Take(), (std::vector<std::string>{"SystemError(1001,1,2,\"broken\")"}));
  Send(new CActSystemWarning(0, 1, 2, "odd"));
  Send(new CActSystemWarning(0, 1, 2, "odd"));
  EXPECT_EQ(H.Thread().GetCounter(COUNTER_SERVER_1), errors + 1);
  EXPECT_EQ(H.Thread().GetCounter(COUNTER_SERVER_2), warnings + 2);
}

TEST_F(ServerDispatcher, KeyboardInitialisationRecords) {
  auto* owner = new TestOwner(kMatrix);
  for (int32_t n = 1; n <= 120; ++n) {
    H.Setup.AddMonitor(owner, n, n);
    K->KeyboardMonitors.push_back({n, n});
  }
  owner->Release();
  H.Setup.Monitor(7)->CurrentCamera.store(30);
  K->CameraLinks[30] = 12;
  H.Setup.Monitor(8)->CurrentCamera.store(2000);  // above the limit of 5 digits
  Send(new CActMDaskInitRequest(0), kKeyboardD);
  const std::vector<CTaviMessage*> sent = SessionD->TakeMessages();
  std::vector<size_t> sizes;
  std::string all;
  for (CTaviMessage* message : sent) {
    if (auto* seq = dynamic_cast<CAtyMDaskInitSeq*>(message)) {
      EXPECT_EQ(seq->Client(), kKeyboardD);
      sizes.push_back(seq->Seq().size() / 5);
      all += seq->Seq();
    }
    message->Release();
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{50, 50, 20}));
  EXPECT_EQ(all.substr(6 * 5, 5), "07012");
  EXPECT_EQ(all.substr(7 * 5, 5), "08000");
  EXPECT_EQ(all.substr(0, 5), "01000");
  EXPECT_EQ(all.substr(119 * 5, 5), "20000") << "monitor 120: higher digits cut off";
}

TEST_F(ServerDispatcher, KeyboardsLockCamerasUnderPriorityControl) {
  TestUser* k2 = AddInterface(H.Setup.UserList, D, 102, "K2", INTERFACE_TAVITEL);
  auto* owner = new TestOwner(kMatrix);
  H.Setup.AddCamera(owner, 7, 7);
  H.Setup.AddMonitor(owner, 2, 2);
  owner->Release();
  auto priority = std::make_unique<ScopedPriorityControl>(H, std::vector<int64_t>{kKeyboardD, k2->Id});
  Send(new CActMDaskLockCamera(0, 7), kKeyboardD);
  Send(new CActMDaskLockCamera(0, 7), k2->Id);
  SessionD->TakeActivities();
  Send(new CActCrossSwitch(7, 2, 0), k2->Id);
  EXPECT_EQ(SessionD->TakeActivities(),
            (std::vector<std::string>{"@CrossSwitch(7,2,0)", "@VideoTextOut(2,\"camera in use\")"}));
  Send(new CActMDaskUnlockCamera(0), kKeyboardD);
  EXPECT_EQ(SessionD->TakeActivities(), (std::vector<std::string>{"@VideoClearTextOut(2)"}));

  priority.reset();
  auto* lock = new CActMDaskLockCamera(0, 7);
  EXPECT_FALSE(Run(*lock)) << "priority control off";
  lock->Release();
}

TEST_F(ServerDispatcher, SeamsToTheNeighbours) {
  Send(new CActDataBaseReady());
  Send(new CActSystemSettingsChanged("", "", ""));
  EXPECT_EQ(H.Services.DialUpImports, 2);
  Send(new CActRedChangeMaster("srv2", true));
  EXPECT_EQ(H.Services.MasterChanges, (std::vector<std::pair<std::string, bool>>{{"srv2", true}}));
  Send(new CActCustomAction(4, "kvr"));
  EXPECT_EQ(H.Services.CustomActions, (std::vector<std::pair<int32_t, std::string>>{{4, "kvr"}}));
  Send(new CActStartEvent(3, "e"));
  EXPECT_EQ(H.Services.EventHandler.size() >= 1, true);
  LogCapture log;
  auto* named = new CActActionByName("x");
  EXPECT_FALSE(Run(*named));
  named->Release();
  EXPECT_NE(log.Text().find("Recursive named actions are not allowed!"), std::string::npos);
}

TEST_F(ServerDispatcher, RightProfilesAndDisconnect) {
  auto* profile = new CRightProfile(H.Setup.Ressources().Context(), 8, "Guard", "", true);
  ASSERT_TRUE(H.Setup.Ressources().RightProfiles().Add(profile));
  Send(new CActChangeRightProfile(0, "C", 0, "Guard"));
  EXPECT_EQ(C->ActiveProfile, profile);
  Send(new CActRestoreRightProfile(kC, ""));
  EXPECT_EQ(C->ActiveProfile, nullptr);
  auto* unknown = new CActChangeRightProfile(kC, "", 9, "");
  EXPECT_FALSE(Run(*unknown));
  unknown->Release();

  auto* absent = new CActDisconnectUser(kB, "", 0, "bye");
  EXPECT_FALSE(Run(*absent)) << "B is not logged in";
  absent->Release();
  auto* disconnect = new CActDisconnectUser(0, "C", 0, "bye");
  disconnect->SetSender(kA);
  std::string replaced;
  EXPECT_TRUE(Run(*disconnect, &replaced));
  EXPECT_EQ(replaced, "DisconnectUser(1003,\"C\",1001,\"bye\")");
  disconnect->Release();
  EXPECT_FALSE(C->IsLoggedIn());
}

}  // namespace
}  // namespace dispatch_test
