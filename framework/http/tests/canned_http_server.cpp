#include "framework/http/tests/canned_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>

#include "framework/http/tests/loopback_listener.h"

namespace Zantor::testing {

CannedHttpServer::CannedHttpServer(std::vector<Answer> answers) : answers_(std::move(answers)) {
  listen_fd_ = ListenOnLoopback(port_);
  thread_ = std::thread([this] { Run(); });
}

CannedHttpServer::~CannedHttpServer() {
  stop_.Set();
  {
    std::lock_guard<std::mutex> guard(lock_);
    changed_.notify_all();
  }
  thread_.join();
  close(listen_fd_);
}

void CannedHttpServer::Release() {
  std::lock_guard<std::mutex> guard(lock_);
  ++released_;
  changed_.notify_all();
}

std::vector<std::string> CannedHttpServer::Requests() {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

bool CannedHttpServer::WaitRequests(size_t count, int milliseconds) {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                           [&] { return requests_.size() >= count; });
}

bool CannedHttpServer::WaitReadable(int fd) {
  pollfd items[2] = {{fd, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
  for (;;) {
    if (poll(items, 2, -1) < 0) return false;
    if (items[1].revents) return false;
    if (items[0].revents) return true;
  }
}

void CannedHttpServer::Run() {
  size_t served = 0;
  while (WaitReadable(listen_fd_)) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Serve(fd, answers_[std::min(served, answers_.size() - 1)]);
    ++served;
    close(fd);
  }
}

bool CannedHttpServer::ReadRequest(int fd, std::string& request) {
  size_t head_end = std::string::npos;
  while (head_end == std::string::npos) {
    char chunk[4096];
    if (!WaitReadable(fd)) return false;
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    request.append(chunk, static_cast<size_t>(got));
    if (!std::isalpha(static_cast<unsigned char>(request[0]))) return false;
    head_end = request.find("\r\n\r\n");
  }
  size_t body_length = 0;
  for (size_t at = request.find("\r\n"); at < head_end; at = request.find("\r\n", at + 2)) {
    if (strncasecmp(request.c_str() + at + 2, "Content-Length:", 15) == 0)
      body_length = std::strtoul(request.c_str() + at + 17, nullptr, 10);
  }
  while (request.size() < head_end + 4 + body_length) {
    char chunk[4096];
    if (!WaitReadable(fd)) return false;
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    request.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

void CannedHttpServer::Serve(int fd, const Answer& answer) {
  std::string request;
  if (!ReadRequest(fd, request)) return;
  int first_held;
  {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(request);
    changed_.notify_all();
    first_held = released_;
  }
  for (size_t i = 0; i < answer.parts.size(); ++i) {
    if (i > 0) {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [&] { return released_ >= first_held + static_cast<int>(i) || stop_.IsSet(); });
      if (stop_.IsSet()) return;
    }
    const std::string& part = answer.parts[i];
    if (send(fd, part.data(), part.size(), MSG_NOSIGNAL) < 0) return;
  }
  if (answer.keep_open) WaitReadable(-1);
}

}  // namespace Zantor::testing
