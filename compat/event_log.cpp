#include "compat/event_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "compat/clock.h"
#include "compat/unix_datagram.h"

namespace compat {

namespace {

constexpr int kFacilityDaemon = 3;
constexpr int kFacilityAuthPriv = 10;
constexpr const char* kDefaultSyslogSocket = "/dev/log";

std::string SyslogSocketPath() {
  const char* env = std::getenv("HALCYRA_SYSLOG_SOCKET");
  return env && *env ? env : kDefaultSyslogSocket;
}

// "Mmm dd hh:mm:ss", day padded with a blank.
std::string Rfc3164Time(const CalendarTime& t) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* month = t.month >= 1 && t.month <= 12 ? kMonths[t.month - 1] : "Jan";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s %2d %02d:%02d:%02d", month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

std::string Message(std::string_view source, EventType type, uint32_t event_id,
                    std::string_view text) {
  char head[64];
  std::snprintf(head, sizeof head, "<%d>", SyslogFacility(type) * 8 + SyslogSeverity(type));
  std::string out = head;
  out += Rfc3164Time(LocalTime());
  out += ' ';
  out += source;
  std::snprintf(head, sizeof head, "[%ld]: [event 0x%08X] ", static_cast<long>(getpid()),
                static_cast<unsigned>(event_id));
  out += head;
  // One record is one line.
  size_t body = out.size();
  for (char c : text) out += (c == '\n' || c == '\r' || c == '\0') ? ' ' : c;
  while (out.size() > body && out.back() == ' ') out.pop_back();
  return out;
}

// Some systems offer /dev/log as a stream socket; records there end with a NUL.
bool SendStream(const std::string& path, const std::string& message) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            send(fd, message.c_str(), message.size() + 1, MSG_NOSIGNAL) ==
                static_cast<ssize_t>(message.size() + 1);
  close(fd);
  return ok;
}

}  // namespace

int SyslogSeverity(EventType type) {
  switch (type) {
    case EventType::kError:
      return 3;
    case EventType::kWarning:
      return 4;
    case EventType::kInformation:
      return 6;
    case EventType::kAuditSuccess:
      return 5;
    case EventType::kAuditFailure:
      return 4;
  }
  return 6;
}

int SyslogFacility(EventType type) {
  return type == EventType::kAuditSuccess || type == EventType::kAuditFailure ? kFacilityAuthPriv
                                                                               : kFacilityDaemon;
}

EventLog::EventLog(std::string source) : source_(std::move(source)) {}

bool EventLog::Report(EventType type, uint32_t event_id, std::string_view text) {
  const std::string path = SyslogSocketPath();
  const std::string message = Message(source_, type, event_id, text);
  if (sender_.Send(path, message)) return true;
  if (errno == EPROTOTYPE && path.size() <= kMaxUnixSocketPath) return SendStream(path, message);
  return false;
}

}  // namespace compat
