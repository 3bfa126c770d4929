#include "framework/comm/client_connection.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compat/wait.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/debug_out.h"
#include "framework/base/debug_out_streamer.h"
#include "framework/base/text_convert.h"
#include "framework/comm/buffer_queue_list.h"
#include "framework/comm/client_communication.h"
#include "framework/comm/command_result.h"
#include "framework/comm/communication.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/tests/channel_support.h"
#include "framework/comm/tests/test_bytes.h"

namespace Zantor {
namespace {

using channel_test::Eventually;
using channel_test::NewBuffer;
using Client::ClientCommunication;
using Client::ClientConnection;
using test_bytes::Bytes;
using test_bytes::BytesOf;

constexpr int kWaitMs = 30000;


// The server end: answers a request with 1 and its bytes, keeps the
// encryption byte each request arrived with, answers channel info requests
// with a copy of the request list and records them.
class ServerCommunication : public Communication {
 public:
  void ServerRequest(Buffer::PtrType& answer, int32_t, const Buffer::PtrType& request) override {
    Record("encryption " + std::to_string(request->Communication().encryption));
    answer = CreateSuccessResult();
    answer->Append(request->Data(), request->DataSize());
  }
  void LogicalChannelInfoRequest(IPacketSendOnly* channel, int32_t handler, int32_t request_type,
                                 const std::string& description, ValueList& request, ValueList& answer) override {
    Record("info " + std::to_string(channel ? channel->GetLogicalChannel() : -1) + " " + std::to_string(handler) +
           " " + std::to_string(request_type) + " " + description);
    answer = request;
  }
  using Communication::GetChannel;

  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(line);
  }
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

// A framework server on a free loopback port; each connection runs a ServerCommunication.
class Server {
 public:
  Server() {
    listener_.AddPort(0);
    port_ = *listener_.Ports().begin();
    accepting_ = std::thread([this] {
      for (;;) {
        TCPListenerResult result = listener_.WaitForConnection();
        if (result.kind == TCPListenerResult::kStop) return;
        if (result.kind != TCPListenerResult::kConnection || !result.request) continue;
        ReferencePointer<ServerCommunication> communication(new ServerCommunication);
        ReferencePointer<CommunicationThread> thread(
            new CommunicationThread(*result.request, communication.Get()));
        thread->Start();
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back({thread, communication});
      }
    });
  }
  ~Server() {
    listener_.Stop();
    accepting_.join();
    for (auto& connection : connections_) connection.thread->WaitFor(static_cast<uint32_t>(compat::kInfinite));
  }

  std::u16string Address() const { return u"127.0.0.1:" + AnsiToWide(std::to_string(port_)); }
  // The server end of the next connection not handed out yet, once it is there
  // (a client without key exchange is connected before the server has it).
  std::pair<ReferencePointer<CommunicationThread>, ReferencePointer<ServerCommunication>> Next() {
    EXPECT_TRUE(Eventually([this] {
      std::lock_guard<std::mutex> lock(mutex_);
      return connections_.size() > handed_out_;
    }));
    std::lock_guard<std::mutex> lock(mutex_);
    if (connections_.size() <= handed_out_) return {};
    const Connection& next = connections_[handed_out_++];
    return {next.thread, next.communication};
  }

 private:
  struct Connection {
    ReferencePointer<CommunicationThread> thread;
    ReferencePointer<ServerCommunication> communication;
  };
  TCPListener listener_;
  int32_t port_ = 0;
  std::thread accepting_;
  std::mutex mutex_;
  std::vector<Connection> connections_;
  size_t handed_out_ = 0;
};

// Sends a request on the channel and gives the answer's bytes (empty without one).
Bytes RoundTrip(IPacketSendOnly& channel, const Bytes& payload) {
  Buffer::PtrType request = NewBuffer();
  request->Append(payload.data(), uint32_t(payload.size()));
  ReferencePointer<BufferAnswer> answer;
  channel.SendRequest(answer, request);
  if (!answer->Wait(kWaitMs) || answer->State() != BufferHolder::kAnswered) return {};
  return BytesOf(*answer->GetAnswerBuffer());
}

Bytes Prefixed(uint8_t marker, const Bytes& payload) {
  Bytes out{marker};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

class ClientConnectionTest : public ::testing::Test {
 protected:
  Server server_;
};

TEST_F(ClientConnectionTest, RequestsTravelBothWaysUnderEveryAlgorithm) {
  const struct {
    CryptAlgorithm asked;
    CryptAlgorithm used;
    int32_t encryption;  // of a 33-byte request at the server
  } cases[] = {{kCryptDefault, kCryptAes256, 0x8F}, {kCryptNone, kCryptNone, 0},
               {kCryptAes256, kCryptAes256, 0x8F}, {kCryptSalsa20, kCryptSalsa20, 0x80}};
  const Bytes payload(33, 0x5A);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    ReferencePointer<ClientConnection> client = ClientConnection::ConnectToServer(server_.Address(), c.asked);
    ASSERT_TRUE(client->IsConnected());
    EXPECT_EQ(client->GetFailure(), ClientConnection::Failure::kNone);
    EXPECT_EQ(client->HandlerNumber(), ClientConnection::kMainConnection);
    auto [server_thread, server] = server_.Next();
    ASSERT_TRUE(server_thread);
    ReferencePointer<CommunicationCryptHelper> client_cipher =
        client->GetThread()->GetConnectionState()->GetCipherState();
    ReferencePointer<CommunicationCryptHelper> server_cipher = server_thread->GetConnectionState()->GetCipherState();
    EXPECT_EQ(client_cipher->Algorithm(), c.used);
    EXPECT_EQ(client_cipher->IsEstablished(), c.used != kCryptNone);

    // Twice: each packet goes on with its direction's cipher chain.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(RoundTrip(*client->Connection(), payload), Prefixed(1, payload));
    EXPECT_EQ(server->Seen(), std::vector<std::string>(2, "encryption " + std::to_string(c.encryption)));
    EXPECT_EQ(server_cipher->Algorithm(), c.used);
    EXPECT_EQ(server_cipher->IsEstablished(), c.used != kCryptNone);
    EXPECT_EQ(server_cipher->DroppedPlainPackets(), 0u);

    // The server's request is refused by the client's communication object.
    ReferencePointer<IPacketSendOnly> server_channel = server->GetChannel(0);
    ASSERT_TRUE(server_channel);
    Buffer::PtrType refusal = NewBuffer();
    const Bytes answer = RoundTrip(*server_channel, {0x66, 1, 0, 0, 1});
    ASSERT_FALSE(answer.empty());
    refusal->Append(answer.data(), uint32_t(answer.size()));
    EXPECT_EQ(refusal->ReadRawUInt8(), 0);
    ServerExceptionInfo info;
    info.ReadFromBuffer(*refusal);
    EXPECT_EQ(info.errorclass, 3);
    EXPECT_EQ(info.errorcode, 8);
    EXPECT_EQ(info.description, u"ServerRequest not implemented");

    client->Disconnect();
    EXPECT_FALSE(client->IsConnected());
    EXPECT_TRUE(client->GetThread() == nullptr);
    client->Disconnect();  // nothing left to do
    EXPECT_TRUE(Eventually([&] {
      return server_thread->GetConnectionState()->State() == ConnectionState::kDisconnected;
    }));
  }
}

TEST_F(ClientConnectionTest, LogicalChannelOpensAndClosesAtTheServer) {
  ReferencePointer<ClientConnection> client = ClientConnection::ConnectToServer(server_.Address(), kCryptSalsa20);
  ASSERT_TRUE(client->IsConnected());
  auto [server_thread, server] = server_.Next();
  ASSERT_TRUE(server_thread);
  client->Connection()->ActivateCompression();

  ValueList request("view");
  request.Add("camera", int32_t(7));
  ValueList answer;
  ReferencePointer<ClientConnection> channel = client->OpenLogicalChannel(12, "live", request, &answer);
  ASSERT_TRUE(channel->IsConnected());
  const int32_t number = channel->Connection()->GetLogicalChannel();
  EXPECT_GT(number, 0);
  EXPECT_EQ(channel->HandlerNumber(), 12);
  EXPECT_TRUE(channel->Connection()->IsCompressionActive());
  EXPECT_EQ(answer.Name(), "view");
  int32_t camera = 0;
  EXPECT_TRUE(answer.TryGetInt32("camera", camera));
  EXPECT_EQ(camera, 7);
  EXPECT_EQ(RoundTrip(*channel->Connection(), {1, 2, 3}), Bytes({1, 1, 2, 3}));
  // Without an answer list the answer is dropped.
  ValueList second_request("view");
  ReferencePointer<ClientConnection> second = client->OpenLogicalChannel(12, "other", second_request);
  const int32_t other = second->Connection()->GetLogicalChannel();
  EXPECT_NE(other, number);

  ValueList none;
  ValueList none_answer;
  EXPECT_FALSE(client->CloseLogicalChannel(none, none_answer));  // the main connection
  EXPECT_TRUE(channel->CloseLogicalChannel(none, none_answer));
  EXPECT_FALSE(channel->IsConnected());
  EXPECT_FALSE(channel->CloseLogicalChannel(none, none_answer));
  channel->Disconnect();  // already closed: nothing happens
  second.Release();       // the last release closes the channel
  const std::string n = std::to_string(number);
  const std::string m = std::to_string(other);
  EXPECT_EQ(server->Seen(), std::vector<std::string>({"info " + n + " 12 1 live", "encryption 128",
                                                      "info " + m + " 12 1 other", "info " + n + " 12 2 ",
                                                      "info " + m + " 12 2 "}));
  EXPECT_TRUE(Eventually([&] { return server_thread->GetChannelList()->ChannelCount() == 1; }));
  // The main connection still serves requests.
  EXPECT_TRUE(client->IsConnected());
  EXPECT_EQ(RoundTrip(*client->Connection(), {9}), Bytes({1, 9}));
}

TEST(ClientConnectionFailureTest, NoConnectionComesBackWithoutException) {
  // A port nobody listens on.
  int32_t port = 0;
  {
    TCPListener listener;
    listener.AddPort(0);
    port = *listener.Ports().begin();
  }
  ReferencePointer<ClientConnection> client =
      ClientConnection::ConnectToServer(u"127.0.0.1:" + AnsiToWide(std::to_string(port)), kCryptAes256);
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(client->GetFailure(), ClientConnection::Failure::kNotConnected);
  EXPECT_EQ(client->Connection(), nullptr);
  EXPECT_THROW(client->NewBuffersReceivedEvent(), Client::ClientConnectionException);
  EXPECT_THROW(client->ShouldTerminateEvent(), Client::ClientConnectionException);
  ValueList request;
  EXPECT_THROW(client->OpenLogicalChannel(12, "", request), Client::ClientLogicalChannelException);
  ValueList answer;
  EXPECT_FALSE(client->CloseLogicalChannel(request, answer));
  EXPECT_FALSE(client->WaitSent(0));
  client->Disconnect();

  EXPECT_EQ(ClientConnection::CreateOnAcceptedConnection(nullptr, nullptr), nullptr);
}

TEST_F(ClientConnectionTest, RefusedKeyExchangeEndsTheWaitWithTheConnection) {
  // The server answers an unknown algorithm with "None" and refuses the mismatch.
  const auto start = std::chrono::steady_clock::now();
  ReferencePointer<ClientConnection> client = ClientConnection::ConnectToServer(server_.Address(), 5);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(client->GetFailure(), ClientConnection::Failure::kKeyExchange);
  EXPECT_LT(elapsed, std::chrono::milliseconds(9000));  // well before the exchange's 10 s
  auto [server_thread, server] = server_.Next();
  ASSERT_TRUE(server_thread);
  EXPECT_TRUE(Eventually([&] {
    return server_thread->GetConnectionState()->State() == ConnectionState::kDisconnected;
  }));
  EXPECT_TRUE(server->Seen().empty());
}

TEST(ClientConnectionAcceptTest, AcceptedConnectionAnswersThePeersKeyExchange) {
  // A listener that wraps the accepted socket as a client connection.
  TCPListener listener;
  listener.AddPort(0);
  const int32_t port = *listener.Ports().begin();
  ReferencePointer<ClientConnection> accepted;
  std::thread accepting([&] {
    TCPListenerResult result = listener.WaitForConnection(kWaitMs);
    if (result.kind == TCPListenerResult::kConnection) {
      accepted = ClientConnection::CreateOnAcceptedConnection(result.request.Get(), nullptr);
    }
  });
  ReferencePointer<ClientConnection> connecting =
      ClientConnection::ConnectToServer(u"127.0.0.1:" + AnsiToWide(std::to_string(port)), kCryptAes256);
  accepting.join();
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(connecting->IsConnected());
  EXPECT_TRUE(accepted->IsConnected());
  // Both ends are client objects: each refuses the other's request.
  const Bytes refused = RoundTrip(*connecting->Connection(), {0x66});
  ASSERT_FALSE(refused.empty());
  EXPECT_EQ(refused[0], 0);
  EXPECT_TRUE(accepted->GetThread()->GetConnectionState()->GetCipherState()->IsEstablished());
  // Both threads end before the process does (and its crypto library's locks with it).
  connecting->Disconnect();
  accepted->Disconnect();
}

// A raw loopback peer that reads only when told, so packets the client queues
// back up in the client's send queue once the sockets' buffers are full.
class SlowPeer {
 public:
  SlowPeer() { listener_.AddPort(0); }
  ~SlowPeer() {
    if (reader_.joinable()) reader_.join();
    if (peer_ >= 0) close(peer_);
  }

  ReferencePointer<ClientConnection> Connect() {
    const int32_t port = *listener_.Ports().begin();
    ReferencePointer<ClientConnection> client =
        ClientConnection::ConnectToServer(u"127.0.0.1:" + AnsiToWide(std::to_string(port)), kCryptNone);
    TCPListenerResult result = listener_.WaitForConnection(kWaitMs);
    EXPECT_EQ(result.kind, TCPListenerResult::kConnection);
    if (result.kind != TCPListenerResult::kConnection || !result.request) return client;
    peer_ = result.request->TakeSocket();
    fcntl(peer_, F_SETFL, fcntl(peer_, F_GETFL) & ~O_NONBLOCK);
    return client;
  }
  // Reads everything up to the client's close on a thread of its own.
  void StartReading() {
    reader_ = std::thread([this] {
      uint8_t chunk[65536];
      ssize_t got;
      while ((got = recv(peer_, chunk, sizeof chunk, 0)) > 0) received_ += static_cast<size_t>(got);
    });
  }
  // The bytes read once the client closed.
  size_t ReceivedAll() {
    reader_.join();
    return received_;
  }
  void Close() {
    close(peer_);
    peer_ = -1;
  }

 private:
  TCPListener listener_;
  int peer_ = -1;
  std::thread reader_;
  std::atomic<size_t> received_{0};
};

constexpr uint32_t kPayloadSize = 65536;
constexpr int kQueued = 32;  // 2 MiB, far more than the sockets' buffers (256 KiB each) hold

void QueueOneWayPackets(ClientConnection& client) {
  const Bytes payload(kPayloadSize, 0x5A);
  for (int i = 0; i < kQueued; ++i) {
    Buffer::PtrType buffer = NewBuffer();
    buffer->Append(payload.data(), kPayloadSize);
    client.Connection()->Send(buffer, -1, false);
  }
}

TEST(ClientConnectionSendTest, WaitSentEndsOnceEveryQueuedPacketIsWritten) {
  SlowPeer peer;
  ReferencePointer<ClientConnection> client = peer.Connect();
  ASSERT_TRUE(client->IsConnected());
  EXPECT_TRUE(client->WaitSent(0));
  QueueOneWayPackets(*client);
  // The peer takes nothing yet, so most packets are still queued.
  EXPECT_FALSE(client->WaitSent(100));
  peer.StartReading();
  EXPECT_TRUE(client->WaitSent(kWaitMs));
  // Once written, the close loses none of it.
  client->Disconnect();
  EXPECT_EQ(peer.ReceivedAll(), kQueued * (kPacketHeaderSize + kPayloadSize));
}

TEST(ClientConnectionSendTest, ADisconnectWritesWhatIsQueuedFirst) {
  SlowPeer peer;
  ReferencePointer<ClientConnection> client = peer.Connect();
  ASSERT_TRUE(client->IsConnected());
  QueueOneWayPackets(*client);
  peer.StartReading();
  client->Disconnect();
  EXPECT_EQ(peer.ReceivedAll(), kQueued * (kPacketHeaderSize + kPayloadSize));
}

TEST(ClientConnectionSendTest, ADisconnectGivesUpAfterItsSendWaitAndReportsWhatIsLeft) {
  DebugOutStreamer::SetInstance(new DebugOutStreamer);
  DebugOutStreamer* streamer = DebugOutStreamer::Instance();
  streamer->SetOutputTypes(kOutputDebugWindow, DebugOutStreamer::kSetTypes);
  testing::internal::CaptureStderr();
  SlowPeer peer;
  ReferencePointer<ClientConnection> client = peer.Connect();
  ASSERT_TRUE(client->IsConnected());
  QueueOneWayPackets(*client);
  const auto start = std::chrono::steady_clock::now();
  // The peer reads nothing: the wait passes with packets still queued.
  client->Disconnect(100);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kWaitMs / 2));
  EXPECT_FALSE(client->IsConnected());
  testing::internal::GetCapturedStderr();
  int reported = 0;
  for (const auto& entry : streamer->History().Entries()) {
    if (entry.text.find(u"ClientConnection::Disconnect: ") != 0) continue;
    ++reported;
    EXPECT_EQ(entry.level, kDebugOutWarning);
    EXPECT_NE(entry.text.find(u" queued packets not sent"), std::u16string::npos) << WideToAnsi(entry.text);
    EXPECT_EQ(entry.text.find(u"Disconnect: 0 "), std::u16string::npos);
  }
  EXPECT_EQ(reported, 1);
  DebugOutStreamer::SetInstance(nullptr);
  peer.StartReading();
  EXPECT_LT(peer.ReceivedAll(), kQueued * (kPacketHeaderSize + kPayloadSize));
}

TEST(ClientConnectionSendTest, WaitSentGivesUpWhenTheConnectionEnds) {
  SlowPeer peer;
  ReferencePointer<ClientConnection> client = peer.Connect();
  ASSERT_TRUE(client->IsConnected());
  QueueOneWayPackets(*client);
  peer.Close();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client->WaitSent(kWaitMs));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kWaitMs / 2));
  client->Disconnect();
}

TEST(ClientCommunicationTest, MessagesAreReadAndDropped) {
  const struct {
    Bytes message;
    bool raises;
  } cases[] = {
      {{}, true},                          // no first byte
      {{0x01}, false},                     // not a command: dropped
      {{0x66, 1, 0, 0, 1, 0xAA}, true},    // ends before the check value is whole
      {{0x66, 1, 0, 0, 1, 0xAA, 0xBB}, false},
  };
  ReferencePointer<ClientCommunication> communication(new ClientCommunication);
  for (const auto& c : cases) {
    Buffer::PtrType message = NewBuffer();
    message->Append(c.message.data(), uint32_t(c.message.size()));
    if (c.raises) {
      EXPECT_THROW(communication->OnMessage(message), BufferException) << c.message.size();
    } else {
      EXPECT_NO_THROW(communication->OnMessage(message)) << c.message.size();
    }
  }
}

}  // namespace
}  // namespace Zantor
