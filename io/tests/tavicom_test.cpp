// The text command driver on a real pseudo-terminal: the test holds the master
// side and plays the device.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/test_support.h"
#include "io/tavicom.h"
#include "io/tests/driver_support.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;
using io_test::TRecordingLink;

namespace {

constexpr int64_t kTaviComId = 9001;

class TaviComDriver : public io_test::TDriverFixture<CTaviComInterface> {
 protected:
  void SetUp() override { Open(3, kTaviComId); }

  void Start(int32_t timeout_interval) {
    m_setup->TimeoutInterval = timeout_interval;
    TDriverFixture::Start(CTaviCom::Create(m_setup, &m_link));
  }

  void Write(const std::string& bytes) { m_device->Write(bytes); }
  std::string ReadUntil(const std::string& wanted) { return m_device->ReadUntil(wanted); }
};

TEST_F(TaviComDriver, AnswersEachLineAndPassesActionsOn) {
  Start(0);
  Write("\r\n\n\rCrossSwitch(12,3,0)\r\nhel");
  EXPECT_EQ(ReadUntil("!CommandOk()\r\n"), "!CommandOk()\r\n");
  Write("lo\r\n@CrossSwitch(1,2,0)\n!Nothing()\r");
  const std::string answers = "!CommandOk()\r\n!UnknownCommand()\r\n!CommandOk()\r\n!UnknownCommand()\r\n";
  EXPECT_EQ(ReadUntil(answers), answers);
  EXPECT_EQ(m_link.Sent(), (std::vector<std::string>{"CrossSwitch(12,3,0)", "@CrossSwitch(1,2,0)"}));
  EXPECT_EQ(m_link.senders, (std::vector<int64_t>{kTaviComId, kTaviComId}));
}

TEST_F(TaviComDriver, AnActionTheClientCannotSendIsAnsweredTerminated) {
  Start(0);
  m_link.refuse = true;
  Write("CrossSwitch(12,3,0)\r\n@CrossSwitch(1,2,0)\r\n");
  EXPECT_EQ(ReadUntil("!Terminated()\r\n!Terminated()\r\n"), "!Terminated()\r\n!Terminated()\r\n");
  m_link.refuse = false;
  Write("CrossSwitch(12,3,1)\r\n");
  EXPECT_EQ(ReadUntil("!CommandOk()\r\n"), "!Terminated()\r\n!Terminated()\r\n!CommandOk()\r\n");
  EXPECT_EQ(m_link.Sent(), std::vector<std::string>{"CrossSwitch(12,3,1)"});
}

TEST_F(TaviComDriver, QueriesGetTheAnswerOfTheirKindOrTerminated) {
  std::atomic<int> asked{0};
  m_link.answerer = [&](CTaviMessage* query) -> CTaviMessage* {
    ++asked;
    EXPECT_EQ(query->GetSender(), kTaviComId);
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
  auto* setup = new CTaviComInterface(nullptr, kTaviComId, "TaviCom", "", "");
  setup->Port().PortNr = 7;
  TRecordingLink link;
  EXPECT_THROW(CTaviCom::Create(setup, &link), ClientError);
  setup->Release();
}

}  // namespace
