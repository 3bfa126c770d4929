// The server's event log: event ids by type, start and stop texts, the
// process-wide instance (also behind the base library's reports).

#include <gtest/gtest.h>

#include "base/debug_out.h"
#include "base/event_report.h"
#include "base/tests/test_support.h"
#include "base/event_log.h"

namespace {

using test_support::DatagramListener;
using test_support::ScopedEnv;
using test_support::TempDir;

// Points the syslog socket at a listener in a temporary folder, so reports can be read back one at
// a time. The folder is declared first because the other members use its path.
class EventLogTest : public ::testing::Test {
 protected:
  // The text after "SOURCE[PID]: " of the next report.
  std::string Next() {
    auto datagram = syslog_.Receive(2000);
    if (!datagram) return "<nothing>";
    // Skips the source and process id, which vary, and leaves the event id and text for an exact
    // comparison.
    const size_t colon = datagram->find("]: ");
    return colon == std::string::npos ? *datagram : datagram->substr(colon + 3);
  }

  TempDir dir_;
  ScopedEnv socket_{"HALCYRA_SYSLOG_SOCKET", dir_.path() + "/syslog"};
  DatagramListener syslog_{dir_.path() + "/syslog"};
};

TEST_F(EventLogTest, IdsFollowTheTypeAndTheText) {
  ASSERT_TRUE(syslog_.valid());
  TWindowsEventLog log("TaviServer");
  ASSERT_EQ(TWindowsEventLog::Instance(), &log);
  log.Report(DEBUGOUT_EVENT_ERROR, "broken");
  EXPECT_EQ(Next(), "[event 0xC000138C] broken");
  log.Report(DEBUGOUT_EVENT_WARNING, "careful");
  // Warnings and information share the id 0x4000138B; only errors, and the start and stop reports,
  // have their own.
  EXPECT_EQ(Next(), "[event 0x4000138B] careful");
  log.Report(DEBUGOUT_EVENT_INFORMATION, "two\nlines\n");
  // The inner line feed becomes a blank and the one at the end is dropped.
  EXPECT_EQ(Next(), "[event 0x4000138B] two lines");
  log.ReportStart();
  EXPECT_EQ(Next(), "[event 0x40001389] Start TaviServer: 6.0 (1.5) 25.05.2018");
  log.ReportStop();
  EXPECT_EQ(Next(), "[event 0x4000138A] Stop TaviServer: 6.0 (1.5) 25.05.2018");
}

TEST_F(EventLogTest, FirstInstanceIsTheProcessWideOneUntilItGoes) {
  ASSERT_TRUE(syslog_.valid());
  // With no instance alive there is nobody to report through, which the result says.
  EXPECT_FALSE(TWindowsEventLog::ReportProcess(DEBUGOUT_EVENT_ERROR, "nobody"));
  {
    TWindowsEventLog first("TaviServer");
    // A second log must not take over while the first exists. At the end of the block it is
    // destroyed before first, and afterwards no instance remains.
    TWindowsEventLog second("Other");
    EXPECT_EQ(TWindowsEventLog::Instance(), &first);
    EXPECT_TRUE(HasProcessEventReporter());
    // Goes through the base library's function, yet must arrive under the first log's source and
    // with an event id.
    ReportProcessEvent(DEBUGOUT_EVENT_WARNING, "queue 'q' is over 200\n");
    const auto datagram = syslog_.Receive(2000);
    ASSERT_TRUE(datagram.has_value());
    EXPECT_NE(datagram->find("TaviServer["), std::string::npos) << *datagram;
    EXPECT_NE(datagram->find("[event 0x4000138B] queue 'q' is over 200"), std::string::npos) << *datagram;
  }
  EXPECT_EQ(TWindowsEventLog::Instance(), nullptr);
  EXPECT_FALSE(HasProcessEventReporter());
}

}  // namespace
