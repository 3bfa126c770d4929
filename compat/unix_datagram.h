#pragma once

#include <optional>
#include <string>
#include <string_view>

// Unix domain datagram sockets bound to a path: the transport of the debug pipe
// and of syslog.

namespace compat {

// Longest socket path the kernel takes (sun_path less its NUL).
inline constexpr size_t kMaxUnixSocketPath = 107;

// A non-blocking socket of the type (SOCK_DGRAM, SOCK_STREAM) bound at path,
// mode 0600; a stale socket file there is replaced. -1 with errno and a text in
// *error (may be null) on failure.
int BindUnixSocket(const std::string& path, int type, std::string* error);

// An unbound, non-blocking sending socket kept open across sends.
class UnixDatagramSender {
 public:
  UnixDatagramSender();
  ~UnixDatagramSender();
  UnixDatagramSender(const UnixDatagramSender&) = delete;
  UnixDatagramSender& operator=(const UnixDatagramSender&) = delete;

  // One datagram to the socket bound at `path`. Never blocks: false (errno set)
  // when nobody is bound there, the receiver's queue is full or the path is too long.
  bool Send(const std::string& path, std::string_view data);

 private:
  int fd_ = -1;
};

// A socket bound at a path (mode 0600), receiving datagrams. A stale socket file
// at the path is replaced; the file is removed on destruction.
class UnixDatagramReceiver {
 public:
  explicit UnixDatagramReceiver(std::string path);
  ~UnixDatagramReceiver();
  UnixDatagramReceiver(const UnixDatagramReceiver&) = delete;
  UnixDatagramReceiver& operator=(const UnixDatagramReceiver&) = delete;

  bool valid() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

  // The next datagram, or nothing when none arrived within timeout_ms (kInfinite: no end).
  std::optional<std::string> Receive(int timeout_ms);

 private:
  std::string path_;
  std::string error_;
  int fd_ = -1;
};

}  // namespace compat
