#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "compat/unix_datagram.h"

// The debug output pipe: a Unix datagram socket named TAVI_DEBUGOUTPUT_NAMED_PIPE
// in the run folder. Each line goes as one datagram: the text followed by a NUL.
// Sending never blocks; with no listener the line is dropped.

namespace compat {

inline constexpr std::string_view kDebugPipeName = "TAVI_DEBUGOUTPUT_NAMED_PIPE";
// Longest text sent; longer text is cut (never inside a UTF-8 sequence).
inline constexpr size_t kDebugPipeMaxLine = 1023;

std::string DebugPipePath();

// Sends one line. False when nobody listens or the listener's queue is full.
bool SendDebugPipeLine(std::string_view line);

// The listening end, for tools and tests: binds the socket (mode 0600) and
// removes it on destruction.
class DebugPipeReceiver {
 public:
  explicit DebugPipeReceiver(std::string path = DebugPipePath());

  bool valid() const { return socket_.valid(); }
  const std::string& error() const { return socket_.error(); }
  const std::string& path() const { return socket_.path(); }
  int fd() const { return socket_.fd(); }

  // The next line without its NUL, or nothing when none arrived within timeout_ms.
  std::optional<std::string> Receive(int timeout_ms);

 private:
  UnixDatagramReceiver socket_;
};

}  // namespace compat
