#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "compat/clock.h"
#include "compat/unix_datagram.h"

// The system event log on syslog. Each report is one RFC 3164 datagram
//   <PRI>Mmm dd hh:mm:ss SOURCE[PID]: [event 0xNNNNNNNN] TEXT
// with facility daemon (PRI = 24 + severity; audit reports: authpriv, PRI = 80 +
// severity), sent to /dev/log, or to the Unix datagram socket named
// by HALCYRA_SYSLOG_SOCKET when that is set. Line breaks in TEXT become blanks,
// trailing blanks are dropped.

namespace compat {

enum class EventType { kError, kWarning, kInformation, kAuditSuccess, kAuditFailure };

// Syslog severity for a type: error 3, warning 4, information 6, audit success 5
// (notice), audit failure 4 (warning).
int SyslogSeverity(EventType type);
// Syslog facility: 3 (daemon), for audit reports 10 (authpriv).
int SyslogFacility(EventType type);

class SafeText;
// Appends the record of the format above (async-signal-safe).
void FormatSyslogRecord(SafeText& out, EventType type, const CalendarTime& time, std::string_view source, long pid,
                        uint32_t event_id, std::string_view text);

class EventLog {
 public:
  explicit EventLog(std::string source);
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  const std::string& source() const { return source_; }

  // False when the datagram could not be delivered (no syslog listening).
  // Never blocks; a busy or missing log drops the report. Once nobody was
  // listening at the path, reports to it within kRetryMissingMs are dropped
  // without a try (a burst of reports would each pay the path's lookup).
  bool Report(EventType type, uint32_t event_id, std::string_view text);

  static constexpr uint64_t kRetryMissingMs = 1000;

 private:
  std::string source_;
  UnixDatagramSender sender_;
  std::mutex missing_lock_;
  std::string missing_path_;
  uint64_t retry_at_ms_ = 0;
};

// A syslog record made ready before it is needed: socket, address, source and
// the local time offset are taken at Prepare; Send formats and sends one error
// record with the current time without allocating.
class PreparedSyslog {
 public:
  PreparedSyslog() = default;
  ~PreparedSyslog();
  PreparedSyslog(const PreparedSyslog&) = delete;
  PreparedSyslog& operator=(const PreparedSyslog&) = delete;

  // The socket of HALCYRA_SYSLOG_SOCKET (else /dev/log) and the source name.
  void Prepare(std::string_view source);
  bool Ready() const { return fd_ >= 0; }
  // One error record (event id 0); false when it was not delivered.
  bool SendError(std::string_view text);

 private:
  int fd_ = -1;
  char address_[128] = {};
  unsigned address_length_ = 0;
  char source_[64] = {};
  long utc_offset_ = 0;
};

}  // namespace compat
