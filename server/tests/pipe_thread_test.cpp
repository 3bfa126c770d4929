// The administration pipe on a server that has only its setup handler (no
// database object, no dispatcher), over the real socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "base/multi_lock.h"
#include "compat/run_dir.h"
#include "server/pipe/pipe_status.h"
#include "server/pipe/server_pipe_thread.h"
#include "server/setup_handler_object.h"
#include "server/tavi_server.h"
#include "server/tests/test_output.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/tours_cycles.h"

namespace {

using namespace pipe_wire;

// Commands that need a digest accept this one; without it, or with another, they answer 1, 21.
constexpr char kDigest[] = "7F31C0E95B2D8A4617C3E0B9D5A28F14";

// Builds the raw bytes of a header. The size is what the header announces; the caller appends the
// data itself and may let the two disagree on purpose. strncpy fills the rest of the digest field
// with zeros.
std::string Header(int32_t command, const char* digest = "", int32_t size = 0) {
  TPipeHeader header{};
  header.Command = command;
  std::strncpy(header.Digest, digest, sizeof header.Digest);
  header.Size = size;
  return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

// The numbers as they lie in memory, four bytes each, to be compared directly with the bytes of an
// answer.
std::string Ints(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values) out.append(reinterpret_cast<const char*>(&v), 4);
  return out;
}

std::string Credentials(const std::string& password) {
  TCredentialsBlock block{};
  std::strncpy(block.User, "u", sizeof block.User);
  std::strncpy(block.Password, password.c_str(), sizeof block.Password);
  return std::string(reinterpret_cast<const char*>(&block), sizeof block);
}

// One connection to the pipe. The constructor waits until the socket accepts it, so a test may
// create a client right after starting the thread.
class PipeClient {
 public:
  PipeClient() {
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = compat::PipePath(CServerPipeThread::kPipeName);
    // One byte less than the field: the zeroed last byte stays as the end of the path.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // The thread creates the socket when it starts: poll for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A server that neither answers nor closes ends the read after 10 seconds instead of hanging
    // the test.
    timeval limit{10, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~PipeClient() { close(m_fd); }
  void Send(const std::string& data) {
    // With MSG_NOSIGNAL a connection closed by the server gives an error here; otherwise SIGPIPE
    // could end the whole test process.
    ASSERT_EQ(send(m_fd, data.data(), data.size(), MSG_NOSIGNAL), (ssize_t)data.size());
  }
  // Reads until the server closes the connection, so surplus bytes after an answer show up in its
  // size. An error or the time limit also ends the loop and returns what came so far.
  std::string ReceiveAll() {
    std::string data;
    char buffer[4096];
    ssize_t n;
    while ((n = recv(m_fd, buffer, sizeof buffer, 0)) > 0) data.append(buffer, static_cast<size_t>(n));
    return data;
  }

 private:
  int m_fd = -1;
};

std::string Request(const std::string& request) {
  PipeClient client;
  client.Send(request);
  return client.ReceiveAll();
}

class PipeThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/halcyra-pipe-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    // Set before the server and the pipe start, and in a fresh directory, so that the socket of
    // this test does not meet that of another run.
    setenv("HALCYRA_RUN_DIR", m_dir.c_str(), 1);
    TServerObjectFactory factory;
    // The sole object the factory is given a maker for; the requests about a database therefore
    // meet a server without one.
    factory.SetupHandler = [](TaviServerGlobalVarsRef& globals) { return new CServerSetupHandlerObject(globals); };
    m_server = std::make_unique<CTaviServer>(factory);
    ASSERT_TRUE(m_server->Start());
  }
  // The pipe thread was given a reference to the server, so it must end before the server is
  // stopped and destroyed.
  void TearDown() override {
    if (m_thread != nullptr) {
      EXPECT_TRUE(m_thread->TerminateAndWaitForEnd(5000));
      m_thread->Release();
    }
    m_server->Stop();
    m_server.reset();
    unsetenv("HALCYRA_RUN_DIR");
    std::system(("rm -rf '" + m_dir + "'").c_str());
  }
  void StartPipe(int32_t io_timeout_ms) {
    m_thread = new CServerPipeThread(*m_server, io_timeout_ms);
    ASSERT_TRUE(m_thread->StartThread());
  }

  server_test::ConsoleCapture m_console;
  std::string m_dir;
  std::unique_ptr<CTaviServer> m_server;
  CServerPipeThread* m_thread = nullptr;
};

// Every request uses a connection of its own. An answer is checked for its full length and its
// first bytes: database commands start with 1, while those that need no database succeed with 0.
// An unknown command gets the single number -1.
TEST_F(PipeThreadTest, AnswersWithoutADatabaseObject) {
  StartPipe(2000);
  struct Case {
    const char* name;
    std::string request;
    size_t size;
    std::string start;  // the answer's first bytes
  } cases[] = {
      {"database information", Header(3), 532, Ints({1, 0, 0})},
      {"create, digest in capitals", Header(17, kDigest, 520) + std::string(520, '\0'), 8, Ints({1, 0})},
      {"create, wrong digest", Header(17, "0123", 520) + std::string(520, 'x'), 8, Ints({1, 21})},
      {"start", Header(19, kDigest), 8, Ints({1, 0})},
      {"delete all", Header(22, kDigest), 8, Ints({1, 0})},
      {"ring-mode counter without digest", Header(36), 8, Ints({1, 21})},
      {"ring-mode counter", Header(36, kDigest), 8, Ints({1, 0})},
      {"database statistics", Header(33), 216, Ints({1, 0, 0})},
      {"server statistics", Header(34), 136, Ints({0, 0, 0, 0})},
      {"reset with flags 0", Header(23, kDigest, 4) + Ints({0}), 8, Ints({0, 0})},
      {"reload video routing", Header(4), 8, Ints({0, 0})},
      {"credentials without a recording server", Header(49, kDigest, 512) + Credentials("pppp"), 8, Ints({0, 0})},
      {"password whose stored form does not fit", Header(49, kDigest, 512) + Credentials(std::string(255, 'p')), 8,
       Ints({1, 0})},
      {"unknown command", Header(99), 4, Ints({-1})},
  };
  for (const Case& c : cases) {
    const std::string answer = Request(c.request);
    EXPECT_EQ(answer.size(), c.size) << c.name;
    EXPECT_EQ(answer.substr(0, c.start.size()), c.start) << c.name;
    // In these two answers everything behind the first number must be zero, not just the part
    // compared above. The database information is thus a 1 followed by 528 zero bytes.
    if (c.size == 532 || c.size == 136) {
      EXPECT_EQ(answer.find_first_not_of('\0', 4), std::string::npos) << c.name;
    }
  }
  // Neither password may reach the console. Four letters are enough to look for, since the long
  // password of 255 would contain them too.
  EXPECT_EQ(m_console.Text().find("pppp"), std::string::npos);
}

TEST_F(PipeThreadTest, SilentClientGetsMinusTwoAfterTheReadLimit) {
  // A short limit keeps the test quick, as it has to run out twice.
  StartPipe(150);
  {
    PipeClient client;
    EXPECT_EQ(client.ReceiveAll(), Ints({-2}));
  }
  // A wrong block size leaves the request unanswered; the silent connection then
  // runs into the limit of the next header.
  PipeClient client;
  // The header announces 8 bytes where the reset block has 4, and no data follows.
  client.Send(Header(23, kDigest, 8));
  EXPECT_EQ(client.ReceiveAll(), Ints({-2}));
  EXPECT_NE(m_console.Text().find("PIPE: WRONG RESET DATA SIZE"), std::string::npos);
  // No client here sends command 0; the message comes from a header that did not arrive in time.
  EXPECT_NE(m_console.Text().find("PIPE: INVALID COMMAND (0)"), std::string::npos);
  // After both timeouts the thread still serves a new client with a complete answer.
  EXPECT_EQ(Request(Header(1)).size(), 596u);
}

TEST_F(PipeThreadTest, StopEndsTheThreadWhileAClientIsConnected) {
  // The read limit of 60 seconds is far above the second allowed for the stop, so a pass cannot be
  // due to the limit running out.
  StartPipe(60000);
  PipeClient client;
  // An incomplete header keeps the thread waiting for the rest while the stop arrives.
  client.Send("\x01\x00");
  EXPECT_TRUE(m_thread->TerminateAndWaitForEnd(1000));
  EXPECT_EQ(client.ReceiveAll(), "");
}

TEST_F(PipeThreadTest, CycleChangeWithoutADatabaseGoesToTheSetupHandler) {
  StartPipe(2000);
  TCyclesBlock block{};
  // Array places count from 0 and cycle numbers from 1: place 1 is the cycle that Find(2) returns.
  // The dwell is multiplied by 1000 on the way, so 9 becomes a cycle time of 9000.
  block.Cycles[1].Dwell = 9;
  const std::string data(reinterpret_cast<const char*>(&block), sizeof block);
  EXPECT_EQ(Request(Header(51, kDigest, sizeof block) + data), Ints({0, 0}));
  TaviServerGlobalVars& globals = m_server->GetGlobals();
  int32_t dwell = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The answer 0, 0 can come before the new setup is in place, hence the polling. While there is
  // no setup or no such cycle, dwell stays -1.
  while (dwell != 9000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Setup and cycle are used only under the lock, and it is given up at the end of each round so
    // that the pending change can get in.
    CAutoMultiLock lock(globals.GetSetupLock());
    CMonitorCycle* cycle = globals.GetSetup() != nullptr ? globals.GetSetup()->MonitorCycles().Find(2) : nullptr;
    if (cycle != nullptr) dwell = cycle->GetCycleTime();
  }
  EXPECT_EQ(dwell, 9000);
  // Reading the settings back turns 9000 into 9 again, which checks the conversion in both
  // directions.
  const std::string settings = Request(Header(48));
  ASSERT_EQ(settings.size(), sizeof(TSettingsRecord));
  TSettingsRecord record;
  std::memcpy(&record, settings.data(), sizeof record);
  EXPECT_EQ(record.Cycles[1].Dwell, 9);
  EXPECT_EQ(record.Cycles[0].Dwell, 0);  // dwell 0: created, not active
}

// One thread makes the memory size rise and fall while the test asks for the figures again and
// again. A peak and a current size taken at different moments could contradict each other, and
// that is what the many requests try to catch.
TEST_F(PipeThreadTest, MemoryPeakIsNeverBelowTheCurrentSizeUnderAllocationChurn) {
  StartPipe(2000);
  std::atomic<bool> done{false};
  // Blocks of 8 MiB come from fresh mappings: touching them raises the resident
  // size, freeing them lowers it again.
  std::thread churn([&] {
    constexpr size_t kBlock = 8u << 20;
    while (!done.load()) {
      void* block = std::malloc(kBlock);
      if (block == nullptr) continue;
      // volatile keeps the compiler from dropping writes that nobody reads. One byte every 4096 is
      // enough to touch each page of that size.
      volatile char* pages = static_cast<char*>(block);
      for (size_t at = 0; at < kBlock; at += 4096) pages[at] = 1;
      std::free(block);
    }
  });
  int below = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::string answer = Request(Header(35));
    // Checked before the copy, which would otherwise read past the end of a short answer.
    ASSERT_EQ(answer.size(), sizeof(TMemoryRecord)) << i;
    TMemoryRecord record;
    std::memcpy(&record, answer.data(), sizeof record);
    ASSERT_GT(record.WorkingSet, 0);
    // Counted rather than asserted at once, so that the loop runs on and the churn thread is
    // joined before the verdict.
    if (record.PeakWorkingSet < record.WorkingSet) ++below;
  }
  done.store(true);
  churn.join();
  EXPECT_EQ(below, 0);
}

// With 250 of 1000 available the load is 75. In the large case 5'000'000'000 exceeds 32 bits and
// is cut to INT32_MAX. Its load of 23 fits both pairs of figures taken together: 56 of 72 is 77
// percent without the fraction, and 100 - 77 = 23; the first pair alone would give 25. A total of
// 0 gives load 0 instead of a division by zero.
TEST(PipeMemoryRecordTest, ClampsLargeValuesAndComputesTheLoadIn64Bits) {
  struct Case {
    TMemoryFigures figures;
    int32_t peak, current, available, load;
  } cases[] = {
      {{100, 50, 1000, 250, 0, 0}, 100, 50, 250, 75},
      {{5'000'000'000ull, 3'000'000'000ull, 64ull << 30, 48ull << 30, 8ull << 30, 8ull << 30},
       INT32_MAX,
       INT32_MAX,
       INT32_MAX,
       23},
      {{0, 0, 0, 0, 0, 0}, 0, 0, 0, 0},
      {{0, 0, 1000, 1000, 0, 0}, 0, 0, 1000, 0},
  };
  for (const Case& c : cases) {
    TMemoryRecord record;
    FillMemoryRecord(c.figures, TQsmNativeDateTime{1234, 5678}, record);
    // Two different numbers, so that a swap of time and date would be noticed.
    EXPECT_EQ(record.StartTime, 1234);
    EXPECT_EQ(record.StartDate, 5678);
    EXPECT_EQ(record.PeakWorkingSet, c.peak);
    EXPECT_EQ(record.WorkingSet, c.current);
    EXPECT_EQ(record.AvailablePhysical, c.available);
    EXPECT_EQ(record.MemoryLoad, c.load) << c.figures.TotalPhysical;
  }
}

}  // namespace
