#include "framework/comm/communication_thread.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/test_support.h"
#include "compat/wait.h"
#include "framework/base/buffer_pool.h"
#include "framework/comm/comm_exceptions.h"
#include "framework/comm/command_result.h"
#include "framework/comm/communication.h"
#include "framework/comm/communication_thread_list.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/tests/packet_peer.h"

namespace Zantor {
namespace {

using namespace packet_test;

class CommunicationThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_.AddPort(0);
    port_ = *listener_.Ports().begin();
  }
  void TearDown() override {
    // The peers are gone, so every thread ends; one that does not fails the
    // test rather than hanging it.
    for (auto& thread : threads_) EXPECT_TRUE(thread->WaitFor(kDeadlineMs));
  }

  // Connects a peer and starts the accepting side's thread for it.
  std::unique_ptr<Peer> Connect(ReferencePointer<EchoEntry> entry = new EchoEntry) {
    auto peer = std::make_unique<Peer>(port_);
    TCPListenerResult result = listener_.WaitForConnection(kDeadlineMs);
    EXPECT_EQ(result.kind, TCPListenerResult::kConnection);
    ReferencePointer<CommunicationThread> thread(new CommunicationThread(*result.request, entry.Get()));
    EXPECT_EQ(thread->GetConnectionState()->State(), ConnectionState::kConnected);
    EXPECT_TRUE(thread->Start());
    entries_.push_back(entry);
    threads_.push_back(thread);
    return peer;
  }

  // The same with any handler entry.
  std::unique_ptr<Peer> ConnectWith(IPacketHandlerEntry* entry) {
    auto peer = std::make_unique<Peer>(port_);
    TCPListenerResult result = listener_.WaitForConnection(kDeadlineMs);
    EXPECT_EQ(result.kind, TCPListenerResult::kConnection);
    ReferencePointer<CommunicationThread> thread(new CommunicationThread(*result.request, entry));
    EXPECT_TRUE(thread->Start());
    threads_.push_back(thread);
    return peer;
  }

  // Waits until the server has read everything the peer wrote.
  bool Consumed(Peer& peer, CommunicationThread& thread) {
    const int server = thread.GetConnectionState()->GetSocketReference()->GetSocket()->Handle();
    return test_support::WaitUntil(
        [&] {
          int waiting = 0;
          ioctl(server, FIONREAD, &waiting);
          return peer.Unacknowledged() == 0 && waiting == 0;
        },
        kDeadlineMs);
  }

  TCPListener listener_;
  int32_t port_ = 0;
  std::vector<ReferencePointer<EchoEntry>> entries_;
  std::vector<ReferencePointer<CommunicationThread>> threads_;
};

TEST_F(CommunicationThreadTest, RequestIsAnsweredWithTheExactBytes) {
  auto peer = Connect();
  // Byte 3 of the answer is the request's, also when it is not 0.
  for (uint8_t id_high : {0, 5}) {
    const Bytes payload{0x66, 0x01, 0x00, 0x00, 0x01, 0x30, 0x33};
    peer->Write(Concat({Header(1, 1, id_high, 0, 7, 7, -1), payload}));
    const Bytes expected = Concat({Header(2, 1, id_high, 0, 8, 7, -1), {0x01}, payload});
    EXPECT_EQ(peer->Read(expected.size()), expected);
  }
  // An empty payload is delivered as such.
  peer->Write(Header(1, 1, 0, 0, 0, 9, -1));
  EXPECT_EQ(peer->Read(21), Concat({Header(2, 1, 0, 0, 1, 9, -1), {0x01}}));
  EXPECT_TRUE(test_support::WaitUntil(
      [&] { return threads_[0]->ReceivedPackets() == 3 && threads_[0]->SentPackets() == 3; }, kDeadlineMs));
}

// Every packet leaves at once: the tail of a 64 KiB answer does not wait for
// the peer's delayed acknowledgement, which would cost at least 40 ms each time.
TEST_F(CommunicationThreadTest, LargeAnswersDoNotWaitForTheAcknowledgement) {
  auto peer = Connect();
  const int on = 1;
  ASSERT_EQ(setsockopt(peer->Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on), 0);
  const Bytes payload(65536, 0x5A);
  const Bytes request = Concat({Header(1, 1, 0, 0, 65536, 7, -1), payload});
  const Bytes answer_head = Header(2, 1, 0, 0, 65537, 7, -1);
  // The peer reads nothing before the whole answer is there, so no read of
  // its own makes its TCP acknowledge early.
  const int whole = static_cast<int>(answer_head.size() + 1 + payload.size());
  const int room = 1 << 20;
  ASSERT_EQ(setsockopt(peer->Fd(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room), 0);
  ASSERT_EQ(setsockopt(peer->Fd(), SOL_SOCKET, SO_RCVLOWAT, &whole, sizeof whole), 0);
  // A stalled answer fails the test instead of blocking the whole-answer read.
  const timeval limit{kDeadlineMs / 1000, 0};
  ASSERT_EQ(setsockopt(peer->Fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
  ASSERT_EQ(setsockopt(peer->Fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit), 0);
  std::vector<double> milliseconds;
  for (int i = 0; i < 21; ++i) {
    const auto start = std::chrono::steady_clock::now();
    peer->Write(request);
    pollfd item{peer->Fd(), POLLIN, 0};
    ASSERT_EQ(poll(&item, 1, kDeadlineMs), 1);
    Bytes answer(whole);
    ASSERT_EQ(recv(peer->Fd(), answer.data(), answer.size(), MSG_WAITALL), whole);
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    ASSERT_TRUE(std::equal(answer_head.begin(), answer_head.end(), answer.begin()));
  }
  // A tail that waits for the acknowledgement waits at least the peer's 40 ms
  // delayed-acknowledgement timer, each time once the first quick
  // acknowledgements are spent; a busy machine only delays some answers.
  EXPECT_LT(*std::min_element(milliseconds.begin() + 10, milliseconds.end()), 30.0);
  // Nagle's algorithm stays on for the packet socket.
  const int server = threads_[0]->GetConnectionState()->GetSocketReference()->GetSocket()->Handle();
  int value = -1;
  socklen_t size = sizeof value;
  ASSERT_EQ(getsockopt(server, IPPROTO_TCP, TCP_NODELAY, &value, &size), 0);
  EXPECT_EQ(value, 0);
}

// Requests of sizes around the header, the read-ahead and the socket's
// reads, written back to back in pieces of several sizes: every answer comes
// back whole and in order, whichever read holds a packet's header, its
// payload or the next packet's start.
TEST_F(CommunicationThreadTest, RequestsSplitAnywhereInTheStreamAreAnsweredInOrder) {
  const std::vector<uint32_t> sizes = {0, 1, 19, 20, 100, 4075, 4076, 4077, 70000, 3, 0, 40000, 7, 200000};
  Bytes stream;
  Bytes expected;
  uint32_t seed = 12345;
  for (size_t i = 0; i < sizes.size(); ++i) {
    Bytes payload(sizes[i]);
    for (uint8_t& byte : payload) {
      seed = seed * 1103515245u + 12345u;
      byte = static_cast<uint8_t>(seed >> 16);
    }
    const uint32_t id = static_cast<uint32_t>(i + 1);
    stream = Concat({stream, Header(1, 1, 0, 0, sizes[i], id, -1), payload});
    expected = Concat({expected, Header(2, 1, 0, 0, sizes[i] + 1, id, -1), {0x01}, payload});
  }
  for (const size_t chunk : {stream.size(), size_t{1}, size_t{7}, size_t{21}, size_t{4093}, size_t{4117}}) {
    auto peer = Connect();
    const int on = 1;
    ASSERT_EQ(setsockopt(peer->Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on), 0);
    // Single bytes only for the first packets' stretch, to keep the test short.
    const size_t end = chunk == 1 ? 12500 : stream.size();
    std::thread writer([&] {
      for (size_t at = 0; at < end; at += chunk) {
        const size_t n = std::min(chunk, end - at);
        if (send(peer->Fd(), stream.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) return;
      }
      if (end < stream.size()) {
        send(peer->Fd(), stream.data() + end, stream.size() - end, MSG_NOSIGNAL);
      }
    });
    const Bytes answers = peer->Read(expected.size());
    writer.join();
    ASSERT_EQ(answers.size(), expected.size()) << "chunks of " << chunk;
    EXPECT_TRUE(answers == expected) << "chunks of " << chunk;
  }
}

// The bytes the process's heap has handed out and not taken back: what a
// reader allocates counts whether or not its pages were touched yet.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Peers that send headers stating the largest payload, and then a little or
// nothing of it, cost the process what arrived, not what the headers state.
TEST_F(CommunicationThreadTest, HeadersOfHugePayloadsTakeMemoryOnlyForWhatArrives) {
  constexpr int kPeers = 24;
  constexpr uint32_t kStated = 64u << 20;  // the default payload limit
  std::vector<std::unique_ptr<Peer>> peers;
  peers.push_back(Connect());  // the first connection's own allocations come before the measure
  const size_t before = HeapInUse();
  for (int i = 1; i < kPeers; ++i) peers.push_back(Connect());
  for (int i = 0; i < kPeers; ++i)
    peers[i]->Write(Concat({Header(1, 1, 0, 0, kStated, 1, -1), Bytes(static_cast<size_t>(i) * 3000, 0x5A)}));
  for (int i = 0; i < kPeers; ++i) EXPECT_TRUE(Consumed(*peers[i], *threads_[i])) << i;
  const size_t after = HeapInUse();
  const size_t grown = after - std::min(before, after);
  EXPECT_LT(grown, size_t{32} << 20) << "the heap grew by " << (grown >> 20) << " MiB";
  for (int i = 0; i < kPeers; ++i) EXPECT_EQ(threads_[i]->ReceivedPackets(), 0u);
}

// HTTP recognised at a header after a packet that arrived in the same
// write: the bytes read ahead with it are the start of the HTTP requests.
TEST_F(CommunicationThreadTest, HttpAfterAPacketInTheSameWriteKeepsEveryRequest) {
  // The packet's handler waits, so only the HTTP answers come back.
  ReferencePointer<EchoEntry> entry(new EchoEntry);
  entry->gated = true;
  auto peer = Connect(entry);
  peer->Write(Concat({Header(1, 1, 0, 0, 3, 9, -1), Text("abc"),
                      Text("GET /first HTTP/1.1\r\nHost: x\r\n\r\nGET /second HTTP/1.1\r\n\r\n")}));
  for (int answers = 0; answers < 2; ++answers) {
    const std::string answer = peer->ReadHttpAnswer();
    EXPECT_EQ(answer.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << answer;
  }
  EXPECT_EQ(threads_.back()->ReceivedPackets(), 1u);
  entry->gate.Set();
}

// One packet off the wire: its header's fields and payload.
struct WirePacket {
  uint8_t type = 0;
  uint32_t request_id = 0;
  int32_t payload_type = 0;
  Bytes payload;
};

uint32_t ReadLe32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

bool ReadPacket(Peer& peer, WirePacket& packet) {
  const Bytes header = peer.Read(kPacketHeaderSize);
  if (header.size() != kPacketHeaderSize || header[0] != 3) return false;
  packet.type = header[1];
  packet.request_id = ReadLe32(header, 12);
  packet.payload_type = static_cast<int32_t>(ReadLe32(header, 16));
  const uint32_t length = ReadLe32(header, 8);
  packet.payload = peer.Read(length);
  return packet.payload.size() == length;
}

// Payload of packet `sequence` of a sender: the sequence number, then a
// length that varies up to past one socket call (11000 bytes).
Bytes NumberedPayload(uint32_t sequence) {
  Bytes payload = Int32(static_cast<int32_t>(sequence));
  const size_t filler = (sequence * 7919u) % 23000u;
  for (size_t i = 0; i < filler; ++i) payload.push_back(static_cast<uint8_t>(sequence + i));
  return payload;
}

using test_bytes::BufferOf;

// Application threads and the handler thread queue packets while the
// connection's thread reads requests: each thread's packets arrive whole and
// in its order, whichever thread writes them.
TEST_F(CommunicationThreadTest, PacketsQueuedByManyThreadsArriveWholeAndInOrder) {
  auto peer = Connect();
  CommunicationThread& thread = *threads_.back();
  ReferencePointer<BufferQueue> channel = thread.GetChannelList()->MainChannel();
  channel->SetOverflowMode(0, BufferQueue::kWaitForSpace);  // nothing dropped
  constexpr int kSenders = 4;
  constexpr uint32_t kPerSender = 150;
  constexpr uint32_t kRequests = 100;
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kSenders; ++sender) {
    senders.emplace_back([&, sender] {
      try {
        for (uint32_t i = 0; i < kPerSender; ++i) channel->Send(BufferOf(NumberedPayload(i)), 100 + sender, false);
      } catch (const CommunicationConnectionLost&) {  // a failed check below ended the connection
      }
    });
  }
  std::thread requester([&] {
    for (uint32_t id = 1; id <= kRequests; ++id) peer->Write(Concat({Header(1, 1, 0, 0, 4, id, -1), Int32(int32_t(id))}));
  });
  std::vector<uint32_t> next(kSenders, 0);
  uint32_t next_answer = 1;
  auto read_all = [&]() -> testing::AssertionResult {
    for (uint32_t packets = 0; packets < kSenders * kPerSender + kRequests; ++packets) {
      WirePacket packet;
      if (!ReadPacket(*peer, packet)) return testing::AssertionFailure() << "no whole packet after " << packets;
      if (packet.type == PacketType::Answer) {
        if (packet.request_id != next_answer || packet.payload != Concat({{0x01}, Int32(int32_t(next_answer))})) {
          return testing::AssertionFailure() << "answer " << packet.request_id << " in place of " << next_answer;
        }
        ++next_answer;
        continue;
      }
      const int sender = packet.payload_type - 100;
      if (packet.type != PacketType::OneWay || sender < 0 || sender >= kSenders) {
        return testing::AssertionFailure() << "packet type " << int(packet.type) << " payload type " << packet.payload_type;
      }
      if (packet.payload != NumberedPayload(next[sender])) {
        return testing::AssertionFailure() << "sender " << sender << ": packet " << next[sender] << " not next";
      }
      ++next[sender];
    }
    return testing::AssertionSuccess();
  };
  const testing::AssertionResult read = read_all();
  EXPECT_TRUE(read);
  requester.join();
  if (!read) peer.reset();  // the connection ends, so no sender waits for room
  for (auto& sender : senders) sender.join();
  if (!read) return;
  EXPECT_EQ(next_answer, kRequests + 1);
  EXPECT_TRUE(test_support::WaitUntil([&] { return thread.SentPackets() == kSenders * kPerSender + kRequests; },
                                      kDeadlineMs));
}

// Packets the socket cannot take at once do not hold up the thread that
// queues them: the connection's thread finishes them as the peer reads.
TEST_F(CommunicationThreadTest, PacketsLargerThanTheSocketTakesAreFinishedAsThePeerReads) {
  auto peer = Connect();
  ReferencePointer<BufferQueue> channel = threads_.back()->GetChannelList()->MainChannel();
  channel->SetOverflowMode(0, BufferQueue::kWaitForSpace);
  std::vector<Bytes> payloads;
  for (int i = 0; i < 3; ++i) payloads.push_back(Bytes(1 << 20, static_cast<uint8_t>(0xA0 + i)));
  // Packets queued before the thread reaches its loop are written by it later,
  // so the check of the peer's unread bytes below waits for the loop first.
  ReferencePointer<CommunicationThreadList> list = CommunicationThreadList::Instance();
  ASSERT_TRUE(test_support::WaitUntil([&] { return list->Contains(threads_.back().Get()); }, kDeadlineMs));
  compat::Event queued(compat::EventReset::kManual);
  std::thread sender([&] {
    for (int i = 0; i < 3; ++i) channel->Send(BufferOf(payloads[i]), i, false);
    queued.Set();
  });
  const bool returned = queued.Wait(kDeadlineMs);
  EXPECT_TRUE(returned) << "a queuing thread waited for the peer";
  EXPECT_GT(peer->Unread(), 0);
  for (int i = 0; i < 3; ++i) {
    WirePacket packet;
    EXPECT_TRUE(ReadPacket(*peer, packet));
    EXPECT_EQ(packet.payload_type, i);
    EXPECT_TRUE(packet.payload == payloads[i]) << "packet " << i;
  }
  sender.join();
}

// An answer that asks for the close is written whole and ends the connection.
TEST_F(CommunicationThreadTest, AnAnswerAskingForTheCloseEndsTheConnectionAfterIt) {
  ReferencePointer<EchoEntry> entry(new EchoEntry);
  entry->close_after_answers = true;
  auto peer = Connect(entry);
  CommunicationThread& thread = *threads_.back();
  peer->Write(Concat({Header(1, 1, 0, 0, 3, 5, -1), Text("abc")}));
  EXPECT_EQ(peer->Read(24), Concat({Header(2, 1, 0, 0, 4, 5, -1), {0x01}, Text("abc")}));
  EXPECT_TRUE(test_support::WaitUntil(
      [&] { return thread.GetConnectionState()->State() == ConnectionState::kDisconnected; }, kDeadlineMs));
  EXPECT_TRUE(peer->Ended());
  EXPECT_EQ(thread.SentPackets(), 1u);
}

// A peer that resets the connection: the failed write of a queuing thread
// ends the connection; that thread only ever learns that it was lost.
TEST_F(CommunicationThreadTest, AWriteIntoAResetConnectionEndsItWithoutReachingTheQueuingThread) {
  auto peer = Connect();
  CommunicationThread& thread = *threads_.back();
  ReferencePointer<BufferQueue> channel = thread.GetChannelList()->MainChannel();
  peer->Write(Concat({Header(1, 1, 0, 0, 1, 1, -1), {0x42}}));
  ASSERT_EQ(peer->Read(22).size(), 22u);
  const linger reset{1, 0};
  ASSERT_EQ(setsockopt(peer->Fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
  peer.reset();
  for (int i = 0; i < 20; ++i) {
    try {
      channel->Send(BufferOf(Bytes(20000, 0x11)), i, false);
    } catch (const CommunicationConnectionLost&) {
    }
  }
  EXPECT_TRUE(test_support::WaitUntil(
      [&] { return thread.GetConnectionState()->State() == ConnectionState::kDisconnected; }, kDeadlineMs));
}

TEST_F(CommunicationThreadTest, OneWayPacketBringsTheAcknowledgementFirst) {
  auto peer = Connect();
  peer->Write(Concat({Header(0, 1, 0, 0, 5, 0, 42), Text("hello")}));
  // "logicalChannelrequest" with "operation" 3, as 8-bit texts and a 32-bit integer.
  const Bytes list = Concat({Text("VLIS"), {11}, Int32(22), Text("logicalChannelrequest"), {0}, Int32(1), {11},
                             Int32(10), Text("operation"), {0}, {6}, Int32(3)});
  ASSERT_EQ(list.size(), 55u);
  const Bytes acknowledgement = Concat({Header(7, 1, 0, 0, 55, 0, -1), list});
  EXPECT_EQ(peer->Read(acknowledgement.size()), acknowledgement);
  const Bytes echo = Concat({Header(0, 1, 0, 0, 5, 0, 42), Text("hello")});
  EXPECT_EQ(peer->Read(echo.size()), echo);
}

TEST_F(CommunicationThreadTest, CompressedPayloadIsInflatedAndABadTrailerDropped) {
  auto peer = Connect();
  const std::string plain(300, 'z');
  Bytes stream(compressBound(plain.size()));
  uLongf size = stream.size();
  ASSERT_EQ(compress(stream.data(), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size()), Z_OK);
  stream.resize(size);
  const Bytes good = Concat({stream, Int32(300), Int32(static_cast<int32_t>(0x334488FF))});
  Bytes bad = good;
  bad.back() ^= 0x01;
  // The bad one is dropped without an acknowledgement or an answer; the connection goes on.
  peer->Write(Concat({Header(1, 3, 0, 0, static_cast<uint32_t>(bad.size()), 1, -1), bad}));
  peer->Write(Concat({Header(1, 3, 0, 0, static_cast<uint32_t>(good.size()), 2, -1), good}));
  const Bytes expected = Concat({Header(2, 1, 0, 0, 301, 2, -1), {0x01}, Text(plain)});
  EXPECT_EQ(peer->Read(expected.size()), expected);
}

TEST_F(CommunicationThreadTest, CorruptHeaderEndsOnlyItsConnection) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"protocol 4", Concat({{4, 1, 1, 0, 0, 0, 0, 0}, Int32(3), Int32(1), Int32(-1), {1, 2, 3}})},
      {"PUT", Text("PUT / HTTP/1.1\r\nHost: x\r\n\r\n")},
      {"2^31 bytes announced", Header(1, 1, 0, 0, 0x80000000u, 1, -1)},
      {"refused key exchange", Concat({Header(0, 5, 0, 0, 4, 0, -1), Int32(2)})},
      {"truncated header", Bytes{3, 1, 1, 0, 0, 0, 0, 0, 4, 0}},
      {"truncated payload", Concat({Header(1, 1, 0, 0, 10, 1, -1), {1, 2, 3}})},
  };
  auto keeper = Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto peer = Connect();
    CommunicationThread& thread = *threads_.back();
    peer->Write(c.bytes);
    const bool truncated = std::string(c.name).rfind("truncated", 0) == 0;
    if (truncated) shutdown(peer->Fd(), SHUT_WR);
    EXPECT_TRUE(peer->Ended());
    EXPECT_TRUE(test_support::WaitUntil(
        [&] { return thread.GetConnectionState()->State() == ConnectionState::kDisconnected; }, kDeadlineMs));
    EXPECT_EQ(thread.ReceivedPackets(), 0u);
    // The other connection still answers.
    keeper->Write(Concat({Header(1, 1, 0, 0, 1, 3, -1), {0x42}}));
    EXPECT_EQ(keeper->Read(22), Concat({Header(2, 1, 0, 0, 2, 3, -1), {0x01, 0x42}}));
  }
}

TEST_F(CommunicationThreadTest, PeerCloseEndsTheConnectionAndItsRegistration) {
  ReferencePointer<EchoEntry> entry(new EchoEntry);
  auto peer = Connect(entry);
  ReferencePointer<CommunicationThread> thread = threads_.back();
  ReferencePointer<CommunicationThreadList> list = CommunicationThreadList::Instance();
  EXPECT_TRUE(test_support::WaitUntil([&] { return list->Contains(thread.Get()); }, kDeadlineMs));
  EXPECT_EQ(list->Count(port_), 1u);
  const std::string info = thread->GetInfoText();
  EXPECT_NE(info.find("<communicationthreadinfo ipaddress=\"127.0.0.1:"), std::string::npos) << info;
  EXPECT_NE(info.find("<statistics sentbuffers=\"0\" receivedbuffers=\"0\"/>"), std::string::npos) << info;
  EXPECT_NE(info.find("<bufferqueuelist count=\"1\">"), std::string::npos) << info;
  EXPECT_NE(info.find("</communicationthreadinfo>"), std::string::npos) << info;

  ReferencePointer<NotificationEvent> notification = thread->GetConnectionState()->GetNotificationList();
  compat::Event changed(compat::EventReset::kManual);
  notification->Add(&changed);
  peer.reset();
  EXPECT_TRUE(changed.Wait(kDeadlineMs));
  notification->Remove(&changed);
  EXPECT_TRUE(thread->WaitFor(kDeadlineMs));
  EXPECT_EQ(thread->GetConnectionState()->State(), ConnectionState::kDisconnected);
  EXPECT_TRUE(entry->ended);
  EXPECT_FALSE(list->Contains(thread.Get()));
  EXPECT_EQ(entry->states, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(CommunicationThreadTest, CloseByPortStopsTheConnectionsOfThatPort) {
  auto first = Connect();
  auto second = Connect();
  ReferencePointer<CommunicationThreadList> list = CommunicationThreadList::Instance();
  EXPECT_TRUE(test_support::WaitUntil([&] { return list->Count(port_) == 2; }, kDeadlineMs));
  EXPECT_EQ(list->CloseByPort(port_ + 1 == 65536 ? 1 : port_ + 1), 0u);
  EXPECT_EQ(list->CloseByPort(port_), 2u);
  EXPECT_EQ(list->Count(port_), 0u);
  for (auto& thread : threads_) {
    EXPECT_EQ(thread->GetConnectionState()->State(), ConnectionState::kDisconnected);
  }
  EXPECT_TRUE(first->Ended());
  EXPECT_TRUE(second->Ended());
}

TEST_F(CommunicationThreadTest, OutgoingConnection) {
  ReferencePointer<EchoEntry> entry(new EchoEntry);
  ReferencePointer<CommunicationThread> client(
      new CommunicationThread(IPAddress(IPAddress::MakeEndpointText(u"127.0.0.1", port_)), entry.Get()));
  EXPECT_EQ(client->GetConnectionState()->State(), ConnectionState::kConnected);
  EXPECT_EQ(client->AcceptingPort(), 0);
  TCPListenerResult result = listener_.WaitForConnection(kDeadlineMs);
  ASSERT_EQ(result.kind, TCPListenerResult::kConnection);
  ReferencePointer<CommunicationThread> server(new CommunicationThread(*result.request, new EchoEntry));
  threads_.push_back(server);
  threads_.push_back(client);
  ASSERT_TRUE(server->Start());
  ASSERT_TRUE(client->Start());
  // A request from the connecting side travels through both threads.
  ReferencePointer<BufferQueue> channel = client->GetChannelList()->MainChannel();
  Buffer::PtrType request = BufferPool::Instance()->Allocate(0);
  request->AppendUInt8(0x5A);
  ReferencePointer<BufferAnswer> answer;
  channel->SendRequest(answer, request);
  ASSERT_TRUE(answer->Wait(kDeadlineMs));
  ASSERT_EQ(answer->State(), 2);
  Buffer::PtrType reply = answer->GetAnswerBuffer();
  ASSERT_EQ(reply->DataSize(), 2u);
  EXPECT_EQ(reply->Data()[0], 0x01);
  EXPECT_EQ(reply->Data()[1], 0x5A);

  // A port nobody listens on.
  ReferencePointer<CommunicationThread> failed(
      new CommunicationThread(IPAddress(IPAddress::MakeEndpointText(u"127.0.0.1", 1)), nullptr));
  EXPECT_EQ(failed->GetConnectionState()->State(), ConnectionState::kConnectionFailed);
}

TEST_F(CommunicationThreadTest, HttpRequestsAreFramedAcrossReads) {
  auto peer = Connect();
  CommunicationThread& thread = *threads_.back();
  // Exactly one header's worth: the connection turns to HTTP on these bytes.
  peer->Write("get /abcd HTTP/1.1\r\n");
  ASSERT_TRUE(Consumed(*peer, thread));
  peer->Write("Host: x\r\n");
  ASSERT_TRUE(Consumed(*peer, thread));
  // "\r\n" at the end of one read and "\r\n" at the start of the next.
  peer->Write("\r\nGET /second HTTP/1.1\r\n\r\n");
  for (int i = 0; i < 2; ++i) {
    const std::string answer = peer->ReadHttpAnswer();
    EXPECT_EQ(answer.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << answer;
  }
  EXPECT_EQ(thread.GetConnectionState()->State(), ConnectionState::kConnected);

  // A request shorter than a packet header is answered without more bytes.
  auto short_peer = Connect();
  short_peer->Write("GET / HTTP/1.1\r\n\r\n");
  const std::string answer = short_peer->ReadHttpAnswer();
  EXPECT_EQ(answer.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << answer;
}

TEST_F(CommunicationThreadTest, HttpOverflowAndEndlessHeadEndTheConnection) {
  {
    auto peer = Connect();
    CommunicationThread& thread = *threads_.back();
    peer->Write("GET /abcd HTTP/1.1\r\n");
    ASSERT_TRUE(Consumed(*peer, thread));
    peer->Write(std::string(5000, 'a'));  // more than 4096 waiting at once
    EXPECT_TRUE(peer->Ended());
  }
  {
    auto peer = Connect();
    CommunicationThread& thread = *threads_.back();
    peer->Write("GET /abcd HTTP/1.1\r\n");
    ASSERT_TRUE(Consumed(*peer, thread));
    for (int i = 0; i < 5; ++i) {
      peer->Write("X-Long: " + std::string(3990, 'b') + "\r\n");
      ASSERT_TRUE(Consumed(*peer, thread));
    }
    EXPECT_TRUE(peer->Ended());
    EXPECT_EQ(thread.GetConnectionState()->State(), ConnectionState::kDisconnected);
  }
}

// A communication object that answers requests with 01 and their bytes and
// checks that one-way packets (numbered from 0) arrive in order.
class OrderedEcho : public Communication {
 public:
  void ServerRequest(Buffer::PtrType& answer, int32_t, const Buffer::PtrType& request) override {
    answer = CreateSuccessResult();
    answer->Append(request->Data(), request->DataSize());
  }
  // The handler thread's loop is about to wait (and read) for the first time.
  void ExecutionStateChanged(int32_t state) override {
    if (state == kLoopStarted) loop_started.Set();
  }
  void OnMessage(const Buffer::PtrType& buffer) override {
    uint32_t sequence = ~0u;
    if (buffer->DataSize() == 4) std::memcpy(&sequence, buffer->Data(), 4);
    if (sequence != messages) out_of_order = true;
    ++messages;
  }
  std::atomic<uint32_t> messages{0};
  std::atomic<bool> out_of_order{false};
  compat::Event loop_started{compat::EventReset::kManual};
};

// Threads that wait for answers read the connection themselves, as do idle
// packet handler threads: answers of every size still reach the thread that
// asked, while the other side's one-way packets arrive whole and in order.
TEST_F(CommunicationThreadTest, WaitingThreadsThatReadGetTheirOwnAnswersBesideOneWayPackets) {
  ReferencePointer<OrderedEcho> client_entry(new OrderedEcho);
  ReferencePointer<CommunicationThread> client(
      new CommunicationThread(IPAddress(IPAddress::MakeEndpointText(u"127.0.0.1", port_)), client_entry.Get()));
  TCPListenerResult result = listener_.WaitForConnection(kDeadlineMs);
  ASSERT_EQ(result.kind, TCPListenerResult::kConnection);
  ReferencePointer<CommunicationThread> server(new CommunicationThread(*result.request, new OrderedEcho));
  threads_.push_back(server);
  threads_.push_back(client);
  ASSERT_TRUE(server->Start());
  ASSERT_TRUE(client->Start());
  ReferencePointer<BufferQueue> channel = client->GetChannelList()->MainChannel();
  ReferencePointer<BufferQueue> back = server->GetChannelList()->MainChannel();
  back->SetOverflowMode(kSendQueue, BufferQueue::kWaitForSpace);  // nothing dropped
  channel->SetOverflowMode(kReceiveQueue, BufferQueue::kWaitForSpace);
  constexpr int kCallers = 4;
  constexpr uint32_t kPerCaller = 120;
  constexpr uint32_t kMessages = 400;
  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (int caller = 0; caller < kCallers; ++caller) {
    callers.emplace_back([&, caller] {
      for (uint32_t i = 0; i < kPerCaller && failures == 0; ++i) {
        // Up to 300 KB: an answer takes many reads.
        Bytes payload = Int32(caller);
        payload.resize(4 + (i * 7919u + uint32_t(caller) * 104729u) % 300000u, static_cast<uint8_t>(i));
        ReferencePointer<BufferAnswer> answer;
        channel->SendRequest(answer, BufferOf(payload));
        if (!answer->Wait(kDeadlineMs) || answer->State() != BufferHolder::kAnswered) {
          ++failures;
          return;
        }
        Buffer::PtrType reply = answer->GetAnswerBuffer();
        if (reply->DataSize() != payload.size() + 1 || reply->Data()[0] != 0x01 ||
            !std::equal(payload.begin(), payload.end(), reply->Data() + 1)) {
          ++failures;
        }
      }
    });
  }
  std::thread messenger([&] {
    for (uint32_t i = 0; i < kMessages; ++i) back->Send(BufferOf(Int32(int32_t(i))), 7, false);
  });
  for (auto& caller : callers) caller.join();
  messenger.join();
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(test_support::WaitUntil([&] { return client_entry->messages == kMessages; }, kDeadlineMs))
      << client_entry->messages;
  EXPECT_FALSE(client_entry->out_of_order);
  shutdown(client->GetConnectionState()->GetSocketReference()->GetSocket()->Handle(), SHUT_RDWR);
}

// A waiter whose answer does not come gives the socket back at its time-out:
// the connection's thread reads the peer's next request, and the late answer
// still reaches its record.
TEST_F(CommunicationThreadTest, AWaiterThatTimesOutLeavesTheReadingToTheConnection) {
  auto peer = Connect();
  ReferencePointer<BufferQueue> channel = threads_.back()->GetChannelList()->MainChannel();
  ReferencePointer<BufferAnswer> answer;
  channel->SendRequest(answer, BufferOf(Text("late")));
  WirePacket request;
  ASSERT_TRUE(ReadPacket(*peer, request));
  ASSERT_EQ(request.type, PacketType::Request);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(answer->Wait(300));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
  EXPECT_EQ(answer->State(), BufferHolder::kPending);
  peer->Write(Concat({Header(1, 1, 0, 0, 3, 9, -1), Text("abc")}));
  EXPECT_EQ(peer->Read(24), Concat({Header(2, 1, 0, 0, 4, 9, -1), {0x01}, Text("abc")}));
  peer->Write(Concat({Header(2, 1, 0, 0, 2, request.request_id, -1), Text("ok")}));
  ASSERT_TRUE(answer->Wait(kDeadlineMs));
  ASSERT_EQ(answer->State(), BufferHolder::kAnswered);
  Buffer::PtrType reply = answer->GetAnswerBuffer();
  EXPECT_EQ(Bytes(reply->Data(), reply->Data() + reply->DataSize()), Text("ok"));
}

// The peer ends the connection while a thread waits for its answer: the wait
// ends as terminated and the connection's thread ends.
TEST_F(CommunicationThreadTest, APeerCloseDuringAWaitEndsTheWaitAndTheConnection) {
  auto peer = Connect();
  CommunicationThread& thread = *threads_.back();
  ReferencePointer<BufferAnswer> answer;
  thread.GetChannelList()->MainChannel()->SendRequest(answer, BufferOf(Text("q")));
  WirePacket request;
  ASSERT_TRUE(ReadPacket(*peer, request));
  std::atomic<bool> woken{false};
  std::thread waiter([&] { woken = answer->Wait(kDeadlineMs); });
  peer.reset();
  waiter.join();
  EXPECT_TRUE(woken);
  EXPECT_EQ(answer->State(), BufferHolder::kTerminated);
  EXPECT_TRUE(thread.WaitFor(kDeadlineMs));
  EXPECT_EQ(thread.GetConnectionState()->State(), ConnectionState::kDisconnected);
}

// One-way packets fill the receive queue while a waiting thread reads: it
// leaves the packet that finds no room to the connection's thread, nothing
// is lost or reordered, and the answer behind them arrives once there is room.
TEST_F(CommunicationThreadTest, AFullReceiveQueueStopsTheWaitingReaderWithoutLosingPackets) {
  ReferencePointer<EchoEntry> entry(new EchoEntry);
  entry->gated = true;
  auto peer = Connect(entry);
  ReferencePointer<BufferQueue> channel = threads_.back()->GetChannelList()->MainChannel();
  channel->SetQueueLimit(kReceiveQueue, 2);
  channel->SetOverflowMode(kReceiveQueue, BufferQueue::kWaitForSpace);
  ReferencePointer<BufferAnswer> answer;
  channel->SendRequest(answer, BufferOf(Text("q")));
  WirePacket request;
  ASSERT_TRUE(ReadPacket(*peer, request));
  constexpr int kMessages = 12;
  Bytes stream;
  for (int i = 0; i < kMessages; ++i) stream = Concat({stream, Header(0, 1, 0, 0, 4, 0, 50 + i), Int32(i)});
  stream = Concat({stream, Header(2, 1, 0, 0, 2, request.request_id, -1), Text("ok")});
  std::atomic<bool> answered{false};
  std::thread waiter([&] { answered = answer->Wait(kDeadlineMs) && answer->State() == BufferHolder::kAnswered; });
  peer->Write(stream);
  EXPECT_TRUE(test_support::WaitUntil([&] { return channel->ReceiveQueue().Size() > 2; }, kDeadlineMs));
  EXPECT_EQ(answer->State(), BufferHolder::kPending);
  entry->gate.Set();
  waiter.join();
  EXPECT_TRUE(answered);
  int next = 0;
  while (next < kMessages) {
    WirePacket packet;
    ASSERT_TRUE(ReadPacket(*peer, packet)) << "after " << next;
    if (packet.type == PacketType::ChannelRequest) continue;  // acknowledgements
    ASSERT_EQ(packet.type, PacketType::OneWay);
    ASSERT_EQ(packet.payload_type, 50 + next);
    ASSERT_EQ(packet.payload, Int32(next));
    ++next;
  }
}

// Answers like OrderedEcho once the gate is open. The entry owns the gate, as
// its handler thread runs on after the test's body, until the tear-down.
class GatedEcho : public OrderedEcho {
 public:
  void ServerRequest(Buffer::PtrType& answer, int32_t kind, const Buffer::PtrType& request) override {
    gate.Wait(kDeadlineMs);
    OrderedEcho::ServerRequest(answer, kind, request);
  }

  compat::Event gate{compat::EventReset::kManual};
};

// An idle packet handler thread reads the connection itself and keeps the
// socket for a short while after each packet; while its handler is busy, the
// connection's thread takes the socket back and reads what the peer sends.
TEST_F(CommunicationThreadTest, ASocketLeftByABusyHandlerThreadIsReadByTheConnection) {
  ReferencePointer<GatedEcho> entry(new GatedEcho);
  auto peer = ConnectWith(entry.Get());
  ReferencePointer<CommunicationThread> thread = threads_.back();
  ASSERT_TRUE(entry->loop_started.Wait(kDeadlineMs));
  peer->Write(Concat({Header(1, 1, 0, 0, 1, 1, -1), {0x31}}));
  ASSERT_TRUE(test_support::WaitUntil([&] { return thread->ReceivedPackets() == 1; }, kDeadlineMs));
  peer->Write(Concat({Header(1, 1, 0, 0, 1, 2, -1), {0x32}}));
  peer->Write(Concat({Header(1, 1, 0, 0, 1, 3, -1), {0x33}}));
  EXPECT_TRUE(test_support::WaitUntil([&] { return thread->ReceivedPackets() == 3; }, kDeadlineMs))
      << "read while the handler is busy: " << thread->ReceivedPackets();
  entry->gate.Set();
  for (uint32_t id = 1; id <= 3; ++id) {
    EXPECT_EQ(peer->Read(22), Concat({Header(2, 1, 0, 0, 2, id, -1), {0x01, uint8_t(0x30 + id)}}));
  }
}

// A request on the main channel, which the peer reads and answers after
// delay_ms; the caller waits for the answer.
void AnswerRequest(Peer& peer, BufferQueue& channel, int round, int delay_ms) {
  ReferencePointer<BufferAnswer> answer;
  channel.SendRequest(answer, BufferOf(Int32(round)));
  WirePacket request;
  ASSERT_TRUE(ReadPacket(peer, request));
  ASSERT_EQ(request.type, PacketType::Request);
  ASSERT_EQ(request.payload, Int32(round));
  if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  peer.Write(Concat({Header(2, 1, 0, 0, 4, request.request_id, -1), Int32(round)}));
  ASSERT_TRUE(answer->Wait(kDeadlineMs));
  ASSERT_EQ(answer->State(), BufferHolder::kAnswered);
}

// A packet that no thread waits for is read soon: a parked socket came back.
void ExpectUnwaitedPacketRead(Peer& peer, CommunicationThread& thread) {
  const uint32_t received = thread.ReceivedPackets();
  const auto start = std::chrono::steady_clock::now();
  peer.Write(Concat({Header(0, 1, 0, 0, 4, 0, 50), Int32(7)}));
  ASSERT_TRUE(test_support::WaitUntil([&] { return thread.ReceivedPackets() == received + 1; }, kDeadlineMs));
  // The socket comes back within two park times; a second is room for the load.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// A caller that keeps coming back for its answers keeps the socket parked
// and pushes the park timer out; once it stops coming back, the timer still
// gives the socket back soon, and a packet that no thread waits for is read.
TEST_F(CommunicationThreadTest, ASocketParkedByACallerThatStopsComingBackIsReadByTheConnection) {
  auto peer = Connect();
  CommunicationThread& thread = *threads_.back();
  ReferencePointer<BufferQueue> channel = thread.GetChannelList()->MainChannel();
  // Well over the park time, so the timer is pushed out many times.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
  for (int round = 0; round < 20 || std::chrono::steady_clock::now() < until; ++round) {
    ASSERT_NO_FATAL_FAILURE(AnswerRequest(*peer, *channel, round, 0));
  }
  ExpectUnwaitedPacketRead(*peer, thread);
}

// Without a packet handler thread, only the park timer gives a parked socket
// back. A caller whose answers take longer than the parked while: the timer
// it pushed out on its way back falls due while it waits, and the park after
// its read must arm it again. Each row: milliseconds before each answer,
// rounds; at the end a packet that no thread waits for is read.
TEST_F(CommunicationThreadTest, ASocketParkedAfterAnswersSlowerThanTheParkedWhileIsReadByTheConnection) {
  struct Row {
    int answer_delay_ms;
    int rounds;
  };
  for (const Row& row : {Row{0, 50}, Row{1, 10}, Row{3, 5}}) {
    auto peer = ConnectWith(nullptr);
    CommunicationThread& thread = *threads_.back();
    ReferencePointer<BufferQueue> channel = thread.GetChannelList()->MainChannel();
    for (int round = 0; round < row.rounds; ++round) {
      ASSERT_NO_FATAL_FAILURE(AnswerRequest(*peer, *channel, round, row.answer_delay_ms));
    }
    SCOPED_TRACE("answers after " + std::to_string(row.answer_delay_ms) + " ms");
    ExpectUnwaitedPacketRead(*peer, thread);
  }
}

// HTTP recognised by an idle handler thread's read: the connection's thread
// takes over before anything reads on, so every request after the first
// header's bytes is served.
TEST_F(CommunicationThreadTest, HttpRecognisedOnTheHandlerThreadKeepsEveryRequest) {
  for (int i = 0; i < 5; ++i) {
    ReferencePointer<OrderedEcho> entry(new OrderedEcho);
    auto peer = ConnectWith(entry.Get());
    ASSERT_TRUE(entry->loop_started.Wait(kDeadlineMs));
    peer->Write("GET /first HTTP/1.1\r\nHost: x\r\n\r\nGET /second HTTP/1.1\r\n\r\n");
    for (int answers = 0; answers < 2; ++answers) {
      const std::string answer = peer->ReadHttpAnswer();
      EXPECT_EQ(answer.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << "connection " << i << ": " << answer;
    }
  }
}

}  // namespace
}  // namespace Zantor
