// The field-bus driver against the stand-in bus library: a simulated bus from a
// file, steered and read through the library's hook socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "base/tests/test_support.h"
#include "io/phoenix_bus.h"
#include "io/tests/device_peer.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;
using device_peer::TPostRecordingLink;
using device_peer::WaitFor;

namespace {

constexpr int64_t kBusId = 6006;

struct InputSpec {
  int32_t id;
  int16_t type;
  bool rescan;
};

// One line to the library's hook, its answer.
std::string Hook(const std::string& path, const std::string& line) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  std::string answer;
  // Without a listener on the socket, or after a short write, the answer stays empty, so a caller
  // can tell this from a reply and ask again.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = line + "\n";
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char c = 0;
      while (read(fd, &c, 1) == 1 && c != '\n') answer += c;
    }
  }
  close(fd);
  return answer;
}

class PhoenixBus : public ::testing::Test {
 protected:
  PhoenixBus() {
    // Segment 1 has three devices: 16 inputs at position 1, 8 inputs at position 2 and 16 outputs
    // at position 3. Local input ids count on across the devices, so 1-16 are points 0-15 of the
    // first and 17-24 are points 0-7 of the second.
    std::ofstream(m_dir.File("bus")) << "# segment position inputs outputs\n1 1 16 0\n1 2 8 0\n1 3 0 16\n";
  }
  ~PhoenixBus() override {
    Stop();
    if (m_setup != nullptr) {
      m_setup->ReleaseReferences();
      m_setup->Release();
    }
  }

  // Adds a segment with inputs under the ids given and outputs numbered from 1, one for each
  // state. The ids are not checked here, which lets a test set up doubles or ids on no device. The
  // first call creates m_setup, so it must come before Start().
  CPhoenixSegment* AddSegment(int32_t nr, bool enabled, const std::vector<InputSpec>& inputs,
                              const std::vector<int16_t>& output_states) {
    if (m_setup == nullptr) m_setup = new CPhoenixInterface(nullptr, kBusId, "Bus", "", "");
    auto* segment = new CPhoenixSegment(m_setup);
    segment->SetSegmentNr(nr);
    segment->Enabled = enabled;
    for (const InputSpec& in : inputs) {
      const int32_t global = ++m_global;
      segment->Inputs.Add(new TInputContact(m_setup, in.id, global, "I" + std::to_string(global), "", true, in.rescan,
                                            false, in.type));
    }
    int32_t id = 0;
    for (int16_t state : output_states) {
      const int32_t global = ++m_global;
      segment->Outputs.Add(
          new TOutputContact(m_setup, ++id, global, "O" + std::to_string(global), "", true, 0, 0, state));
    }
    m_setup->Segments().Add(segment);
    return segment;
  }
  // Marks the even ids for the rescan: of 1-20 these are ten, from 2 to 20.
  static std::vector<InputSpec> Inputs(int32_t from, int32_t to, int16_t type = 0) {
    std::vector<InputSpec> list;
    for (int32_t id = from; id <= to; ++id) list.push_back({id, type, id % 2 == 0});
    return list;
  }
  void Start() {
    m_driver = CPhoenix_Bus::Create(m_setup, &m_link);
    m_driver->StartInterface();
    m_driver->StartSendThread();
  }
  // Clearing m_driver makes a second call do nothing, so a test may stop the driver itself before
  // the destructor does.
  void Stop() {
    if (m_driver == nullptr) return;
    m_driver->StopSendThread(500);
    m_driver->StopInterface(500);
    m_driver = nullptr;
  }
  std::string Hook(const std::string& line) { return ::Hook(m_run.File("G4hliw32-49.sock"), line); }
  // The bus runs and has read its inputs once: changes from now on are reported.
  bool Ready() {
    return WaitFor([&] { return static_cast<CPhoenix_Bus*>(m_driver)->IsReady(); });
  }
  // Sends the line again on each try until the wanted answer comes, so the line must be one that
  // can be repeated without changing the result.
  bool HookSays(const std::string& line, const std::string& wanted) {
    return WaitFor([&] { return Hook(line) == wanted; });
  }
  void Post(CTaviMessage* message) {
    m_driver->PostServerMessage(message);
    message->Release();
  }
  // Searches everything recorded since the last Clear(), so a report sent before the call counts
  // as well.
  bool ServerGot(const std::string& text) {
    return WaitFor([&] {
      const auto sent = m_link.Sent();
      return std::find(sent.begin(), sent.end(), text) != sent.end();
    });
  }

  // Members are built in the order declared: the directories must stand above the environment
  // settings that take their paths, and these are in place before a test calls Start().
  test_support::TempDir m_dir;
  test_support::TempDir m_run;
  test_support::TempDir m_registry;
  test_support::ScopedEnv m_registryEnv{"HALCYRA_REGISTRY", m_registry.path()};
  test_support::ScopedEnv m_runEnv{"HALCYRA_RUN_DIR", m_run.path()};
  test_support::ScopedEnv m_libEnv{"HALCYRA_LIB_DIR", G4HLIW32_STANDIN_DIR};
  test_support::ScopedEnv m_busEnv{"HALCYRA_IBS_BUS", m_dir.File("bus")};
  CPhoenixInterface* m_setup = nullptr;
  TInterfaceThread* m_driver = nullptr;
  TPostRecordingLink m_link;
  int32_t m_global = 0;
};

TEST_F(PhoenixBus, InputsOutputsAndBlinking) {
  AddSegment(1, true, Inputs(1, 20), {3, 1, 1, 1});
  Start();
  ASSERT_TRUE(Ready());
  // Output 1 starts on; output 2 was never sent.
  ASSERT_TRUE(HookSays("out 3 0", "1"));
  EXPECT_EQ(Hook("out 3 1"), "-");
  // Input 17 is the first point of the second device, input 16 the last of the first.
  EXPECT_EQ(Hook("in 2 0 1"), "ok");
  EXPECT_TRUE(ServerGot("@InputContact(1,17,true)"));
  EXPECT_EQ(Hook("in 1 15 1"), "ok");
  EXPECT_TRUE(ServerGot("@InputContact(1,16,true)"));
  Post(new CAtyCloseContact(1, 2));
  EXPECT_TRUE(HookSays("out 3 1", "1"));
  Post(new CAtyOpenContact(1, 1));
  EXPECT_TRUE(HookSays("out 3 0", "0"));
  // Contacts that are not outputs change nothing.
  Post(new CAtyCloseContact(1, 9));
  Post(new CAtyCloseContact(2, 2));
  // Blinking: on and off for 500 ms each.
  Post(new CAtyAlternateContact(1, 3, 1000, 0));
  ASSERT_TRUE(HookSays("out 3 2", "1"));
  ASSERT_TRUE(HookSays("out 3 2", "0"));
  // Taken when the off state is first seen, which may be a little after the switch, so the
  // measured phase can fall short of 500 ms. The limit of 350 leaves room for that.
  const auto off = std::chrono::steady_clock::now();
  ASSERT_TRUE(HookSays("out 3 2", "1"));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - off).count();
  EXPECT_GE(ms, 350);
  EXPECT_EQ(Hook("out 3 9"), "-");
  // A rescan reports the inputs marked for it with their state, changed or not.
  m_link.Clear();
  Post(new CActRescannRequest(false));
  EXPECT_TRUE(ServerGot("@InputContact(1,16,true)"));
  EXPECT_TRUE(ServerGot("@InputContact(1,20,false)"));
  const auto sent = m_link.Sent();
  // The ten are the even ids that Inputs() marked. Input 17 is on, but odd, so it must be missing.
  EXPECT_EQ(sent.size(), 10u);
  EXPECT_EQ(std::find(sent.begin(), sent.end(), "@InputContact(1,17,true)"), sent.end());
}

// Type 1 reports only the change to off, type 2 only the change to on. Both inputs go on and off
// again, and of the four changes two reach the server: input 2 on, then input 1 off.
TEST_F(PhoenixBus, OperationTypesFilterChanges) {
  AddSegment(1, true, {{1, 1, false}, {2, 2, false}}, {});
  Start();
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(HookSays("in 1 0 1", "ok"));
  ASSERT_TRUE(HookSays("in 1 1 1", "ok"));
  EXPECT_TRUE(ServerGot("@InputContact(1,2,true)"));
  EXPECT_EQ(Hook("in 1 0 0"), "ok");
  EXPECT_EQ(Hook("in 1 1 0"), "ok");
  EXPECT_TRUE(ServerGot("@InputContact(1,1,false)"));
  const auto sent = m_link.Sent();
  EXPECT_EQ(sent, (std::vector<std::string>{"@InputContact(1,2,true)", "@InputContact(1,1,false)"}));
}

TEST_F(PhoenixBus, AStoppedBusIsReportedOnce) {
  AddSegment(1, true, Inputs(1, 2), {3});
  Start();
  ASSERT_TRUE(Ready());
  ASSERT_TRUE(HookSays("out 3 0", "1"));
  EXPECT_EQ(Hook("state 61441"), "ok");
  const std::string stopped = "SystemError(0,11000,6,\"Phoenix bus stopped:  Bus state = 61441\")";
  EXPECT_TRUE(ServerGot(stopped));
  EXPECT_EQ(Hook("state 3"), "ok");
  EXPECT_EQ(Hook("state 61442"), "ok");
  EXPECT_EQ(Hook("state 3"), "ok");
  // The report of this input shows that the driver reads the bus again after the stops, and it is
  // waited for before the error reports are counted.
  EXPECT_EQ(Hook("in 1 0 1"), "ok");
  EXPECT_TRUE(ServerGot("@InputContact(1,1,true)"));
  const auto sent = m_link.Sent();
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const std::string& s) { return s.rfind("SystemError", 0) == 0; }),
            1);
}

TEST_F(PhoenixBus, SetupErrorsAreReportedUnderTheMark) {
  // Segment 1 twice with input 5, input 30 on no device; wrong types on 3, 7 and 20 of segment 3.
  AddSegment(1, true, {{1, 0, false}, {5, 0, false}}, {});
  AddSegment(1, true, {{5, 0, false}, {30, 0, false}}, {});
  AddSegment(3, true, {{3, 9, false}, {7, 9, false}, {20, 9, false}}, {});
  Start();
  // Waits until the four setup reports are in, so that the input change made next comes last in
  // the list.
  ASSERT_TRUE(WaitFor([&] { return m_link.Sent().size() >= 4; }));
  // Point 4 of the first device is input 5. Although it was set up twice, its change is reported
  // once.
  EXPECT_EQ(Hook("in 1 4 1"), "ok");
  EXPECT_TRUE(ServerGot("@InputContact(1,5,true)"));
  const auto sent = m_link.Sent();
  EXPECT_EQ(sent, (std::vector<std::string>{
                      "SystemError(0,11000,2,\"Phoenix bus setup: Double input (Local ID = 5)\")",
                      "SystemError(0,11000,2,\"Phoenix bus setup: Input (Local ID = 30) is not any bus contact\")",
                      "SystemError(0,11000,2,\"Phoenix bus setup: Input (Local ID = 3) with unknown type (9)\")",
                      "SystemError(0,11000,2,\"Phoenix bus setup: Input (Local ID = 20) with unknown type (9)\")",
                      "@InputContact(1,5,true)"}));
}

TEST_F(PhoenixBus, DisabledSegmentsAreLeftOutOfTheTables) {
  AddSegment(2, false, Inputs(1, 3), {3});
  AddSegment(1, true, Inputs(1, 2), {3, 3});
  // Create() alone fills the tables. The driver is kept out of m_driver, so the destructor does
  // not stop it and the test has to drop the references itself.
  TInterfaceThread* driver = CPhoenix_Bus::Create(m_setup, &m_link);
  auto* bus = static_cast<CPhoenix_Bus*>(driver);
  EXPECT_EQ(bus->Inputs().size(), 2u);
  EXPECT_EQ(bus->Outputs().size(), 2u);
  for (const auto& input : bus->Inputs()) EXPECT_EQ(input->SegmentNr, 1);
  for (const auto& output : bus->Outputs()) EXPECT_EQ(output->SegmentNr, 1);
  bus->Release();  // never started: both references
  bus->Release();
}

TEST_F(PhoenixBus, AMissingLibraryIsReportedWithItsPath) {
  test_support::TempDir empty;
  test_support::ScopedEnv lib("HALCYRA_LIB_DIR", empty.path());
  AddSegment(1, true, Inputs(1, 2), {3});
  Start();
  EXPECT_TRUE(ServerGot("SystemError(0,11000,1,\"Phoenix bus init: " + empty.File("libG4hliw32.so") +
                        " is missing!\")"));
  Post(new CAtyCloseContact(1, 1));
  Post(new CActRescannRequest(false));
  // Stopped first so that the driver can add no report after the count. The two messages posted
  // without a library must not have caused one either.
  Stop();
  EXPECT_EQ(m_link.Sent().size(), 1u);
}

TEST(PhoenixTiming, BlinkTicksWaitsAndWrap) {
  struct Case {
    uint32_t period, on_time, on, off;
  };
  // A tick is 100 ms. Without an on time the period is halved: 1000 gives 5 and 5. With one, the
  // off part gets the rest: 300 of 1000 gives 3 and 7. Neither part falls below one tick: a period
  // of 150 gives 1 and 1, and an on time of 2000 in 1000 gives 9 and 1.
  const Case cases[] = {{1000, 0, 5, 5}, {150, 0, 1, 1}, {0, 0, 1, 1}, {1000, 300, 3, 7}, {1000, 50, 1, 9},
                        {1000, 2000, 9, 1}};
  for (const Case& c : cases) {
    uint32_t on = 0, off = 0;
    CPhoenix_Bus::BlinkTicks(100, c.period, c.on_time, on, off);
    EXPECT_EQ(on, c.on) << c.period << "/" << c.on_time;
    EXPECT_EQ(off, c.off) << c.period << "/" << c.on_time;
  }
  // The wait is the interval less the time already used, but at least 10: 50 - 15 = 35, while 50 -
  // 45 = 5 becomes 10.
  EXPECT_EQ(CPhoenix_Bus::NextWait(10, 3), 10u);
  EXPECT_EQ(CPhoenix_Bus::NextWait(10, 25), 10u);
  EXPECT_EQ(CPhoenix_Bus::NextWait(50, 15), 35u);
  EXPECT_EQ(CPhoenix_Bus::NextWait(50, 45), 10u);
  EXPECT_EQ(CPhoenix_Bus::Elapsed(100, 130), 30u);
  EXPECT_EQ(CPhoenix_Bus::Elapsed(0, 130), 0u);
  EXPECT_EQ(CPhoenix_Bus::Elapsed(4294967290u, 5), 10u);
}

}  // namespace
