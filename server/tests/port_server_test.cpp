// The listen ports in the server's own process, on ports the system picks:
// concurrent logins of one user, the several-logins right, and the session
// threads that end with their clients.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "messages/command_message.h"
#include "base/command_telegrams.h"
#include "base/md5.h"
#include "base/qsmii_buf.h"
#include "base/socket_list_thread.h"
#include "messages/actions/act_system.h"
#include "messages/queries/state_answers.h"
#include "server/client_list.h"
#include "server/dispatch/mq_list.h"
#include "server/server_thread.h"
#include "server/tests/session_client.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"
#include "server/tests/test_helpers.h"

using session_test::CClient;
using session_test::CPortServer;

using server_test::Digest;
using server_test::WaitUntil;

namespace {

TQsmRegistry* TreeWithOperators() {
  CServerServerSetup setup;
  const struct {
    int64_t id;
    const char* name;
    int32_t access;
  } users[] = {{10, "bob", 0x1}, {11, "fred", 0x1 | 0x200}, {12, "dave", 0x4}};
  for (const auto& u : users) {
    const std::string password = Digest(u.name);
    setup.Users().AddUser(new CUser(&setup, u.id, u.name, password, ComputeUserChecksum(u.access, u.name, 0, password),
                                    u.name, "", 0, u.access),
                          true);
  }
  setup.Users().AddUser(new CTIO_SO_Client(&setup, 20, "io1", "I/O one", ""), true);
  auto* off = new CTIO_SO_Client(&setup, 21, "io2", "I/O two", "");
  off->SetEnabled(false);
  setup.Users().AddUser(off, true);
  auto* tree = new TQsmRegistry(CServerSetupObject::kRootName);
  setup.SaveToTree(*tree);
  return tree;
}

// Sends the open-file request; 0 when the server answers OK, else the error text in text.
int32_t OpenFile(CClient& client, bool load, std::string& text) {
  CQSMIIBuf& out = client.Connection().GetSendBuffer();
  out.Clear();
  out.StartCommand(CMD_OPEN_FILE, true);
  out.WriteBool(load);
  out.WriteText("client.set");
  client.Connection().Transact();
  CCMD_Connect2_Result answer;
  const int32_t status = answer.Read(client.Connection());
  text = answer.m_message.Text();
  return status;
}

// Reads the file block by block after an OK open and closes it.
bool ReadFile(CClient& client, std::string& data) {
  for (bool last = false; !last;) {
    CQSMIIBuf& out = client.Connection().GetSendBuffer();
    out.Clear();
    out.StartCommand(CMD_READ_FILE, true);
    out.WriteBool(true);
    client.Connection().Transact();
    CQSMIIBuf& in = client.Connection().GetReceiveBuffer();
    uint32_t word = 1;
    static uint8_t block[16384];
    int32_t length = 0;
    if (in.ReadRawUInt32(word) != 0 || word != 0 || in.ReadBool(last) != 0 ||
        in.ReadBlock(block, length, sizeof block) != 0)
      return false;
    data.append(reinterpret_cast<char*>(block), static_cast<size_t>(length));
  }
  CQSMIIBuf& out = client.Connection().GetSendBuffer();
  out.Clear();
  out.StartCommand(CMD_CLOSE_FILE, true);
  client.Connection().Transact();
  uint32_t word = 1;
  return client.Connection().GetReceiveBuffer().ReadRawUInt32(word) == 0 && word == 0;
}

class PortServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(m_server.Port(WAIT_PORT_USER), 0);
    ASSERT_TRUE(m_server.Globals().SetNewSetup(TreeWithOperators()));
    ASSERT_TRUE(WaitUntil([&] {
      // The setup's users are read under the setup lock, as the server reads them.
      CAutoMultiLock lock(m_server.Globals().GetSetupLock());
      CGeneralUser* user = m_server.Globals().FindUser("bob");
      if (user != nullptr) user->Release();
      return user != nullptr && !m_server.Globals().IsSetupUpdatePending();
    }));
  }

  // Logs the user in from `count` clients at once; returns how many got in.
  int32_t ConcurrentLogins(const char* name, int32_t count, std::vector<std::unique_ptr<CClient>>& clients) {
    const std::string digest = Digest(name);
    for (int32_t i = 0; i < count; ++i) clients.push_back(std::make_unique<CClient>(m_server.Port(WAIT_PORT_USER)));
    std::atomic<int32_t> in{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto& client : clients) {
      threads.emplace_back([&, c = client.get()] {
        while (!go.load()) std::this_thread::yield();
        if (c->Login(name, digest.c_str()) == 0) in.fetch_add(1);
      });
    }
    go.store(true);
    for (std::thread& t : threads) t.join();
    return in.load();
  }

  std::string StoredPassword(const char* name) {
    CAutoMultiLock lock(m_server.Globals().GetSetupLock());
    CGeneralUser* user = m_server.Globals().FindUser(name);
    if (user == nullptr) return "";
    std::string password = user->GetPassword();
    user->Release();
    return password;
  }

  CPortServer m_server;
};

TEST_F(PortServerTest, OnlyOneOfConcurrentLoginsOfAUserGetsIn) {
  std::vector<std::unique_ptr<CClient>> clients;
  EXPECT_EQ(ConcurrentLogins("bob", 8, clients), 1);
}

TEST_F(PortServerTest, TheSeveralLoginsRightLetsAllConcurrentLoginsIn) {
  std::vector<std::unique_ptr<CClient>> clients;
  EXPECT_EQ(ConcurrentLogins("fred", 8, clients), 8);
  EXPECT_TRUE(WaitUntil([] { return CountClients(GetUserPortClients()) == 8; }));
}

TEST_F(PortServerTest, ALoggedOutUserMayLogInAgainAndItsEntryEnds) {
  const std::string digest = Digest("bob");
  int32_t session = 0;
  {
    CClient first(m_server.Port(WAIT_PORT_USER));
    ASSERT_EQ(first.Login("bob", digest.c_str()), 0);
    session = first.Session();
    CClient back(m_server.Port(WAIT_PORT_USER_MESSAGE));
    ASSERT_EQ(back.BackChannelLogin(first.Key(), first.Session()), 0);
    CClientRecordHold record;
    ASSERT_TRUE(WaitUntil([&] { return FindClient(GetUserPortClients(), record, session); }));
    EXPECT_EQ(record->GetUserId(), 10);
    EXPECT_TRUE(WaitUntil([&] { return record->GetBackChannelId() != 0; }));
  }
  // Both connections closed: the session and its back channel end.
  EXPECT_TRUE(WaitUntil([] { return GetSessionThreadCount() == 0; }));
  CClientRecordHold record;
  EXPECT_FALSE(FindClient(GetUserPortClients(), record, session));
  CClient again(m_server.Port(WAIT_PORT_USER));
  EXPECT_EQ(again.Login("bob", digest.c_str()), 0);
}

TEST_F(PortServerTest, ASetupStoreWhileAnUpdateIsPendingIsRefused) {
  CClient setup(m_server.Port(WAIT_PORT_SETUP));
  ASSERT_EQ(setup.Login("Sysadmin", session_test::kDefaultDigest), 0);

  // An update that waits for the setup lock stays pending.
  m_server.Globals().GetSetupLock().LockShared();
  ASSERT_TRUE(m_server.Globals().SetNewSetup(TreeWithOperators()));
  CQSMIIBuf& out = setup.Connection().GetSendBuffer();
  out.Clear();
  out.StartCommand(CMD_OPEN_FILE, true);
  out.WriteBool(false);
  out.WriteText("new.set");
  setup.Connection().Transact();
  CCMD_Connect2_Result answer;
  const int32_t status = answer.Read(setup.Connection());
  m_server.Globals().GetSetupLock().UnlockShared();

  EXPECT_EQ(status, RESULT_ERROR_REPLY);
  EXPECT_STREQ(answer.m_message.Text(), "SETUP UPDATE PENDING");
  EXPECT_TRUE(WaitUntil([&] { return !m_server.Globals().IsSetupUpdatePending(); }));
}

TEST_F(PortServerTest, ADeviceClientReadsOnlyItsOwnPartOfTheSetup) {
  CClient io(m_server.Port(WAIT_PORT_DEVICE));
  ASSERT_EQ(io.Login("io1", StoredPassword("io1").c_str()), 0);
  std::string text;
  ASSERT_EQ(OpenFile(io, true, text), 0);
  std::string data;
  ASSERT_TRUE(ReadFile(io, data));
  TRegMemoryStream stream(data);
  TQsmRegistry part(CServerSetupObject::kRootName, stream);
  EXPECT_NE(part.OpenKeyPath("Clients/TaviIO/io1"), nullptr);
  EXPECT_EQ(part.OpenKeyPath("Clients/TaviIO/io2"), nullptr) << "no other client's part";
  EXPECT_EQ(part.OpenKeyPath("Users"), nullptr);

  EXPECT_EQ(OpenFile(io, false, text), RESULT_ERROR_REPLY);
  EXPECT_EQ(text, "COULD NOT CREATE FILE");
}

TEST_F(PortServerTest, DevicePortRefusalsOfLoginAndDownload) {
  CClient off(m_server.Port(WAIT_PORT_DEVICE));
  EXPECT_EQ(off.Login("io2", StoredPassword("io2").c_str()), 6) << "a deactivated client";
  CClient user_port(m_server.Port(WAIT_PORT_USER));
  EXPECT_EQ(user_port.Login("dave", Digest("dave").c_str()), -1) << "ACCESS DENIED carries code 0";
  EXPECT_EQ(user_port.Session(), 0);

  CClient dave(m_server.Port(WAIT_PORT_DEVICE));
  ASSERT_EQ(dave.Login("dave", Digest("dave").c_str()), 0);
  EXPECT_NE(dave.Session(), 0);
  std::string text;
  EXPECT_EQ(OpenFile(dave, true, text), RESULT_ERROR_REPLY);
  EXPECT_EQ(text, "COULD NOT OPEN FILE") << "an operator has no client part";
}

// One telegram from a back channel: its command id, or 0 when none came in time.
uint32_t NextTelegram(CClient& back, int32_t seconds) {
  bool timed_out = false;
  back.Connection().ReceiveTimeout(seconds, timed_out);
  if (timed_out) return 0;
  uint32_t word = 0;
  back.Connection().GetReceiveBuffer().ReadRawUInt32(word);
  return word;
}

TEST_F(PortServerTest, EachBackChannelSendsTheMessagesItsPortCarries) {
  CClient user(m_server.Port(WAIT_PORT_USER));
  ASSERT_EQ(user.Login("fred", Digest("fred").c_str()), 0);
  CClient user_back(m_server.Port(WAIT_PORT_USER_MESSAGE));
  ASSERT_EQ(user_back.BackChannelLogin(user.Key(), user.Session()), 0);
  CClient setup(m_server.Port(WAIT_PORT_SETUP));
  ASSERT_EQ(setup.Login("Sysadmin", session_test::kDefaultDigest), 0);
  CClient setup_back(m_server.Port(WAIT_PORT_SETUP_MESSAGE));
  ASSERT_EQ(setup_back.BackChannelLogin(setup.Key(), setup.Session()), 0);
  CMQList& queues = GetMQList();
  ASSERT_TRUE(WaitUntil([&] { return queues.Count() == 2; }));

  // An action: the user port sends it with the recipient it was queued with.
  auto* addressed = new TaviAPI_Namespace::CActSystemStarted;
  addressed->SetRecipient(77);
  queues.SendToAll(addressed);
  ASSERT_EQ(NextTelegram(user_back, 5), CMD_TAVIACTION);
  CCMD_TaviAction action;
  ASSERT_EQ(action.Read(user_back.Connection().GetReceiveBuffer()), 0);
  EXPECT_EQ(action.GetMessage()->GetRecipient(), 77);

  // A state answer: both ports send it, with its query handle.
  auto* answer = new TaviAPI_Namespace::CSAThresholdInfo(0, 1, 2, 3, 4, 5);
  answer->SetQueryHandle(4242);
  queues.SendToAll(answer);
  ASSERT_EQ(NextTelegram(setup_back, 5), CMD_TAVISTATEANSWER) << "the setup port consumed the action silently";
  int64_t handle = 0;
  EXPECT_EQ(setup_back.Connection().GetReceiveBuffer().ReadInt64(handle), 0);
  EXPECT_EQ(handle, 4242);
  ASSERT_EQ(NextTelegram(user_back, 5), CMD_TAVISTATEANSWER);

  // The setup-changed notice goes to every port.
  auto* changed = new TaviAPI_Namespace::CCommandSetupChanged;
  queues.SendToAll(changed);
  EXPECT_EQ(NextTelegram(user_back, 5), CMD_SETUPMODIFIED);
  EXPECT_EQ(NextTelegram(setup_back, 5), CMD_SETUPMODIFIED);
}

// Two setup logins that overlap: the one whose connect request came first gets
// in, the other is refused with the port's code, also though neither had
// finished its login when the second asked. The port is free again afterwards.
TEST_F(PortServerTest, OverlappingSetupLoginsAdmitOnlyTheFirst) {
  {
    CClient first(m_server.Port(WAIT_PORT_SETUP));
    CClient second(m_server.Port(WAIT_PORT_SETUP));
    ASSERT_EQ(first.AskToLogIn("Sysadmin"), 0);
    ASSERT_EQ(second.AskToLogIn("Sysadmin"), 0) << "a refused client is led on to its connect telegram";
    EXPECT_EQ(second.Answer(session_test::kDefaultDigest), LOGIN_ERROR_REFUSED_BY_PORT);
    EXPECT_EQ(first.Answer(session_test::kDefaultDigest), 0);
  }
  EXPECT_TRUE(WaitUntil([&] {
    CClient again(m_server.Port(WAIT_PORT_SETUP));
    return again.Login("Sysadmin", session_test::kDefaultDigest) == 0;
  }));
}

// A session's key opens only the back channel of the session's own port: a setup
// login must not receive the actions that the user port's back channel carries.
TEST_F(PortServerTest, BackChannelOnlyOnTheSessionsOwnPort) {
  CClient setup(m_server.Port(WAIT_PORT_SETUP));
  ASSERT_EQ(setup.Login("Sysadmin", session_test::kDefaultDigest), 0);
  for (int32_t port : {WAIT_PORT_USER_MESSAGE, WAIT_PORT_DEVICE_MESSAGE}) {
    CClient stranger(m_server.Port(port));
    EXPECT_EQ(stranger.BackChannelLogin(setup.Key(), setup.Session()), RESULT_ERROR_REPLY) << "port " << port;
  }
  CClient own(m_server.Port(WAIT_PORT_SETUP_MESSAGE));
  EXPECT_EQ(own.BackChannelLogin(setup.Key(), setup.Session()), 0) << "the refusals did not use up the claim";
}

// The tag of the next action telegram on a back channel, or -1 when none came in time.
int64_t NextTag(CClient& back, int32_t seconds = 5) {
  if (NextTelegram(back, seconds) != CMD_TAVIACTION) return -1;
  CCMD_TaviAction action;
  if (action.Read(back.Connection().GetReceiveBuffer()) != 0) return -1;
  return action.GetMessage()->GetRecipient();
}

// Logs `count` sessions of fred in with their back channels; their session ids.
std::vector<TSessionID> LogInWithBackChannels(CPortServer& server, int32_t count,
                                              std::vector<std::unique_ptr<CClient>>& clients,
                                              std::vector<std::unique_ptr<CClient>>& backs) {
  const std::string digest = Digest("fred");
  for (int32_t i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<CClient>(server.Port(WAIT_PORT_USER)));
    EXPECT_EQ(clients.back()->Login("fred", digest.c_str()), 0);
    backs.push_back(std::make_unique<CClient>(server.Port(WAIT_PORT_USER_MESSAGE)));
    EXPECT_EQ(backs.back()->BackChannelLogin(clients.back()->Key(), clients.back()->Session()), 0);
  }
  std::vector<TSessionID> sessions;
  EXPECT_TRUE(WaitUntil([&] { return GetMQList().Count() == count; }));
  for (const CMQList::TQueueStatistics& queue : GetMQList().GetQueueStatistics()) sessions.push_back(queue.Session);
  return sessions;
}

// A task that keeps its sender thread until it is let go.
class CHoldingTask final : public CSenderTask {
 public:
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::atomic<int32_t> refs{0};

 protected:
  void OnWake() override {
    holding.store(true);
    while (!release.load()) std::this_thread::yield();
    Leave();
  }
  void OnSocket(uint32_t) override {}
  void OnDeadline() override {}
  void OnPoolStop() override { Leave(); }
  void TaskAddRef() override { refs.fetch_add(1); }
  void TaskRelease() override { refs.fetch_sub(1); }
};

// Every sender thread of the pool held by a task of the test until Release.
class CHeldSenders {
 public:
  explicit CHeldSenders(CSenderPool& pool) {
    for (int32_t i = 0; i < pool.ThreadCount(); ++i) {
      m_tasks.push_back(std::make_unique<CHoldingTask>());
      EXPECT_TRUE(pool.AdoptOn(*m_tasks.back(), i));
    }
    for (auto& task : m_tasks) EXPECT_TRUE(WaitUntil([&] { return task->holding.load(); }));
  }
  ~CHeldSenders() { Release(); }
  void Release() {
    for (auto& task : m_tasks) task->release.store(true);
    for (auto& task : m_tasks) EXPECT_TRUE(WaitUntil([&] { return task->refs.load() == 0; }));
  }

 private:
  std::vector<std::unique_ptr<CHoldingTask>> m_tasks;
};

// Sends `count` actions to the session, tagged first, first + 1, ... in their
// recipients, under one deferral whose flush has more to do (idle false) or
// nothing else.
void SendTagged(CMQList& queues, TSessionID session, int64_t first, int32_t count, bool idle) {
  CMQList::CDeferredSignals deferral(queues);
  for (int32_t i = 0; i < count; ++i) {
    auto* action = new TaviAPI_Namespace::CActSystemStarted;
    action->SetRecipient(first + i);
    queues.SendTo(action, session);
  }
  deferral.Flush(idle);
}

// While the channel's sender thread cannot run, a flush hands the queue to it
// (a busy flush, or one with more than a flush writes); a later flush with
// nothing else to do finds the wake-up on its way and the channel idle, and
// writes the oldest of what waits itself, in order, up to what one serve
// takes. The sender thread sends the rest once it runs, nothing twice, and the
// channel serves on.
TEST_F(PortServerTest, AnIdleFlushWritesWhatWaitsForASenderThreadThatHasNotRun) {
  const struct {
    const char* name;
    int32_t handed;   // actions of the flush that hands the queue over
    bool handedIdle;  // that flush has nothing else to do
  } cases[] = {
      {"one action, busy flush", 1, false},
      {"forty actions, busy flush", 40, false},
      {"forty actions, idle flush", 40, true},
  };
  std::vector<std::unique_ptr<CClient>> clients, backs;
  const std::vector<TSessionID> sessions = LogInWithBackChannels(m_server, 1, clients, backs);
  ASSERT_EQ(sessions.size(), 1u);
  CMQList& queues = GetMQList();
  CClient& back = *backs[0];
  int64_t tag = 1;
  SendTagged(queues, sessions[0], tag, 1, true);
  ASSERT_EQ(NextTag(back), tag++) << "the channel stands";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t first = tag;
    const int64_t inline_end = first + std::min<int64_t>(c.handed + 1, CBlockMessageQueue::kServeAtMost);
    {
      CHeldSenders held(m_server.Senders());
      SendTagged(queues, sessions[0], tag, c.handed, c.handedIdle);
      tag += c.handed;
      SendTagged(queues, sessions[0], tag++, 1, true);
      for (int64_t expected = first; expected < inline_end; ++expected) {
        ASSERT_EQ(NextTag(back), expected) << "written by the idle flush while the sender thread is held";
      }
      if (inline_end < tag) {
        EXPECT_EQ(NextTag(back, 1), -1) << "the rest waits for the sender thread";
      }
    }
    for (int64_t expected = inline_end; expected < tag; ++expected) ASSERT_EQ(NextTag(back), expected);
    SendTagged(queues, sessions[0], tag, 1, false);
    SendTagged(queues, sessions[0], tag + 1, 1, true);
    EXPECT_EQ(NextTag(back), tag) << "nothing came twice";
    EXPECT_EQ(NextTag(back), tag + 1);
    tag += 2;
  }
}

// A flush with more to do writes itself for one or two receivers of a few
// messages each whose sender threads sleep, instead of waking them; for more
// receivers, or more messages, it wakes them.
TEST_F(PortServerTest, ABusyFlushForFewReceiversWritesWhenTheirSenderThreadsSleep) {
  std::vector<std::unique_ptr<CClient>> clients, backs;
  const std::vector<TSessionID> sessions = LogInWithBackChannels(m_server, 3, clients, backs);
  ASSERT_EQ(sessions.size(), 3u);
  CMQList& queues = GetMQList();
  CSenderPool& pool = m_server.Senders();
  const auto allAsleep = [&] {
    for (int32_t i = 0; i < pool.ThreadCount(); ++i) {
      if (!pool.IsSleeping(i)) return false;
    }
    return true;
  };
  int64_t tag = 1;
  for (size_t c = 0; c < sessions.size(); ++c) {
    SendTagged(queues, sessions[c], tag, 1, true);
    ASSERT_EQ(NextTag(*backs[c]), tag++) << "the channel stands";
  }
  const struct {
    size_t receivers;
    int32_t actions;
    bool inlined;
  } cases[] = {{1, 1, true}, {1, 4, true}, {2, 4, true}, {3, 1, false}, {1, 5, false}, {2, 20, false}};
  for (const auto& c : cases) {
    const size_t receivers = c.receivers;
    SCOPED_TRACE(testing::Message() << receivers << " receivers, " << c.actions << " actions");
    ASSERT_TRUE(WaitUntil(allAsleep));
    const uint64_t kicks = pool.KickCount();
    const int64_t first = tag;
    {
      CMQList::CDeferredSignals deferral(queues);
      for (int32_t i = 0; i < c.actions; ++i, ++tag) {
        for (size_t c = 0; c < receivers; ++c) {
          auto* action = new TaviAPI_Namespace::CActSystemStarted;
          action->SetRecipient(tag);
          queues.SendTo(action, sessions[c]);
        }
      }
      deferral.Flush(false);
      if (c.inlined) {
        EXPECT_EQ(pool.KickCount(), kicks) << "no sender thread was woken";
      } else {
        EXPECT_GT(pool.KickCount(), kicks) << "the sender threads were woken";
      }
    }
    for (size_t c = 0; c < receivers; ++c) {
      for (int64_t expected = first; expected < tag; ++expected) ASSERT_EQ(NextTag(*backs[c]), expected);
    }
  }
}

// Many threads flush to the same channels at once, idle or busy, in groups,
// while the sender threads serve them too: each client gets every action once,
// and each thread's actions in the order that thread sent them.
TEST_F(PortServerTest, FlushesOfManyThreadsKeepEachClientsOrder) {
  constexpr int32_t kClients = 4;
  constexpr int32_t kThreads = 6;
  constexpr int32_t kPerThread = 1500;
  std::vector<std::unique_ptr<CClient>> clients, backs;
  const std::vector<TSessionID> sessions = LogInWithBackChannels(m_server, kClients, clients, backs);
  ASSERT_EQ(sessions.size(), static_cast<size_t>(kClients));
  CMQList& queues = GetMQList();

  // Each client reads on its own thread; one reads slowly, so that its socket
  // fills and its channel goes on with the sender thread.
  std::vector<std::vector<int64_t>> got(kClients);
  std::vector<std::atomic<int64_t>> received(kClients);
  std::atomic<int64_t> sent{0};
  std::vector<std::thread> readers;
  for (int32_t c = 0; c < kClients; ++c) {
    readers.emplace_back([&, c] {
      while (got[c].size() < static_cast<size_t>(kThreads * kPerThread)) {
        const int64_t tag = NextTag(*backs[c], 10);
        if (tag < 0) return;
        got[c].push_back(tag);
        received[c].store(static_cast<int64_t>(got[c].size()));
        if (c == 0 && got[c].size() % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  // The senders stay at most this far ahead of the slowest client, well
  // below the 5000 a queue holds: a sender thread that a loaded machine
  // leaves waiting must not cost messages.
  constexpr int64_t kAhead = 1000;
  const auto behind = [&] {
    int64_t slowest = kThreads * kPerThread;
    for (const auto& count : received) slowest = std::min(slowest, count.load());
    return sent.load() - slowest;
  };
  std::vector<std::thread> senders;
  for (int32_t t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      std::mt19937 random(static_cast<uint32_t>(t));
      for (int32_t i = 0; i < kPerThread;) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (behind() > kAhead && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        // A group of actions under one deferral, flushed idle or busy.
        const int32_t group = 1 + static_cast<int32_t>(random() % 6);
        sent.fetch_add(group);
        CMQList::CDeferredSignals deferral(queues);
        for (int32_t g = 0; g < group && i < kPerThread; ++g, ++i) {
          for (TSessionID session : sessions) {
            auto* action = new TaviAPI_Namespace::CActSystemStarted;
            action->SetRecipient(static_cast<int64_t>(t) * 1000000 + i);
            queues.SendTo(action, session);
          }
        }
        deferral.Flush(random() % 4 != 0);
      }
    });
  }
  for (std::thread& thread : senders) thread.join();
  for (std::thread& thread : readers) thread.join();
  for (int32_t c = 0; c < kClients; ++c) {
    ASSERT_EQ(got[c].size(), static_cast<size_t>(kThreads * kPerThread)) << "client " << c;
    std::map<int64_t, int64_t> next;  // per sending thread, the next index expected
    for (int64_t tag : got[c]) {
      const int64_t thread = tag / 1000000;
      ASSERT_EQ(tag % 1000000, next[thread]) << "client " << c << ", thread " << thread;
      ++next[thread];
    }
  }
  for (const CMQList::TQueueStatistics& queue : queues.GetQueueStatistics()) EXPECT_EQ(queue.Trashed, 0);
}

}  // namespace
