#include <gtest/gtest.h>

#include "messages/command_message.h"
#include "server/qsmii/qsm_commands.h"
#include "server/qsmii/qsm_link.h"
#include "server/qsmii/qsmii_connection.h"
#include "qsm_test_support.h"

using namespace qsm_test;

namespace {

// The record is zeroed first, so the event name and ids stay zero until a test fills them in.
QsmDBI_EventInfo Info(int32_t state, uint32_t instances, uint8_t flag1 = 0, uint8_t flag2 = 0) {
  QsmDBI_EventInfo info{};
  info.Size = sizeof info;
  info.State = state;
  info.Instances = instances;
  info.Flag1 = flag1;
  info.Flag2 = flag2;
  return info;
}

TEST(QsmResultKind, FirstRuleThatAppliesGivesTheKind) {
  struct Case {
    int32_t Result;
    QsmDBI_EventInfo Record;
    int32_t Kind;
  };
  // The rows overlap on purpose to pin the order of the rules. Result 7 wins over both flags and
  // comes back negated as -7; with result 0, Flag1 gives 1 even when Flag2 is set and five
  // instances run; Flag2 alone gives 2. Without flags the state and instance count decide: state 2
  // gives 0 for one instance and 3 for two, while state 3 gives 0 once no instance is left.
  const Case cases[] = {
      {7, Info(2, 1, 1, 1), -7}, {0, Info(2, 5, 1, 1), 1}, {0, Info(3, 0, 0, 1), 2}, {0, Info(2, 1), 0},
      {0, Info(2, 2), 3},        {0, Info(4, 2), 3},       {0, Info(3, 2), 3},       {0, Info(5, 1), 3},
      {0, Info(3, 0), 0},        {0, Info(6, 9), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QsmResultKind(c.Result, c.Record), c.Kind)
        << "r " << c.Result << " state " << c.Record.State << " instances " << c.Record.Instances;
  }
  // Kind 3 is still a success; a negated library result and a refused request are not.
  EXPECT_TRUE(QsmKindIsSuccess(3));
  EXPECT_FALSE(QsmKindIsSuccess(-7));
  EXPECT_FALSE(QsmKindIsSuccess(QSM_KIND_NAME_TOO_LONG));
}

TEST(QsmSetupData, ReplacingKeepsStartedFlagsByIdAndDiffersCountsCase) {
  QsmIIC_ServerSetupData a;
  a.ServerID = 1;
  a.Name = "Q1";
  a.Password = "pw";
  QsmIIC_ServerSetupData b = a;
  EXPECT_FALSE(a.Differs(b));
  b.Name = "q1";
  EXPECT_TRUE(a.Differs(b));
  b.Name = "Q1";
  b.Password = "PW";
  EXPECT_TRUE(a.Differs(b));

  // The flag follows id 7 although its name changes from "Fire" to "Feuer". Id 9 has no
  // counterpart in the old list and starts cleared, and id 8 simply drops out.
  QsmIIC_EventSetupDataList old;
  ASSERT_TRUE(old.Add(7, "Fire"));
  EXPECT_FALSE(old.Add(7, "Other"));
  old.Add(8, "Smoke");
  old.SetStarted(7, true);
  QsmIIC_EventSetupDataList renamed;
  renamed.Add(7, "Feuer");
  renamed.Add(9, "Gate");
  renamed.TakeOverFlags(old);
  EXPECT_TRUE(renamed.IsStarted(7));
  EXPECT_FALSE(renamed.IsStarted(9));
  int32_t id = 0;
  // Names come from the new list alone: "FEUER" matches "Feuer" in any letter case, while the old
  // name is gone.
  EXPECT_TRUE(renamed.FindIdByName("FEUER", id));
  EXPECT_EQ(id, 7);
  EXPECT_FALSE(renamed.FindIdByName("Fire", id));
}

TEST(QsmNotificationCallback, OnlyCodes0_2_32BuildCommandsAndNoTargetDropsThem) {
  CMessageQueue queue("test");
  QsmSetNotificationTarget(&queue);
  QsmDBI_EventInfo info = Info(2, 1);
  std::snprintf(info.EventName, sizeof info.EventName, "Fire");
  // The user pointer is only a key in pointer form, not an address to follow; 42 must come out
  // again as the command's server object.
  void* user = reinterpret_cast<void*>(uintptr_t{42});
  // A code without a command still returns true, so the return value does not tell whether
  // anything was queued.
  EXPECT_TRUE(QsmDBINotificationCallback(user, 1, &info));
  EXPECT_EQ(queue.GetCount(), 0);
  for (int32_t code : {0, 2, 32}) EXPECT_TRUE(QsmDBINotificationCallback(user, code, &info));
  ASSERT_EQ(queue.GetCount(), 3);
  const int32_t commands[] = {COMMAND_QSM_SETUP_MODIFIED, COMMAND_QSM_EVENT_START_STOP, COMMAND_QSM_SHUTDOWN};
  for (int32_t expected : commands) {
    CTaviMessage* message = nullptr;
    ASSERT_TRUE(queue.GetFirstMessage(message));
    auto* command = dynamic_cast<CCommandQsmBaseMessage*>(message);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetCommand(), expected);
    EXPECT_EQ(command->GetServerObject(), 42u);
    // The same record is passed with all three codes, but only the event command may carry it on.
    EXPECT_EQ(command->GetPayload() != nullptr, expected == COMMAND_QSM_EVENT_START_STOP);
    if (command->GetPayload() != nullptr) {
      EXPECT_STREQ(command->GetPayload()->EventName, "Fire");
    }
    message->Release();
  }
  // The target is a plain pointer to the local queue, so it has to be cleared before the queue
  // goes out of scope.
  QsmClearNotificationTarget();
  EXPECT_TRUE(QsmDBINotificationCallback(user, 2, &info));
  EXPECT_EQ(queue.GetCount(), 0);
}

// The link's parts, driven from the test without its threads.
class QsmLinkParts : public ::testing::Test {
 protected:
  void SetUp() override {
    m_globals.m_setupHandler = m_setup = new scheduler_test::TestSetupHandler(m_globals, *m_empty);
    m_globals.m_dispatchObject = m_dispatch = new KeepingDispatcher(m_globals);
  }

  StandIn m_standIn;
  std::unique_ptr<CServerServerSetup> m_empty = MakeSetup({});
  TaviServerGlobalVars m_globals;
  scheduler_test::TestSetupHandler* m_setup = nullptr;
  KeepingDispatcher* m_dispatch = nullptr;
};

TEST_F(QsmLinkParts, ElevenQueuedMessagesAreHandledNineThenTwo) {
  auto* thread = new QsmIIC_Thread(m_globals);
  for (int i = 0; i < 11; ++i) thread->Queue().AddMessage(new CCommandSetupChanged);
  // One pass handles at most nine messages. With two of the eleven left the queue's event must
  // stay set, or a thread waiting on it would not come back for them; the second pass empties the
  // queue and resets it.
  EXPECT_EQ(thread->HandleMessages(), 9);
  EXPECT_TRUE(thread->Queue().GetEvent().IsSet());
  EXPECT_EQ(thread->HandleMessages(), 2);
  EXPECT_FALSE(thread->Queue().GetEvent().IsSet());
  thread->ObjList().Shutdown();
  thread->Release();
  thread->Release();
}

TEST_F(QsmLinkParts, ConnectWithANonZeroResultFailsAndDestroysTheHandle) {
  m_standIn.SetDown("Q2\n");
  // Q1 can be reached, Q2 is down and Q3 is disabled, so two objects are expected: one that
  // connects and one that fails.
  m_setup->Replace(MakeSetup({{1, "Q1", {{7, "Fire"}}}, {2, "Q2", {}}, {3, "Q3", {}, false}}));
  CMessageQueue queue("qsmII thread");
  CQsmIIC_ObjList list(m_globals, queue);
  {
    // The lock covers only the setup pass; the connection checks below work on a snapshot without
    // it.
    CAutoLock<CQsmIIC_ObjList> lock(list);
    list.ApplySetup();
  }
  ASSERT_TRUE(list.IsLibraryLoaded());
  EXPECT_EQ(list.Count(), 2) << "the disabled server gets no object";
  for (CQsmIIC_Obj* object : list.Snapshot()) object->CheckConnection();

  auto connected = m_dispatch->Of<CActQsmServerConnected>();
  ASSERT_EQ(connected.size(), 1u);
  EXPECT_EQ(connected[0]->QsmServerID(), 1);
  EXPECT_EQ(connected[0]->QsmServerName(), "Q1");
  EXPECT_TRUE(SameGuid(connected[0]->QsmDBGUID(), Md5Guid("Q1")));
  EXPECT_EQ(connected[0]->GetSender(), 0);
  auto failed = m_dispatch->Of<CActQsmServerConnectFailed>();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0]->QsmServerID(), 2);
  EXPECT_EQ(failed[0]->QsmServerName(), "Q2");
  // The handle for Q2 is created before the connect returns 1, so the failure path has to destroy
  // it.
  EXPECT_EQ(m_standIn.CountLog("connect Q2 1"), 1u);
  EXPECT_EQ(m_standIn.CountLog("destroy Q2"), 1u);
  EXPECT_EQ(m_standIn.CountLog("create Q1 $SYS_TAVI"), 1u);
  for (const std::string& line : m_standIn.Log()) EXPECT_EQ(line.find("pw"), std::string::npos) << line;

  // A lost server: the probe fails, the object disconnects, the next check reconnects.
  m_standIn.SetDown("Q1\n");
  list.FindByServerID(1)->CheckConnection();
  ASSERT_EQ(m_dispatch->Of<CActQsmServerDisconnected>().size(), 1u);
  EXPECT_FALSE(list.FindByServerID(1)->IsConnected());
  m_standIn.SetDown("");
  list.FindByServerID(1)->CheckConnection();
  EXPECT_EQ(m_dispatch->Of<CActQsmServerConnected>().size(), 2u);

  list.Shutdown();
  EXPECT_EQ(m_standIn.Log().back(), "lasterror QsmDBISimuEnde");
  // One destroy comes from the failed probe and one from the shutdown, while the count of
  // disconnect actions stays at the one from the probe.
  EXPECT_EQ(m_standIn.CountLog("destroy Q1"), 2u) << "the shutdown closes the handle";
  EXPECT_EQ(m_dispatch->Of<CActQsmServerDisconnected>().size(), 1u) << "silently";
}

TEST_F(QsmLinkParts, StartAndStopAnswerWithTheKindAndKeepTheStartedFlag) {
  m_setup->Replace(MakeSetup({{1, "Q1", {{7, "Fire"}}}}));
  CMessageQueue queue("qsmII thread");
  CQsmIIC_ObjList list(m_globals, queue);
  CAutoLock<CQsmIIC_ObjList> lock(list);
  list.ApplySetup();
  list.FindByServerID(1)->CheckConnection();
  // Context 77 marks each request so that the answers can be checked for carrying it back. The
  // reference is released here after Dispatch, unlike with the connection's Post, which takes it
  // over.
  auto request = [&](CAction* action) {
    action->SetAlarmContext(77);
    list.Dispatch(action);
    action->Release();
  };

  // The two starts differ in their parameters to show that a zero one is left out of the call: the
  // first passes only EVENTPARAM2=5, the second EVENTPARAM1=3 and the event data. They also raise
  // the instance count to one and then two, which turns the answer's kind from 0 into 3.
  request(new CActStartQsmEvent(1, "Q1", 7, "Fire", 0, 0, 5, ""));
  request(new CActStartQsmEvent(1, "Q1", 7, "Fire", 2, 3, 0, "blob"));
  auto started = m_dispatch->Of<CActQsmEventStarted>();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[0]->QsmMessageKind(), 0);
  EXPECT_EQ(started[0]->QsmEventRef(), 7);
  EXPECT_EQ(started[0]->QsmEventName(), "Fire");
  EXPECT_GE(started[0]->QsmEventID(), 1000);
  EXPECT_EQ(started[0]->GetAlarmContext(), 77);
  EXPECT_TRUE(SameGuid(started[0]->QsmDBGUID(), Md5Guid("Q1")));
  EXPECT_EQ(started[1]->QsmMessageKind(), 3) << "state 2 with two instances";
  EXPECT_EQ(m_standIn.CountLog("start Q1 Fire kind=0 EVENTPARAM2=5"), 1u) << "no EVENTPARAM1";
  EXPECT_EQ(m_standIn.CountLog("start Q1 Fire kind=2 EVENTPARAM1=3 EVENTDATA=blob"), 1u);
  EXPECT_TRUE(list.FindByServerID(1)->SetupData().Events.IsStarted(7));

  // A third start brings the count to three and the stop takes it back to two. The stop therefore
  // answers with kind 3, and the event keeps its started flag because instances still run.
  request(new CActStartQsmEvent(1, "Q1", 7, "Fire", 0, 0, 0, ""));
  request(new CActStopQsmEvent(1, "Q1", 7, "Fire", true));
  auto stopped = m_dispatch->Of<CActQsmEventStopped>();
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0]->QsmMessageKind(), 3) << "state 3 with two instances left";
  EXPECT_TRUE(list.FindByServerID(1)->SetupData().Events.IsStarted(7));
  EXPECT_EQ(m_standIn.CountLog("stop Q1 Fire ignore=1"), 1u);
  // The count of two takes in the very first start, whose log line begins the same way and goes on
  // with EVENTPARAM2=5.
  EXPECT_EQ(m_standIn.CountLog("start Q1 Fire kind=0"), 2u) << "no parameter record at all";

  // The log size is kept to prove which request reaches the library. The name limit is 32
  // characters: 33 is answered at once with the refusal kind, event id 0 and the full name, and
  // adds no log line.
  const size_t calls = m_standIn.Log().size();
  request(new CActStartQsmEvent(1, "Q1", 7, std::string(33, 'x').c_str(), 0, 0, 0, ""));
  request(new CActStartQsmEvent(1, "Q1", 7, std::string(32, 'y').c_str(), 0, 0, 0, ""));
  started = m_dispatch->Of<CActQsmEventStarted>();
  ASSERT_EQ(started.size(), 5u);
  EXPECT_EQ(started[3]->QsmMessageKind(), QSM_KIND_NAME_TOO_LONG);
  EXPECT_EQ(started[3]->QsmEventID(), 0);
  EXPECT_EQ(started[3]->QsmEventName(), std::string(33, 'x'));
  EXPECT_EQ(started[4]->QsmMessageKind(), 0);
  EXPECT_EQ(m_standIn.Log().size(), calls + 1) << "only the 32-character name reaches the library";

  // Disconnecting clears the started flags, as nothing is known about the server's events without
  // a connection. A later stop request is still answered, with the not-connected kind and its own
  // alarm context.
  request(new CActQsmServerDisconnect(1, Md5Guid("Q1"), "Q1"));
  ASSERT_EQ(m_dispatch->Of<CActQsmServerDisconnected>().size(), 1u);
  EXPECT_FALSE(list.FindByServerID(1)->SetupData().Events.IsStarted(7));
  request(new CActStopQsmEvent(1, "Q1", 7, "Fire", false));
  stopped = m_dispatch->Of<CActQsmEventStopped>();
  ASSERT_EQ(stopped.size(), 2u);
  EXPECT_EQ(stopped[1]->QsmMessageKind(), QSM_KIND_NOT_CONNECTED);
  EXPECT_EQ(stopped[1]->GetAlarmContext(), 77);
  request(new CActQsmServerDisconnect(1, Md5Guid("Q1"), "Q1"));
  EXPECT_EQ(m_dispatch->Of<CActQsmServerDisconnected>().size(), 1u) << "nothing without a handle";
  // Answers come from a server's object, so a request for an unknown server id ends without one
  // and the count stays at five.
  request(new CActStartQsmEvent(9, "Q9", 7, "Fire", 0, 0, 0, ""));
  EXPECT_EQ(m_dispatch->Of<CActQsmEventStarted>().size(), 5u) << "no object for server 9: no answer";
  list.Shutdown();
}

TEST_F(QsmLinkParts, NotificationsOfConfiguredEventsBecomeActions) {
  m_setup->Replace(MakeSetup({{1, "Q1", {{7, "Fire"}}}}));
  CMessageQueue queue("qsmII thread");
  CQsmIIC_ObjList list(m_globals, queue);
  CAutoLock<CQsmIIC_ObjList> lock(list);
  list.ApplySetup();
  CQsmIIC_Obj* object = list.FindByServerID(1);
  object->CheckConnection();

  QsmDBI_EventInfo info = Info(2, 1);
  info.EventID = 5000;
  info.EventTypeID = 44;
  // The name fills its whole field without a terminator, so reading it must stop at the field's
  // size.
  std::memset(info.EventName, 'F', sizeof info.EventName);  // no zero inside the field
  object->OnNotification(QSMDBI_NOTIFY_EVENT, &info);
  EXPECT_TRUE(m_dispatch->Of<CActQsmEventStarted>().empty()) << "a name that is not configured";
  // "FIRE" finds the configured "Fire". The action's event reference is then the configured id 7,
  // while the library's own ids 5000 and 44 are passed on beside it.
  std::snprintf(info.EventName, sizeof info.EventName, "FIRE");
  object->OnNotification(QSMDBI_NOTIFY_EVENT, &info);
  auto started = m_dispatch->Of<CActQsmEventStarted>();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0]->QsmEventRef(), 7);
  EXPECT_EQ(started[0]->QsmEventID(), 5000);
  EXPECT_EQ(started[0]->QsmEventTypeID(), 44);
  EXPECT_TRUE(object->SetupData().Events.IsStarted(7));
  // State 4 comes between the start and the stop to show that it raises no action. State 3 with no
  // instance left then gives a stop of kind 0 and clears the flag.
  info.State = 4;
  object->OnNotification(QSMDBI_NOTIFY_EVENT, &info);
  info.State = 3;
  info.Instances = 0;
  object->OnNotification(QSMDBI_NOTIFY_EVENT, &info);
  auto stopped = m_dispatch->Of<CActQsmEventStopped>();
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0]->QsmMessageKind(), 0);
  EXPECT_FALSE(object->SetupData().Events.IsStarted(7));
  EXPECT_EQ(m_dispatch->Of<CActQsmEventStarted>().size(), 1u) << "state 4 raises nothing";

  // These two codes carry no record, so a null payload has to be accepted.
  object->OnNotification(QSMDBI_NOTIFY_SETUP_MODIFIED, nullptr);
  EXPECT_EQ(m_dispatch->Of<CActQsmSetupModified>().size(), 1u);
  object->OnNotification(QSMDBI_NOTIFY_SHUTDOWN, nullptr);
  EXPECT_EQ(m_dispatch->Of<CActQsmServerDisconnected>().size(), 1u);
  EXPECT_FALSE(object->IsConnected());
  list.Shutdown();
}

TEST_F(QsmLinkParts, WithoutTheLibraryEveryMessageIsIgnored) {
  StandIn absent(false);
  m_setup->Replace(MakeSetup({{1, "Q1", {{7, "Fire"}}}}));
  CMessageQueue queue("qsmII thread");
  CQsmIIC_ObjList list(m_globals, queue);
  CAutoLock<CQsmIIC_ObjList> lock(list);
  list.ApplySetup();
  EXPECT_FALSE(list.IsLibraryLoaded());
  EXPECT_EQ(list.Count(), 0);
  // The event is set even when there is nothing to apply, so a wait on it still ends.
  EXPECT_TRUE(list.SetupApplied().IsSet());
  auto* start = new CActStartQsmEvent(1, "Q1", 7, "Fire", 0, 0, 0, "");
  list.Dispatch(start);
  start->Release();
  auto* changed = new CCommandSetupChanged;
  list.Dispatch(changed);
  changed->Release();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(m_dispatch->Count(), 0u);
  list.Shutdown();
}

// The whole sub-object with its threads and the stand-in's notifications.
TEST_F(QsmLinkParts, RunningLinkFollowsTheSetupAndTheLibrary) {
  m_standIn.SetDown("Q2\n");
  m_setup->Replace(MakeSetup({{1, "Q1", {{7, "Fire"}}}, {2, "Q2", {}}}));
  auto* link = new CQsmIIConnection(m_globals);
  m_globals.m_qsmIIConnection = link;
  int32_t state = -1;
  // Start returns before the threads have done any work, so the first connect results are waited
  // for.
  ASSERT_TRUE(link->Start(4000, state));
  EXPECT_EQ(state, 0);
  ASSERT_TRUE(m_dispatch->WaitFor<CActQsmServerConnected>(1, 5000));
  ASSERT_TRUE(m_dispatch->WaitFor<CActQsmServerConnectFailed>(1, 5000));

  auto* start = new CActStartQsmEvent(1, "Q1", 7, "Fire", 0, 0, 5, "");
  link->Post(start);
  ASSERT_TRUE(m_dispatch->WaitFor<CActQsmEventStarted>(1));
  m_standIn.Raise("Q1 2 FIRE 3");
  ASSERT_TRUE(m_dispatch->WaitFor<CActQsmEventStopped>(1, 3000));
  EXPECT_EQ(m_dispatch->Of<CActQsmEventStopped>()[0]->QsmEventRef(), 7);

  // Renaming only event type 7 keeps the object and its connection.
  m_setup->Replace(MakeSetup({{1, "Q1", {{7, "Feuer"}}}, {2, "Q2", {}}}));
  link->Post(new CCommandSetupChanged);
  // Renaming the server replaces its object.
  m_setup->Replace(MakeSetup({{1, "Q1b", {{7, "Feuer"}}}, {2, "Q2", {}}}));
  link->Post(new CCommandSetupChanged);
  ASSERT_TRUE(m_dispatch->WaitFor<CActQsmServerConnected>(2, 5000));
  // Read without a wait: the old object must have raised its disconnect before the new one
  // connects.
  auto disconnected = m_dispatch->Of<CActQsmServerDisconnected>();
  ASSERT_EQ(disconnected.size(), 1u);
  EXPECT_EQ(disconnected[0]->QsmServerName(), "Q1");
  EXPECT_EQ(m_dispatch->Of<CActQsmServerConnected>()[1]->QsmServerName(), "Q1b");
  EXPECT_TRUE(SameGuid(m_dispatch->Of<CActQsmServerConnected>()[1]->QsmDBGUID(), Md5Guid("Q1b")));
  // The space after Q1 keeps the "create Q1b" line out of the count.
  EXPECT_EQ(m_standIn.CountLog("create Q1 "), 1u) << "the event type rename kept the connection";

  ASSERT_TRUE(link->Stop(4000, state));
  EXPECT_EQ(state, 0);
  // The library's end call has to be the last one, after the handles are closed.
  EXPECT_EQ(m_standIn.Log().back(), "lasterror QsmDBISimuEnde");
  EXPECT_FALSE(link->HasRunningThreads());
}

}  // namespace
