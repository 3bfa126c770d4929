/*
 * Wraps one IPv4 datagram socket for tests: the constructor binds it to a port the kernel picks,
 * Port reads that port back, and SendTo and Received move single datagrams through it. A failed
 * bind or send is reported as a gtest expectation, so the test goes on after it. FreePortPair uses
 * a temporary instance to find two neighbouring ports and hands out only the number, with the
 * sockets closed again.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Zantor {

// A datagram socket of the test on a loopback address, sending to and
// receiving from the client's sockets.
class UdpPeer {
 public:
  explicit UdpPeer(const std::string& address = "127.0.0.1") {
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = Address(address, 0);
    EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0) << address;
  }
  ~UdpPeer() { close(socket_); }
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  void SendTo(int port, const std::vector<uint8_t>& bytes) {
    const sockaddr_in to = Address("127.0.0.1", port);
    EXPECT_EQ(sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                     static_cast<ssize_t>(bytes.size()));
  }
  // The datagram waiting now (the client sends before its handler returns),
  // with the sender's port; empty when none waits.
  std::vector<uint8_t> Received(int* from_port = nullptr) {
    // A longer datagram is cut to 2048 bytes, since recvfrom drops what does not fit.
    std::vector<uint8_t> bytes(2048);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(socket_, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                               &length);
    // A receive error gives an empty vector, and so does a datagram of length zero, but only the
    // latter sets from_port.
    if (n < 0) return {};
    if (from_port) *from_port = ntohs(from.sin_port);
    bytes.resize(static_cast<size_t>(n));
    return bytes;
  }

  // An even port that was free a moment ago, and its successor too.
  static int FreePortPair() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      int base;
      {
        // The inner scope closes this socket before the two binds below, which would otherwise
        // collide with it.
        UdpPeer any("0.0.0.0");
        // Clearing the lowest bit gives the even port of the pair: 40001 becomes 40000, and 40000
        // stays.
        base = any.Port() & ~1;
      }
      if (base == 0) continue;
      const int rtp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      const int rtcp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      const sockaddr_in first = Address("0.0.0.0", base);
      const sockaddr_in second = Address("0.0.0.0", base + 1);
      const bool free = bind(rtp, reinterpret_cast<const sockaddr*>(&first), sizeof first) == 0 &&
                        bind(rtcp, reinterpret_cast<const sockaddr*>(&second), sizeof second) == 0;
      close(rtp);
      close(rtcp);
      if (free) return base;
    }
    ADD_FAILURE() << "no free UDP port pair";
    return 0;
  }

  int Port() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    return ntohs(local.sin_port);
  }

 private:
  static sockaddr_in Address(const std::string& address, int port) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &out.sin_addr);
    return out;
  }

  int socket_ = -1;
};

}  // namespace Zantor
