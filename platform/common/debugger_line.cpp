#include "platform/common/debugger_line.h"

#include <unistd.h>

namespace PlxPLC {

void WriteDebuggerLine(const std::string& line) {
  const std::string text = line + "\n";
  for (size_t at = 0; at < text.size();) {
    const ssize_t n = write(STDERR_FILENO, text.data() + at, text.size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
}

}  // namespace PlxPLC
