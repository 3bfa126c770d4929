/*
 * Runs a Communication subclass against in-memory channels and checks which callbacks its loop
 * makes and which packets it sends back. Most tests deliver packets through the channel list while
 * Main runs on a second thread, then poll the list for the answer or the recorder for the expected
 * call. Two strings of evidence are compared: the log of callbacks in order, and the type,
 * channel, id and bytes of the sent packets. The loop thread and the test thread share the
 * recorder and the failure text under mutexes. A loop that has been started must be ended and
 * joined before its fixture or locals go away.
 */
#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/value_list.h"
#include "framework/comm/buffer_queue_list.h"
#include "framework/comm/command_result.h"
#include "framework/comm/communication.h"
#include "framework/comm/packet_handler_thread.h"
#include "framework/comm/payload_compression.h"
#include "framework/comm/tests/channel_support.h"
#include "framework/comm/tests/test_bytes.h"

namespace Zantor {
namespace {

using channel_test::Eventually;
using channel_test::NewBuffer;
using channel_test::NewState;
using test_bytes::Bytes;
using test_bytes::BytesOf;


Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Gives the bytes of a failure record, so that a whole answer payload can be compared with it.
// Success answers start with 1 instead, followed by their data.
Bytes Record(const ServerExceptionInfo& info) {
  Buffer::PtrType buffer = NewBuffer();
  info.WriteToBuffer(*buffer);
  return BytesOf(*buffer);
}

// Records what reaches it; the request handler and the channel info handler are set per test.
class TestCommunication : public Communication {
 public:
  // Runs on the loop's thread and is read there without a lock, so a test assigns it before
  // delivering the packet that triggers it. Left empty, the request is logged and the answer stays
  // untouched.
  std::function<void(Buffer::PtrType&, int32_t, const Buffer::PtrType&)> on_request;
  std::function<void(ValueList&, ValueList&)> on_info;
  // Auto-reset, so one Set leads to one wake-up and one "extra" entry.
  compat::Event extra{compat::EventReset::kAuto};

  void ExecutionStateChanged(int32_t state) override { Log("state" + std::to_string(state)); }
  void OnAdditionalEvent(IPacketHandling&, compat::Event* event) override {
    Log(event == &extra ? "extra" : "unknown event");
  }
  void ServerRequest(Buffer::PtrType& answer, int32_t kind, const Buffer::PtrType& request) override {
    Log("request" + std::to_string(kind));
    if (on_request) on_request(answer, kind, request);
  }
  void OnMessage(const Buffer::PtrType& buffer) override {
    Log("message" + std::to_string(buffer->Communication().packet_type) + "/" +
        std::to_string(buffer->Communication().payload_type));
  }
  // Packs the arguments into one text to compare: channel 1, handler 12, request type 1,
  // description "live" and a list named "cameraRequest" give "info1/12/1/live/cameraRequest". A
  // null channel is written as -1.
  void LogicalChannelInfoRequest(IPacketSendOnly* channel, int32_t handler, int32_t request_type,
                                 const std::string& description, ValueList& request, ValueList& answer) override {
    Log("info" + std::to_string(channel ? channel->GetLogicalChannel() : -1) + "/" + std::to_string(handler) + "/" +
        std::to_string(request_type) + "/" + description + "/" + request.Name());
    if (on_info) on_info(request, answer);
  }
  int32_t Add(compat::Event* event) { return AddEvent(event); }
  using Communication::GetChannel;

  // Returns a copy made under the lock, because the loop's thread may append while the test
  // compares.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // Searches a copy and takes no lock of its own: Calls() locks the same non-recursive mutex, so
  // holding it here would deadlock.
  bool Saw(const std::string& call) {
    const std::vector<std::string> calls = Calls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

 private:
  void Log(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
  }
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

// A sent packet flattened into plain values, so that checks don't depend on the buffer's lifetime.
struct Sent {
  int32_t packet_type;
  int32_t channel;
  uint64_t request_id;
  int32_t payload_type;
  uint32_t flags;
  Bytes payload;
};

// A connected channel list whose main channel runs a TestCommunication's Main
// on a thread of its own; received packets are handed to the list as the
// communication thread does, sent ones are taken from it.
class CommunicationTest : public ::testing::Test {
 protected:
  // Also covers a test that a failed ASSERT left early: destroying a std::thread that is still
  // joinable terminates the process, and the loop uses the fixture's members.
  void TearDown() override { Stop(); }

  // An exception that leaves a thread's function terminates the process, so it is kept as text for
  // Failure(). A second Start needs the previous thread joined first, since assigning to a
  // joinable std::thread terminates too.
  void Start() {
    runner_ = std::thread([this] {
      try {
        comm_->Main(*list_, *list_->MainChannel());
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = e.what();
      }
    });
  }
  // Setting the main channel's event 1 ends the loop. The joinable check makes a repeated call
  // harmless, as when TearDown follows a test that has already stopped or joined the thread.
  void Stop() {
    if (!runner_.joinable()) return;
    list_->MainChannel()->GetEventHandle(1)->Set();
    runner_.join();
  }
  std::string Failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }

  // The packet type, channel and id travel in the buffer, while the payload type is passed beside
  // it. With the default of -1, a one-way packet is logged as "message0/-1".
  void Receive(int32_t packet_type, int32_t channel, uint64_t id, const Bytes& payload, int32_t payload_type = -1) {
    Buffer::PtrType buffer = NewBuffer();
    if (!payload.empty()) buffer->Append(payload.data(), static_cast<uint32_t>(payload.size()));
    buffer->Communication().packet_type = packet_type;
    buffer->Communication().logical_channel = channel;
    buffer->SetContentId(id);
    list_->HandleReceivedPacket(buffer, payload_type);
  }

  // Opens channel `1` the way the peer does.
  void OpenChannel() {
    ValueList open("logicalChannelrequest");
    open.Add("receiver", 12);
    open.Add("operation", 1);
    // The answer to the open request is taken off here; otherwise the test's first Next() would
    // return it in place of its own answer.
    Receive(PacketType::ChannelRequest, 0, 3, BytesOf(open));
    ASSERT_EQ(Next().packet_type, PacketType::ChannelAnswer);
  }

  // Polls, as the answer is queued by the loop's thread. On a time-out it records a failure and
  // returns packet type -1 with an empty payload; ASSERT can't be used in a function that returns
  // a value.
  Sent Next() {
    Sent sent{};
    QueueEntryInfo info;
    Buffer::PtrType buffer;
    if (!Eventually([&] { return list_->TakeNextToSend(info, buffer, sent.channel); })) {
      ADD_FAILURE() << "nothing sent";
      return {-1, -1, 0, 0, 0, {}};
    }
    sent.packet_type = info.packet_type;
    sent.request_id = info.request_id;
    sent.payload_type = info.payload_type;
    sent.flags = buffer->Communication().flags;
    sent.payload = BytesOf(*buffer);
    return sent;
  }
  bool NothingSent() { return channel_test::NothingToSend(*list_); }

  ReferencePointer<BufferQueueList> list_{new BufferQueueList(u"127.0.0.1:13003", NewState())};
  ReferencePointer<TestCommunication> comm_{new TestCommunication};
  std::thread runner_;
  std::mutex mutex_;
  std::string failure_;
};

// Main alone raises 2 when the loop starts and 4 when it ends. States 0 and 1 come from the packet
// handler thread, as the last test shows.
TEST_F(CommunicationTest, StatesOfALoopThatRunsAndEnds) {
  Start();
  ASSERT_TRUE(Eventually([&] { return comm_->Saw("state2"); }));
  Stop();
  EXPECT_EQ(comm_->Calls(), (std::vector<std::string>{"state2", "state4"}));
}

// Both entry points run on the test's own thread here, so they have to return without waiting;
// entering the loop would hang the test.
TEST(CommunicationStateTest, NotConnectedRaisesThreeOnly) {
  for (int32_t value : {ConnectionState::kBeforeConnection, ConnectionState::kConnectionFailed,
                        ConnectionState::kDisconnected}) {
    ReferencePointer<BufferQueueList> list(new BufferQueueList(u"x", NewState(value)));
    ReferencePointer<TestCommunication> threaded(new TestCommunication), direct(new TestCommunication);
    threaded->Main(*list, *list->MainChannel());
    direct->Run(*list->MainChannel());
    EXPECT_EQ(threaded->Calls(), std::vector<std::string>{"state3"}) << value;
    EXPECT_EQ(direct->Calls(), std::vector<std::string>{"state3"}) << value;
  }
}

TEST(CommunicationStateTest, NotifyCodes) {
  ReferencePointer<TestCommunication> comm(new TestCommunication);
  // Seven codes give five entries, so two of them raise no state. Code 0 is left out because it
  // sets the stop flag, which the next test covers.
  for (int32_t code : {-1, 1, 2, 3, 4, 5, 6}) comm->Notify(code);
  EXPECT_EQ(comm->Calls(), (std::vector<std::string>{"state0", "state1", "state2", "state3", "state4"}));
  EXPECT_FALSE(comm->HandlerQuery(1, 2, 3));
}

// Notify(0) sets the flag but does not wake the loop. The second Set does: its event is still
// dispatched, which gives the second "extra", and then the loop ends with state 4.
TEST_F(CommunicationTest, StopFlagEndsTheLoopAtTheNextWakeUp) {
  ASSERT_GE(comm_->Add(&comm_->extra), 0);
  Start();
  ASSERT_TRUE(Eventually([&] { return comm_->Saw("state2"); }));
  comm_->extra.Set();
  ASSERT_TRUE(Eventually([&] { return comm_->Saw("extra"); }));
  comm_->Notify(0);
  EXPECT_FALSE(comm_->Saw("state4"));  // still waiting
  comm_->extra.Set();
  runner_.join();
  EXPECT_EQ(comm_->Calls(), (std::vector<std::string>{"state2", "extra", "extra", "state4"}));
  // SetHandlerState(0) clears the flag and the event list: the loop runs again.
  comm_->SetHandlerState(0);
  Start();
  comm_->extra.Set();  // no longer waited on
  Receive(PacketType::OneWay, 0, 0, {1});
  ASSERT_TRUE(Eventually([&] { return comm_->Saw("message0/-1"); }));
  Stop();
  // Four entries from the first run plus "state2", "message0/-1" and "state4" from the second. An
  // event still being waited on would have added an eighth.
  EXPECT_EQ(comm_->Calls().size(), 7u);
}

TEST_F(CommunicationTest, RequestsAreAnsweredOnTheirChannel) {
  comm_->on_request = [](Buffer::PtrType& answer, int32_t, const Buffer::PtrType& request) {
    // Returning without assigning the answer is how a handler declines to answer.
    if (request->DataSize() == 0) return;  // no answer
    answer = CreateSuccessResult();
    answer->Append(request->Data(), request->DataSize());
  };
  Start();
  OpenChannel();
  // The upper 32 bits are not zero, so an id cut to 32 bits on its way through the loop would fail
  // the comparison.
  const uint64_t id = 0x0000001200000007u;
  struct Case {
    int32_t type;
    int32_t answer_type;
    int32_t channel;
  };
  for (const Case& c : {Case{PacketType::Request, PacketType::Answer, 1},
                        Case{PacketType::AsyncRequest, PacketType::AsyncAnswer, 0}}) {
    Receive(c.type, c.channel, id, {});  // no answer: nothing is sent
    // If the empty request before it had been answered, that answer would be first in the queue
    // and Next() would return id instead of id + 1.
    Receive(c.type, c.channel, id + 1, {9, 8});
    const Sent sent = Next();
    EXPECT_EQ(sent.packet_type, c.answer_type);
    EXPECT_EQ(sent.channel, c.channel);
    EXPECT_EQ(sent.request_id, id + 1);
    // The 1 comes from CreateSuccessResult, and 9, 8 are the request's bytes appended behind it.
    EXPECT_EQ(sent.payload, (Bytes{1, 9, 8}));
    EXPECT_TRUE(NothingSent());
  }
  // Two entries per type: the request left unanswered reaches the handler as well. The kind is 0
  // for Request and 1 for AsyncRequest.
  EXPECT_EQ(comm_->Calls(), (std::vector<std::string>{"state2", "request0", "request0", "request1", "request1"}));
  ASSERT_TRUE(comm_->GetChannel(1));
  EXPECT_EQ(comm_->GetChannel(1)->GetLogicalChannel(), 1);
  EXPECT_FALSE(comm_->GetChannel(2));
}

// The handler permits compression when the request has a payload, so the three requests cover
// permitted but switched off, switched on but not permitted, and both. Uncompressed, the answer is
// the result byte plus 400 characters, 401 bytes.
TEST_F(CommunicationTest, AnswersAreCompressedWhenPermittedAndTheChannelCompresses) {
  const Bytes text(400, 'a');
  comm_->on_request = [&](Buffer::PtrType& answer, int32_t, const Buffer::PtrType& request) {
    answer = CreateSuccessResult();
    answer->Append(text.data(), static_cast<uint32_t>(text.size()));
    if (request->DataSize() > 0) answer->Communication().flags |= BufferCommunication::kCompressionPermitted;
  };
  Start();
  Receive(PacketType::Request, 0, 7, {1});
  EXPECT_EQ(Next().payload.size(), 401u);  // compression is off
  list_->MainChannel()->ActivateCompression();
  Receive(PacketType::Request, 0, 8, {});
  EXPECT_EQ(Next().payload.size(), 401u);  // not permitted
  Receive(PacketType::Request, 0, 9, {1});
  const Sent sent = Next();
  EXPECT_NE(sent.flags & BufferCommunication::kCompressed, 0u);
  // The permission is for the sending side and is cleared once the payload has been compressed.
  EXPECT_EQ(sent.flags & BufferCommunication::kCompressionPermitted, 0u);
  EXPECT_LT(sent.payload.size(), 100u);
}

TEST_F(CommunicationTest, MessagesAndUnnamedTypesGoToOnMessage) {
  Start();
  Receive(PacketType::OneWay, 0, 0, {1}, 42);
  Receive(5, 0, 0, {1});
  Receive(42, 0, 0, {1}, 7);
  // "state2" plus the three messages. Waiting for the count makes sure that the last packet was
  // handled before the order is compared.
  ASSERT_TRUE(Eventually([&] { return comm_->Calls().size() == 4; }));
  EXPECT_EQ(comm_->Calls(), (std::vector<std::string>{"state2", "message0/42", "message5/-1", "message42/7"}));
  EXPECT_TRUE(NothingSent());
}

// Builds the list that goes first in a channel info request. The caller appends the list meant for
// the handler behind it.
ValueList InfoList(int32_t request_type, int32_t handler, const std::u16string& description) {
  ValueList info("logicalChannelrequest");
  info.Add("requesttype", request_type);
  info.Add("handler", handler);
  info.Add("description", description);
  return info;
}

// Written out as bytes instead of being produced by ValueList, so that a change in how an empty
// list is written shows up as a failure.
const Bytes kEmptyList = {0x56, 0x4C, 0x49, 0x53, 0x0B, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};

// A successful answer is the byte 1, an empty list and the handler's answer list. A handler that
// throws is answered with a failure record and the loop carries on, unlike an exception from
// ServerRequest.
TEST_F(CommunicationTest, ChannelInfoAnswers) {
  ValueList request("cameraRequest");
  request.Add("camera", 3);
  struct Case {
    std::string name;
    std::function<void(ValueList&, ValueList&)> handler;
    Bytes expected;
  };
  // Without a handler the answer list stays empty. A ZantorException keeps its text and both
  // numbers, (7, 3) appearing in the record as 3, 7; another exception is reduced to the Unknown
  // record, so its text "x" is not sent.
  const std::vector<Case> cases = {
      {"default", nullptr, Join({{1}, kEmptyList, kEmptyList})},
      {"copy", [](ValueList& in, ValueList& out) { out = in; }, Join({{1}, kEmptyList, BytesOf(request)})},
      {"framework failure",
       [](ValueList&, ValueList&) { throw ZantorException("refused here", 7, 3); },
       Record({3, 7, "Zantor::ZantorException", u"refused here", {}})},
      {"other failure", [](ValueList&, ValueList&) { throw std::runtime_error("x"); },
       Record(ServerExceptionInfo::Unknown())},
  };
  Start();
  OpenChannel();
  uint64_t id = 0x500000010u;
  for (const Case& c : cases) {
    // Replaced without a lock: the previous answer has been taken by Next(), so the loop's thread
    // is done with the old handler and reads this one when the next packet arrives.
    comm_->on_info = c.handler;
    Receive(PacketType::ChannelInfoRequest, 1, ++id, Join({BytesOf(InfoList(1, 12, u"live")), BytesOf(request)}));
    const Sent sent = Next();
    EXPECT_EQ(sent.packet_type, PacketType::Answer) << c.name;
    EXPECT_EQ(sent.channel, 1) << c.name;
    EXPECT_EQ(sent.request_id, id) << c.name;
    EXPECT_EQ(sent.payload, c.expected) << c.name;
  }
  EXPECT_TRUE(comm_->Saw("info1/12/1/live/cameraRequest"));
  // A list that cannot be read is answered with the failure record too, and the loop goes on.
  Receive(PacketType::ChannelInfoRequest, 1, 77, {1, 2, 3});
  const Sent sent = Next();
  EXPECT_EQ(sent.request_id, 77u);
  // 0 in the first byte marks a failure, where a success answer has 1.
  EXPECT_EQ(sent.payload[0], 0);
  Receive(PacketType::OneWay, 1, 0, {});
  EXPECT_TRUE(Eventually([&] { return comm_->Saw("message0/-1"); }));
}

// The request arrives on channel 1, whose compression is off, yet the answer is compressed because
// the main channel's is on.
TEST_F(CommunicationTest, ChannelInfoAnswerFollowsTheMainChannelsCompression) {
  comm_->on_info = [](ValueList&, ValueList& answer) {
    answer.SetName("big");
    answer.Add("text", std::string(500, 'z'));
    answer.SetCompression(1, 100);
  };
  Start();
  OpenChannel();  // channel 1's compression stays off
  list_->MainChannel()->ActivateCompression();
  Receive(PacketType::ChannelInfoRequest, 1, 5, Join({BytesOf(InfoList(1, 12, u"")), BytesOf(ValueList())}));
  Sent sent = Next();
  ASSERT_NE(sent.flags & BufferCommunication::kCompressed, 0u);
  // Rebuilds the packet as a receiver would hold it: the flags go with the bytes. After inflating,
  // the reads follow the payload's order, with the result first, then the empty list, then the
  // answer.
  Buffer::PtrType buffer = NewBuffer();
  buffer->Append(sent.payload.data(), static_cast<uint32_t>(sent.payload.size()));
  buffer->Communication().flags = sent.flags;
  ASSERT_TRUE(DecompressPayload(buffer));
  CheckCommandResult(*buffer);
  ValueList empty, answer;
  empty.ReadFromBuffer(*buffer);
  answer.ReadFromBuffer(*buffer);
  EXPECT_EQ(answer.Name(), "big");
}

// The loop raises state 4 before the exception leaves Main, and Start's catch keeps its text.
TEST_F(CommunicationTest, AnExceptionOfAHandlerEndsTheLoopWithStateFour) {
  comm_->on_request = [](Buffer::PtrType&, int32_t, const Buffer::PtrType&) { throw std::runtime_error("broken"); };
  Start();
  Receive(PacketType::Request, 0, 1, {});
  // No stop event is set, so the join returns because the exception ended the loop.
  runner_.join();
  EXPECT_EQ(Failure(), "broken");
  EXPECT_EQ(comm_->Calls(), (std::vector<std::string>{"state2", "request0", "state4"}));
}

// The asking thread starts before Main has a connection, so GetConnection has to block until the
// loop attaches one. Joining that thread before reading the result makes its write visible here.
TEST_F(CommunicationTest, GetConnectionWaitsForTheAttach) {
  ReferencePointer<IPacketSendOnly> connection;
  std::thread asker([&] { connection = comm_->GetConnection(); });
  Start();
  asker.join();
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->GetLogicalChannel(), 0);
  EXPECT_TRUE(comm_->GetConnection());
}

// Run gets a single queue and no channel list. Channel 0 is then the connection itself, other
// channels are not found, and a channel info request is answered with the Unknown record without
// reaching LogicalChannelInfoRequest.
TEST(CommunicationDirectTest, RunAnswersOnTheConnectionAndRefusesChannelInfo) {
  auto state = NewState();
  auto queue = channel_test::NewQueue(state);
  ReferencePointer<TestCommunication> comm(new TestCommunication);
  comm->on_request = [](Buffer::PtrType& answer, int32_t, const Buffer::PtrType&) { answer = CreateSuccessResult(); };
  std::thread runner([&] { comm->Run(*queue); });
  auto deliver = [&](int32_t type, uint64_t id) {
    Buffer::PtrType buffer = NewBuffer({0});
    buffer->Communication().packet_type = type;
    buffer->SetContentId(id);
    queue->DeliverReceived(buffer, type, -1);
  };
  // Uses EXPECT, as do the checks up to the join: a fatal check in the test's body would return
  // with the runner still joinable and terminate the process.
  auto next = [&] {
    QueueEntryInfo info;
    Buffer::PtrType buffer;
    EXPECT_TRUE(Eventually([&] { return queue->TakeNextToSend(info, buffer); }));
    return std::make_pair(info, buffer ? BytesOf(*buffer) : Bytes{});
  };
  deliver(PacketType::AsyncRequest, 21);
  auto [info, payload] = next();
  EXPECT_EQ(info.packet_type, PacketType::AsyncAnswer);
  EXPECT_EQ(info.request_id, 21u);
  EXPECT_EQ(payload, Bytes{1});
  deliver(PacketType::ChannelInfoRequest, 22);
  std::tie(info, payload) = next();
  EXPECT_EQ(info.packet_type, PacketType::Answer);
  EXPECT_EQ(info.request_id, 22u);
  EXPECT_EQ(payload, Record(ServerExceptionInfo::Unknown()));
  EXPECT_TRUE(comm->GetChannel(0));
  EXPECT_FALSE(comm->GetChannel(1));
  queue->GetEventHandle(1)->Set();
  runner.join();
  // "request1" is the sole entry between the states, which shows that the channel info request was
  // refused before any callback.
  EXPECT_EQ(comm->Calls(), (std::vector<std::string>{"state2", "request1", "state4"}));
}

TEST(CommunicationThreadedTest, PacketHandlerThreadRaisesEveryState) {
  auto state = NewState();
  ReferencePointer<BufferQueueList> list(new BufferQueueList(u"x", state));
  ReferencePointer<TestCommunication> comm(new TestCommunication);
  IPacketHandlerEntry* entry = comm.Get();
  ReferencePointer<PacketHandlerThread> thread(
      new PacketHandlerThread({list.Get(), list->MainChannel().Get()}, &entry, state));
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(Eventually([&] { return comm->Saw("state2"); }));
  EXPECT_TRUE(thread->WaitFor(20000));
  const std::vector<std::string> calls = comm->Calls();
  // The handler thread's own states 0 and 1 enclose the loop's 2 and 4, so 1 comes last although
  // its number is lower.
  EXPECT_EQ(calls, (std::vector<std::string>{"state0", "state2", "state4", "state1"}));
}

}  // namespace
}  // namespace Zantor
