#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "actiongate/gate_callback.h"
#include "actiongate/gate_global_object.h"
#include "actiongate/gate_listener.h"
#include "actiongate/gate_server.h"
#include "actiongate/server/server_framework.h"
#include "base/tests/test_support.h"
#include "compat/registry.h"
#include "framework/base/buffer_pool.h"
#include "framework/comm/buffer_queue.h"

namespace actiongate {
namespace {

using Zantor::Buffer;
using Zantor::ReferencePointer;

Buffer::PtrType Bytes(const std::vector<uint8_t>& bytes) {
  Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  if (!bytes.empty()) buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

std::vector<uint8_t> Contents(const Buffer& buffer) {
  return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.DataSize());
}

// What the callback received, as UTF-16 texts.
std::vector<std::u16string> g_received;
void Record(BSTR text) { g_received.emplace_back(text != nullptr ? text : u""); }

struct Session {
  ReferencePointer<Zantor::Server::ServerCommandHandlerInterface> factory{
      new Zantor::Server::OnlySessionWithAutoCreatedSessionInstance<HalcyraActionGateTravoListener>};
  ReferencePointer<Zantor::Server::CommandHandlerInterface> session = factory->CreateSession(nullptr);
  HalcyraActionGateTravoListener& listener() { return static_cast<HalcyraActionGateTravoListener&>(*session); }
  ~Session() { factory->Deinitialize(*session); }
};

ReferencePointer<Zantor::BufferQueue> Channel() {
  ReferencePointer<Zantor::ConnectionState> state(new Zantor::ConnectionState(nullptr, nullptr));
  state->SetState(Zantor::ConnectionState::kConnected);
  return ReferencePointer<Zantor::BufferQueue>(new Zantor::BufferQueue(
      state, 1, 12, 1, u"gate", new Zantor::SharedInt32(-1), new Zantor::SharedInt32(-1),
      new Zantor::SharedAutoResetEvent, nullptr));
}

class GateSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_received.clear();
    SetActionCallback(&Record);
  }
  void TearDown() override { SetActionCallback(nullptr); }
};

TEST_F(GateSessionTest, CommandsAreAnsweredWithSuccessAndActionsReachTheCallback) {
  const struct {
    int32_t command;
    std::vector<uint8_t> payload;
    std::vector<std::u16string> received;
  } cases[] = {
      // 8-bit text value "CrossSwitch(3,4,0)"
      {1,
       {0x0B, 0x13, 0, 0, 0, 'C', 'r', 'o', 's', 's', 'S', 'w', 'i', 't', 'c', 'h', '(', '3', ',', '4', ',', '0', ')',
        0},
       {u"CrossSwitch(3,4,0)"}},
      // wide text value "Ab"
      {1, {0x0C, 6, 0, 0, 0, 'A', 0, 'b', 0, 0, 0}, {u"Ab"}},
      // an empty wide text arrives as an empty text
      {1, {0x0C, 2, 0, 0, 0, 0, 0}, {u""}},
      // other commands: success, no text read
      {3, {}, {}},
      {0, {0x0C}, {}},
  };
  for (const auto& c : cases) {
    g_received.clear();
    Session s;
    Buffer::PtrType result;
    Buffer::PtrType packet = Bytes(c.payload);
    s.session->HandleCommand(result, c.command, *packet);
    ASSERT_TRUE(result) << c.command;
    EXPECT_EQ(Contents(*result), std::vector<uint8_t>{1}) << c.command;
    EXPECT_EQ(g_received, c.received) << c.command;
  }
}

TEST_F(GateSessionTest, WithoutCallbackTheTextIsNotRead) {
  SetActionCallback(nullptr);
  Session s;
  Buffer::PtrType result;
  Buffer::PtrType packet = Bytes({0x0C, 0xFF});  // would not read
  s.session->HandleCommand(result, 1, *packet);
  EXPECT_EQ(Contents(*result), std::vector<uint8_t>{1});
  EXPECT_EQ(packet->ReadOffset(), 0u);
}

TEST_F(GateSessionTest, ShortPayloadRaisesTheBufferException) {
  Session s;
  Buffer::PtrType result;
  Buffer::PtrType packet = Bytes({0x0C, 10, 0, 0, 0, 'A', 0});
  try {
    s.session->HandleCommand(result, 1, *packet);
    FAIL() << "no exception";
  } catch (const Zantor::ZantorException& e) {
    EXPECT_EQ(e.Message(), "read failed - not enough bytes in buffer");
  }
  EXPECT_TRUE(g_received.empty());
}

TEST_F(GateSessionTest, NotifyActionSendsCommandTwoOnTheOpenChannelOnly) {
  Session s;
  ReferencePointer<Zantor::BufferQueue> channel = Channel();
  Zantor::QueueEntryInfo info;
  Buffer::PtrType sent;

  s.listener().NotifyAction(u"x", 1);  // no channel yet
  EXPECT_FALSE(channel->TakeNextToSend(info, sent));

  s.session->LogicalChannelInfo(channel, 1, 0, 0, 0);
  const std::u16string text = u"OpenContact(5)";
  s.listener().NotifyAction(text.data(), text.size());
  ASSERT_TRUE(channel->TakeNextToSend(info, sent));
  std::vector<uint8_t> expected = {0x66, 0x02, 0x00, 0x00, 0x0C, 0x6E, 0x66, 0x0C, 0x1E, 0x00, 0x00, 0x00};
  for (char16_t c : text) {
    expected.push_back(uint8_t(c));
    expected.push_back(0);
  }
  expected.insert(expected.end(), {0, 0});
  EXPECT_EQ(Contents(*sent), expected);
  EXPECT_EQ(info.payload_type, -1);
  EXPECT_EQ(info.packet_type, Zantor::PacketType::OneWay);
  EXPECT_EQ(sent->Communication().command_group, 12);
  EXPECT_EQ(sent->Communication().command, 2u);

  s.session->LogicalChannelInfo(channel, 3, 0, 0, 0);  // other kinds change nothing
  s.listener().NotifyAction(u"", 0);
  ASSERT_TRUE(channel->TakeNextToSend(info, sent));
  EXPECT_EQ(std::vector<uint8_t>(sent->Data() + 7, sent->Data() + sent->DataSize()),
            (std::vector<uint8_t>{0x0C, 2, 0, 0, 0, 0, 0}));

  s.session->LogicalChannelInfo(channel, 2, 0, 0, 0);
  s.listener().NotifyAction(u"y", 1);
  EXPECT_FALSE(channel->TakeNextToSend(info, sent));
}

TEST_F(GateSessionTest, NotifyAllSessionsReachesEverySessionUntilItIsDeinitialized) {
  HalcyraActionGateTravoGlobalObject& global = GetGlobalObject();
  const size_t before = global.SessionCount();
  ReferencePointer<Zantor::BufferQueue> first = Channel();
  ReferencePointer<Zantor::BufferQueue> second = Channel();
  {
    Session a;
    Session b;
    Session silent;  // no channel: receives nothing, stays a member
    a.session->LogicalChannelInfo(first, 1, 0, 0, 0);
    b.session->LogicalChannelInfo(second, 1, 0, 0, 0);
    EXPECT_EQ(global.SessionCount(), before + 3);
    global.NotifyAllSessions(u"Go");
    for (auto* channel : {first.Get(), second.Get()}) {
      Zantor::QueueEntryInfo info;
      Buffer::PtrType sent;
      ASSERT_TRUE(channel->TakeNextToSend(info, sent));
      EXPECT_EQ(sent->DataSize(), 7u + 5u + 6u);
      EXPECT_FALSE(channel->TakeNextToSend(info, sent));
    }
  }
  EXPECT_EQ(global.SessionCount(), before);
  global.NotifyAllSessions(u"Gone");
  Zantor::QueueEntryInfo info;
  Buffer::PtrType sent;
  EXPECT_FALSE(first->TakeNextToSend(info, sent));
}

TEST(GatePlcThread, WakesOnItsPeriodAndStopsOnRequest) {
  const uint32_t period = PlcTimerPeriod();
  SetPlcTimerPeriod(10);
  HalcyraActionGateTravoGlobalObject& global = GetGlobalObject();
  const uint64_t wakes = global.TimerWakes();
  global.GlobalObjectStart();
  EXPECT_TRUE(test_support::WaitUntil([&] { return global.TimerWakes() >= wakes + 2; }, 20000));
  global.GlobalObjectStop();
  EXPECT_EQ(global.State(), Zantor::kThreadFinished);
  const uint64_t stopped = global.TimerWakes();
  global.GlobalObjectStart();  // a stopped thread starts again
  EXPECT_TRUE(test_support::WaitUntil([&] { return global.TimerWakes() > stopped; }, 20000));
  global.GlobalObjectStop();
  SetPlcTimerPeriod(period);
}

TEST(GatePort, ReadFromTheUsersRegistryWithDefault) {
  test_support::TempDir dir;
  test_support::ScopedEnv registry("HALCYRA_REGISTRY", dir.path());
  EXPECT_EQ(ReadGatePort(), 7777);  // no key
  compat::RegistryKey key;
  ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kCurrentUser, "SOFTWARE\\Quandrel\\Halcyra\\PlxMigration",
                                        &key),
            compat::RegistryStatus::kOk);
  EXPECT_EQ(ReadGatePort(), 7777);  // no value
  key.WriteDword("Port", 17777);
  EXPECT_EQ(ReadGatePort(), 17777);
  key.WriteString("Port", "not a number");
  EXPECT_EQ(ReadGatePort(), 7777);
  EXPECT_EQ(PortModifiedText(17777),
            u"The port was modified!\r\n\r\nDefault port: 7777\r\n\r\nCurrent listening port: 17777");
}

}  // namespace
}  // namespace actiongate
