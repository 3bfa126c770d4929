#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// The server side of a local administration pipe: a Unix stream socket named
// after the pipe in the run folder, mode 0600. One client is served at a time;
// the next one waits in the listen queue until the current one is let go. Only
// peers running as the server's own user or as root are taken.

namespace compat {

class Event;

enum class PipeResult {
  kOk,
  kTimeout,  // nothing (or not everything) arrived within the time-out
  kClosed,   // the peer closed or the connection failed
  kStopped,  // the stop event was set
  kFailed,   // no pipe or a system error
};

class NamedPipeServer {
 public:
  explicit NamedPipeServer(std::string pipe_name);
  ~NamedPipeServer();
  NamedPipeServer(const NamedPipeServer&) = delete;
  NamedPipeServer& operator=(const NamedPipeServer&) = delete;

  // Creates the socket (a stale file at the path is replaced). False with the
  // system error in errno and a text in error().
  bool Create();
  void Close();
  bool valid() const { return listen_fd_ >= 0; }
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

  // Waits without end for a client whose user is allowed; a refused peer is
  // closed and the wait goes on.
  PipeResult Connect(Event& stop);
  // Exactly `size` bytes within timeout_ms (counted from the call).
  PipeResult Read(void* buffer, size_t size, int timeout_ms, Event& stop);
  PipeResult Write(const void* buffer, size_t size, int timeout_ms, Event& stop);
  // Lets the current client go.
  void Disconnect();
  bool connected() const { return client_fd_ >= 0; }
  // The uid of the connected client, or -1.
  uid_t peer_uid() const { return peer_uid_; }

 private:
  enum class Direction { kRead, kWrite };
  PipeResult Transfer(Direction direction, void* buffer, size_t size, int timeout_ms, Event& stop);

  std::string name_;
  std::string path_;
  std::string error_;
  int listen_fd_ = -1;
  int client_fd_ = -1;
  uid_t peer_uid_ = static_cast<uid_t>(-1);
};

}  // namespace compat
