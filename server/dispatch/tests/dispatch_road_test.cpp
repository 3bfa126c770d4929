// The action road: follow-up limits, delays, rights, named actions, direct
// messages.
#include "dispatch_fixture.h"
#include "server/dispatch/login_history.h"

namespace dispatch_test {
namespace {


// Sends single actions through a dispatcher harness and checks who receives them, what is logged
// and what is counted. Operators A, B and C are registered but just B has a session, so B's inbox
// shows what went out; tests that need another receiver open their own session. A and B may send
// direct messages, C may not. The tests change the global g_ServerOptions, so the constructor and
// the destructor both reset it. Handing an action to the harness gives away one reference, and
// reading an inbox empties it.
class Road : public testing::Test {
 protected:
  Road() {
    g_ServerOptions.ResetToDefaults();
    A = H.Setup.UserList.Add(new TestUser(kA, USER_KIND_OPERATOR, "A"));
    B = H.Setup.UserList.Add(new TestUser(kB, USER_KIND_OPERATOR, "B"));
    C = H.Setup.UserList.Add(new TestUser(kC, USER_KIND_OPERATOR, "C"));
    A->Rights = {TUserRight::DirectMessages};
    B->Rights = {TUserRight::DirectMessages};
    SessionB = std::make_unique<TestSession>(B);
  }
  ~Road() override { g_ServerOptions.ResetToDefaults(); }

  // The value tells the actions apart in the texts B receives. A test that reads the action after
  // handing it over must call AddRef first.
  static CAction* Custom(int32_t value, int64_t sender = kA) {
    auto* action = new CActCustomAction(value, "");
    action->SetSender(sender);
    return action;
  }
  int CountAtB(const std::string& text) {
    // Take empties the inbox: texts that don't match are lost, and a second call counts just what
    // arrived since.
    int n = 0;
    for (const std::string& t : SessionB->Take()) n += t == text ? 1 : 0;
    return n;
  }

  // Must stay the first member: destruction runs in reverse order, so SessionB closes while H and
  // its user list still exist.
  DispatcherHarness H;
  TestUser* A;
  TestUser* B;
  TestUser* C;
  std::unique_ptr<TestSession> SessionB;
};

TEST_F(Road, ACustomActionReachesEveryOperatorWithItsSender) {
  TestSession sessionC(C);
  H.Handle(Custom(5));
  std::vector<CTaviMessage*> atB = SessionB->TakeMessages();
  ASSERT_EQ(atB.size(), 1u);
  EXPECT_EQ(TextOf(atB[0]), "CustomAction(5,\"\")");
  EXPECT_EQ(atB[0]->GetSender(), kA);
  atB[0]->Release();
  EXPECT_EQ(sessionC.Take().size(), 1u);
  EXPECT_EQ(H.Thread().GetCounter(COUNTER_ACTIONS), 1u);
}

TEST_F(Road, OneActionForManyUsersIsAddressedToEachOfThem) {
  TestSession sessionA(A);
  TestSession sessionC(C);
  TestSession secondB(B);
  auto* action = Custom(5);
  action->AddRef();
  H.Handle(action);
  EXPECT_EQ(action->GetRecipient(), 0) << "the shared message keeps no one's address";
  action->Release();
  // The sender gets its own action back too, and both of B's sessions are served under B's user
  // id.
  EXPECT_EQ(sessionA.TakeRecipients(), (std::vector<int64_t>{kA}));
  EXPECT_EQ(SessionB->TakeRecipients(), (std::vector<int64_t>{kB}));
  EXPECT_EQ(secondB.TakeRecipients(), (std::vector<int64_t>{kB}));
  EXPECT_EQ(sessionC.TakeRecipients(), (std::vector<int64_t>{kC}));
}

// The first action counts towards the limit: at depth 10 B sees ten actions, ending on a 2, and
// the eleventh is dropped. Depth 11 ends on a 1, yet the log names CustomAction(1) both times, so
// it names the start of the chain, not the last or the dropped action.
TEST_F(Road, AChainOfFollowUpsEndsAtTheGenerationLimit) {
  // 1 -> 2 -> 1 -> ... at once.
  AddRule(H.Setup.Rules, Custom(1), {TemplateOf(Custom(2))});
  AddRule(H.Setup.Rules, Custom(2), {TemplateOf(Custom(1))});
  for (int32_t depth : {10, 11, 20}) {
    g_ServerOptions.MaxTranslateDepth.store(depth);
    const uint64_t droppedBefore = H.Thread().GetCounter(COUNTER_DROPPED_ACTIONS);
    LogCapture log;
    H.Handle(Custom(1));
    const std::string text = log.Text();
    EXPECT_EQ(SessionB->Take().size(), static_cast<size_t>(depth)) << "depth " << depth;
    EXPECT_NE(text.find("Action 'CustomAction(1,\"\")' produces to much follow up actions, 1 messages dropped!"),
              std::string::npos)
        << text;
    EXPECT_EQ(H.Thread().GetCounter(COUNTER_DROPPED_ACTIONS) - droppedBefore, 1u);
  }
}

TEST_F(Road, StepsBeyondTheStepLimitGoBackToTheQueue) {
  // The trigger is step 1, so nine of its twenty follow-ups fit into the ten steps and 20 - 9 = 11
  // are put back.
  g_ServerOptions.MaxTranslateAtOneStep.store(10);
  std::vector<CMatchAction*> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(TemplateOf(Custom(2)));
  AddRule(H.Setup.Rules, Custom(1), twenty);
  LogCapture log;
  // Calling the thread directly leaves the put-back actions in the queue, where they can be
  // counted.
  H.Thread().HandleMessage(Custom(1));
  EXPECT_EQ(H.Thread().NormalQueue().GetCount(), 11) << "steps 11 to 21 wait in the queue";
  EXPECT_EQ(CountAtB("CustomAction(2,\"\")"), 9);
  H.RunQueued();
  EXPECT_EQ(CountAtB("CustomAction(2,\"\")"), 11) << "each put-back action runs its own road";
  const std::string text = log.Text();
  size_t n = 0;
  for (size_t at = text.find("Putting action back to the queue!"); at != std::string::npos;
       at = text.find("Putting action back to the queue!", at + 1)) {
    ++n;
  }
  EXPECT_EQ(n, 11u);
}

TEST_F(Road, PutBackActionsGoBehindWhatWasTakenWithTheirTrigger) {
  g_ServerOptions.MaxTranslateAtOneStep.store(10);
  std::vector<CMatchAction*> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back(TemplateOf(Custom(2)));
  AddRule(H.Setup.Rules, Custom(1), twenty);
  H.Thread().PostNormal(Custom(1));
  H.Thread().PostNormal(Custom(3));
  H.Thread().PostNormal(Custom(4));
  // This takes all three messages from the normal queue and handles the first. 3 and 4 are then
  // held by the thread, so the eleven put-back actions in the queue come behind them.
  ASSERT_TRUE(H.Thread().HandleOneQueued());
  EXPECT_EQ(H.Thread().GetTakenCount(), 2);
  EXPECT_EQ(H.Thread().NormalQueue().GetCount(), 11);
  H.RunQueued();
  std::vector<std::string> expected(9, "CustomAction(2,\"\")");
  expected.push_back("CustomAction(3,\"\")");
  expected.push_back("CustomAction(4,\"\")");
  expected.insert(expected.end(), 11, "CustomAction(2,\"\")");
  std::vector<std::string> got;
  for (const std::string& t : SessionB->Take()) {
    if (t != "CustomAction(1,\"\")") got.push_back(t);
  }
  EXPECT_EQ(got, expected);
}

TEST_F(Road, DelaysUpTo100RunAtOnceLongerOnesGoToTheScheduler) {
  struct Case {
    int32_t delay;
    bool at_once;
  };
  // The limit is inclusive: 100 still runs within the Handle call, 101 goes to the scheduler.
  for (const Case& c : {Case{0, true}, Case{100, true}, Case{101, false}, Case{5000, false}}) {
    // A rule left from the case before would fire on the same trigger and add its own follow-up.
    H.Setup.Rules.Clear();
    // The list holds a reference to each message, given back before the pointers are dropped.
    for (CTaviMessage* m : H.Services.Scheduler) m->Release();
    H.Services.Scheduler.clear();
    AddRule(H.Setup.Rules, Custom(1), {TemplateOf(Custom(2), c.delay)});
    H.Handle(Custom(1));
    EXPECT_EQ(CountAtB("CustomAction(2,\"\")"), c.at_once ? 1 : 0) << c.delay;
    const std::vector<std::string> expected =
        c.at_once ? std::vector<std::string>{} : std::vector<std::string>{std::to_string(c.delay) + ":CustomAction"};
    EXPECT_EQ(H.Services.SchedulerNames(), expected) << c.delay;
  }
}

TEST_F(Road, RightsDecideWhatGoesOn) {
  A->Denied = {{static_cast<int32_t>(TResourceRight::VideoOutput), 2},
               {static_cast<int32_t>(TResourceRight::PTZHead), 5},
               {static_cast<int32_t>(TResourceRight::VideoInput), 6}};
  struct Case {
    const char* name;
    CAction* action;
    int64_t sender;
    const char* log;  // null: carried on
  };
  // ClearAlarmFlagVideoOutput needs a right that A lacks, while sender 0 passes without one. Each
  // action is made once and used up by its Handle call, so a case can't run twice.
  const Case cases[] = {
      {"allowed", new CActCustomAction(1, ""), kA, nullptr},
      {"unknown user", new CActCustomAction(1, ""), 4711, "User 4711 unknown!"},
      {"video output", new CActVideoTextOut(2, "x"), kA, "doesn't have access rights to the choosen 'video output'!"},
      {"PTZ head", new CActPanLeft(5, 1), kA, "User 1001 doesn't have access rights to the choosen 'PTZ head'!"},
      {"video input", new CActCrossSwitch(6, 1, 0), kA, "'video input'!"},
      {"special right", new CActClearAlarmFlagVideoOutput(1), kA, "User 1001 doesn't have enought right!"},
      {"server itself", new CActClearAlarmFlagVideoOutput(2), 0, nullptr},
  };
  for (const Case& c : cases) {
    c.action->SetSender(c.sender);
    const uint64_t before = H.Thread().GetCounter(COUNTER_ACTIONS);
    LogCapture log;
    H.Handle(c.action);
    const std::string text = log.Text();
    if (c.log != nullptr) {
      EXPECT_NE(text.find(c.log), std::string::npos) << c.name << ": " << text;
      EXPECT_TRUE(SessionB->Take().empty()) << c.name;
    } else {
      EXPECT_EQ(text.find("right"), std::string::npos) << c.name << ": " << text;
    }
    EXPECT_EQ(H.Thread().GetCounter(COUNTER_ACTIONS) - before, 1u) << c.name;
    // Without this, "unknown user" would find the message that "allowed" left at B.
    SessionB->Take();
  }
}

TEST_F(Road, AnActionReadBeforeAnUpdateMovedItsLoginGoesOnUnderTheLoginsIdNow) {
  // A's login had the id 4711 before the update, which gave it 1001.
  TestSession sessionA(A);
  // The history is kept per session, and the reply address set below leads from the action to this
  // entry: 4711 became 1001.
  GetLoginHistory().Moved(sessionA.Id(), 4711, kA);
  for (const int64_t stamped : {int64_t{4711}, kA}) {
    auto* action = Custom(1, stamped);
    SetReplyAddress(action, sessionA.Id());
    LogCapture log;
    H.Handle(action);
    EXPECT_EQ(log.Text().find("User"), std::string::npos) << stamped << ": " << log.Text();
    const std::vector<CTaviMessage*> delivered = SessionB->TakeMessages();
    ASSERT_EQ(delivered.size(), 1u) << stamped;
    EXPECT_EQ(delivered[0]->GetSender(), kA) << stamped;
    for (CTaviMessage* message : delivered) message->Release();
  }
}

TEST_F(Road, AnActionReadBeforeAnUpdateGaveItsIdToAnotherUserKeepsItsOwnRights) {
  // The update moved A's login from 1003 to 1001 and gave 1003 to C, who may
  // not use monitor 2.
  C->Denied = {{static_cast<int32_t>(TResourceRight::VideoOutput), 2}};
  TestSession moved(A);
  GetLoginHistory().Moved(moved.Id(), kC, kA);
  TestSession unrecorded(A);
  // Both sessions are A's and both actions carry 1003. With the record the sender is taken for
  // 1001, who may use output 2; without it the stamp stands and C's ban applies.
  for (const TestSession* session : {&moved, &unrecorded}) {
    auto* action = new CActVideoTextOut(2, "x");
    action->SetSender(kC);
    SetReplyAddress(action, session->Id());
    LogCapture log;
    H.Handle(action);
    const bool refused = log.Text().find("User 1003 doesn't have access rights") != std::string::npos;
    // Only a session without the record is taken for C.
    EXPECT_EQ(refused, session == &unrecorded) << log.Text();
    SessionB->Take();
  }
}

TEST_F(Road, WhatASessionReadBeforeAnUpdateEndedItsLoginIsRefused) {
  TestSession ended(A);
  // User 1001 still exists and the session object is still open, so it is this entry that makes
  // the dispatcher refuse the action.
  GetLoginHistory().Ended(ended.Id(), kA);
  const uint64_t before = H.Thread().GetCounter(COUNTER_ACTIONS);
  auto* action = Custom(1);
  SetReplyAddress(action, ended.Id());
  LogCapture log;
  H.Handle(action);
  EXPECT_NE(log.Text().find("User 1001 unknown!"), std::string::npos) << log.Text();
  EXPECT_TRUE(SessionB->Take().empty());
  EXPECT_EQ(H.Thread().GetCounter(COUNTER_ACTIONS) - before, 1u);
  // The same login's other sessions go on.
  TestSession live(A);
  auto* carried = Custom(2);
  SetReplyAddress(carried, live.Id());
  H.Handle(carried);
  EXPECT_EQ(CountAtB("CustomAction(2,\"\")"), 1);
}

TEST_F(Road, ASecondUserOfTheSessionLendsItsRights) {
  TestUser* admin = H.Setup.UserList.Add(new TestUser(2000, USER_KIND_SYSADMIN, "Admin"));
  admin->Rights = {TUserRight::SystemActions, TUserRight::DirectMessages};
  TestSession sessionC(C);
  auto* action = new CActClearAlarmFlagVideoOutput(0);
  action->SetSender(kC);
  SetReplyAddress(action, sessionC.Id());
  // The action is handled twice: this reference carries it past the first call, the second uses up
  // the last one.
  action->AddRef();
  LogCapture refused;
  H.Handle(action);
  EXPECT_NE(refused.Text().find("doesn't have enought right"), std::string::npos);
  // The second user belongs to the session, which the dispatcher finds through the reply address;
  // the sender stays C. "admin" finds the user "Admin", so the name's case doesn't matter.
  ASSERT_TRUE(GetMQList().SetSecondUser(sessionC.Id(), "admin"));
  action->SetDepth(0);
  LogCapture allowed;
  H.Handle(action);
  EXPECT_EQ(allowed.Text().find("right"), std::string::npos) << allowed.Text();
}

TEST_F(Road, NamedActions) {
  auto* named = new TNamedAction("Evening", TemplateOf(Custom(9)));
  named->SetSwitches(true, false, true);
  auto* loud = new TNamedAction("Loud", TemplateOf(Custom(8)));
  {
    CAutoLock<TNamedActionList> lock(H.Setup.Named);
    H.Setup.Named.Add(named);
    H.Setup.Named.Add(loud);
  }
  auto byName = [](const char* name) {
    auto* action = new CActActionByName(name);
    action->SetSender(kA);
    return action;
  };
  // Names match regardless of letter case. B gets the action stored under the name, not the
  // ActionByName that asked for it.
  H.Handle(byName("LOUD"));
  EXPECT_EQ(SessionB->Take(), (std::vector<std::string>{"CustomAction(8,\"\")"}));
  H.Handle(byName("evening"));
  EXPECT_TRUE(SessionB->Take().empty()) << "the named action's switch keeps it from the users";
  LogCapture log;
  H.Handle(byName("nothing"));
  EXPECT_NE(log.Text().find("Unknown named action 'nothing'!"), std::string::npos);
  EXPECT_TRUE(SessionB->Take().empty());
}

TEST_F(Road, ATimeRangeThatStartsEndsThePreviousOneFirst) {
  auto* night = new TTimeRange();
  night->TimeRangeID = 7;
  night->Name = "Night";
  H.Setup.Ranges.Insert(night);
  CTimeRangeOptions& options = H.Setup.RangeOptions;
  CTimeRangeOptionItem item;
  item.GlobalID = 7;
  options.Add(item);
  auto started = [] {
    auto* action = new CActTimeRangeStarted(7, "Night");
    action->SetSender(kA);
    return action;
  };
  H.Handle(started());
  EXPECT_EQ(SessionB->Take(), (std::vector<std::string>{"TimeRangeStarted(7,\"Night\")"})) << "no range before";
  // 0 counts as an active range, so this start has something to end. The end message carries that
  // 0 and the name set next, and must reach B before the start.
  H.Setup.ActiveRange = 0;
  H.Setup.PreviousRangeName = "rest of time";
  H.Handle(started());
  EXPECT_EQ(SessionB->Take(),
            (std::vector<std::string>{"TimeRangeEnded(0,\"rest of time\")", "TimeRangeStarted(7,\"Night\")"}));
}

TEST_F(Road, DirectMessagesNeedTheRight) {
  TestSession sessionA(A);
  struct Case {
    const char* name;
    int64_t sender;
    int64_t recipient;
    bool reaches_b;
    const char* log;
  };
  // Sender 0 needs no right, and A's right doesn't help against 999, which no registered user has.
  const Case cases[] = {
      {"from A", kA, kB, true, nullptr},
      {"from C", kC, kB, false, "User 1003 not allowed to send direct messages"},
      {"from the server", 0, kB, true, nullptr},
      {"to nobody", kA, 999, false, "CDispatchThread::TransferToClient: cannot transfer message, unknown client"},
  };
  for (const Case& c : cases) {
    auto* action = new CActCustomAction(3, "to B");
    action->SetSender(c.sender);
    action->SetRecipient(c.recipient);
    LogCapture log;
    H.Handle(action);
    std::vector<CTaviMessage*> atB = SessionB->TakeMessages();
    EXPECT_EQ(atB.size(), c.reaches_b ? 1u : 0u) << c.name;
    for (CTaviMessage* m : atB) {
      EXPECT_EQ(m->GetSender(), c.sender) << c.name;
      m->Release();
    }
    EXPECT_TRUE(sessionA.Take().empty()) << c.name << ": a direct message reaches only its recipient";
    if (c.log != nullptr) {
      EXPECT_NE(log.Text().find(c.log), std::string::npos) << c.name << ": " << log.Text();
    }
  }
  // Refused and undeliverable messages are counted too, so the four cases give 4.
  EXPECT_EQ(H.Thread().GetCounter(COUNTER_DIRECT_MESSAGES), 4u);
}

TEST_F(Road, ActivitiesComeOnlyFromInterfaces) {
  auto* activity = new CAtyCrossSwitch(1, 1, 0);
  // A is an operator, so the activity ends in a log line.
  activity->SetSender(kA);
  LogCapture log;
  H.Handle(activity);
  EXPECT_NE(log.Text().find("User 1001 is not an interface, processing activity aborted"), std::string::npos);
}

}  // namespace
}  // namespace dispatch_test
