#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compat/event.h"

// A small HTTP server on 127.0.0.1 for the client's tests. Each connection
// gets one scripted answer (the last one repeats): the server reads the
// request head and a body of its Content-Length, then writes the answer's
// parts, each part after the first only once the test released it, and closes
// the connection unless the answer keeps it open until the server stops.
// A connection that does not start with a letter (a TLS hello) is closed at once.

namespace Zantor::testing {

class CannedHttpServer {
 public:
  struct Answer {
    std::vector<std::string> parts;
    bool keep_open = false;
  };

  explicit CannedHttpServer(std::vector<Answer> answers);
  ~CannedHttpServer();

  int Port() const { return port_; }
  // Lets one more held part go.
  void Release();
  // The requests received so far (head and body).
  std::vector<std::string> Requests();
  // Waits until count requests have come; false after the deadline.
  bool WaitRequests(size_t count, int milliseconds);

 private:
  void Run();
  void Serve(int fd, const Answer& answer);
  // Reads until the request is whole; false when the peer left or it is no HTTP.
  bool ReadRequest(int fd, std::string& request);
  // Waits until the socket is readable or the server stops.
  bool WaitReadable(int fd);

  std::vector<Answer> answers_;
  int listen_fd_ = -1;
  int port_ = 0;
  compat::Event stop_{compat::EventReset::kManual};
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> requests_;
  int released_ = 0;
  std::thread thread_;
};

}  // namespace Zantor::testing
