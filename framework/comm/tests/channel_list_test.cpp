#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/wait.h"
#include "framework/base/value_list.h"
#include "framework/comm/buffer_queue_list.h"
#include "framework/comm/command_result.h"
#include "framework/comm/payload_compression.h"
#include "framework/comm/tests/channel_support.h"
#include "framework/comm/tests/test_bytes.h"

namespace Zantor {
namespace {

using channel_test::Eventually;
using channel_test::NewBuffer;
using channel_test::NewState;

ReferencePointer<BufferQueueList> NewList(int32_t state = ConnectionState::kConnected) {
  return ReferencePointer<BufferQueueList>(new BufferQueueList(u"127.0.0.1:13003", NewState(state)));
}

// One packet as the pump carried it.
struct Carried {
  int32_t packet_type;
  int32_t channel;
  uint64_t request_id;
  std::vector<uint8_t> payload;  // as received, after inflating
};

// Stands for the wire between two channel lists: what one list takes to send
// reaches the other's receive dispatch as a copy, with 40 bits of the request
// identifier and the payload inflated when it came compressed. An exception of
// the dispatch ends the connection at both ends.
class Pump {
 public:
  Pump(BufferQueueList& a, BufferQueueList& b) : a_(a), b_(b), thread_([this] { Run(); }) {}
  ~Pump() {
    stop_.Set();
    thread_.join();
  }

  std::vector<Carried> Log() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }
  std::string Failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }

 private:
  void Run() {
    for (;;) {
      while (Carry(a_, b_) | Carry(b_, a_)) {
      }
      if (compat::WaitAny({a_.SendEvent(), b_.SendEvent(), stop_}, compat::kInfinite) == 2) return;
    }
  }

  bool Carry(BufferQueueList& from, BufferQueueList& to) {
    QueueEntryInfo info;
    Buffer::PtrType sent;
    int32_t channel = 0;
    if (!from.TakeNextToSend(info, sent, channel)) return false;
    Buffer::PtrType received = NewBuffer();
    received->Append(sent->Data(), sent->DataSize());
    received->SetContentId(info.request_id & 0xFFFFFFFFFFu);
    received->Communication().packet_type = info.packet_type;
    received->Communication().logical_channel = channel;
    received->Communication().flags = sent->Communication().flags & BufferCommunication::kCompressed;
    if ((received->Communication().flags & BufferCommunication::kCompressed) != 0 && !DecompressPayload(received)) {
      return true;  // dropped
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back({info.packet_type, channel, received->ContentId(),
                      std::vector<uint8_t>(received->Data(), received->Data() + received->DataSize())});
    }
    try {
      to.HandleReceivedPacket(received, info.payload_type);
    } catch (const std::exception& e) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = e.what();
      }
      a_.CloseAll();
      b_.CloseAll();
    }
    return true;
  }

  BufferQueueList& a_;
  BufferQueueList& b_;
  compat::Event stop_{compat::EventReset::kManual};
  std::mutex mutex_;
  std::vector<Carried> log_;
  std::string failure_;
  std::thread thread_;
};

// The accepting side's handler: answers every channel info request with the
// list it is given, or with the failure of a throwing handler.
class Responder {
 public:
  struct Seen {
    int32_t request_type;
    int32_t handler;
    std::string description;
    std::string request_list;
  };

  explicit Responder(BufferQueueList& list) : list_(list), thread_([this] { Run(); }) {}
  ~Responder() {
    stop_.Set();
    thread_.join();
  }

  // Runs for a request of type 1; may throw.
  std::function<void()> on_open = [] {};
  ValueList answer{"handlerAnswer"};

  std::vector<Seen> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  void Run() {
    for (;;) {
      Buffer::PtrType buffer;
      while (list_.TakeNextReceived(buffer)) Handle(buffer);
      if (compat::WaitAny({list_.ReceivedEvent(), stop_}, compat::kInfinite) == 1) return;
    }
  }

  void Handle(const Buffer::PtrType& request) {
    if (request->Communication().packet_type != PacketType::ChannelInfoRequest) return;
    Seen seen{};
    seen.request_type = BufferQueueList::ReadChannelInfo(*request, seen.handler, seen.description);
    ValueList request_list;
    request_list.ReadFromBuffer(*request);
    seen.request_list = request_list.Name();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(seen);
    }
    Buffer::PtrType result;
    try {
      if (seen.request_type == BufferQueueList::kChannelOpened) on_open();
      result = CreateSuccessResult();
      ValueList().WriteToBuffer(*result);
      answer.WriteToBuffer(*result);
    } catch (const ZantorException& e) {
      result = NewBuffer();
      ServerExceptionInfo::FromException(e).WriteToBuffer(*result);
    } catch (...) {
      result = NewBuffer();
      ServerExceptionInfo::Unknown().WriteToBuffer(*result);
    }
    const uint64_t id = request->ContentId();
    list_.SendAnswerOnChannel(result, request->Communication().logical_channel, static_cast<uint32_t>(id),
                              static_cast<uint32_t>(id >> 32));
  }

  BufferQueueList& list_;
  compat::Event stop_{compat::EventReset::kManual};
  std::mutex mutex_;
  std::vector<Seen> seen_;
  std::thread thread_;
};

// A client list and an accepting list joined by the pump, with a responder.
class ChannelExchangeTest : public ::testing::Test {
 protected:
  ReferencePointer<BufferQueueList> client_ = NewList();
  ReferencePointer<BufferQueueList> server_ = NewList();
  Pump pump_{*client_, *server_};
  Responder responder_{*server_};
};

using test_bytes::BytesOf;

TEST_F(ChannelExchangeTest, OpenGivesChannelOneAndCarriesTheInfoRequest) {
  responder_.answer.Add("granted", 1);
  ValueList request("myRequest"), answer;
  request.Add("camera", 7);
  ReferencePointer<BufferQueue> channel = client_->OpenChannel(12, "live view", request, answer);
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->GetLogicalChannel(), 1);
  EXPECT_EQ(channel->GetReceiver(), 12);
  ASSERT_TRUE(server_->GetChannelQueue(1));
  EXPECT_EQ(server_->GetChannelQueue(1)->GetReceiver(), 12);
  EXPECT_EQ(answer.Name(), "handlerAnswer");
  int32_t granted = 0;
  EXPECT_TRUE(answer.TryGetInt32("granted", granted));
  EXPECT_EQ(granted, 1);

  const std::vector<Carried> log = pump_.Log();
  ASSERT_EQ(log.size(), 4u);
  // The open request and its answer on channel 0.
  EXPECT_EQ(log[0].packet_type, PacketType::ChannelRequest);
  EXPECT_EQ(log[0].channel, 0);
  // The layer's integers travel as type byte 6.
  ValueList open("logicalChannelrequest");
  open.Add("receiver", 12u);
  open.Add("operation", 1u);
  EXPECT_EQ(log[0].payload, BytesOf(open));
  EXPECT_EQ(log[1].packet_type, PacketType::ChannelAnswer);
  EXPECT_EQ(log[1].channel, 0);
  EXPECT_EQ(log[1].request_id, log[0].request_id);
  ValueList opened("logicalChannelrequestanswer");
  opened.Add("logicalChannel", 1u);
  EXPECT_EQ(log[1].payload, BytesOf(opened));
  // The info request on the new channel: the information list, then the caller's list.
  EXPECT_EQ(log[2].packet_type, PacketType::ChannelInfoRequest);
  EXPECT_EQ(log[2].channel, 1);
  ValueList info("logicalChannelrequest");
  info.Add("requesttype", 1u);
  info.Add("handler", 12u);
  info.Add("description", std::u16string(u"live view"));
  std::vector<uint8_t> expected = BytesOf(info);
  const std::vector<uint8_t> request_bytes = BytesOf(request);
  expected.insert(expected.end(), request_bytes.begin(), request_bytes.end());
  EXPECT_EQ(log[2].payload, expected);
  // Its answer: marker 1, an empty list, the handler's list.
  EXPECT_EQ(log[3].packet_type, PacketType::Answer);
  EXPECT_EQ(log[3].channel, 1);
  EXPECT_EQ(log[3].request_id, log[2].request_id);
  std::vector<uint8_t> result = {1, 0x56, 0x4C, 0x49, 0x53, 0x0B, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> answer_bytes = BytesOf(responder_.answer);
  result.insert(result.end(), answer_bytes.begin(), answer_bytes.end());
  EXPECT_EQ(log[3].payload, result);

  const std::vector<Responder::Seen> seen = responder_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].request_type, 1);
  EXPECT_EQ(seen[0].handler, 12);
  EXPECT_EQ(seen[0].description, "live view");
  EXPECT_EQ(seen[0].request_list, "myRequest");

  // Traffic on the channel reaches the other end's channel.
  channel->Send(NewBuffer({42}), 3, false);
  ASSERT_TRUE(Eventually([&] { return pump_.Log().size() == 5; }));
  EXPECT_EQ(pump_.Log()[4].channel, 1);
  EXPECT_EQ(pump_.Log()[4].payload, std::vector<uint8_t>{42});

  // Closing: an info request of type 2, then the close operation; both ends drop the channel.
  ValueList none, none_answer;
  EXPECT_TRUE(client_->CloseChannel(1, 12, none, none_answer, "bye"));
  EXPECT_FALSE(client_->GetChannelQueue(1));
  EXPECT_TRUE(Eventually([&] { return !server_->GetChannelQueue(1); }));
  EXPECT_EQ(responder_.Requests().back().request_type, 2);
  EXPECT_EQ(responder_.Requests().back().description, "bye");
  EXPECT_EQ(client_->ChannelCount(), 1u);
}

struct FailureCase {
  std::function<void()> raise;
  int32_t code;
  int32_t error_class;
  std::string message;
  std::string class_text;
  std::string xml_start;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.class_text << " \"" << c.message << '"'; }

class HandlerFailureTest : public ChannelExchangeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HandlerFailureTest, ComesBackAsServerException) {
  const FailureCase& c = GetParam();
  responder_.on_open = c.raise;
  ValueList request, answer;
  try {
    client_->OpenChannel(3, "x", request, answer);
    FAIL() << "no exception";
  } catch (const ServerException& e) {
    EXPECT_EQ(e.ErrorCode(), c.code);
    EXPECT_EQ(e.ClassValue(), c.error_class);
    EXPECT_EQ(e.Message(), c.message);
    EXPECT_EQ(e.ClassText(), c.class_text);
    EXPECT_EQ(e.Description().rfind(c.xml_start, 0), 0u) << e.Description();
  }
  // The channel was closed again at both ends.
  EXPECT_FALSE(client_->GetChannelQueue(1));
  EXPECT_TRUE(Eventually([&] { return !server_->GetChannelQueue(1); }));
  EXPECT_EQ(responder_.Requests().back().request_type, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, HandlerFailureTest,
    ::testing::Values(
        FailureCase{[] { throw ZantorException("Invalid AuthenticationKeySet!", 3, 8); }, 3, 8,
                    "Invalid AuthenticationKeySet!", "Zantor::ZantorException",
                    "<commandresult errorcode=\"3\" errorclass=\"8\" originalclass=\"Zantor::ZantorException\" "
                    "description=\"Invalid AuthenticationKeySet!\"><info></info></commandresult>"},
        FailureCase{[] { throw std::runtime_error("not ours"); }, -1, -1, "catch(...)", "Zantor::UnknownException",
                    "<commandresult errorcode=\"4294967295\" errorclass=\"-1\" "
                    "originalclass=\"Zantor::UnknownException\" description=\"catch(...)\"><info></info>"}),
    // Named by the exception class the server reports, without its namespace.
    [](const ::testing::TestParamInfo<FailureCase>& info) {
      return info.param.class_text.substr(info.param.class_text.rfind(':') + 1);
    });

TEST_F(ChannelExchangeTest, NineHundredNinetyNineOpensThenTheLimit) {
  ValueList request, answer;
  for (int i = 1; i <= 999; ++i) {
    ReferencePointer<BufferQueue> channel = client_->OpenChannel(i, "", request, answer);
    ASSERT_TRUE(channel) << i;
    ASSERT_EQ(channel->GetLogicalChannel(), i);
  }
  EXPECT_EQ(server_->ChannelCount(), 1000u);
  EXPECT_FALSE(client_->OpenChannel(1000, "", request, answer));
  EXPECT_EQ(pump_.Failure(), "Max logical channels reached");
  EXPECT_EQ(client_->MainChannel()->GetConnectionState()->State(), ConnectionState::kDisconnected);
}

TEST_F(ChannelExchangeTest, CompressionReachesTheOpenedChannels) {
  client_->MainChannel()->ActivateCompression();
  server_->MainChannel()->ActivateCompression();
  ValueList request("big"), answer;
  request.Add("text", std::string(400, 'a'));
  request.SetCompression(1, 0);
  ASSERT_TRUE(client_->OpenChannel(5, "", request, answer));
  EXPECT_TRUE(server_->GetChannelQueue(1)->IsCompressionActive());
  // The info request went compressed and arrived whole.
  const std::vector<Carried> log = pump_.Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_GT(log[2].payload.size(), 400u);
  EXPECT_EQ(responder_.Requests().at(0).request_list, "big");
}

TEST(ChannelListTest, InfoRequestWithoutAnswerFailsWhenTheConnectionEnds) {
  ReferencePointer<BufferQueueList> client = NewList();
  ReferencePointer<BufferQueueList> server = NewList();
  Pump pump(*client, *server);  // nobody handles the info request
  std::thread closer([&] {
    Eventually([&] { return server->ChannelCount() == 2 && server->GetChannelQueue(1)->ReceiveQueue().Size() == 1; });
    client->CloseAll();
  });
  ValueList request, answer;
  try {
    client->OpenChannel(1, "", request, answer);
    ADD_FAILURE() << "no exception";
  } catch (const ZantorException& e) {
    EXPECT_STREQ(e.what(), "Send logical channel info request timed out: Timeout [120000]");
  }
  closer.join();
  EXPECT_EQ(client->MainChannel()->GetConnectionState()->State(), ConnectionState::kDisconnected);
}

TEST(ChannelListTest, OpenWithoutAnAnswerGivesNullAndCloseNeedsTheConnection) {
  ReferencePointer<BufferQueueList> client = NewList();
  std::thread closer([&] {
    Eventually([&] { return client->MainChannel()->SendQueue().Size() == 1; });
    client->CloseAll();
  });
  ValueList request, answer;
  EXPECT_FALSE(client->OpenChannel(1, "", request, answer));
  closer.join();
  EXPECT_FALSE(client->CloseChannel(1, 1, request, answer, ""));
  EXPECT_EQ(client->MainChannel()->SendQueue().Size(), 1u);  // nothing more was sent
}

// ---- The accepting side without a peer ----

// A type 7 request as it arrives on channel 0.
Buffer::PtrType ChannelRequest(int32_t operation, const char* name, int32_t value, uint64_t id) {
  ValueList list("logicalChannelrequest");
  list.Add(name, value);
  list.Add("operation", operation);
  Buffer::PtrType buffer = NewBuffer();
  list.WriteToBuffer(*buffer);
  buffer->SetContentId(id);
  buffer->Communication().packet_type = PacketType::ChannelRequest;
  return buffer;
}

// Opens a channel at the list and takes its answer; returns the new number.
int32_t Accept(BufferQueueList& list, int32_t receiver) {
  EXPECT_FALSE(list.HandleReceivedPacket(ChannelRequest(1, "receiver", receiver, 99), -1));
  QueueEntryInfo info;
  Buffer::PtrType answer;
  int32_t channel = -1;
  EXPECT_TRUE(list.TakeNextToSend(info, answer, channel));
  EXPECT_EQ(info.packet_type, PacketType::ChannelAnswer);
  EXPECT_EQ(info.request_id, 99u);
  ValueList opened;
  opened.ReadFromBuffer(*answer);
  int32_t number = -1;
  opened.TryGetInt32("logicalChannel", number);
  return number;
}

void Remove(BufferQueueList& list, int32_t channel) {
  list.HandleReceivedPacket(ChannelRequest(2, "logicalChannel", channel, 98), -1);
  QueueEntryInfo info;
  Buffer::PtrType answer;
  int32_t on = -1;
  ASSERT_TRUE(list.TakeNextToSend(info, answer, on));
  ValueList closed;
  closed.ReadFromBuffer(*answer);
  EXPECT_EQ(closed.Name(), "logicalChannelrequestanswer");
  EXPECT_EQ(closed.Count(), 0u);
}

TEST(ChannelListTest, ThreePacketsLeaveInChannelOrder) {
  ReferencePointer<BufferQueueList> list = NewList();
  ASSERT_EQ(Accept(*list, 5), 1);
  ASSERT_EQ(Accept(*list, 6), 2);
  for (int32_t channel : {0, 1, 2}) list->GetChannelQueue(channel)->Send(NewBuffer({uint8_t(channel)}), -1, false);
  for (int32_t expected : {0, 1, 2}) {
    QueueEntryInfo info;
    Buffer::PtrType buffer;
    int32_t channel = -1;
    ASSERT_TRUE(list->TakeNextToSend(info, buffer, channel));
    EXPECT_EQ(channel, expected);
    EXPECT_EQ(buffer->Data()[0], expected);
  }
  QueueEntryInfo info;
  Buffer::PtrType buffer;
  int32_t channel = -1;
  EXPECT_FALSE(list->TakeNextToSend(info, buffer, channel));
  EXPECT_FALSE(list->SendEvent().IsSet());
  const std::string text = list->GetStatistics();
  EXPECT_NE(text.find("<sendstatistics count=\"5\"><bufferinfo channel=\"0\" payloadType=\"-1\" packetType=\"8\" "
                      "timeInserted=\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("timeSent=\"0\" dataSizeBytes=\"1\"/></sendstatistics></bufferqueuelist>"), std::string::npos);
}

TEST(ChannelListTest, ReceivedPacketsAreHandedOutInRotation) {
  ReferencePointer<BufferQueueList> list = NewList();
  ASSERT_EQ(Accept(*list, 5), 1);
  for (int32_t channel : {1, 0, 7, 1}) {
    Buffer::PtrType buffer = NewBuffer({uint8_t(channel)});
    buffer->Communication().logical_channel = channel;
    EXPECT_EQ(list->HandleReceivedPacket(buffer, 2), channel != 7);  // no channel 7: dropped
  }
  EXPECT_TRUE(list->ReceivedEvent().IsSet());
  std::multiset<int> received;
  Buffer::PtrType buffer;
  while (list->TakeNextReceived(buffer)) received.insert(buffer->Data()[0]);
  EXPECT_EQ(received, (std::multiset<int>{0, 1, 1}));
  EXPECT_FALSE(list->ReceivedEvent().IsSet());
}

TEST(ChannelListTest, NumbersPastTheTopReuseTheLowestFreeOne) {
  ReferencePointer<BufferQueueList> list = NewList();
  ASSERT_EQ(Accept(*list, 1), 1);
  ASSERT_EQ(Accept(*list, 1), 2);
  ASSERT_EQ(Accept(*list, 1), 3);
  // Climb to 65535 keeping channel 1 and 3: open above, drop below.
  int32_t top = 3;
  while (top < 65535) {
    const int32_t next = Accept(*list, 1);
    ASSERT_EQ(next, top + 1);
    if (top != 3) Remove(*list, top);
    top = next;
  }
  EXPECT_EQ(list->ChannelCount(), 5u);  // 0, 1, 2, 3, 65535
  Remove(*list, 2);
  EXPECT_EQ(Accept(*list, 1), 2);
  EXPECT_EQ(Accept(*list, 1), 4);
}

TEST(ChannelListTest, RemovingAChannelReleasesItAndTheRotationGoesOn) {
  ReferencePointer<BufferQueueList> list = NewList();
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(Accept(*list, i), i);
  ReferencePointer<BufferQueue> five = list->GetChannelQueue(5);
  ReferencePointer<BufferAnswer> waiting;
  five->SendRequest(waiting, NewBuffer());
  QueueEntryInfo info;
  Buffer::PtrType buffer;
  int32_t channel = -1;
  ASSERT_TRUE(list->TakeNextToSend(info, buffer, channel));
  EXPECT_EQ(channel, 5);
  // A packet of channel 4 leaves the send cursor standing on channel 5.
  list->GetChannelQueue(4)->Send(NewBuffer({4}), -1, false);
  ASSERT_TRUE(list->TakeNextToSend(info, buffer, channel));
  EXPECT_EQ(channel, 4);
  Remove(*list, 5);
  EXPECT_EQ(waiting->State(), BufferHolder::kTerminated);
  EXPECT_FALSE(five->GetAlwaysAccept(kBothQueues));
  five->Send(NewBuffer(), -1, false);  // a removed channel's queue takes nothing
  EXPECT_EQ(five->SendQueue().Size(), 0u);
  std::set<int32_t> channels;
  for (int32_t queued : {1, 4}) list->GetChannelQueue(queued)->Send(NewBuffer(), -1, false);
  while (list->TakeNextToSend(info, buffer, channel)) channels.insert(channel);
  EXPECT_EQ(channels, (std::set<int32_t>{1, 4}));
  // Channel 0 is never removed; the request is still answered.
  EXPECT_FALSE(list->HandleReceivedPacket(ChannelRequest(2, "logicalChannel", 0, 97), -1));
  ASSERT_TRUE(list->TakeNextToSend(info, buffer, channel));
  EXPECT_EQ(info.packet_type, PacketType::ChannelAnswer);
  EXPECT_TRUE(list->GetChannelQueue(0));
  EXPECT_EQ(list->ChannelCount(), 5u);
}

TEST(ChannelListTest, StatisticsOfANewList) {
  ReferencePointer<BufferQueueList> list = NewList();
  const std::string text = list->GetStatistics();
  EXPECT_EQ(text.rfind("<bufferqueuelist count=\"1\"><bufferqueue stopeventsignaled=\"0\" logicalchannel=\"0\">", 0),
            0u);
  const std::string end = "</bufferqueue><sendstatistics count=\"0\"></sendstatistics></bufferqueuelist>";
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST(ChannelListTest, ChannelInfoThatCannotBeReadIsRequestTypeZero) {
  int32_t handler = 5;
  std::string description = "x";
  Buffer::PtrType junk = NewBuffer({1, 2, 3});
  EXPECT_EQ(BufferQueueList::ReadChannelInfo(*junk, handler, description), 0);
  ValueList info;
  info.Add("requesttype", 2);
  info.Add("handler", 9);
  info.Add("description", std::u16string(u"closing"));
  Buffer::PtrType buffer = NewBuffer();
  info.WriteToBuffer(*buffer);
  EXPECT_EQ(BufferQueueList::ReadChannelInfo(*buffer, handler, description), 2);
  EXPECT_EQ(handler, 9);
  EXPECT_EQ(description, "closing");
}

}  // namespace
}  // namespace Zantor
