#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/test_support.h"
#include "compat/tests/temp_dir.h"
#include "framework/comm/communication_thread.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/tests/crypt_support.h"
#include "framework/comm/tests/packet_peer.h"

// Encrypted packets between a raw peer, which encrypts and decrypts each
// payload in one pass, and a connection's thread, which encrypts large
// payloads a part at a time as it writes them and decrypts what arrives as
// it arrives.

namespace Zantor {
namespace {

using packet_test::Bytes;
using packet_test::Concat;
using packet_test::EchoEntry;
using packet_test::Header;
using packet_test::kDeadlineMs;
using packet_test::Peer;

uint32_t LoadLe32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

Bytes RandomPayload(std::mt19937& random, size_t size) {
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = uint8_t(random());
  return bytes;
}

// Writes all bytes (blocking), `chunk` bytes per call.
bool WriteInChunks(int socket, const Bytes& bytes, size_t chunk) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = send(socket, bytes.data() + at, std::min(chunk, bytes.size() - at), MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

class EncryptedPacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_.AddPort(0);
    port_ = *listener_.Ports().begin();
  }
  void TearDown() override {
    for (auto& thread : threads_) EXPECT_TRUE(thread->WaitFor(kDeadlineMs));
  }

  // A peer and the accepting side's thread, each holding its end of a pair
  // established with the algorithm.
  std::unique_ptr<Peer> Connect(CryptAlgorithm algorithm) {
    algorithm_ = algorithm;
    peer_cipher_ = new CommunicationCryptHelper;
    server_cipher_ = new CommunicationCryptHelper;
    EXPECT_TRUE(crypt_test::EstablishPair(*peer_cipher_, *server_cipher_, algorithm));
    auto peer = std::make_unique<Peer>(port_);
    TCPListenerResult result = listener_.WaitForConnection(kDeadlineMs);
    EXPECT_EQ(result.kind, TCPListenerResult::kConnection);
    ReferencePointer<EchoEntry> entry(new EchoEntry);
    ReferencePointer<CommunicationThread> thread(new CommunicationThread(*result.request, entry.Get(), server_cipher_));
    EXPECT_TRUE(thread->Start());
    entries_.push_back(entry);
    threads_.push_back(thread);
    return peer;
  }

  int ServerSocket() const {
    return threads_.back()->GetConnectionState()->GetSocketReference()->GetSocket()->Handle();
  }

  // A request packet as the peer writes it, its payload encrypted in one pass.
  Bytes Request(uint32_t id, const Bytes& payload) {
    Buffer::PtrType buffer = crypt_test::BufferOf(payload);
    EXPECT_TRUE(peer_cipher_->EncryptPacket(*buffer));
    Bytes header = Header(1, 1, 0, 0, buffer->DataSize(), id, -1);
    header[7] = uint8_t(buffer->Communication().encryption);
    return Concat({header, crypt_test::BytesOf(*buffer)});
  }

  // Requests with ids 1, 2, ... and random payloads of the sizes, back to back.
  Bytes Requests(std::mt19937& random, const std::vector<uint32_t>& sizes, std::vector<Bytes>& payloads) {
    Bytes stream;
    payloads.clear();
    for (size_t i = 0; i < sizes.size(); ++i) {
      payloads.push_back(RandomPayload(random, sizes[i]));
      stream = Concat({stream, Request(uint32_t(i + 1), payloads.back())});
    }
    return stream;
  }

  // Checks one answer packet off the wire (header and encrypted payload)
  // against 01 and the request's payload, decrypting it in one pass.
  testing::AssertionResult CheckAnswer(const Bytes& header, const Bytes& wire, uint32_t id, const Bytes& payload) {
    const uint32_t plain = uint32_t(payload.size() + 1);
    const uint32_t length = algorithm_ == kCryptAes256 ? (plain + 15) / 16 * 16 : plain;
    Bytes expected = Header(2, 1, 0, 0, length, id, -1);
    expected[7] = uint8_t(kEncryptedBit | int32_t(length - plain));
    if (header != expected) return testing::AssertionFailure() << "header of answer " << id;
    if (wire.size() != length) return testing::AssertionFailure() << "answer " << id << " cut at " << wire.size();
    Buffer::PtrType buffer = crypt_test::BufferOf(wire);
    buffer->Communication().encryption = header[7];
    if (!peer_cipher_->DecryptPacket(*buffer)) return testing::AssertionFailure() << "answer " << id << " refused";
    if (crypt_test::BytesOf(*buffer) != Concat({{0x01}, payload})) {
      return testing::AssertionFailure() << "answer " << id << " decrypts to other bytes";
    }
    return testing::AssertionSuccess();
  }

  // Reads the next answer, at most `chunk` bytes per read, and checks it.
  testing::AssertionResult ReadAnswer(Peer& peer, uint32_t id, const Bytes& payload, size_t chunk = 1 << 20) {
    const Bytes header = ReadSome(peer, kPacketHeaderSize, chunk);
    if (header.size() != kPacketHeaderSize) return testing::AssertionFailure() << "no header for " << id;
    return CheckAnswer(header, ReadSome(peer, LoadLe32(header, 8), chunk), id, payload);
  }

  static Bytes ReadSome(Peer& peer, size_t n, size_t chunk) {
    Bytes out;
    while (out.size() < n) {
      const Bytes got = peer.Read(std::min(chunk, n - out.size()));
      if (got.empty()) break;
      out.insert(out.end(), got.begin(), got.end());
    }
    return out;
  }

  bool ServerNagleOnAgain() {
    return test_support::WaitUntil(
        [&] {
          int value = -1;
          socklen_t size = sizeof value;
          return getsockopt(ServerSocket(), IPPROTO_TCP, TCP_NODELAY, &value, &size) == 0 && value == 0;
        },
        kDeadlineMs);
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", temp_.path()};
  TCPListener listener_;
  int32_t port_ = 0;
  CryptAlgorithm algorithm_ = kCryptNone;
  ReferencePointer<CommunicationCryptHelper> peer_cipher_;
  ReferencePointer<CommunicationCryptHelper> server_cipher_;
  std::vector<ReferencePointer<EchoEntry>> entries_;
  std::vector<ReferencePointer<CommunicationThread>> threads_;
};

// Requests of sizes around blocks, the read-ahead and the send parts, written
// back to back in chunks of several sizes: the connection decrypts each as it
// arrives, whatever read holds which bytes, and its answers, the large ones
// written in encrypted parts, decrypt in one pass at the peer, in order.
TEST_F(EncryptedPacketTest, RequestsSplitAnywhereGetAnswersThatDecryptInOnePass) {
  const std::vector<uint32_t> sizes = {0, 1, 15, 16, 17, 4095, 16383, 16384, 16385, 40000, 65535, 65536, 150001, 3};
  std::mt19937 random(164);
  for (CryptAlgorithm algorithm : {kCryptAes256, kCryptSalsa20}) {
    for (size_t chunk : {size_t{1} << 22, size_t{7}, size_t{4093}, size_t{16411}}) {
      SCOPED_TRACE(testing::Message() << algorithm << " in chunks of " << chunk);
      auto peer = Connect(algorithm);
      const int on = 1;
      ASSERT_EQ(setsockopt(peer->Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on), 0);
      std::vector<Bytes> payloads;
      const Bytes stream = Requests(random, sizes, payloads);
      std::thread writer([&] { WriteInChunks(peer->Fd(), stream, chunk); });
      for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_TRUE(ReadAnswer(*peer, uint32_t(i + 1), payloads[i])) << sizes[i];
      }
      writer.join();
      EXPECT_TRUE(ServerNagleOnAgain());
    }
  }
}

// A peer with a small receive buffer that reads its answers a little at a
// time: the connection's answers fill its socket, what a part could not write
// follows as the peer reads, and every answer arrives whole, in order and
// decryptable, with a small request after them.
TEST_F(EncryptedPacketTest, AnswersReachAPeerThatReadsSlowly) {
  std::mt19937 random(1164);
  for (CryptAlgorithm algorithm : {kCryptAes256, kCryptSalsa20}) {
    SCOPED_TRACE(algorithm);
    auto peer = Connect(algorithm);
    const int small = 65536;
    ASSERT_EQ(setsockopt(peer->Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    std::vector<Bytes> payloads;
    const Bytes stream = Requests(random, {300001, 300002, 300003, 300004, 300005}, payloads);
    std::thread writer([&] { WriteInChunks(peer->Fd(), stream, stream.size()); });
    // The connection holds answer bytes that the peer's side does not take yet.
    EXPECT_TRUE(test_support::WaitUntil(
        [&] {
          int queued = 0;
          ioctl(ServerSocket(), SIOCOUTQ, &queued);
          return queued > 100000;
        },
        kDeadlineMs));
    for (uint32_t id = 1; id <= 5; ++id) EXPECT_TRUE(ReadAnswer(*peer, id, payloads[id - 1], 1000)) << id;
    writer.join();
    const Bytes last = {1, 2, 3};
    peer->Write(Request(6, last));
    EXPECT_TRUE(ReadAnswer(*peer, 6, last));
    EXPECT_TRUE(ServerNagleOnAgain());
  }
}

// Packets whose header does not allow decryption (AES: no whole blocks, a
// pad beyond the payload; any cipher: a plain packet after the exchange) are
// refused without an answer and leave the chain where it was: the next
// request decrypts and is answered.
TEST_F(EncryptedPacketTest, PacketsWithABadLengthOrPadAreRefusedAndTheChainGoesOn) {
  std::mt19937 random(2164);
  for (CryptAlgorithm algorithm : {kCryptAes256, kCryptSalsa20}) {
    SCOPED_TRACE(algorithm);
    auto peer = Connect(algorithm);
    Bytes stream;
    if (algorithm == kCryptAes256) {
      const struct {
        uint32_t length;
        uint8_t encryption;
      } refused[] = {{17, 0x80}, {40001, 0x80}, {0, 0x81}, {14, 0x8F}};
      uint32_t id = 10;
      for (const auto& c : refused) {
        Bytes header = Header(1, 1, 0, 0, c.length, id++, -1);
        header[7] = c.encryption;
        stream = Concat({stream, header, RandomPayload(random, c.length)});
      }
    }
    stream = Concat({stream, Header(1, 1, 0, 0, 5, 50, -1), {'p', 'l', 'a', 'i', 'n'}});
    const Bytes payload = RandomPayload(random, 30000);
    stream = Concat({stream, Request(99, payload)});
    ASSERT_TRUE(WriteInChunks(peer->Fd(), stream, 4093));
    EXPECT_TRUE(ReadAnswer(*peer, 99, payload));
    EXPECT_EQ(server_cipher_->DroppedPlainPackets(), 1u);
    EXPECT_EQ(threads_.back()->ReceivedPackets(), 1u);
  }
}

// An encrypted 64 KiB answer goes in parts, and no part waits for the
// acknowledgement of the one before: the peer reads nothing before the whole
// answer is there, so no read of its own makes its TCP acknowledge early.
TEST_F(EncryptedPacketTest, LargeAnswersInPartsDoNotWaitForTheAcknowledgement) {
  std::mt19937 random(3164);
  for (CryptAlgorithm algorithm : {kCryptAes256, kCryptSalsa20}) {
    SCOPED_TRACE(algorithm);
    auto peer = Connect(algorithm);
    const int on = 1;
    ASSERT_EQ(setsockopt(peer->Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on), 0);
    const Bytes payload = RandomPayload(random, 65536);
    const uint32_t length = algorithm == kCryptAes256 ? 65552 : 65537;
    const int whole = int(kPacketHeaderSize + length);
    const int room = 1 << 20;
    ASSERT_EQ(setsockopt(peer->Fd(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room), 0);
    ASSERT_EQ(setsockopt(peer->Fd(), SOL_SOCKET, SO_RCVLOWAT, &whole, sizeof whole), 0);
    const timeval limit{kDeadlineMs / 1000, 0};
    ASSERT_EQ(setsockopt(peer->Fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
    std::vector<double> milliseconds;
    for (uint32_t id = 1; id <= 21; ++id) {
      const Bytes request = Request(id, payload);
      const auto start = std::chrono::steady_clock::now();
      peer->Write(request);
      pollfd item{peer->Fd(), POLLIN, 0};
      ASSERT_EQ(poll(&item, 1, kDeadlineMs), 1);
      Bytes answer(size_t(whole), 0);
      ASSERT_EQ(recv(peer->Fd(), answer.data(), answer.size(), MSG_WAITALL), whole);
      milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      ASSERT_TRUE(CheckAnswer(Bytes(answer.begin(), answer.begin() + kPacketHeaderSize),
                              Bytes(answer.begin() + kPacketHeaderSize, answer.end()), id, payload));
    }
    // A tail that waits for the acknowledgement waits at least the peer's 40 ms
    // delayed-acknowledgement timer, each time once the first quick
    // acknowledgements are spent; a busy machine only delays some answers.
    EXPECT_LT(*std::min_element(milliseconds.begin() + 10, milliseconds.end()), 30.0);
    // Nagle's algorithm is back on once the packet is written.
    EXPECT_TRUE(ServerNagleOnAgain());
  }
}

// CPU time of the calling thread so far.
std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A thread that sent a request in encrypted parts and waits for its answer
// looks for the answer only a short while before it sleeps: a peer that
// takes 300 ms to answer costs the waiting thread almost no CPU time, and
// the sleeping waiter still reads the answer when it comes.
TEST_F(EncryptedPacketTest, AWaiterLooksForTheAnswerToARequestInPartsOnlyAShortWhile) {
  std::mt19937 random(4164);
  for (CryptAlgorithm algorithm : {kCryptAes256, kCryptSalsa20}) {
    SCOPED_TRACE(algorithm);
    auto peer = Connect(algorithm);
    const Bytes payload = RandomPayload(random, 65536);
    ReferencePointer<BufferAnswer> answer;
    threads_.back()->GetChannelList()->MainChannel()->SendRequest(answer, crypt_test::BufferOf(payload));
    const Bytes header = ReadSome(*peer, kPacketHeaderSize, 1 << 20);
    ASSERT_EQ(header.size(), kPacketHeaderSize);
    ASSERT_EQ(header[1], 1);  // a request
    Buffer::PtrType request = crypt_test::BufferOf(ReadSome(*peer, LoadLe32(header, 8), 1 << 20));
    request->Communication().encryption = header[7];
    ASSERT_TRUE(peer_cipher_->DecryptPacket(*request));
    EXPECT_EQ(crypt_test::BytesOf(*request), payload);
    const auto cpu = ThreadCpuTime();
    EXPECT_FALSE(answer->Wait(300));
    EXPECT_LT(ThreadCpuTime() - cpu, std::chrono::milliseconds(50));
    const Bytes reply = RandomPayload(random, 20000);
    Buffer::PtrType buffer = crypt_test::BufferOf(reply);
    ASSERT_TRUE(peer_cipher_->EncryptPacket(*buffer));
    Bytes reply_header = Header(2, 1, 0, 0, buffer->DataSize(), LoadLe32(header, 12), -1);
    reply_header[7] = uint8_t(buffer->Communication().encryption);
    peer->Write(Concat({reply_header, crypt_test::BytesOf(*buffer)}));
    ASSERT_TRUE(answer->Wait(kDeadlineMs));
    ASSERT_EQ(answer->State(), BufferHolder::kAnswered);
    EXPECT_EQ(crypt_test::BytesOf(*answer->GetAnswerBuffer()), reply);
  }
}

}  // namespace
}  // namespace Zantor
