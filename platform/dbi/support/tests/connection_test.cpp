#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/tcp_socket.h"
#include "platform/dbi/support/connection_close_guard.h"
#include "platform/dbi/support/stream_buffer.h"

namespace {

// A plain peer socket on 127.0.0.1 and the accepted end as a connection.
class AcceptedConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    peer_ = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(peer_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    sockaddr_in from{};
    length = sizeof from;
    const int accepted = accept(listener, reinterpret_cast<sockaddr*>(&from), &length);
    close(listener);
    ASSERT_GE(accepted, 0);
    Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> request(new Zantor::TCPReceivedConnectionRequest(
        accepted, ntohs(address.sin_port), reinterpret_cast<sockaddr*>(&from), length));
    connection_ = new TAcceptedConnection(request->TakeSocketObject());
  }
  void TearDown() override {
    if (peer_ >= 0) close(peer_);
  }

  // Bytes the peer can read within 10 s; stops at the end of the stream.
  std::vector<uint8_t> PeerRead(size_t count, bool* ended = nullptr) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
      pollfd fd{peer_, POLLIN, 0};
      if (poll(&fd, 1, 10000) != 1) break;
      uint8_t chunk[4096];
      const ssize_t n = recv(peer_, chunk, std::min(sizeof chunk, count - bytes.size()), 0);
      if (n <= 0) {
        if (ended) *ended = true;
        break;
      }
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
  }

  int peer_ = -1;
  Zantor::ReferencePointer<TAcceptedConnection> connection_;
};

Zantor::Buffer::PtrType BufferOf(const std::vector<uint8_t>& bytes) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(uint32_t(bytes.size()));
  for (uint8_t b : bytes) buffer->AppendUInt8(b);
  return buffer;
}

TEST_F(AcceptedConnectionTest, ReleaseClosesUnlessKept) {
  {
    ConnectionCloseGuard guard(connection_.Get());
    guard.Keep = true;
    guard.Release();
    EXPECT_FALSE(guard.Connection);
  }
  // Still open: a record goes through.
  Zantor::Buffer::PtrType buffer = BufferOf({1, 2, 3});
  ASSERT_TRUE(WriteStreamBuffer(connection_->GetHelperObject(), buffer.Get(), nullptr));
  EXPECT_EQ(PeerRead(7), (std::vector<uint8_t>{3, 0, 0, 0, 1, 2, 3}));

  { ConnectionCloseGuard guard(connection_.Get()); }  // released at the end of the service
  bool ended = false;
  EXPECT_TRUE(PeerRead(1, &ended).empty());
  EXPECT_TRUE(ended);
  EXPECT_EQ(connection_->ReferenceCount(), 1);
}

TEST_F(AcceptedConnectionTest, ClosingWakesAWaitingRead) {
  std::thread reader([&] {
    try {
      EXPECT_FALSE(ReadStreamBuffer(connection_->GetHelperObject(), nullptr));
    } catch (const Zantor::ZantorException&) {
      // The closed socket ends the read with its error.
    }
  });
  // The reader waits for its length until the guard closes the stream.
  const uint8_t partial[] = {5, 0};
  ASSERT_EQ(send(peer_, partial, sizeof partial, 0), 2);
  ConnectionCloseGuard guard(connection_.Get());
  guard.Release();
  reader.join();
}

TEST_F(AcceptedConnectionTest, WriteToAClosedStreamGivesNullAndReadsNothing) {
  const uint8_t answer[] = {1, 0, 0, 0, 'a'};
  ASSERT_EQ(send(peer_, answer, sizeof answer, 0), 5);
  Zantor::TCPAsyncSocket* stream = connection_->GetHelperObject();
  stream->Close();
  Zantor::Buffer::PtrType buffer = BufferOf({9});
  EXPECT_FALSE(WriteThenReadStreamBuffer(stream, buffer.Get(), nullptr));
  EXPECT_FALSE(WriteThenReadStreamBuffer(nullptr, buffer.Get(), nullptr));
}

TEST_F(AcceptedConnectionTest, WriteThenReadPlain) {
  const uint8_t answer[] = {2, 0, 0, 0, 'o', 'k'};
  ASSERT_EQ(send(peer_, answer, sizeof answer, 0), 6);
  Zantor::Buffer::PtrType buffer = BufferOf({'h', 'i'});
  Zantor::Buffer::PtrType read = WriteThenReadStreamBuffer(connection_->GetHelperObject(), buffer.Get(), nullptr);
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read->Data()), read->DataSize()), "ok");
  EXPECT_EQ(PeerRead(6), (std::vector<uint8_t>{2, 0, 0, 0, 'h', 'i'}));
}

}  // namespace
