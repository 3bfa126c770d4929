#include "compat/debug_pipe.h"

#include "compat/run_dir.h"
#include "compat/utf8.h"

namespace compat {

std::string DebugPipePath() {
  return PipePath(kDebugPipeName);
}

bool SendDebugPipeLine(std::string_view line) {
  // One sending socket for the process; sendto is safe from many threads. Never
  // destroyed, so that lines written while the process exits still find it.
  static UnixDatagramSender& sender = *new UnixDatagramSender;
  std::string datagram(Utf8Prefix(line, kDebugPipeMaxLine));
  datagram.push_back('\0');
  return sender.Send(DebugPipePath(), datagram);
}

DebugPipeReceiver::DebugPipeReceiver(std::string path) : socket_(std::move(path)) {}

std::optional<std::string> DebugPipeReceiver::Receive(int timeout_ms) {
  auto data = socket_.Receive(timeout_ms);
  if (data && !data->empty() && data->back() == '\0') data->pop_back();
  return data;
}

}  // namespace compat
