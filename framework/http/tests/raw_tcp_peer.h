#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compat/event.h"

// A TCP peer on 127.0.0.1 for the clients' tests: it accepts every
// connection, keeps what each one sent, and writes or closes when the test
// says so. Connections are numbered from 0 in the order they came.

namespace Zantor::testing {

class RawTcpPeer {
 public:
  RawTcpPeer();
  ~RawTcpPeer();
  RawTcpPeer(const RawTcpPeer&) = delete;
  RawTcpPeer& operator=(const RawTcpPeer&) = delete;

  int Port() const { return port_; }
  size_t Connections();
  // The bytes connection `index` sent so far.
  std::string Received(size_t index);
  // Waits until the connection exists and `done` holds for its bytes; false after the deadline.
  bool WaitReceived(size_t index, const std::function<bool(const std::string&)>& done, int milliseconds);
  void Send(size_t index, const std::string& bytes);
  // Shuts the connection down both ways.
  void Close(size_t index);

 private:
  struct Connection {
    int fd = -1;
    std::string received;
    bool open = true;
  };
  void Run();

  int listen_fd_ = -1;
  int port_ = 0;
  compat::Event stop_{compat::EventReset::kManual};
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Connection> connections_;
  std::thread thread_;
};

}  // namespace Zantor::testing
