// The peer side of the harnesses that drive a server connection over a real
// TCP connection on 127.0.0.1: a listener, and a peer that writes its bytes
// while reading whatever comes back, then closes its writing side and reads
// until the server closes.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/tests/test_support.h"

namespace fuzz_peer {

class Listener {
 public:
  Listener() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address_;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length) != 0) {
      abort();
    }
  }

  int Port() const { return ntohs(address_.sin_port); }

  // A connection made by the code under test; -1 when none came within timeout_ms.
  int Accept(int timeout_ms) const {
    pollfd p{listener_, POLLIN, 0};
    int ready;
    do {
      ready = poll(&p, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 ? accept(listener_, nullptr, nullptr) : -1;
  }

  // A connected pair: the peer's socket, and the accepted one with its address.
  int Connect(int* accepted, sockaddr_in* from) {
    const int peer = socket(AF_INET, SOCK_STREAM, 0);
    // libFuzzer's timer signal interrupts calls: they are made again.
    int result;
    do {
      result = connect(peer, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
    } while (result != 0 && errno == EINTR);
    if (result != 0) abort();
    do {
      socklen_t length = sizeof *from;
      *accepted = accept(listener_, reinterpret_cast<sockaddr*>(from), &length);
    } while (*accepted < 0 && errno == EINTR);
    if (*accepted < 0) abort();
    return peer;
  }

 private:
  int listener_ = -1;
  sockaddr_in address_{};
};

// Writes the bytes while reading; once all are written and settled() says so,
// shuts the writing side and reads until the server closes (or resets);
// closes the socket. settled() is asked again, after what has come back was
// read, for as long as it says no.
template <class Settled>
inline void Talk(int peer, const std::string& bytes, Settled settled) {
  fcntl(peer, F_SETFL, fcntl(peer, F_GETFL) | O_NONBLOCK);
  size_t written = 0;
  bool shut = false;
  static char sink[65536];
  for (;;) {
    const bool all_written = written == bytes.size();
    if (!shut && all_written && settled()) {
      shutdown(peer, SHUT_WR);
      shut = true;
    }
    const bool settling = all_written && !shut;
    pollfd p{peer, static_cast<short>(POLLIN | (all_written ? 0 : POLLOUT)), 0};
    const int ready = poll(&p, 1, settling ? 0 : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      abort();
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = recv(peer, sink, sizeof sink, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
    if (!all_written && (p.revents & POLLOUT)) {
      const ssize_t n = send(peer, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;
      if (n > 0) written += static_cast<size_t>(n);
    }
  }
  close(peer);
}

// Writes the bytes while reading, shuts the writing side, reads until the
// server closes (or resets); closes the socket.
inline void Talk(int peer, const std::string& bytes) {
  Talk(peer, bytes, [] { return true; });
}

// Points the registry at an empty folder of its own: settings are the defaults.
inline void EmptyRegistry(const char* name) {
  static std::string folder;
  folder = test_support::ProcessFolder(name);
  if (folder.empty()) abort();
  setenv("HALCYRA_REGISTRY", folder.c_str(), 1);
}

// The reading end of a socket pair that holds the bytes, then the writer's
// close; -1 when no pair could be made.
inline int StreamOf(const uint8_t* data, size_t size) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -1;
  const int big = 1 << 21;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
  setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  for (size_t sent = 0; sent < size;) {
    const ssize_t n = write(fds[0], data + sent, size - sent);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  close(fds[0]);
  return fds[1];
}

}  // namespace fuzz_peer
