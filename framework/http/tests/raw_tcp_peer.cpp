#include "framework/http/tests/raw_tcp_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "framework/http/tests/loopback_listener.h"

namespace Zantor::testing {

RawTcpPeer::RawTcpPeer() {
  listen_fd_ = ListenOnLoopback(port_);
  thread_ = std::thread([this] { Run(); });
}

RawTcpPeer::~RawTcpPeer() {
  stop_.Set();
  thread_.join();
  for (Connection& connection : connections_) {
    if (connection.fd >= 0) close(connection.fd);
  }
  close(listen_fd_);
}

size_t RawTcpPeer::Connections() {
  std::lock_guard<std::mutex> guard(lock_);
  return connections_.size();
}

std::string RawTcpPeer::Received(size_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  return index < connections_.size() ? connections_[index].received : std::string();
}

bool RawTcpPeer::WaitReceived(size_t index, const std::function<bool(const std::string&)>& done, int milliseconds) {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                           [&] { return index < connections_.size() && done(connections_[index].received); });
}

void RawTcpPeer::Send(size_t index, const std::string& bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  if (index >= connections_.size() || !connections_[index].open) return;
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(connections_[index].fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

void RawTcpPeer::Close(size_t index) {
  std::lock_guard<std::mutex> guard(lock_);
  if (index >= connections_.size() || !connections_[index].open) return;
  shutdown(connections_[index].fd, SHUT_RDWR);
  connections_[index].open = false;
}

void RawTcpPeer::Run() {
  for (;;) {
    std::vector<pollfd> items{{stop_.fd(), POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    std::vector<size_t> indexes;
    {
      std::lock_guard<std::mutex> guard(lock_);
      for (size_t i = 0; i < connections_.size(); ++i) {
        if (!connections_[i].open) continue;
        items.push_back({connections_[i].fd, POLLIN, 0});
        indexes.push_back(i);
      }
    }
    if (poll(items.data(), items.size(), -1) < 0) continue;
    if (items[0].revents) return;
    if (items[1].revents) {
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        std::lock_guard<std::mutex> guard(lock_);
        connections_.push_back({fd, {}, true});
        changed_.notify_all();
      }
    }
    for (size_t k = 0; k < indexes.size(); ++k) {
      if (!items[k + 2].revents) continue;
      char chunk[65536];
      const ssize_t n = recv(items[k + 2].fd, chunk, sizeof chunk, 0);
      std::lock_guard<std::mutex> guard(lock_);
      Connection& connection = connections_[indexes[k]];
      if (n > 0) {
        connection.received.append(chunk, static_cast<size_t>(n));
      } else if (connection.open) {
        shutdown(connection.fd, SHUT_RDWR);
        connection.open = false;
      }
      changed_.notify_all();
    }
  }
}

}  // namespace Zantor::testing
