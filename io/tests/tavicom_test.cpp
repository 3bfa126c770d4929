// The text command driver on a real pseudo-terminal: the test holds the master
// side and plays the device.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/tests/test_support.h"
#include "io/tavicom.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int64_t kInterfaceId = 9001;

std::string TextOf(CTaviMessage* message) {
  char text[512] = {};
  int32_t error = 0;
  int32_t used = 0;
  if (!CTaviMessage::WriteText(message, text, sizeof text, error, used)) return "?";
  return std::string(text);
}

// The client side of the driver: records what is sent, answers queries.
class TRecordingLink : public CTaviIOClientLink {
 public:
  bool SendMessage(CTaviMessage* message) override {
    std::lock_guard<std::mutex> guard(m_lock);
    sent.push_back(TextOf(message));
    senders.push_back(message->GetSender());
    message->Release();
    return true;
  }
  CTaviMessage* SendQuery(CTaviMessage* query, int32_t timeout_ms) override {
    lastTimeout = timeout_ms;
    CTaviMessage* answer = answerer ? answerer(query) : nullptr;
    query->Release();
    return answer;
  }
  void MarkInterfaceLost(int64_t id) override { lost.push_back(id); }
  bool PostToInterface(CTaviMessage*, int64_t) override { return false; }
  bool IsInterfaceAttached(int64_t) override { return false; }

  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> guard(m_lock);
    return sent;
  }

  std::function<CTaviMessage*(CTaviMessage*)> answerer;
  std::atomic<int32_t> lastTimeout{0};
  std::vector<std::string> sent;
  std::vector<int64_t> senders;
  std::vector<int64_t> lost;

 private:
  std::mutex m_lock;
};

class TaviComDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&m_master, &slave, name, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(m_master, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_master, TCSANOW, &raw);
    close(slave);
    std::filesystem::create_symlink(name, m_dir.File("COM3"));
    m_setup = new CTaviComInterface(nullptr, kInterfaceId, "TaviCom", "", "");
    m_setup->Port().PortNr = 3;
  }
  void TearDown() override {
    if (m_driver != nullptr) {
      m_driver->StopSendThread(500);
      m_driver->StopInterface(500);
    }
    m_setup->Release();
    close(m_master);
  }

  void Start(int32_t timeout_interval) {
    m_setup->TimeoutInterval = timeout_interval;
    m_driver = CTaviCom::Create(m_setup, &m_link);
    ASSERT_NE(m_driver, nullptr);
    m_driver->StartInterface();
    m_driver->StartSendThread();
  }

  void Write(const std::string& bytes) { ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

  // What the device reads until `wanted` has come or the deadline passed.
  std::string ReadUntil(const std::string& wanted, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (m_read.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd item{m_master, POLLIN, 0};
      if (poll(&item, 1, 50) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(m_master, buffer, sizeof buffer);
      if (n > 0) m_read.append(buffer, static_cast<size_t>(n));
    }
    return m_read;
  }

  test_support::TempDir m_dir;
  test_support::ScopedEnv m_comDir{"HALCYRA_COM_DIR", m_dir.path()};
  int m_master = -1;
  CTaviComInterface* m_setup = nullptr;
  TInterfaceThread* m_driver = nullptr;
  TRecordingLink m_link;
  std::string m_read;
};

TEST_F(TaviComDriver, AnswersEachLineAndPassesActionsOn) {
  Start(0);
  Write("\r\n\n\rCrossSwitch(12,3,0)\r\nhel");
  EXPECT_EQ(ReadUntil("!CommandOk()\r\n"), "!CommandOk()\r\n");
  Write("lo\r\n@CrossSwitch(1,2,0)\n!Nothing()\r");
  const std::string answers = "!CommandOk()\r\n!UnknownCommand()\r\n!CommandOk()\r\n!UnknownCommand()\r\n";
  EXPECT_EQ(ReadUntil(answers), answers);
  EXPECT_EQ(m_link.Sent(), (std::vector<std::string>{"CrossSwitch(12,3,0)", "@CrossSwitch(1,2,0)"}));
  EXPECT_EQ(m_link.senders, (std::vector<int64_t>{kInterfaceId, kInterfaceId}));
}

TEST_F(TaviComDriver, QueriesGetTheAnswerOfTheirKindOrTerminated) {
  std::atomic<int> asked{0};
  m_link.answerer = [&](CTaviMessage* query) -> CTaviMessage* {
    ++asked;
    EXPECT_EQ(query->GetSender(), kInterfaceId);
    int32_t error = 0;
    int32_t used = 0;
    // The first query is answered with a state answer, the second with an action.
    const char* text = asked == 1 ? "!Nothing()" : "CrossSwitch(1,1,0)";
    return CTaviMessage::CreateFromText(text, static_cast<int32_t>(strlen(text)), error, used);
  };
  Start(500);
  Write("?GetClient(10)\r\n?GetClient(11)\r\n??CreateAlarmQuery()\r\n");
  const std::string answers = "!Nothing()\r\n!Terminated()\r\n!Terminated()\r\n";
  EXPECT_EQ(ReadUntil(answers), answers);
  EXPECT_EQ(m_link.lastTimeout.load(), 500);
}

TEST_F(TaviComDriver, ServerMessagesBecomeLinesAndAZeroTimeoutWaitsWithoutLimit) {
  Start(0);
  auto* action = new CActCrossSwitch(12, 3, 1);
  m_driver->PostServerMessage(action);
  action->Release();
  EXPECT_EQ(ReadUntil("CrossSwitch(12,3,1)\r\n"), "CrossSwitch(12,3,1)\r\n");
  Write("?GetClient(10)\n");
  EXPECT_EQ(ReadUntil("!Terminated()\r\n"), "CrossSwitch(12,3,1)\r\n!Terminated()\r\n");
  EXPECT_EQ(m_link.lastTimeout.load(), -1);
  EXPECT_TRUE(m_link.lost.empty());
}

TEST(TaviComCreate, APortThatDoesNotOpenGivesClientError) {
  test_support::TempDir dir;
  test_support::ScopedEnv comDir("HALCYRA_COM_DIR", dir.path());
  auto* setup = new CTaviComInterface(nullptr, kInterfaceId, "TaviCom", "", "");
  setup->Port().PortNr = 7;
  TRecordingLink link;
  EXPECT_THROW(CTaviCom::Create(setup, &link), ClientError);
  setup->Release();
}

}  // namespace
