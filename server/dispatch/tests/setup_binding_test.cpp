// The dispatcher on the server's own setup model: operators, a device client
// with a TaviCom interface, its cameras and monitors.
#include <atomic>
#include <thread>
#include <vector>

#include "dispatch_fixture.h"
#include "messages/action_registry.h"
#include "server/dispatch/setup_binding.h"
#include "server/match/setup_action_lists.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/users.h"

namespace dispatch_test {
namespace {


// Builds a real setup with three operators, client D and one interface, and feeds messages to a
// dispatch thread object on the test's own thread. Members are built in declaration order, and
// that order matters: Setup takes the address of Factory, and Source hands out the address of
// Setup.
class ServerSetupDispatch : public testing::Test {
 protected:
  ServerSetupDispatch() : Setup(&Factory), Source([this] { return &Setup; }) {
    g_ServerOptions.ResetToDefaults();
    AddOperator(kA, "A", ACCESS_USER_PORT | ACCESS_DIRECT_ACTIONS);
    AddOperator(kB, "B", ACCESS_USER_PORT | ACCESS_DIRECT_ACTIONS);
    AddOperator(kC, "C", ACCESS_USER_PORT);
    auto* client = new CTIO_SO_Client(&Setup, kClientD, "D", "", "");
    EXPECT_TRUE(Setup.Users().AddUser(client, true));
    auto* iface = new CTaviComInterface(client, kIfaceD, "TaviCom", "", "");
    iface->SetEnabled(true);
    EXPECT_TRUE(AddInterface(client->Interfaces(), iface));
    for (int32_t n = 1; n <= 4; ++n) {
      EXPECT_TRUE(Setup.VideoInputs().Add(
          Factory.NewVideoInput(iface, n, n, "Cam " + std::to_string(n), "", true, false, 0, false, 0)));
      EXPECT_TRUE(Setup.VideoOutputs().Add(Factory.NewVideoOutput(iface, n, n, "Mon " + std::to_string(n), "", true)));
    }
    Thread = new CDispatchThread(Globals, Services, [this] { return Source(); });
  }
  // The thread's getter reaches into Setup, so the thread is let go before the setup gives up its
  // resources.
  ~ServerSetupDispatch() override {
    Thread->Release();
    Setup.ReleaseRessources();
  }

  void AddOperator(int64_t id, const char* name, int32_t access) {
    auto* user = new CUser(&Setup, id, name, "", "", "", "", 0, access);
    EXPECT_TRUE(Setup.Users().AddUser(user, true));
  }
  // Returns with the work done: the queue is emptied in the loop, so follow-up messages raised by
  // the first one are handled too and a test can look at the sessions straight away. The sender is
  // set first because the check for direct messages goes by it.
  void Handle(CTaviMessage* message, int64_t sender) {
    message->SetSender(sender);
    Thread->HandleMessage(message);
    while (Thread->HandleOneQueued()) {
    }
  }
  // A back channel of the user, logged in under its id.
  std::unique_ptr<TestSession> LogIn(int64_t id) {
    auto session = std::make_unique<TestSession>();
    GetSetupLogins().AddSession(id, session->Id());
    Logged.push_back({id, session->Id()});
    return session;
  }
  // The sessions a test took from LogIn are gone by now, as they are locals of its body; the
  // stored ids are enough to undo the logins, which outlive the fixture and would otherwise show
  // up in the next test.
  void TearDown() override {
    for (auto& [id, session] : Logged) GetSetupLogins().RemoveSession(id, session);
  }

  CServerRessourceFactory Factory;
  CServerServerSetup Setup;
  CServerSetupSource Source;
  TaviServerGlobalVars Globals;
  RecordingServices Services;
  CDispatchThread* Thread;
  std::vector<std::pair<int64_t, TSessionID>> Logged;
};

TEST_F(ServerSetupDispatch, ActionsDirectMessagesSwitchingAndStateOnTheRealSetup) {
  auto a = LogIn(kA);
  auto b = LogIn(kB);
  auto c = LogIn(kC);
  auto d = LogIn(kClientD);

  Handle(new CActCustomAction(4097, "hello"), kA);
  std::vector<CTaviMessage*> atB = b->TakeMessages();
  ASSERT_EQ(atB.size(), 1u);
  EXPECT_EQ(TextOf(atB[0]), "CustomAction(4097,\"hello\")");
  EXPECT_EQ(atB[0]->GetSender(), kA);
  atB[0]->Release();
  a->Take();
  c->Take();
  d->Take();

  auto* direct = new CActCustomAction(1, "only B");
  direct->SetRecipient(kB);
  Handle(direct, kA);
  EXPECT_EQ(b->Take().size(), 1u);
  EXPECT_TRUE(a->Take().empty());
  EXPECT_TRUE(c->Take().empty());

  auto* refused = new CActCustomAction(2, "from C");
  refused->SetRecipient(kB);
  // C lacks the right, so nothing reaches B. The capture starts before the message is handled
  // because the refusal shows up in the log, which names the sender by id.
  LogCapture log;
  Handle(refused, kC);
  EXPECT_NE(log.Text().find("User 1003 not allowed to send direct messages"), std::string::npos);
  EXPECT_TRUE(b->Take().empty());

  Handle(new CActCrossSwitch(3, 2, 0), kA);
  EXPECT_EQ(b->Take(), (std::vector<std::string>{"CrossSwitch(3,2,0)"}));
  EXPECT_EQ(d->TakeActivities(), (std::vector<std::string>{"@CrossSwitch(3,2,0)"}));
  EXPECT_EQ(a->Take(), (std::vector<std::string>{"CrossSwitch(3,2,0)"})) << "the sender sees its own action";

  // Asks for monitor 2 after the switch above: the 3 in the answer is the camera that switch put
  // there. The handle 42 comes back in the answer, so a caller can match it to its question.
  auto* query = new CSQGetVideoOutput(2);
  query->SetQueryHandle(42);
  SetReplyAddress(query, a->Id());
  SetAnswerAddress(query, a->Id());
  Handle(query, kA);
  std::vector<CTaviMessage*> answers = a->TakeMessages();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(TextOf(answers[0]), "!VideoOutputInfo(2,2,100,\"Mon 2\",\"\",true,true,true,3,0,false)");
  EXPECT_EQ(static_cast<CStateAnswer*>(answers[0])->GetQueryHandle(), 42);
  answers[0]->Release();
}

TEST_F(ServerSetupDispatch, ADisabledClientsDevicesAreNotDriven) {
  auto d = LogIn(kClientD);
  static_cast<CKC0_SO_Client*>(Setup.Users().FindByID(kClientD))->SetEnabled(false);
  Handle(new CActCrossSwitch(3, 2, 0), kA);
  EXPECT_TRUE(d->TakeActivities().empty());
  static_cast<CKC0_SO_Client*>(Setup.Users().FindByID(kClientD))->SetEnabled(true);
  // Enabled again and virtual at the same time: the same switch now reaches the session, so being
  // disabled was what held it back, and being virtual does not.
  static_cast<CKC0_SO_Client*>(Setup.Users().FindByID(kClientD))->SetVirtual(true);
  Handle(new CActCrossSwitch(3, 2, 0), kA);
  EXPECT_EQ(d->TakeActivities(), (std::vector<std::string>{"@CrossSwitch(3,2,0)"}));
}

}  // namespace
}  // namespace dispatch_test

namespace dispatch_test {
namespace {

// Every type's dispatch flags back to "all on" for the tests that follow.
void AllDispatchFlagsOn() {
  // The table holds pointers, so this writes the shared records themselves. They outlive a test,
  // and a test that narrows them has to call this before it ends.
  for (int32_t i = 0; i < g_ActionTypeSettingsCount; ++i) {
    *g_ActionTypeSettings[i].DispatchInfo = TActionDispatchInfo{true, true, true};
  }
}

TEST_F(ServerSetupDispatch, DispatchFlagsFollowWhatTheSetupListensTo) {
  auto b = LogIn(kB);
  AddRule(MatchActionListsOf(Setup)->MappingRules(), new CActCustomAction(1, ""),
          {TemplateOf(new CActCustomAction(2, ""))});
  RecomputeDispatchFlags(Setup);
  // Copied by value, since the reset below sets the records to true again and the checks would
  // then read that instead of the computed flags.
  const TActionDispatchInfo custom = *GetActionDispatchInfo(CActCustomAction::TypeId);
  const TActionDispatchInfo cross = *GetActionDispatchInfo(CActCrossSwitch::TypeId);
  AllDispatchFlagsOn();
  EXPECT_TRUE(custom.ToMappingRules);
  EXPECT_FALSE(custom.ToEventHandler);
  EXPECT_FALSE(custom.ToAlarmHandler);
  EXPECT_FALSE(cross.ToMappingRules || cross.ToEventHandler || cross.ToAlarmHandler);

  // Computed anew because the reset above has undone the first result. Action 1 is handled with
  // just the mapping flag set: B gets 1 and then the mapped 2, and the event handler gets nothing.
  RecomputeDispatchFlags(Setup);
  Handle(new CActCustomAction(1, ""), kA);
  AllDispatchFlagsOn();
  EXPECT_EQ(b->Take(), (std::vector<std::string>{"CustomAction(1,\"\")", "CustomAction(2,\"\")"}));
  EXPECT_TRUE(Services.EventHandler.empty()) << "nothing in the setup listens to it";
}

TEST_F(ServerSetupDispatch, FindByAddressFollowsTheUsersOfTheList) {
  CSetupUserList users(Setup.Users());
  CGeneralUser* b = Setup.Users().FindByID(kB);
  ASSERT_NE(b, nullptr);
  b->AddRef();  // stays alive after it left the list
  struct Step {
    const char* what;  // "find", "remove" or "add"
    int64_t id;
    const char* name;  // found (nullptr: none), or added
    bool direct;       // its direct right, or the added user's
  };
  // The rows build on each other. B is found, removed, missed, then added under the same id as B2
  // without the direct right; the next find has to give B2 and false, not the earlier user.
  // Repeated finds and the unknown id 4242 in between check that an earlier answer does not leak
  // into a later one.
  const Step steps[] = {
      {"find", kA, "A", true},
      {"find", kA, "A", true},
      {"find", kC, "C", false},
      {"find", kB, "B", true},
      {"find", 4242, nullptr, false},
      {"find", kB, "B", true},
      {"remove", kB, nullptr, false},
      {"find", kB, nullptr, false},
      {"find", kC, "C", false},
      {"add", kB, "B2", false},
      {"find", kB, "B2", false},
      {"find", kA, "A", true},
      {"find", kB, "B2", false},
      {"remove", kA, nullptr, false},
      {"find", kA, nullptr, false},
      {"find", kC, "C", false},
  };
  int n = 0;
  for (const Step& step : steps) {
    ++n;
    const std::string what = step.what;
    if (what == "remove") {
      ASSERT_TRUE(Setup.Users().RemoveUser(Setup.Users().FindByID(step.id))) << n;
      continue;
    }
    if (what == "add") {
      AddOperator(step.id, step.name, ACCESS_USER_PORT | (step.direct ? ACCESS_DIRECT_ACTIONS : 0));
      continue;
    }
    CDispatchUser* user = users.FindByAddress(step.id);
    if (step.name == nullptr) {
      EXPECT_EQ(user, nullptr) << "step " << n;
      continue;
    }
    ASSERT_NE(user, nullptr) << "step " << n;
    EXPECT_EQ(user->GetUserName(), step.name) << "step " << n;
    EXPECT_EQ(user->HasRight(TUserRight::DirectMessages), step.direct) << "step " << n;
    EXPECT_EQ(user, GetSetupLogins().View(step.id)) << "the process-wide view, step " << n;
  }
  b->Release();
}

// Remembers per thread what the getter gave last on it. With the setup changing all the time,
// current may differ by the time a caller checks its view, so the check has to use this value.
CServerServerSetup*& ReturnedOnThisThread() {
  thread_local CServerServerSetup* returned = nullptr;
  return returned;
}

bool ViewIsOf(CDispatchSetup* view, CServerServerSetup* setup) {
  if (setup == nullptr) return view == nullptr;
  return view != nullptr && &static_cast<CServerDispatchSetup*>(view)->Setup() == setup;
}

TEST_F(ServerSetupDispatch, TheSourceGivesTheViewOfTheSetupItsGetterReturned) {
  CServerServerSetup other(&Factory);
  std::atomic<CServerServerSetup*> current{&Setup};
  CServerSetupSource source([&current] {
    CServerServerSetup* setup = current.load();
    ReturnedOnThisThread() = setup;
    return setup;
  });

  struct Step {
    CServerServerSetup* setup;
    bool sameView;  // as the call before
  };
  // sameView compares with the step directly before. Step 6 goes back to other after a null step,
  // so its predecessor is null and the flag is false although step 4 had the same setup.
  const Step steps[] = {{&Setup, false}, {&Setup, true}, {&other, false}, {&other, true},
                        {nullptr, false}, {&other, false}, {&Setup, false}, {&Setup, true}};
  CDispatchSetup* before = nullptr;
  int n = 0;
  for (const Step& step : steps) {
    ++n;
    current.store(step.setup);
    CDispatchSetup* view = source();
    EXPECT_TRUE(ViewIsOf(view, step.setup)) << "step " << n;
    if (n > 1 && step.setup != nullptr) {
      EXPECT_EQ(view == before, step.sameView) << "step " << n;
    }
    before = view;
  }

  // Callers on several threads while the setup changes under them.
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<int> calls{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t) {
    callers.emplace_back([&] {
      while (!stop.load()) {
        CDispatchSetup* view = source();
        if (!ViewIsOf(view, ReturnedOnThisThread())) wrong.fetch_add(1);
        calls.fetch_add(1);
      }
    });
  }
  // The round of five covers changes between two setups, to and from null, and, from the last
  // entry back to the first, storing the same setup again.
  CServerServerSetup* const order[] = {&Setup, &other, nullptr, &other, &Setup};
  for (int change = 0; change < 2000 || calls.load() < 30000; ++change) {
    current.store(order[change % 5]);
    std::this_thread::yield();
  }
  stop.store(true);
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(wrong.load(), 0) << "of " << calls.load() << " calls";
  other.ReleaseRessources();
}

}  // namespace
}  // namespace dispatch_test

namespace dispatch_test {
namespace {

// Ids of their own: the views live for the whole process.
constexpr int64_t kOldId = 7001;
constexpr int64_t kNewId = 7002;
constexpr int64_t kOtherId = 7003;

// The view is used without a null check, so View has to give one for an id without sessions too;
// kOtherId is read that way.
std::vector<TSessionID> SessionsOf(int64_t id) {
  CSetupUser* view = GetSetupLogins().View(id);
  std::vector<TSessionID> sessions;
  for (int32_t i = 0; i < view->SessionCount(); ++i) sessions.push_back(view->SessionAt(i));
  return sessions;
}

// 41 moves from the old id, leaving {42}, and is appended after 43 under the new one, giving {43,
// 41}. Later 41 is removed under the old id although it now sits under the new one, and must still
// vanish; otherwise the last check would find it there.
TEST(SetupLogins, AMovedSessionIsFoundUnderTheNewIdAndEndsUnderTheOldOne) {
  GetSetupLogins().AddSession(kOldId, 41);
  GetSetupLogins().AddSession(kOldId, 42);
  GetSetupLogins().AddSession(kNewId, 43);  // the id's holder in the old setup
  GetSetupLogins().MoveSession(kOldId, kNewId, 41);
  GetSetupLogins().MoveSession(kOtherId, kNewId, 42);  // not there: nothing moves
  EXPECT_EQ(SessionsOf(kOldId), (std::vector<TSessionID>{42}));
  EXPECT_EQ(SessionsOf(kNewId), (std::vector<TSessionID>{43, 41}));
  EXPECT_TRUE(SessionsOf(kOtherId).empty());

  // The session's thread still knows the id it logged in under.
  GetSetupLogins().RemoveSession(kOldId, 41);
  GetSetupLogins().RemoveSession(kOldId, 42);
  GetSetupLogins().RemoveSession(kNewId, 43);
  EXPECT_TRUE(SessionsOf(kOldId).empty());
  EXPECT_TRUE(SessionsOf(kNewId).empty());
}

}  // namespace
}  // namespace dispatch_test
