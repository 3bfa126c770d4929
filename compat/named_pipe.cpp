#include "compat/named_pipe.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "compat/event.h"
#include "compat/run_dir.h"
#include "compat/unix_datagram.h"
#include "compat/wait.h"

namespace compat {

namespace {

bool PeerAllowed(int fd, uid_t* uid) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
  *uid = cred.uid;
  return cred.uid == geteuid() || cred.uid == 0;
}

}  // namespace

NamedPipeServer::NamedPipeServer(std::string pipe_name) : name_(std::move(pipe_name)) {}

NamedPipeServer::~NamedPipeServer() { Close(); }

bool NamedPipeServer::Create() {
  Close();
  if (!EnsureRunDir(&error_)) return false;
  path_ = PipePath(name_);
  const int fd = BindUnixSocket(path_, SOCK_STREAM, &error_);
  if (fd < 0) return false;
  // A short queue: further clients wait there while one is served.
  if (listen(fd, 4) != 0) {
    const int err = errno;
    error_ = "cannot listen on '" + path_ + "'";
    close(fd);
    unlink(path_.c_str());
    errno = err;
    return false;
  }
  listen_fd_ = fd;
  return true;
}

void NamedPipeServer::Close() {
  Disconnect();
  if (listen_fd_ < 0) return;
  close(listen_fd_);
  listen_fd_ = -1;
  unlink(path_.c_str());
}

PipeResult NamedPipeServer::Connect(Event& stop) {
  if (listen_fd_ < 0) return PipeResult::kFailed;
  Disconnect();
  for (;;) {
    const int ready = WaitAny({stop, Waitable::Readable(listen_fd_)}, kInfinite);
    if (ready == 0) return PipeResult::kStopped;
    if (ready != 1) return PipeResult::kFailed;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
      return PipeResult::kFailed;
    }
    uid_t uid = static_cast<uid_t>(-1);
    if (!PeerAllowed(fd, &uid)) {
      close(fd);
      continue;
    }
    client_fd_ = fd;
    peer_uid_ = uid;
    return PipeResult::kOk;
  }
}

void NamedPipeServer::Disconnect() {
  if (client_fd_ < 0) return;
  close(client_fd_);
  client_fd_ = -1;
  peer_uid_ = static_cast<uid_t>(-1);
}

PipeResult NamedPipeServer::Read(void* buffer, size_t size, int timeout_ms, Event& stop) {
  return Transfer(Direction::kRead, buffer, size, timeout_ms, stop);
}

PipeResult NamedPipeServer::Write(const void* buffer, size_t size, int timeout_ms, Event& stop) {
  return Transfer(Direction::kWrite, const_cast<void*>(buffer), size, timeout_ms, stop);
}

PipeResult NamedPipeServer::Transfer(Direction direction, void* buffer, size_t size, int timeout_ms, Event& stop) {
  if (client_fd_ < 0) return PipeResult::kFailed;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  auto* bytes = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = direction == Direction::kRead
                          ? recv(client_fd_, bytes + done, size - done, MSG_DONTWAIT)
                          : send(client_fd_, bytes + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return PipeResult::kClosed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return PipeResult::kClosed;
    // Rounded up, so that the wait never ends before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return PipeResult::kTimeout;
    const Waitable io = direction == Direction::kRead ? Waitable::Readable(client_fd_) : Waitable::Writable(client_fd_);
    const int ready = WaitAny({stop, io}, static_cast<int>(left));
    if (ready == 0) return PipeResult::kStopped;
    if (ready == kWaitTimeout) return PipeResult::kTimeout;
    if (ready != 1) return PipeResult::kFailed;
  }
  return PipeResult::kOk;
}

}  // namespace compat
