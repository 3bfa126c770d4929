// The OPC callbacks against the real dispatcher thread: item writes turned
// into actions, action texts, logins, writes without logon, and the refusal
// of every callback while there is no dispatcher.
#include <chrono>
#include <thread>

#include "base/md5.h"
#include "base/registry_values.h"
#include "compat/tests/temp_dir.h"
#include "dispatch_fixture.h"
#include "server/bridges/opc/opc_bridge.h"
#include "server/opc_calls.h"

namespace dispatch_test {
namespace {

using opc_bridge::OPCActionTextCallback;
using opc_bridge::OPCUserLoginCallback;
using opc_bridge::OPCWriteItemCallback;

constexpr int64_t kSysadmin = 1;
// Splits into low word 0x3E9 (1001) and high word 0x100 (256), so a callback that lost the high
// word would report a different sender.
constexpr int64_t kWriter = 0x100000003E9;  // both words in use

// Splits an id into the two 32-bit words the callbacks take. The conversion to unsigned comes
// first so that the shift brings in zeros.
OPCUserId IdOf(int64_t id) {
  const auto word = static_cast<uint64_t>(id);
  return OPCUserId{static_cast<uint32_t>(word), static_cast<uint32_t>(word >> 32)};
}

class OPCCallbacks : public testing::Test {
 protected:
  // Only the sysadmin gets a digest here, which is why the login test uses that account; the
  // writer serves as a sender id without logging in.
  OPCCallbacks() {
    Sysadmin = H.Setup.UserList.Add(new TestUser(kSysadmin, USER_KIND_SYSADMIN, "Sysadmin"));
    TMD5Result digest;
    Sysadmin->Digest = MD5Text(digest, "masterkey");
    H.Setup.UserList.Add(new TestUser(kWriter, USER_KIND_OPERATOR, "Writer"));
  }

  // What the callbacks posted into "dispatch normal": text and sender.
  std::vector<std::pair<std::string, int64_t>> Posted() {
    std::vector<std::pair<std::string, int64_t>> got;
    CTaviMessage* message = nullptr;
    // Empties the queue, so each call returns just what was posted since the last one. The text
    // and sender are read before Release, after which the message may be gone.
    while (H.Thread().NormalQueue().GetFirstMessage(message)) {
      got.emplace_back(TextOf(message), message->GetSender());
      message->Release();
    }
    return got;
  }

  // Member order matters: the directory must exist before the registry variable points into it,
  // and both come before the harness so that it is built with the private registry. Destruction
  // runs the other way round.
  compat::testing::TempDir dir_;
  compat::testing::ScopedEnv registry_{"HALCYRA_REGISTRY", dir_ / "registry"};
  DispatcherHarness H;
  TestUser* Sysadmin;
};

// Runs through the writable codes with the values that select different actions. An input value of
// 7 gives the same action as 2, a monitor camera of 0 clears the output instead of switching, and
// -1 starts a cycle or tour with number 0 and an empty name.
TEST_F(OPCCallbacks, ItemWritesBecomeOneActionWithTheWritersId) {
  struct Case {
    uint32_t resource;
    uint32_t code;
    int32_t value;
    const char* action;
  };
  const Case cases[] = {
      {4, OPC_CODE_INPUT_STATE, 0, "InputContact(4,false)"},
      {4, OPC_CODE_INPUT_STATE, 1, "InputContact(4,true)"},
      {4, OPC_CODE_INPUT_STATE, 2, "InputContactSabotage(4)"},
      {4, OPC_CODE_INPUT_STATE, 7, "InputContactSabotage(4)"},
      {6, OPC_CODE_OUTPUT_STATE, 0, "OpenContact(6)"},
      {6, OPC_CODE_OUTPUT_STATE, 1, "CloseContact(6)"},
      {6, OPC_CODE_OUTPUT_STATE, 2, "AlternateContact(6,500,500)"},
      {3, OPC_CODE_MONITOR_CAMERA, 0, "ClearVideoOutput(3)"},
      {3, OPC_CODE_MONITOR_CAMERA, 12, "CrossSwitch(12,3,0)"},
      {3, OPC_CODE_MONITOR_CYCLE, -1, "CameraCycleStart(3,0,\"\")"},
      {3, OPC_CODE_MONITOR_CYCLE, 0, "CameraCycleStop(3)"},
      {3, OPC_CODE_MONITOR_CYCLE, 5, "CameraCycleStart(3,5,\"\")"},
      {2, OPC_CODE_CAMERA_POSITION, -1, "DefaultPosCallUp(2)"},
      {2, OPC_CODE_CAMERA_POSITION, 0, "PrePosCallUp(2,0)"},
      {2, OPC_CODE_CAMERA_POSITION, 9, "PrePosCallUp(2,9)"},
      {2, OPC_CODE_CAMERA_TOUR, -1, "CameraTourStart(2,0,\"\")"},
      {2, OPC_CODE_CAMERA_TOUR, 0, "CameraTourStop(2)"},
      {2, OPC_CODE_CAMERA_TOUR, 3, "CameraTourStart(2,3,\"\")"},
      {2, OPC_CODE_CAMERA_SENSOR, 0, "VSArmed(2,false)"},
      {2, OPC_CODE_CAMERA_SENSOR, 1, "VSArmed(2,true)"},
      {2, OPC_CODE_CAMERA_SENSOR, -1, "VSAlarmExtern(2)"},
  };
  const OPCUserId writer = IdOf(kWriter);
  for (const Case& c : cases) {
    const uint32_t key[2] = {c.resource, c.code};
    const int32_t value[2] = {c.value, 0};
    EXPECT_TRUE(OPCWriteItemCallback(&writer, key, value)) << c.action;
    // Drained inside the loop, so the size check proves one message per write and a failing case
    // does not leak into the next.
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u) << c.action;
    EXPECT_EQ(posted[0].first, c.action);
    EXPECT_EQ(posted[0].second, kWriter) << c.action;
  }
}

// Covers codes that report a state, the system command, an unlisted code and 0. The queue is
// checked once at the end, which is enough because nothing may have been posted by any of them.
TEST_F(OPCCallbacks, CodesThatCannotBeWrittenPostNothing) {
  const OPCUserId writer = IdOf(kWriter);
  for (uint32_t code : {OPC_CODE_CAMERA_SYNC, OPC_CODE_CAMERA_CONTRAST, OPC_CODE_SYSTEM_COMMAND, 0x00200002u, 0u}) {
    const uint32_t key[2] = {1, code};
    const int32_t value[2] = {1, 0};
    EXPECT_FALSE(OPCWriteItemCallback(&writer, key, value)) << std::hex << code;
  }
  EXPECT_TRUE(Posted().empty());
}

TEST_F(OPCCallbacks, ActionTextsPassOnlyAsActions) {
  const OPCUserId writer = IdOf(kWriter);
  EXPECT_TRUE(OPCActionTextCallback(&writer, "CustomAction(5,\"x\")"));
  EXPECT_EQ(Posted(), (std::vector<std::pair<std::string, int64_t>>{{"CustomAction(5,\"x\")", kWriter}}));
  // The refusals are a query marked by a leading question mark, an unknown action name, an empty
  // text and a call cut off in its arguments. Null is tested separately because it cannot be
  // streamed as the failure message.
  for (const char* refused : {"?GetVideoOutput(1)", "NoSuchAction(1)", "", "CrossSwitch(1,"}) {
    EXPECT_FALSE(OPCActionTextCallback(&writer, refused)) << refused;
  }
  EXPECT_FALSE(OPCActionTextCallback(&writer, nullptr));
  EXPECT_TRUE(Posted().empty());
}

TEST_F(OPCCallbacks, LoginByNameInAnyCaseAndTheClearPassword) {
  // The starting words 77 and 88 match no user, so the test can tell an id that was written from
  // one left alone. On success both words must be replaced, including the high one with 0.
  OPCUserId id{77, 88};
  EXPECT_TRUE(OPCUserLoginCallback(&id, "sysadmin", "masterkey"));
  EXPECT_EQ(id.Low, static_cast<uint32_t>(kSysadmin));
  EXPECT_EQ(id.High, 0u);
  struct Case {
    const char* name;
    const char* password;
    bool intact;
  };
  // Each case breaks one condition: the password's case, the user name, the account's Intact flag,
  // and a null name. The third has the right name and password, so the flag alone causes the
  // refusal.
  for (const Case& c : {Case{"Sysadmin", "Masterkey", true}, Case{"Nobody", "masterkey", true},
                        Case{"Sysadmin", "masterkey", false}, Case{nullptr, "masterkey", true}}) {
    Sysadmin->Intact = c.intact;
    OPCUserId untouched{77, 88};
    EXPECT_FALSE(OPCUserLoginCallback(&untouched, c.name, c.password)) << (c.name ? c.name : "null");
    EXPECT_EQ(untouched.Low, 77u);
    EXPECT_EQ(untouched.High, 88u);
  }
}

// An id of two zero words stands for a client that has not logged on. The three stages are no
// configured user, where actions carry the sysadmin's id, then a configured user that exists, then
// one that does not.
TEST_F(OPCCallbacks, AClientWithoutLogonActsAsTheAnonymousUser) {
  const OPCUserId nobody{0, 0};
  const uint32_t key[2] = {3, OPC_CODE_MONITOR_CAMERA};
  const int32_t value[2] = {12, 0};
  ASSERT_TRUE(OPCWriteItemCallback(&nobody, key, value));
  EXPECT_TRUE(OPCActionTextCallback(&nobody, "CustomAction(1,\"y\")"));
  EXPECT_EQ(Posted(), (std::vector<std::pair<std::string, int64_t>>{{"CrossSwitch(12,3,0)", kSysadmin},
                                                                     {"CustomAction(1,\"y\")", kSysadmin}}));

  // Written in lower case although the user is called "Writer", so the lookup must ignore case.
  // The next write already uses the new value with the same harness, without a restart.
  ASSERT_TRUE(WriteRegistryString(kServerOptionsKey, kOPCAnonymousUserValue, "writer"));
  ASSERT_TRUE(OPCWriteItemCallback(&nobody, key, value));
  EXPECT_EQ(Posted(), (std::vector<std::pair<std::string, int64_t>>{{"CrossSwitch(12,3,0)", kWriter}}));

  // A configured name without a user must not fall back to the sysadmin: both callbacks refuse,
  // and the log names the missing user.
  ASSERT_TRUE(WriteRegistryString(kServerOptionsKey, kOPCAnonymousUserValue, "Guest"));
  LogCapture log;
  EXPECT_FALSE(OPCWriteItemCallback(&nobody, key, value));
  EXPECT_FALSE(OPCActionTextCallback(&nobody, "CustomAction(1,\"y\")"));
  EXPECT_TRUE(Posted().empty());
  EXPECT_NE(log.Text().find("no user 'Guest'"), std::string::npos) << log.Text();
}

std::vector<std::string> g_serverCalls;
// Compares addresses, so the test fails if the loop passes anything but the bridge's own callback
// table.
void RecordStart(const OPCServerCallbacks* callbacks) {
  g_serverCalls.push_back(callbacks == &OPCBridgeCallbacks() ? "start" : "start with other callbacks");
}
void RecordStop() { g_serverCalls.push_back("stop"); }

TEST_F(OPCCallbacks, TheDispatcherLoopStartsAndStopsTheOPCServer) {
  // The table is global to the test program, so the entries are put back before the final
  // expectation for the tests that follow.
  const TOPCServerCalls saved = g_OPCServerCalls;
  g_OPCServerCalls.StartServer = &RecordStart;
  g_OPCServerCalls.StopServer = &RecordStop;
  g_serverCalls.clear();
  ASSERT_TRUE(H.Thread().StartThread(false, false));
  // Waiting for the end before reading g_serverCalls means both recordings are complete and the
  // vector needs no lock.
  EXPECT_TRUE(H.Thread().TerminateAndWaitForEnd(5000));
  g_OPCServerCalls = saved;
  EXPECT_EQ(g_serverCalls, (std::vector<std::string>{"start", "stop"}));
}

// Stands outside the fixture, whose harness brings a dispatcher. One is created and destroyed here
// first, so the callbacks are tested after a dispatcher has gone, not merely before the first one
// exists.
TEST(OPCCallbacksWithoutDispatcher, EveryCallbackRefuses) {
  const OPCUserId writer = IdOf(kWriter);
  const uint32_t key[2] = {3, OPC_CODE_MONITOR_CAMERA};
  const int32_t value[2] = {12, 0};
  OPCUserId id{5, 6};
  TaviServerGlobalVars globals;
  RecordingServices services;
  auto* gone = new CDispatchThread(globals, services, [] { return static_cast<CDispatchSetup*>(nullptr); });
  gone->Release();
  gone->Release();  // the extra reference it keeps: destroyed here
  EXPECT_FALSE(OPCWriteItemCallback(&writer, key, value));
  EXPECT_FALSE(OPCActionTextCallback(&writer, "CustomAction(5,\"x\")"));
  EXPECT_FALSE(OPCUserLoginCallback(&id, "Sysadmin", "masterkey"));
  // The word keeps its starting value 5, so a refused login leaves the caller's id as it was.
  EXPECT_EQ(id.Low, 5u);
}

}  // namespace
}  // namespace dispatch_test
