#include "compat/event_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

#include "compat/clock.h"
#include "compat/unix_datagram.h"
#include "temp_dir.h"

namespace compat {
namespace {

using namespace std::chrono;

// A syslog daemon's socket in a temporary folder, with a fixed clock in UTC.
class EventLogTest : public ::testing::Test {
 protected:
  EventLogTest() {
    tzset();
    SetClock(&clock_);
  }
  ~EventLogTest() override {
    SetClock(nullptr);
    tzset();
  }

  std::string Pid() const { return std::to_string(getpid()); }

  testing::TempDir temp_;
  std::string socket_path_ = temp_ / "log";
  testing::ScopedEnv socket_env_{"HALCYRA_SYSLOG_SOCKET", socket_path_};
  testing::ScopedEnv tz_{"TZ", "UTC0"};
  // 2026-03-05 07:08:09 UTC
  ManualClock clock_{0, system_clock::time_point(seconds(1772694489))};
  UnixDatagramReceiver syslog_{socket_path_};
};

TEST_F(EventLogTest, EachTypeGoesWithItsSeverityAndEventId) {
  ASSERT_TRUE(syslog_.valid()) << syslog_.error();
  struct Case {
    EventType type;
    uint32_t id;
    const char* expected_head;
  } cases[] = {
      {EventType::kError, 0xC000138C, "<27>Mar  5 07:08:09 TaviServer["},
      {EventType::kWarning, 0x4000138B, "<28>Mar  5 07:08:09 TaviServer["},
      {EventType::kInformation, 0x40001389, "<30>Mar  5 07:08:09 TaviServer["},
      {EventType::kAuditSuccess, 0, "<85>Mar  5 07:08:09 TaviServer["},
      {EventType::kAuditFailure, 0, "<84>Mar  5 07:08:09 TaviServer["},
  };
  EventLog log("TaviServer");
  for (const Case& c : cases) {
    ASSERT_TRUE(log.Report(c.type, c.id, "queue 'x' is over 200"));
    auto line = syslog_.Receive(5000);
    ASSERT_TRUE(line.has_value());
    char id[32];
    std::snprintf(id, sizeof id, "[event 0x%08X] ", c.id);
    EXPECT_EQ(*line, std::string(c.expected_head) + Pid() + "]: " + id + "queue 'x' is over 200");
  }
}

TEST_F(EventLogTest, LineFeedsBecomeBlanksAndTimeFollowsTheClock) {
  ASSERT_TRUE(syslog_.valid()) << syslog_.error();
  clock_.SetNow(system_clock::time_point(seconds(1797455954)));  // 2026-12-16 21:19:14
  EventLog log("Halcyra");
  ASSERT_TRUE(log.Report(EventType::kError, 0x10, "first\nsecond\r\nthird\n"));
  auto line = syslog_.Receive(5000);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "<27>Dec 16 21:19:14 Halcyra[" + Pid() + "]: [event 0x00000010] first second  third");
}

TEST_F(EventLogTest, MissingSyslogDropsTheReportQuietly) {
  testing::ScopedEnv nowhere("HALCYRA_SYSLOG_SOCKET", temp_ / "nobody");
  EventLog log("TaviServer");
  EXPECT_FALSE(log.Report(EventType::kInformation, 1, "lost"));
  EXPECT_FALSE(syslog_.Receive(0).has_value());
}

TEST_F(EventLogTest, AMissingSyslogIsTriedAgainASecondLater) {
  const std::string path = temp_ / "later";
  testing::ScopedEnv later_env("HALCYRA_SYSLOG_SOCKET", path);
  EventLog log("TaviServer");
  EXPECT_FALSE(log.Report(EventType::kWarning, 1, "lost"));
  UnixDatagramReceiver later(path);
  ASSERT_TRUE(later.valid()) << later.error();
  clock_.Advance(EventLog::kRetryMissingMs - 1);
  EXPECT_FALSE(log.Report(EventType::kWarning, 1, "not tried"));
  // Another path is tried at once.
  {
    testing::ScopedEnv default_env("HALCYRA_SYSLOG_SOCKET", socket_path_);
    EXPECT_TRUE(log.Report(EventType::kWarning, 1, "elsewhere"));
  }
  clock_.Advance(1);
  EXPECT_TRUE(log.Report(EventType::kWarning, 1, "arrives"));
  const std::optional<std::string> line = later.Receive(1000);
  ASSERT_TRUE(line.has_value());
  EXPECT_NE(line->find("arrives"), std::string::npos) << *line;
  EXPECT_FALSE(later.Receive(0).has_value());
}

TEST_F(EventLogTest, StreamSyslogSocketGetsRecordsEndedByNul) {
  // Some systems run syslog on a stream socket; the record then ends with a NUL.
  const std::string path = temp_ / "stream";
  testing::ScopedEnv stream_env("HALCYRA_SYSLOG_SOCKET", path);
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  EventLog log("TaviServer");
  ASSERT_TRUE(log.Report(EventType::kWarning, 0x4000138B, "stream"));
  int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(peer, 0);
  std::string received;
  char buffer[256];
  ssize_t n;
  while ((n = read(peer, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
  close(peer);
  close(listener);
  EXPECT_EQ(received, "<28>Mar  5 07:08:09 TaviServer[" + Pid() + "]: [event 0x4000138B] stream" + std::string(1, '\0'));
}

TEST(SyslogSeverityTest, Values) {
  EXPECT_EQ(SyslogSeverity(EventType::kError), 3);
  EXPECT_EQ(SyslogSeverity(EventType::kWarning), 4);
  EXPECT_EQ(SyslogSeverity(EventType::kInformation), 6);
}

}  // namespace
}  // namespace compat
