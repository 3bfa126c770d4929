#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "compat/event.h"
#include "compat/wait.h"
#include "framework/base/buffer_pool.h"
#include "framework/comm/buffer_queue.h"
#include "framework/comm/packet_interfaces.h"
#include "framework/comm/tests/test_bytes.h"

// A raw peer of a packet connection and the handler the tests' connections
// answer with: the bytes of packets written field by field.

namespace Zantor::packet_test {

using test_bytes::Bytes;
using test_bytes::Concat;

inline constexpr int kDeadlineMs = 20000;

inline Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes Int32(int32_t value) {
  Bytes out(4);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  return out;
}

// A 20-byte header written field by field.
inline Bytes Header(uint8_t type, uint8_t flags, uint8_t id_high, uint16_t channel, uint32_t length, uint32_t id,
                    int32_t payload_type) {
  return Concat({{3, type, flags, id_high, static_cast<uint8_t>(channel), static_cast<uint8_t>(channel >> 8), 0, 0},
                 Int32(static_cast<int32_t>(length)), Int32(static_cast<int32_t>(id)), Int32(payload_type)});
}

// The test's handler: requests are answered with 01 and their payload,
// one-way packets come back with their payload type.
class EchoEntry : public ReferenceBaseClass<>, public IPacketHandlerEntry {
 public:
  void Main(IPacketHandlerList& list, IPacketHandling& connection) override {
    compat::Event* data = connection.GetEventHandle(0);
    compat::Event* stop = connection.GetEventHandle(1);
    for (;;) {
      if (gated) gate.Wait(compat::kInfinite);
      ReferencePointer<BufferQueue> queue = list.GetChannelQueue(0);
      QueueEntryInfo info;
      Buffer::PtrType buffer;
      while (queue->ReceiveQueue().Remove(&info, buffer)) Handle(*queue, info, buffer);
      if (compat::WaitAny({*stop, *data}, compat::kInfinite) != 1) break;
    }
    ended = true;
  }
  void SetHandlerState(int32_t code) override { states.push_back(code); }
  void Notify(int32_t) override {}

  std::vector<int32_t> states;
  std::atomic<bool> ended{false};
  // Answers ask for the connection's close once they are written.
  std::atomic<bool> close_after_answers{false};
  // When gated, nothing is handled before the gate is set. The entry owns it,
  // as its handler thread runs on after the test's body, until the tear-down.
  std::atomic<bool> gated{false};
  compat::Event gate{compat::EventReset::kManual};

 private:
  void Handle(BufferQueue& queue, const QueueEntryInfo& info, const Buffer::PtrType& buffer) {
    Buffer::PtrType answer = BufferPool::Instance()->Allocate(0);
    if (info.packet_type == PacketType::Request) {
      if (close_after_answers) answer->Communication().flags |= BufferCommunication::kCloseAfterSending;
      answer->AppendUInt8(1);
      answer->Append(buffer->Data(), buffer->DataSize());
      queue.SendAnswer(answer, info.request_id);
    } else if (info.packet_type == PacketType::OneWay) {
      answer->Append(buffer->Data(), buffer->DataSize());
      queue.Send(answer, info.payload_type, false);
    }
  }
};

// A raw peer on 127.0.0.1 that writes and reads bytes.
class Peer {
 public:
  explicit Peer(int32_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~Peer() { close(fd_); }

  int Fd() const { return fd_; }
  void Write(const Bytes& bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  void Write(const std::string& text) { Write(Text(text)); }
  // Exactly n bytes, or fewer when the connection ends or the deadline passes.
  Bytes Read(size_t n) {
    Bytes out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
      pollfd item{fd_, POLLIN, 0};
      if (poll(&item, 1, 100) <= 0) continue;
      uint8_t chunk[8192];
      const ssize_t got = recv(fd_, chunk, std::min(sizeof chunk, n - out.size()), 0);
      if (got <= 0) break;
      out.insert(out.end(), chunk, chunk + got);
    }
    return out;
  }
  // One HTTP answer: the head up to the empty line and Content-Length bytes.
  std::string ReadHttpAnswer() {
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
      const Bytes byte = Read(1);
      if (byte.empty()) return head;
      head.push_back(static_cast<char>(byte[0]));
    }
    const size_t at = head.find("Content-Length: ");
    const size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
    const Bytes body = Read(length);
    return head + std::string(body.begin(), body.end());
  }
  // True when the server closed the connection within the deadline.
  bool Ended() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd item{fd_, POLLIN, 0};
      if (poll(&item, 1, 100) <= 0) continue;
      uint8_t chunk[4096];
      const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) return true;
    }
    return false;
  }
  // Bytes that arrived and are not read yet.
  int Unread() const {
    int count = 0;
    ioctl(fd_, FIONREAD, &count);
    return count;
  }
  // Bytes sent and not yet taken in by the other end's TCP.
  int Unacknowledged() const {
    int count = 0;
    ioctl(fd_, SIOCOUTQ, &count);
    return count;
  }

 private:
  int fd_ = -1;
};


}  // namespace Zantor::packet_test
