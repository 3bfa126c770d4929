/*
 * Turns event reports into single-line syslog records and sends them over a local Unix socket.
 * Report and SendError share FormatSyslogRecord but differ in setup: Report looks up the path on
 * each call, builds its record in a string and can fall back to a stream connection, while
 * SendError relies on what Prepare stored and writes into a static buffer. Prepare has to succeed
 * first, otherwise SendError returns false.
 */
#include "compat/event_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cstddef>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "compat/clock.h"
#include "compat/signal_safe.h"
#include "compat/unix_datagram.h"

namespace compat {

namespace {

constexpr int kFacilityDaemon = 3;
constexpr int kFacilityAuthPriv = 10;
constexpr const char* kDefaultSyslogSocket = "/dev/log";

const char* SyslogSocketPath() {
  const char* env = std::getenv("HALCYRA_SYSLOG_SOCKET");
  return env && *env ? env : kDefaultSyslogSocket;
}

std::string Message(std::string_view source, EventType type, uint32_t event_id,
                    std::string_view text) {
  // Each text character yields one output character, and the 96 bytes cover the fixed parts: about
  // 53 with a ten-digit pid.
  std::string out(source.size() + text.size() + 96, '\0');
  SafeText record(out.data(), out.size());
  FormatSyslogRecord(record, type, LocalTime(), source, static_cast<long>(getpid()), event_id, text);
  out.resize(record.size());
  return out;
}

// Some systems offer /dev/log as a stream socket; records there end with a NUL.
bool SendStream(const std::string& path, const std::string& message) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // There is no length check here: Report has already compared the path with kMaxUnixSocketPath.
  std::memcpy(addr.sun_path, path.data(), path.size());
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            send(fd, message.c_str(), message.size() + 1, MSG_NOSIGNAL) ==
                static_cast<ssize_t>(message.size() + 1);
  close(fd);
  return ok;
}

}  // namespace

void FormatSyslogRecord(SafeText& out, EventType type, const CalendarTime& time, std::string_view source, long pid,
                        uint32_t event_id, std::string_view text) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // An audit failure gives 10 * 8 + 4 = 84, an error 3 * 8 + 3 = 27.
  out.Add('<').Unsigned(static_cast<unsigned>(SyslogFacility(type) * 8 + SyslogSeverity(type))).Add('>');
  // "Mmm dd hh:mm:ss", day padded with a blank.
  out.Add(time.month >= 1 && time.month <= 12 ? kMonths[time.month - 1] : "Jan").Add(' ');
  out.Padded(static_cast<unsigned>(time.day), 2, ' ').Add(' ');
  out.Padded(static_cast<unsigned>(time.hour), 2, '0').Add(':');
  out.Padded(static_cast<unsigned>(time.minute), 2, '0').Add(':');
  out.Padded(static_cast<unsigned>(time.second), 2, '0').Add(' ');
  out.Add(source).Add('[').Decimal(pid).Add("]: [event 0x").Hex(event_id, 8).Add("] ");
  // One record is one line.
  const size_t body = out.size();
  // Marks the end of the last non-blank character. "disk\r\nfull \n" becomes "disk  full": both
  // line break characters turn into blanks, and the two blanks at the end are cut.
  size_t kept = body;
  for (char c : text) {
    const bool blank = c == '\n' || c == '\r' || c == '\0' || c == ' ';
    out.Add(blank ? ' ' : c);
    if (!blank) kept = out.size();
  }
  // Trailing blanks are dropped.
  out.Truncate(kept);
}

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
  const uint64_t now = TickCount64();
  {
    std::lock_guard<std::mutex> guard(missing_lock_);
    // After a failure at tick 5000, calls up to 5999 return here and 6000 tries again. A changed
    // path is tried at once.
    if (path == missing_path_ && now < retry_at_ms_) {
      errno = ENOENT;
      return false;
    }
  }
  const std::string message = Message(source_, type, event_id, text);
  bool sent = sender_.Send(path, message);
  // EPROTOTYPE means the socket at the path is of another type, so the stream form is tried.
  if (!sent && errno == EPROTOTYPE && path.size() <= kMaxUnixSocketPath) sent = SendStream(path, message);
  if (!sent && (errno == ENOENT || errno == ECONNREFUSED)) {
    // Locking and the string assignment may change errno, which the caller can read after a false
    // return.
    const int error = errno;
    std::lock_guard<std::mutex> guard(missing_lock_);
    missing_path_ = path;
    retry_at_ms_ = now + kRetryMissingMs;
    errno = error;
  }
  return sent;
}

PreparedSyslog::~PreparedSyslog() {
  if (fd_ >= 0) close(fd_);
}

void PreparedSyslog::Prepare(std::string_view source) {
  if (fd_ >= 0) return;
  const char* path = SyslogSocketPath();
  const size_t length = strlen(path);
  sockaddr_un addr{};
  if (length > kMaxUnixSocketPath || sizeof addr > sizeof address_) return;
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, path, length);
  memcpy(address_, &addr, sizeof addr);
  // Counts the family field, the path and its NUL: with /dev/log on Linux, 2 + 8 + 1 = 11.
  address_length_ = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + length + 1);
  const size_t count = source.size() < sizeof source_ - 1 ? source.size() : sizeof source_ - 1;
  memcpy(source_, source.data(), count);
  source_[count] = '\0';
  const time_t now = time(nullptr);
  struct tm local{};
  // SendError just adds this offset, so it needs no time zone lookup; a later change of the offset
  // is not followed.
  if (localtime_r(&now, &local) != nullptr) utc_offset_ = local.tm_gmtoff;
  // Opened last, so Ready() implies that the address, source and offset are in place.
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

bool PreparedSyslog::SendError(std::string_view text) {
  if (fd_ < 0) return false;
  static char buffer[8192];  // one failing thread sends at a time
  SafeText record(buffer, sizeof buffer);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  CalendarTime time;
  SafeCalendarTime(static_cast<int64_t>(now.tv_sec) + utc_offset_, time);
  FormatSyslogRecord(record, EventType::kError, time, source_, static_cast<long>(getpid()), 0, text);
  ssize_t sent;
  // Only an interrupted call is repeated; a full queue on this non-blocking socket returns false.
  do {
    sent = sendto(fd_, record.data(), record.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(address_),
                  address_length_);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(record.size());
}

}  // namespace compat
