// The dispatcher thread: queue order, a failing message, reply addresses,
// state queries, logins.
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "base/md5.h"
#include "base/multi_lock.h"
#include "dispatch_fixture.h"

namespace dispatch_test {
namespace {


// Drives the dispatcher with queued and single messages and checks the order of handling, the
// answers and the state left behind. Apart from one test that starts the real thread, handling
// runs inside the test's own calls, so the order is fixed. Operators A and B are registered and B
// alone has a session, so broadcast actions show up there. Ask sends a query as A's, and the
// answer is then read from the session whose id was given as the address.
class Dispatcher : public testing::Test {
 protected:
  Dispatcher() {
    g_ServerOptions.ResetToDefaults();
    A = H.Setup.UserList.Add(new TestUser(kA, USER_KIND_OPERATOR, "A"));
    B = H.Setup.UserList.Add(new TestUser(kB, USER_KIND_OPERATOR, "B"));
    SessionB = std::make_unique<TestSession>(B);
  }

  static CAction* Custom(int32_t value, int64_t sender = kA) {
    auto* action = new CActCustomAction(value, "");
    action->SetSender(sender);
    return action;
  }
  // Waits until B holds n messages or the deadline passes.
  std::vector<std::string> WaitAtB(size_t n) {
    std::vector<std::string> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // On the deadline fewer than n texts come back, and there may be more than n, since Take hands
    // over everything waiting; callers check the content themselves.
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& t : SessionB->Take()) got.push_back(t);
      if (got.size() < n) std::this_thread::yield();
    }
    return got;
  }
  template <class Query>
  CStateAnswer* Ask(Query* query, TSessionID session, int64_t handle = 77) {
    // The session goes in as both reply and answer address, so the answer lands in that session's
    // inbox and is read there, with the handle given here. The query's reference is used up by
    // Handle.
    query->SetSender(kA);
    query->SetQueryHandle(handle);
    SetReplyAddress(query, session);
    SetAnswerAddress(query, session);
    H.Handle(query);
    return nullptr;
  }

  DispatcherHarness H;
  TestUser* A;
  TestUser* B;
  std::unique_ptr<TestSession> SessionB;
};

TEST_F(Dispatcher, ThePriorQueueIsServedFirst) {
  for (int i = 1; i <= 3; ++i) H.Thread().PostNormal(Custom(i));
  for (int i = 11; i <= 13; ++i) H.Thread().PostPrior(Custom(i));
  // All six messages wait before the first is handled: the prior ones go first though posted last,
  // and within a queue the order of posting is kept.
  H.RunQueued();
  std::vector<std::string> expected;
  for (int i : {11, 12, 13, 1, 2, 3}) expected.push_back("CustomAction(" + std::to_string(i) + ",\"\")");
  EXPECT_EQ(SessionB->Take(), expected);
}

// The texts of CustomActions with these values, in this order.
std::vector<std::string> Customs(std::initializer_list<int> values) {
  std::vector<std::string> texts;
  for (int i : values) texts.push_back("CustomAction(" + std::to_string(i) + ",\"\")");
  return texts;
}

TEST_F(Dispatcher, APriorMessageOvertakesWhatWasTakenFromTheNormalQueue) {
  for (int i = 1; i <= 5; ++i) H.Thread().PostNormal(Custom(i));
  // All five leave the normal queue here and 1 is handled; 2 to 5 wait with the thread as the
  // taken batch.
  ASSERT_TRUE(H.Thread().HandleOneQueued());
  EXPECT_EQ(H.Thread().GetTakenCount(), 4) << "the normal queue is taken in one step";
  EXPECT_EQ(H.Thread().NormalQueue().GetCount(), 0);
  int32_t priorCount = 0, priorHighest = 0, normalCount = 0, normalHighest = 0, average = 0, highest = 0;
  H.Thread().GetStatistics(priorCount, priorHighest, normalCount, normalHighest, average, highest);
  EXPECT_EQ(normalCount, 4) << "taken and not handled still counts as waiting";
  // Arrives while the batch is worked through.
  H.Thread().PostPrior(Custom(11));
  // Handles 11, not 2: the prior queue is looked at before the next taken message, not just before
  // a new batch.
  ASSERT_TRUE(H.Thread().HandleOneQueued());
  // Joins the emptied normal queue, so it comes behind 2 to 5, which were taken earlier.
  H.Thread().PostNormal(Custom(6));
  ASSERT_TRUE(H.Thread().HandleOneQueued());
  H.Thread().PostPrior(Custom(12));
  H.Thread().PostPrior(Custom(13));
  H.RunQueued();
  EXPECT_EQ(SessionB->Take(), Customs({1, 11, 2, 12, 13, 3, 4, 5, 6}));
}

TEST_F(Dispatcher, ClearedQueuesTakeWhatWasTakenAlong) {
  for (int i = 1; i <= 4; ++i) H.Thread().PostNormal(Custom(i));
  CAction* watched = Custom(9);
  watched->AddRef();
  H.Thread().PostNormal(watched);
  ASSERT_TRUE(H.Thread().HandleOneQueued());
  // One reference is the test's, the other the dispatcher's, which shows that the message is still
  // held after leaving the queue.
  EXPECT_EQ(watched->RefCount(), 2);
  H.Thread().ClearQueues();
  H.Thread().PostNormal(Custom(7));
  H.RunQueued();
  EXPECT_EQ(SessionB->Take(), Customs({1, 7}));
  EXPECT_EQ(watched->RefCount(), 1) << "the taken message was released";
  watched->Release();
}

TEST_F(Dispatcher, AFailingMessageIsLoggedAndTheThreadGoesOn) {
  H.Setup.UserList.ThrowOn = 666;
  CAction* broken = Custom(1, 666);
  broken->SetRecipient(kB);  // the sender's lookup throws on the way to B
  // Queued before the good message, so B receiving 2 proves that the thread outlived the
  // exception.
  H.Thread().PostNormal(broken);
  H.Thread().PostNormal(Custom(2));
  LogCapture log;
  ASSERT_TRUE(H.Thread().StartThread(false, false));
  const std::vector<std::string> got = WaitAtB(1);
  EXPECT_TRUE(H.Thread().TerminateAndWaitForEnd(5000));
  EXPECT_EQ(got, (std::vector<std::string>{"CustomAction(2,\"\")"}));
  EXPECT_NE(log.Text().find("Exception in dispatch thread"), std::string::npos);
  EXPECT_EQ(H.Globals.GetSetupLock().GetLockCount(), 0) << "the setup lock is given back";
}

TEST_F(Dispatcher, KindsThatAreNotDispatched) {
  struct Case {
    CTaviMessage* message;
    const char* log;
  };
  const Case cases[] = {
      {new CSANothing(), "dispatching of state answers is not supported"},
      {new CCommandDisconnect(), "cannot dispatch messages of kind 5"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    H.Handle(c.message);
    EXPECT_NE(log.Text().find(c.log), std::string::npos) << c.log;
  }
  EXPECT_TRUE(SessionB->Take().empty());
}

TEST_F(Dispatcher, StateQueriesAreAnsweredWithTheirHandle) {
  auto* owner = new TestOwner(100);
  TestUser* iface = H.Setup.UserList.Add(new TestUser(100, USER_KIND_INTERFACE, "I"));
  iface->Virtual = true;
  // Monitor 2 shows camera 3, which is how the 3 gets into VideoOutputInfo; its owner's id 100 is
  // also the id of the interface user above.
  H.Setup.AddMonitor(owner, 1, 2)->CurrentCamera.store(3);
  H.Setup.AddCamera(owner, 1, 3);
  owner->Release();
  TestSession asker(A);
  struct Case {
    CStateQuery* query;
    std::string answer;
  };
  // Nothing is the answer for a monitor that doesn't exist (9) and for a search after the last one
  // (2). The name is found despite its lower case. Camera 3 has a sync state but no contrast state
  // to report.
  const Case cases[] = {
      {new CSQGetVideoOutput(9), "!Nothing()"},
      {new CSQGetVideoOutput(2), "!VideoOutputInfo(2,1,100,\"Monitor 2\",\"\",true,true,true,3,0,false)"},
      {new CSQGetVideoOutputByName("monitor 2"), "!VideoOutputInfo(2,1,100,\"Monitor 2\",\"\",true,true,true,3,0,false)"},
      {new CSQGetNextVideoOutput(false, false, 2), "!Nothing()"},
      {new CSQGetSyncState(3), "!SyncState(true)"},
      {new CSQGetContrastState(3), "!Nothing()"},
      {new CSQGetClient(kB), "!ClientInfo(1002,\"B\",\"\",\"\",1,0,false,1,0)"},
      {new CSQGetLoginInfo(kB, 1), "!Nothing()"},
  };
  int64_t handle = 500;
  for (const Case& c : cases) {
    Ask(c.query, asker.Id(), ++handle);
    std::vector<CTaviMessage*> answers = asker.TakeMessages();
    ASSERT_EQ(answers.size(), 1u) << c.answer;
    EXPECT_EQ(TextOf(answers[0]), c.answer);
    EXPECT_EQ(static_cast<CStateAnswer*>(answers[0])->GetQueryHandle(), handle) << c.answer;
    answers[0]->Release();
  }
  EXPECT_TRUE(SessionB->Take().empty());
}

TEST_F(Dispatcher, AQueryOfAnEndedSessionIsNotAnswered) {
  TSessionID ended = 0;
  {
    // The session ends with this block, and its id stays behind as an address that leads nowhere.
    TestSession gone(A);
    ended = gone.Id();
  }
  LogCapture log;
  Ask(new CSQGetVideoOutput(1), ended);
  const std::string text = log.Text();
  EXPECT_NE(text.find("Message with invalid info block"), std::string::npos);
  EXPECT_NE(text.find("Query with zero info block!"), std::string::npos);
  EXPECT_EQ(H.Thread().GetCounter(COUNTER_STATE_QUERIES), 1u);
}

TEST_F(Dispatcher, ASessionThatEndsBetweenTwoOfItsQueriesLosesTheSecondAnswer) {
  auto asker = std::make_unique<TestSession>(A);
  const TSessionID id = asker->Id();
  Ask(new CSQGetVideoOutput(1), id);
  std::vector<CTaviMessage*> answers = asker->TakeMessages();
  ASSERT_EQ(answers.size(), 1u);
  answers[0]->Release();
  {
    LogCapture log;
    Ask(new CSQGetVideoOutput(1), id);
    EXPECT_EQ(log.Text().find("Message with invalid info block"), std::string::npos);
    answers = asker->TakeMessages();
    ASSERT_EQ(answers.size(), 1u) << "still registered: answered again";
    answers[0]->Release();
  }
  // The id is the same as in the two answered queries, so the address must be looked up afresh
  // each time; a result kept from them would hide the end.
  asker.reset();
  LogCapture log;
  Ask(new CSQGetVideoOutput(1), id);
  const std::string text = log.Text();
  EXPECT_NE(text.find("Message with invalid info block"), std::string::npos) << "the end is seen at once";
  EXPECT_NE(text.find("Query with zero info block!"), std::string::npos);
}

TEST_F(Dispatcher, AWriterGetsTheSetupLockBetweenTwoMessagesOfARound) {
  CMultiLock& setupLock = H.Globals.GetSetupLock();
  std::vector<std::pair<int32_t, bool>> fetches;  // (lock count, writer done) per message
  std::atomic<bool> writerDone{false};
  std::thread writer;
  // The hook runs inside the handling of each message, while the dispatcher holds the setup lock,
  // which gives the count of 1.
  H.OnSetupFetch = [&] {
    fetches.emplace_back(setupLock.GetLockCount(), writerDone.load());
    if (fetches.size() != 2) return;
    writer = std::thread([&] {
      CAutoExclusiveLock exclusive(setupLock);
      writerDone = true;
    });
    // The writer can't get in while message 2 is handled. Waiting until it is registered makes
    // sure it stands in line when the dispatcher gives the lock back; the deadline keeps a failure
    // from hanging the test here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (setupLock.GetWaitingWriters() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  };
  for (int i = 1; i <= 4; ++i) H.Thread().PostNormal(Custom(i));
  EXPECT_EQ(H.Thread().HandleRound(CDispatchThread::kMessagesPerRound), 4);
  writer.join();
  // The hook refers to locals of this test and H outlives them, so it is removed here.
  H.OnSetupFetch = nullptr;
  // Had the lock been kept over the whole round, the writer would come in after the fourth message
  // and the last two entries would be false.
  const std::vector<std::pair<int32_t, bool>> expected = {{1, false}, {1, false}, {1, true}, {1, true}};
  EXPECT_EQ(fetches, expected) << "each message under the lock; the writer in before the third";
  EXPECT_EQ(setupLock.GetLockCount(), 0) << "given back after the round";
  EXPECT_EQ(SessionB->Take(), Customs({1, 2, 3, 4}));
}

TEST_F(Dispatcher, DatabaseQueriesNeedTheirRights) {
  struct Case {
    const char* name;
    std::set<TUserRight> rights;
    bool restricted_query;
    bool passed_on;
  };
  // DatabaseQuery covers the alarm query but not CDBQCreateDeleteActionsHandle; DatabaseAllQueries
  // is enough for that one by itself.
  const Case cases[] = {
      {"no right", {}, false, false},
      {"query right", {TUserRight::DatabaseQuery}, false, true},
      {"query right, controlling query", {TUserRight::DatabaseQuery}, true, false},
      {"all queries", {TUserRight::DatabaseAllQueries}, true, true},
  };
  TestSession asker(A);
  for (const Case& c : cases) {
    A->Rights = c.rights;
    CDataBaseQuery* query = c.restricted_query ? static_cast<CDataBaseQuery*>(new CDBQCreateDeleteActionsHandle())
                                               : static_cast<CDataBaseQuery*>(new CDBQCreateAlarmQuery());
    query->SetSender(kA);
    query->SetQueryId(4242);
    SetReplyAddress(query, asker.Id());
    SetAnswerAddress(query, asker.Id());
    const size_t before = H.Services.Database.size();
    H.Handle(query);
    std::vector<CTaviMessage*> answers = asker.TakeMessages();
    EXPECT_EQ(H.Services.Database.size() - before, c.passed_on ? 1u : 0u) << c.name;
    // A query passed on gets no answer from the dispatcher itself; a refused one is answered at
    // once, with its own query id.
    ASSERT_EQ(answers.size(), c.passed_on ? 0u : 1u) << c.name;
    if (!c.passed_on) {
      EXPECT_EQ(TextOf(answers[0]), "!!AccessDenied()") << c.name;
      EXPECT_EQ(static_cast<CDataBaseAnswer*>(answers[0])->GetQueryId(), 4242) << c.name;
      answers[0]->Release();
    }
  }
}

TEST_F(Dispatcher, AThresholdQueryGoesToAPresentThresholdInterface) {
  TestUser* qlt = H.Setup.UserList.Add(new TestUser(300, USER_KIND_INTERFACE, "QLT"));
  qlt->InterfaceType = INTERFACE_QLT;
  TestUser* other = H.Setup.UserList.Add(new TestUser(301, USER_KIND_INTERFACE, "TaviCom"));
  other->InterfaceType = INTERFACE_TAVICOM;
  other->Virtual = true;
  TestSession asker(A);
  struct Case {
    int64_t client;
    bool present;
    bool forwarded;
  };
  // The client named in the query must be both a QLT interface and present: 300 fails while
  // absent, 301 is present but of another type.
  for (const Case& c : {Case{300, false, false}, Case{301, true, false}, Case{300, true, true}}) {
    qlt->Virtual = c.present;
    TestSession device(c.present ? qlt : nullptr);
    Ask(new CSQGetThresholdValue(c.client, 5), asker.Id(), 91);
    const std::vector<std::string> answers = asker.Take();
    const std::vector<std::string> requests = device.Take();
    if (c.forwarded) {
      EXPECT_TRUE(answers.empty()) << "the interface answers later";
      ASSERT_EQ(requests.size(), 1u);
      // The request carries the asker's session id and handle 91, so that the later answer can
      // find its way back.
      EXPECT_EQ(requests[0], "VideoThresholdRequest(300," + std::to_string(asker.Id()) + ",91,5)");
    } else {
      EXPECT_EQ(answers, (std::vector<std::string>{"!Nothing()"})) << c.client;
    }
  }
}

TEST_F(Dispatcher, GroupSendsReachTheKindsTheyName) {
  TestUser* admin = H.Setup.UserList.Add(new TestUser(1, USER_KIND_SYSADMIN, "Sysadmin"));
  TestUser* client = H.Setup.UserList.Add(new TestUser(10, USER_KIND_CLIENT, "IO"));
  TestUser* com = H.Setup.UserList.Add(new TestUser(100, USER_KIND_INTERFACE, "Com"));
  com->InterfaceType = INTERFACE_TAVICOM;
  TestUser* hvx = H.Setup.UserList.Add(new TestUser(101, USER_KIND_INTERFACE, "HVX"));
  hvx->InterfaceType = INTERFACE_HVX;
  std::vector<std::unique_ptr<TestSession>> sessions;
  for (TestUser* user : {A, admin, client, com, hvx}) sessions.push_back(std::make_unique<TestSession>(user));
  struct Case {
    const char* name;
    std::function<void(CTaviMessage*)> send;
    std::vector<size_t> reached;  // positions in {A, admin, client, com, hvx}
  };
  CDispatchUserList& users = H.Setup.UserList;
  // The two flags choose users and TaviCom clients, in that order. The HVX user is an interface
  // too but is reached by none of these sends.
  const Case cases[] = {
      {"users", [&](CTaviMessage* m) { users.SendToUsers(m); }, {0, 1}},
      {"TaviCom clients", [&](CTaviMessage* m) { users.SendToTaviComClients(m); }, {3}},
      {"users and TaviCom clients", [&](CTaviMessage* m) { users.SendToUsersAndTaviComClients(m, true, true); },
       {0, 1, 3}},
      {"users only", [&](CTaviMessage* m) { users.SendToUsersAndTaviComClients(m, true, false); }, {0, 1}},
      {"TaviCom clients only", [&](CTaviMessage* m) { users.SendToUsersAndTaviComClients(m, false, true); }, {3}},
      {"neither", [&](CTaviMessage* m) { users.SendToUsersAndTaviComClients(m, false, false); }, {}},
      {"commands to clients", [&](CTaviMessage* m) { users.SendCommandToClients(m); }, {0, 1, 2}},
      {"disconnects", [&](CTaviMessage* m) { users.DisconnectClients(m); }, {2}},
  };
  for (const Case& c : cases) {
    // The same kind of message goes through each send, so the receivers depend on the method and
    // not on the message. The sends leave the caller's reference alone, hence the Release after
    // them.
    auto* message = new CCommandDisconnect();
    c.send(message);
    message->Release();
    SessionB->Take();
    std::vector<size_t> reached;
    for (size_t i = 0; i < sessions.size(); ++i) {
      if (!sessions[i]->Take().empty()) reached.push_back(i);
    }
    EXPECT_EQ(reached, c.reached) << c.name;
  }
}

TEST_F(Dispatcher, CheckLogin) {
  TMD5Result digest;
  A->Digest = MD5Text(digest, "secret");
  // An upper-case digest must still match, so the comparison can't depend on the case of its hex
  // digits. toupper needs the cast, as a negative char is undefined for it.
  for (char& ch : A->Digest) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  struct Case {
    const char* name;
    const char* password;
    bool intact;
    bool ok;
  };
  // The name may differ in case, the password may not. A user who isn't intact is refused even
  // with the right password.
  const Case cases[] = {
      {"A", "secret", true, true},
      {"a", "secret", true, true},
      {"A", "Secret", true, false},
      {"A", "secret", false, false},
      {"Nobody", "secret", true, false},
  };
  for (const Case& c : cases) {
    A->Intact = c.intact;
    int64_t id = 0;
    EXPECT_EQ(H.Thread().CheckLogin(id, c.name, c.password), c.ok) << c.name << " " << c.password;
    // id starts at 0 for each case, and a refused login must leave it so.
    EXPECT_EQ(id, c.ok ? kA : 0);
  }
}

}  // namespace
}  // namespace dispatch_test
