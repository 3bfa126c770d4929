#include "actiongate/server/server_communication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "actiongate/server/server_framework.h"
#include "base/tests/test_support.h"
#include "compat/registry.h"
#include "framework/base/command_id.h"
#include "framework/comm/buffer_queue_list.h"
#include "framework/comm/command_result.h"
#include "framework/comm/tests/channel_support.h"
#include "framework/comm/wire_format.h"

namespace Zantor::Server {
namespace {

using channel_test::Eventually;
using channel_test::NewState;
using Bytes = std::vector<uint8_t>;

// What the test sessions saw, across connections.
struct Record {
  std::mutex mutex;
  std::vector<std::string> calls;
  void Add(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(call);
  }
  bool Saw(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::string& c : calls) {
      if (c == call) return true;
    }
    return false;
  }
};
Record g_record;

// Signalled by an abort; the asynchronous command waits for it.
class TestAbort : public AsyncAbortHandler {
 public:
  void Abort(int32_t value) override {
    g_record.Add("abort " + std::to_string(value));
    value_ = value;
    aborted_.Set();
  }
  bool WaitAborted() { return aborted_.Wait(20000); }
  int32_t Value() const { return value_; }

 private:
  compat::Event aborted_{compat::EventReset::kManual, false};
  std::atomic<int32_t> value_{-1};
};

// Commands: 1 answers 01 "ok", 7 an empty result, 8 none, 9 a framework
// failure, 10 another exception, 20 runs asynchronously until it is aborted
// and answers 01 and the abort value.
template <int32_t Set>
class TestSession : public CommandHandlerInterface {
 public:
  static constexpr int32_t kCommandSet = Set;

  void Initialize(const ReferencePointer<ServerConnectionInfo>&) override { Add("initialize"); }
  void Deinitialize() override { Add("deinitialize"); }
  void HandleCommand(Buffer::PtrType& result, int32_t command, Buffer&) override {
    switch (command) {
      case 1:
        result = CreateSuccessResult();
        result->Append("ok", 2);
        break;
      case 7:
        result = BufferPool::Instance()->Allocate(0);
        break;
      case 9:
        throw ZantorException("refused", 7, 3);
      case 10:
        throw std::runtime_error("not a framework failure");
      default:
        break;
    }
  }
  void ExecuteAsyncCommand(Buffer::PtrType& result, int32_t, Buffer&, AsyncAbortHandler* abort) override {
    const ReferencePointer<Thread> thread = Thread::GetCurrentThread();
    Add(thread && thread->Name().rfind("AsyncCommandThread", 0) == 0 ? "async on the pool" : "async elsewhere");
    auto* test_abort = static_cast<TestAbort*>(abort);
    if (!test_abort->WaitAborted()) return;
    result = CreateSuccessResult();
    result->AppendInt32(test_abort->Value());
  }
  bool HandleRawPacket(int32_t, int32_t, int32_t) override { return false; }
  void AbortAsyncCommand(Buffer::PtrType& result, AsyncAbortHandler* abort, Buffer&, int32_t value) override {
    abort->Abort(value);
    result = CreateSuccessResult();
    result->Append("aborted", 7);
  }
  void LogicalChannelInfo(const ReferencePointer<IPacketSendOnly>& sender, int32_t kind, int32_t, int32_t,
                          int32_t) override {
    Add("channel " + std::to_string(sender ? sender->GetLogicalChannel() : -1) + " kind " + std::to_string(kind));
  }
  int32_t IsAsyncCommand(int32_t command, Buffer&, ReferencePointer<AsyncAbortHandler>& abort) override {
    if (command != 20) return 0;
    abort = new TestAbort;
    return 1;
  }

 private:
  void Add(const std::string& call) { g_record.Add(std::to_string(Set) + " " + call); }
};

constexpr int32_t kSet = 20;
constexpr int32_t kOtherSet = 21;

void RegisterTestSets() {
  static const bool registered = [] {
    ReferencePointer<ServerFramework> framework = GetServerFramework();
    framework->RegisterCommandSet(new OnlySessionWithAutoCreatedSessionInstance<TestSession<kSet>>, "TestSession");
    framework->RegisterCommandSet(new OnlySessionWithAutoCreatedSessionInstance<TestSession<kOtherSet>>, "Other");
    return true;
  }();
  (void)registered;
}

Bytes Header(uint32_t id, uint16_t check) {
  return {0x66, uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24), uint8_t(check),
          uint8_t(check >> 8)};
}
Bytes Command(int32_t set, uint32_t command) {
  const uint32_t id = uint32_t(set) << 24 | command;
  return Header(id, CommandIdCheckValue(id));
}
Bytes Failure(int32_t error_class, int32_t code, const std::string& class_text, const std::u16string& description) {
  Buffer::PtrType buffer = CreateFailureResult({error_class, code, class_text, description, {}});
  return Bytes(buffer->Data(), buffer->Data() + buffer->DataSize());
}
Bytes CodeResult(int32_t code, const std::string& message) {
  return Failure(3, code, "Zantor::CommandResultException", std::u16string(message.begin(), message.end()));
}

struct Sent {
  int32_t packet_type = -1;
  int32_t channel = -1;
  uint64_t request_id = 0;
  Bytes payload;
};

// A ServerCommunication running on a channel list: packets are handed to the
// list as the communication thread does, sent ones are taken from it.
class ServerCommunicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestSets();
    {
      std::lock_guard<std::mutex> lock(g_record.mutex);
      g_record.calls.clear();
    }
    runner_ = std::thread([this] { comm_->Main(*list_, *list_->MainChannel()); });
  }
  void TearDown() override { Stop(); }
  void Stop() {
    if (!runner_.joinable()) return;
    list_->MainChannel()->GetEventHandle(1)->Set();
    runner_.join();
  }

  void Receive(int32_t packet_type, int32_t channel, uint64_t id, const Bytes& payload) {
    Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
    if (!payload.empty()) buffer->Append(payload.data(), uint32_t(payload.size()));
    buffer->Communication().packet_type = packet_type;
    buffer->Communication().logical_channel = channel;
    buffer->SetContentId(id);
    list_->HandleReceivedPacket(buffer, -1);
  }
  Sent Next() {
    Sent sent;
    QueueEntryInfo info;
    Buffer::PtrType buffer;
    if (!Eventually([&] { return list_->TakeNextToSend(info, buffer, sent.channel); })) {
      ADD_FAILURE() << "nothing sent";
      return sent;
    }
    sent.packet_type = info.packet_type;
    sent.request_id = info.request_id;
    sent.payload.assign(buffer->Data(), buffer->Data() + buffer->DataSize());
    return sent;
  }
  bool NothingSent() { return channel_test::NothingToSend(*list_); }
  Bytes Ask(const Bytes& payload, uint64_t id = 7) {
    Receive(PacketType::Request, 0, id, payload);
    const Sent sent = Next();
    EXPECT_EQ(sent.packet_type, PacketType::Answer);
    EXPECT_EQ(sent.request_id, id);
    return sent.payload;
  }
  void OpenChannel() {
    ValueList open("logicalChannelrequest");
    open.Add("receiver", kSet);
    open.Add("operation", 1);
    Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
    open.WriteToBuffer(*buffer);
    Receive(PacketType::ChannelRequest, 0, 3, Bytes(buffer->Data(), buffer->Data() + buffer->DataSize()));
    ASSERT_EQ(Next().packet_type, PacketType::ChannelAnswer);
  }
  void ChannelNotice(int32_t handler, int32_t request_type) {
    ValueList info("logicalChannelrequest");
    info.Add("requesttype", request_type);
    info.Add("handler", handler);
    info.Add("description", std::u16string(u"test"));
    Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
    info.WriteToBuffer(*buffer);
    ValueList().WriteToBuffer(*buffer);
    Receive(PacketType::ChannelInfoRequest, 1, 4, Bytes(buffer->Data(), buffer->Data() + buffer->DataSize()));
    const Sent answer = Next();
    EXPECT_EQ(answer.packet_type, PacketType::Answer);
    EXPECT_EQ(answer.payload.at(0), 1);
  }
  std::string Page(const std::string& request_line) {
    Receive(PacketType::HttpRequest, 0, kHttpRequestId, Bytes(request_line.begin(), request_line.end()));
    const Sent sent = Next();
    const std::string answer(sent.payload.begin(), sent.payload.end());
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    return answer.substr(answer.find("\r\n\r\n") + 4);
  }

  ReferencePointer<BufferQueueList> list_{new BufferQueueList(u"127.0.0.1:7777", NewState())};
  ReferencePointer<ServerCommunication> comm_{new ServerCommunication};
  std::thread runner_;
};

TEST_F(ServerCommunicationTest, DispatchResults) {
  Bytes wrong_check = Command(kSet, 1);
  wrong_check[5] ^= 0x01;
  Bytes wrong_marker = Command(kSet, 1);
  wrong_marker[0] = 0x65;
  const Bytes ok = {1, 'o', 'k'};
  const struct {
    const char* name;
    Bytes request;
    Bytes answer;
  } cases[] = {
      {"command 1", Command(kSet, 1), ok},
      {"first byte 0x65", wrong_marker, CodeResult(4, "buffer is corrupted")},
      {"wrong check value", wrong_check, CodeResult(4, "buffer is corrupted")},
      {"set 13", Command(13, 1), CodeResult(1, "Unknown command set id")},
      {"empty result", Command(kSet, 7), CodeResult(5, "No result from handler : TestSession to commandID: 7")},
      {"framework failure", Command(kSet, 9), Failure(3, 7, "Zantor::ZantorException", u"refused")},
      {"other exception", Command(kSet, 10), Failure(-1, -1, "Zantor::UnknownException", u"catch(...)")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ask(c.request), c.answer) << c.name;
  }
  // A header cut short raises the buffer exception, answered with its record.
  const Bytes cut = Ask({0x66, 0x01, 0x00});
  ASSERT_GT(cut.size(), 9u);
  EXPECT_EQ(cut[0], 0);
  std::string text;  // the description's UTF-16 units, low bytes only
  for (size_t i = 0; i + 1 < cut.size(); i += 2) text.push_back(char(cut[i + 1]));
  EXPECT_NE(text.find("read failed - not enough bytes in buffer"), std::string::npos);

  // No result: no answer; one-way packets are dispatched without answer.
  Receive(PacketType::Request, 0, 8, Command(kSet, 8));
  Receive(PacketType::OneWay, 0, 0, Command(kSet, 1));
  EXPECT_EQ(Ask(Command(kSet, 1), 9), ok);
  EXPECT_TRUE(NothingSent());
  EXPECT_EQ(comm_->SessionCount(), 1u);  // made on demand, once
}

TEST_F(ServerCommunicationTest, AsyncCommandRunsOnThePoolUntilAborted) {
  Receive(PacketType::Request, 0, 0x31, Command(kSet, 20));
  ASSERT_TRUE(Eventually([&] { return comm_->AbortList()->Count() == 1; }));
  ASSERT_TRUE(Eventually([&] { return g_record.Saw("20 async on the pool"); }));
  // The waiting command holds up nothing else.
  EXPECT_EQ(Ask(Command(kSet, 1)), (Bytes{1, 'o', 'k'}));

  // An abort for an unknown request gets no answer; the known one is aborted with the value.
  Bytes abort = Command(kSet, 20);
  abort.insert(abort.end(), {7, 5, 0, 0, 0});  // int32 value 5
  Receive(PacketType::AsyncRequest, 0, 0x99, abort);
  Receive(PacketType::AsyncRequest, 0, 0x31, abort);
  // The abort's answer and the woken command's own answer come from two threads, in either order.
  Sent aborted = Next();
  Sent done = Next();
  if (aborted.packet_type != PacketType::AsyncAnswer) std::swap(aborted, done);
  EXPECT_EQ(aborted.packet_type, PacketType::AsyncAnswer);
  EXPECT_EQ(aborted.request_id, 0x31u);
  EXPECT_EQ(aborted.payload, (Bytes{1, 'a', 'b', 'o', 'r', 't', 'e', 'd'}));
  EXPECT_EQ(done.packet_type, PacketType::Answer);
  EXPECT_EQ(done.request_id, 0x31u);
  EXPECT_EQ(done.payload, (Bytes{1, 5, 0, 0, 0}));
  EXPECT_TRUE(Eventually([&] { return comm_->AbortList()->Count() == 0; }));
  EXPECT_TRUE(NothingSent());
}

TEST_F(ServerCommunicationTest, EndOfConnectionDeinitializesAndAbortsWithZero) {
  Receive(PacketType::Request, 0, 0x41, Command(kOtherSet, 20));
  ASSERT_TRUE(Eventually([&] { return comm_->AbortList()->Count() == 1; }));
  Stop();
  EXPECT_TRUE(g_record.Saw("21 deinitialize"));
  EXPECT_TRUE(g_record.Saw("abort 0"));
  EXPECT_EQ(comm_->SessionCount(), 0u);
  EXPECT_TRUE(Eventually([&] { return comm_->AbortList()->Count() == 0; }));
}

TEST_F(ServerCommunicationTest, ChannelNoticesReachTheirSessions) {
  OpenChannel();
  ChannelNotice(-1, 1);  // all sets: both sessions are made first
  EXPECT_EQ(comm_->SessionCount(), 2u);
  EXPECT_TRUE(g_record.Saw("20 channel 1 kind 1"));
  EXPECT_TRUE(g_record.Saw("21 channel 1 kind 1"));
  ChannelNotice(kSet, 2);
  EXPECT_TRUE(g_record.Saw("20 channel 1 kind 2"));
  EXPECT_FALSE(g_record.Saw("21 channel 1 kind 2"));
  ChannelNotice(13, 1);  // no such set: nothing, and the answer is still given
}

TEST_F(ServerCommunicationTest, HttpPages) {
  const std::string file_not_found =
      "<P align=\"center\"><STRONG><FONT color=\"#ff3333\">PLAVIK DEFAULT HANDLER - FILE NOT FOUND</P><BR>"
      "<P align=\"center\">REQUESTED FILE = ";
  const std::string disabled =
      "<P align=\"center\"><STRONG><FONT color=\"#ff3333\">HTTP ACCESS ID DISABLED ON THIS PORT</P><BR>"
      "<P align=\"center\">SET THE REGISTRY KEY HKLM\\SOFTWARE\\QUANDREL\\ZANTOR\\SOCKET\\ENABLEHTTPACCESS = 1"
      "</FONT></STRONG></P>";
  const std::string end = "</FONT></STRONG></P>";
  test_support::TempDir dir;
  test_support::ScopedEnv registry("HALCYRA_REGISTRY", dir.path());
  const struct {
    uint32_t enable;  // 0: no value
    const char* request;
    std::string page;
  } cases[] = {
      {0, "GET / HTTP/1.1\r\n\r\n", file_not_found + "HTTPDefaultHandler/" + end},
      {0, "GET /x/dump.html HTTP/1.1\r\n\r\n", disabled},
      {0, "GET /ModifyChannel HTTP/1.1\r\n\r\n", disabled},
      {0, "GET /A/B.HTM HTTP/1.1\r\n\r\n", file_not_found + "a/b.htm" + end},
      {0, "GET\r\n\r\n", "<P>parsing command error</P>"},
      {0, "GET /x\r\n\r\n", "<P>parsing file name error</P>"},
      {1, "GET /x/dump.html HTTP/1.1\r\n\r\n", file_not_found + "x/dump.html" + end},
      {1, "GET /Dump HTTP/1.1\r\n\r\n", file_not_found + "Dump/" + end},
      {1, "GET /Q/R?S HTTP/1.1\r\n\r\n", file_not_found + "Q/R?S" + end},
  };
  for (const auto& c : cases) {
    if (c.enable != 0) {
      compat::RegistryKey key;
      ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, "Software\\Quandrel\\Zantor\\Socket",
                                            &key),
                compat::RegistryStatus::kOk);
      key.WriteDword("EnableHttpAccess", c.enable);
    }
    EXPECT_EQ(Page(c.request), c.page) << c.request;
  }
}

TEST(HttpAccess, OnlyAFourByteValueOtherThanZeroEnables) {
  test_support::TempDir dir;
  test_support::ScopedEnv registry("HALCYRA_REGISTRY", dir.path());
  EXPECT_FALSE(IsHttpAccessEnabled());  // no key
  compat::RegistryKey key;
  ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, "Software\\Quandrel\\Zantor\\Socket",
                                        &key),
            compat::RegistryStatus::kOk);
  EXPECT_FALSE(IsHttpAccessEnabled());  // no value
  key.WriteDword("EnableHttpAccess", 0);
  EXPECT_FALSE(IsHttpAccessEnabled());
  key.WriteString("EnableHttpAccess", "1");
  EXPECT_FALSE(IsHttpAccessEnabled());
  key.WriteDword("EnableHttpAccess", 2);
  EXPECT_TRUE(IsHttpAccessEnabled());
}

}  // namespace
}  // namespace Zantor::Server
