// The foreign-product bridges: the callbacks on the dispatcher's queue, the
// server lists, the forwarding on the road, the failover query, the start
// and stop of the callbacks (with the recording bridge's stand-in and a
// platform bridge library that records its calls).
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dispatch_fixture.h"
#include "messages/foreign_action_library.h"
#include "messages/foreign_actions.h"
#include "mrv_actions.h"
#include "server/bridges/redirect_resources.h"
#include "server/dispatch/foreign_bridges.h"
#include "server/dispatch/plavik_bridge.h"
#include "server/udp/udp_status_lists.h"
#include "setupmodel/server_list_setup.h"
#include "tavi_mrv.h"

namespace dispatch_test {
namespace {


// The recording platform library's test hooks.
struct FakePlavik {
  FakePlavik() {
    module = dlopen(FAKE_PLAVIK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    calls = reinterpret_cast<int32_t (*)(char*, int32_t)>(dlsym(module, "FakePlavik_Calls"));
    clear = reinterpret_cast<void (*)()>(dlsym(module, "FakePlavik_Clear"));
    connection = reinterpret_cast<void (*)(const char*, int32_t)>(dlsym(module, "FakePlavik_RaiseConnection"));
    warning = reinterpret_cast<void (*)(int32_t, const char*)>(dlsym(module, "FakePlavik_RaiseWarning"));
    error = reinterpret_cast<void (*)(int32_t, const char*)>(dlsym(module, "FakePlavik_RaiseError"));
    event_states = reinterpret_cast<void (*)(int32_t, const void*)>(dlsym(module, "FakePlavik_RaiseEventStates"));
  }
  std::string Calls() const {
    std::string text(static_cast<size_t>(calls(nullptr, 0)) + 1, '\0');
    text.resize(static_cast<size_t>(calls(text.data(), static_cast<int32_t>(text.size()))));
    return text;
  }
  void* module;
  int32_t (*calls)(char*, int32_t);
  void (*clear)();
  void (*connection)(const char*, int32_t);
  void (*warning)(int32_t, const char*);
  void (*error)(int32_t, const char*);
  void (*event_states)(int32_t, const void*);
};

std::string MrvCalls() {
  std::string text(static_cast<size_t>(TaviMrvTest_Calls(nullptr, 0)) + 1, '\0');
  text.resize(static_cast<size_t>(TaviMrvTest_Calls(text.data(), static_cast<int32_t>(text.size()))));
  return text;
}

std::string MrvSettings() {
  std::string text(static_cast<size_t>(TaviMrvTest_Settings(nullptr, 0)) + 1, '\0');
  text.resize(static_cast<size_t>(TaviMrvTest_Settings(text.data(), static_cast<int32_t>(text.size()))));
  return text;
}

// The binary form of a stand-in action (code 12: a number and a text).
std::string MrvBinary(int32_t code, std::vector<int32_t> values) {
  MRVACTIONHANDLE handle = MrvActTest_Create(code, values.data(), static_cast<int32_t>(values.size()));
  char buffer[256];
  int32_t written = 0;
  EXPECT_TRUE(MrvAct_StoreToBinBuffer(handle, buffer, sizeof buffer, &written));
  MrvAct_CloseHandle(handle);
  return std::string(buffer, static_cast<size_t>(written));
}

struct DistributedFrame {
  std::string Server;
  std::string Bytes;
};

std::vector<DistributedFrame> Distributed() {
  std::vector<DistributedFrame> frames;
  char server[64];
  char bytes[4096];
  for (int32_t i = 0;; ++i) {
    const int32_t n = TaviMrvTest_Distributed(i, server, sizeof server, bytes, sizeof bytes);
    if (n < 0) break;
    frames.push_back({server, std::string(bytes, static_cast<size_t>(n))});
  }
  return frames;
}

class ForeignBridges : public testing::Test {
 protected:
  ForeignBridges() {
    g_ServerOptions.ResetToDefaults();
    static const bool loaded = PlavikBridge().Load(FAKE_PLAVIK_LIBRARY);
    EXPECT_TRUE(loaded);
    GetUDPServerInformation().SetMaster(true);
    Operator = H.Setup.UserList.Add(new TestUser(kOperator, USER_KIND_OPERATOR, "Op"));
    Session = std::make_unique<TestSession>(Operator);
    Fake.clear();
    TaviMrvTest_Clear();
    H.Thread().StartForeignBridges();
  }
  ~ForeignBridges() override {
    H.Thread().StopForeignBridges();
    GetUDPServerInformation().SetMaster(true);
  }

  // What the operator received after the dispatcher ran its queues.
  std::vector<std::string> Received() {
    H.RunQueued();
    return Session->Take();
  }

  FakePlavik Fake;
  DispatcherHarness H;
  TestUser* Operator;
  std::unique_ptr<TestSession> Session;
};

TEST_F(ForeignBridges, CallbacksBecomeActionsOnTheNormalQueue) {
  GetUDPMrvServerList().Rebuild({"rec1"});
  GetUDPPlavikServerList().Rebuild({"plx1"});
  struct Case {
    std::function<void()> raise;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {[&] { Fake.warning(7, "x"); }, {"SystemWarning(0,24000,7,\"x\")"}},
      {[&] { Fake.error(8, "broken"); }, {"SystemError(0,24000,8,\"broken\")"}},
      {[] { TaviMrvTest_RaiseWarning(1, "connect to rec1 failed"); },
       {"SystemWarning(0,23000,1,\"connect to rec1 failed\")"}},
      {[] { TaviMrvTest_RaiseError(2, nullptr); }, {"SystemError(0,23000,2,\"\")"}},
      {[] { TaviMrvTest_RaiseConnection("rec1", 2); }, {"MirraneServerConnected(\"rec1\")"}},
      {[] { TaviMrvTest_RaiseConnection("rec1", 1); }, {"MirraneServerConnectionFailed(\"rec1\")"}},
      {[] { TaviMrvTest_RaiseConnection("rec1", 0); }, {"MirraneServerDisconnected(\"rec1\")"}},
      {[] { TaviMrvTest_RaiseConnection(nullptr, 1); }, {"MirraneServerConnectionFailed(\"\")"}},
      {[] { TaviMrvTest_RaiseConnection("rec1", 3); }, {}},
      {[&] { Fake.connection("plx1", 2); }, {"PlavikServerConnected(\"plx1\")"}},
      {[&] { Fake.connection("plx1", 1); }, {"PlavikServerConnectionFailed(\"plx1\")"}},
      {[&] { Fake.connection("plx1", 0); }, {"PlavikServerDisconnected(\"plx1\")"}},
  };
  for (const Case& c : cases) {
    c.raise();
    EXPECT_EQ(Received(), c.expected) << (c.expected.empty() ? "unknown state" : c.expected[0]);
  }
}

TEST_F(ForeignBridges, ConnectionStatesMarkTheServerLists) {
  GetUDPMrvServerList().Rebuild({"rec1", "rec2"});
  GetUDPPlavikServerList().Rebuild({"plx1"});
  auto states = [](const std::vector<CCMD_TaviUDPServerSpecialClientInfo>& list) {
    std::vector<int32_t> out;
    for (const auto& entry : list) out.push_back(entry.State);
    return out;
  };
  TaviMrvTest_RaiseConnection("rec2", 2);
  Fake.connection("plx1", 2);
  EXPECT_EQ(states(GetUDPMrvServerList().Copy()), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(states(GetUDPPlavikServerList().Copy()), (std::vector<int32_t>{1}));
  TaviMrvTest_RaiseConnection("rec2", 1);  // a failed attempt leaves the state
  EXPECT_EQ(states(GetUDPMrvServerList().Copy()), (std::vector<int32_t>{0, 1}));
  TaviMrvTest_RaiseConnection("rec2", 0);
  Fake.connection("plx1", 0);
  EXPECT_EQ(states(GetUDPMrvServerList().Copy()), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(states(GetUDPPlavikServerList().Copy()), (std::vector<int32_t>{0}));
  Received();
}

TEST_F(ForeignBridges, AReceivedActionIsWrappedAndNotSentBack) {
  const std::string bytes = MrvBinary(12, {5, 0});
  TaviMrvTest_RaiseAction("rec1", bytes.data(), static_cast<int32_t>(bytes.size()), 0);
  const std::vector<std::string> got = Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].rfind("MrvAction(\"rec1\",", 0), 0u) << got[0];
  EXPECT_TRUE(Distributed().empty()) << "an action from a named server goes back to nobody";

  // Without a name it is for every server: the master sends it on.
  TaviMrvTest_RaiseAction(nullptr, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
  ASSERT_EQ(Received().size(), 1u);
  const std::vector<DistributedFrame> frames = Distributed();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Server, "");
  EXPECT_EQ(frames[0].Bytes, bytes);
}

TEST_F(ForeignBridges, ReceivedActionsPassTheBackTablesWhileBackRedirectionIsOn) {
  RedirectResources().SetRedirection(TRedirectResources::KIND_OUTPUT_CONTACT, 5, 7);
  const std::string bytes = MrvBinary(40, {7, 1});  // SetDigitalOutput on output contact 7
  TaviMrvTest_RaiseAction("rec1", bytes.data(), static_cast<int32_t>(bytes.size()), 0);
  std::vector<std::string> got = Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("SetDigitalOutput(5,1)"), std::string::npos) << got[0];
  g_ServerOptions.BackRedirection.store(false);
  TaviMrvTest_RaiseAction("rec1", bytes.data(), static_cast<int32_t>(bytes.size()), 0);
  got = Received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("SetDigitalOutput(7,1)"), std::string::npos) << got[0];
  RedirectResources().SetRedirection(TRedirectResources::KIND_OUTPUT_CONTACT, 0, 0);
}

TEST_F(ForeignBridges, DroppedActionBuffers) {
  const std::string lost = MrvBinary(7, {});
  const std::string other = MrvBinary(12, {1, 0});
  LogCapture log;
  TaviMrvTest_RaiseAction("rec1", lost.data(), static_cast<int32_t>(lost.size()), 1);
  EXPECT_TRUE(Received().empty()) << "code 7 with the flag is dropped";
  TaviMrvTest_RaiseAction("rec1", other.data(), static_cast<int32_t>(other.size()), 1);
  EXPECT_EQ(Received().size(), 1u) << "the flag drops only code 7";
  TaviMrvTest_RaiseAction("rec1", lost.data(), static_cast<int32_t>(lost.size()), 0);
  EXPECT_EQ(Received().size(), 1u) << "code 7 without the flag is kept";
  TaviMrvTest_RaiseAction("rec1", "\x01\x02", 2, 0);
  EXPECT_TRUE(Received().empty()) << "bytes the library cannot read";
  const std::string huge(kForeignBufferLimit + 1, '\0');
  TaviMrvTest_RaiseAction("rec1", other.data(), 0, 0);
  TaviMrvTest_RaiseAction("rec1", huge.data(), static_cast<int32_t>(huge.size()), 0);
  EXPECT_TRUE(Received().empty());
  const std::string text = log.Text();
  EXPECT_NE(text.find("TaviMrv: action of 0 bytes dropped"), std::string::npos) << text;
  EXPECT_NE(text.find("TaviMrv: action of 1048577 bytes dropped"), std::string::npos) << text;
}

TEST_F(ForeignBridges, EventStatesGoToTheConditionEngine) {
  const int32_t states[4] = {1, 2, 3, 4};
  TaviMrvTest_RaiseEventStates(2, states);
  Fake.event_states(1, states);
  TaviMrvTest_RaiseEventStates(0, states);
  LogCapture log;
  Fake.event_states(kForeignEventStateLimit + 1, states);
  EXPECT_NE(log.Text().find("TaviPlavik: 10001 event states dropped"), std::string::npos);
  std::lock_guard<std::mutex> lock(H.Services.EventStateLock);
  EXPECT_EQ(H.Services.EventStates, (std::vector<std::pair<bool, int32_t>>{{false, 2}, {true, 1}}));
}

TEST_F(ForeignBridges, OperatorActionsAreForwardedOnlyByTheMaster) {
  const std::string bytes = MrvBinary(12, {9, 0});
  auto send = [&] {
    MRVACTIONHANDLE handle = MrvAct_CreateFromBinBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), 1, nullptr);
    auto* action = new CActMrvAction("rec1", handle, true);
    action->SetSender(kOperator);
    H.Handle(action);
  };
  send();
  std::vector<DistributedFrame> frames = Distributed();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Server, "rec1");
  EXPECT_EQ(frames[0].Bytes, bytes);

  GetUDPServerInformation().SetMaster(false);
  TaviMrvTest_Clear();
  send();
  EXPECT_TRUE(Distributed().empty());
  EXPECT_EQ(Session->Take().size(), 2u) << "carried out all the same";
}

TEST_F(ForeignBridges, ServerListsOfTheSetup) {
  TTaviPlavikServerSetupObject none;
  TTaviPlavikServerSetupEntry off;
  off.Alias = "plx0";
  off.Enabled = false;
  none.Servers.push_back(off);
  none.Apply();
  EXPECT_NE(Fake.Calls().find("SetConnectionList null 0\n"), std::string::npos) << Fake.Calls();

  TTaviPlavikServerSetupObject platform;
  TTaviPlavikServerSetupEntry on;
  on.Alias = "plx1";
  on.Host = "10.0.0.1:9";
  on.User = "u";
  on.Password = "M1:cA==";
  on.DeactivateEcho = true;
  platform.Servers = {off, on};
  Fake.clear();
  platform.Apply();
  EXPECT_EQ(Fake.Calls(), "SetConnectionList list 1 plx1|10.0.0.1:9|u|M1:cA==|0|1|0|0\n");

  TTaviMrvServerSetupObject recording;
  recording.FailoverActive = true;
  recording.DialUpActions = {30, 4, 17};
  recording.DialUpCPADays[1].fill(false);
  recording.DialUpCPADays[1][0] = true;
  recording.DialUpCPADays[1][3] = true;
  TTaviMrvServerSetupEntry direct;
  direct.Alias = "rec1";
  direct.Host = "127.0.0.1:1";
  direct.User = "user";
  direct.Password = "M1:cA==";
  TTaviMrvServerSetupEntry dial = direct;
  dial.Alias = "dial1";
  dial.DialUpConnection = true;
  TTaviMrvServerSetupEntry disabled = direct;
  disabled.Alias = "rec0";
  disabled.Enabled = false;
  recording.Servers = {disabled, dial, direct};
  recording.Apply();
  EXPECT_EQ(MrvSettings(),
            "rec1|127.0.0.1:1|user|M1:cA==|0|0|0|0|0|1|10|0|16777215|0|2419200\n"
            "dial-up settings codes 4,17,30 | 3 5 100 300 5000 70 16777215 9 16777215 16777215 16777215 16777215 16777215 0\n"
            "dial-up dial1|127.0.0.1:1|user|M1:cA==|0|0|0|1|0|1|10|0|16777215|0|2419200\n"
            "failover 1\n");

  TTaviMrvServerSetupObject empty;
  empty.Apply();
  EXPECT_EQ(MrvSettings(), "dial-up settings codes | 0 5 100 300 5000 70 16777215 16777215 16777215 16777215 16777215 16777215 16777215 0\n"
            "failover 0\n");
}

TEST_F(ForeignBridges, FailoverQuery) {
  const TaviMrvServerRecord server{"rec1", "127.0.0.1:1", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  TaviMrv_SetServerList(&server, 1);
  for (int32_t index : {0, 5}) {
    auto* query = new CSQGetIPFailoverInfo(index);
    query->SetSender(kOperator);
    query->SetQueryHandle(40 + index);
    SetReplyAddress(query, Session->Id());
    SetAnswerAddress(query, Session->Id());
    H.Handle(query);
  }
  // The failed connection attempts are reported on the way; only the answers count here.
  std::vector<std::string> answers;
  for (const std::string& text : Session->Take()) {
    if (text[0] == '!') answers.push_back(text);
  }
  EXPECT_EQ(answers, (std::vector<std::string>{
                                 "!IPFailoverInfo(0,\"rec1\",0,1,\"\",\"\",\"\",0,0,\"\",\"\",\"127.0.0.1\",false)",
                                 "!Nothing()"}));
  TaviMrv_SetServerList(nullptr, 0);
}

TEST_F(ForeignBridges, AStoppedBridgePostsNothing) {
  H.Thread().StopForeignBridges();
  Fake.warning(7, "x");
  TaviMrvTest_RaiseConnection("rec1", 2);
  const int32_t states[1] = {1};
  TaviMrvTest_RaiseEventStates(1, states);
  EXPECT_TRUE(Received().empty());
  EXPECT_TRUE(H.Services.EventStates.empty());
  H.Thread().StartForeignBridges();
}

TEST_F(ForeignBridges, PasswordStoredForm) {
  char stored[64];
  ASSERT_TRUE(TaviMrv_PasswordToStoredForm("secret", stored));
  EXPECT_STREQ(stored, "M1:c2VjcmV0");
  char back[64];
  ASSERT_TRUE(TaviMrvTest_RevealPassword(stored, back, sizeof back));
  EXPECT_STREQ(back, "secret");
  EXPECT_TRUE(TaviMrv_PasswordToStoredForm("", stored));
  EXPECT_STREQ(stored, "M1:");
  EXPECT_FALSE(TaviMrv_PasswordToStoredForm(std::string(50, 'p').c_str(), stored)) << "64 bytes are too few";
  EXPECT_STREQ(stored, "");
  EXPECT_FALSE(TaviMrvTest_RevealPassword("secret", back, sizeof back));
  EXPECT_FALSE(TaviMrvTest_RevealPassword("M1:c2Vj*mV0", back, sizeof back));
}

// The whole thread: registration at the start of the loop, and at its end
// the shut-down, the empty lists and the callbacks unregistered in order,
// while a bridge thread keeps raising warnings.
TEST(ForeignBridgeThread, StopUnregistersInOrder) {
  static const bool loaded = PlavikBridge().Load(FAKE_PLAVIK_LIBRARY);
  ASSERT_TRUE(loaded);
  FakePlavik fake;
  DispatcherHarness harness;
  fake.clear();
  TaviMrvTest_Clear();
  ASSERT_TRUE(harness.Thread().StartThread(false, false));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (fake.Calls().find("SetErrorCallback set") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(fake.Calls(),
            "SetConnectionCallback set\nSetActionCallback set\nSetEventStateCallback set\n"
            "SetWarningCallback set\nSetErrorCallback set\n");
  std::atomic<bool> raising{true};
  std::thread bridge([&] {
    while (raising.load()) {
      fake.warning(1, "busy");
      TaviMrvTest_RaiseWarning(1, "busy");
    }
  });
  fake.clear();
  TaviMrvTest_Clear();
  EXPECT_TRUE(harness.Thread().TerminateAndWaitForEnd(5000));
  EXPECT_EQ(fake.Calls(),
            "SetConnectionList null 0\nSetConnectionCallback none\nSetActionCallback none\n"
            "SetEventStateCallback none\nSetWarningCallback none\nSetErrorCallback none\n");
  EXPECT_EQ(MrvCalls(),
            "Shutdown\nSetServerList 0\nSetDialUpSettings 0\nSetConnectionCallback none\nSetActionCallback none\n"
            "SetEventStateCallback none\nSetWarningCallback none\nSetErrorCallback none\n");
  EXPECT_EQ(MrvSettings(), "dial-up settings codes | 0 10 10 10 0 0 0 0 0 0 0 0 0 0\nfailover 0\n");
  raising.store(false);
  bridge.join();
  int32_t count = 0, highest = 0;
  harness.Thread().NormalQueue().GetStatistics(count, highest);
  EXPECT_EQ(count, 0) << "nothing was posted after the end";
}

TEST(PlavikLibrary, AbsentLibraryDoesNothingAndSaysSoOnce) {
  TTaviPlavikBridge bridge;
  LogCapture log;
  EXPECT_FALSE(bridge.Load("/nonexistent/libTaviPlavik.so"));
  bridge.SetConnectionList(nullptr, 0);
  bridge.DistributeAction("x", "a", 1);
  bridge.SetWarningCallback(nullptr, nullptr);
  const std::string text = log.Text();
  const std::string line = "TaviPlavik: libTaviPlavik.so not loaded";
  ASSERT_NE(text.find(line), std::string::npos) << text;
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos) << text;
}

}  // namespace
}  // namespace dispatch_test
