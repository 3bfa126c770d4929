#include "compat/fault_signal.h"

#include <gtest/gtest.h>
#include <ucontext.h>
#include <unistd.h>

#include <ctime>

#include "compat/event_log.h"
#include "compat/signal_safe.h"
#include "compat/tests/temp_dir.h"
#include "compat/unix_datagram.h"

namespace compat {
namespace {

TEST(SignalSafeTest, TextPieces) {
  char buffer[64];
  SafeText text(buffer, sizeof buffer);
  text.Add("a").Decimal(-42).Add(' ').Unsigned(18446744073709551615ull).Add(' ').Hex(0xC0000005, 8).Add(' ');
  text.Hex(0x1F, 4).Add(' ').Hex(0, 1).Add(' ').Padded(5, 2, ' ').Add('|').Padded(7, 2, '0');
  EXPECT_EQ(text.view(), "a-42 18446744073709551615 C0000005 001F 0  5|07");
  EXPECT_STREQ(buffer, "a-42 18446744073709551615 C0000005 001F 0  5|07");
  // What does not fit is cut, the text stays terminated.
  char small[6];
  SafeText cut(small, sizeof small);
  cut.Add("abc").Add("defgh");
  EXPECT_EQ(cut.view(), "abcde");
  cut.Truncate(2);
  EXPECT_STREQ(small, "ab");
}

TEST(SignalSafeTest, CalendarTimeAgreesWithTheCLibrary) {
  const int64_t cases[] = {0, 59, 86399, 86400, 951782400 /* 2000-02-29 */, 1797455954, 4102444800 /* 2100-01-01 */,
                           -1, -86401, 1709164800 /* 2024-02-29 */, 1735689599 /* 2024-12-31 23:59:59 */};
  for (int64_t seconds : cases) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm expected{};
    ASSERT_NE(gmtime_r(&t, &expected), nullptr);
    CalendarTime got;
    SafeCalendarTime(seconds, got);
    EXPECT_EQ(got.year, expected.tm_year + 1900) << seconds;
    EXPECT_EQ(got.month, expected.tm_mon + 1) << seconds;
    EXPECT_EQ(got.day, expected.tm_mday) << seconds;
    EXPECT_EQ(got.hour, expected.tm_hour) << seconds;
    EXPECT_EQ(got.minute, expected.tm_min) << seconds;
    EXPECT_EQ(got.second, expected.tm_sec) << seconds;
    EXPECT_EQ(got.day_of_week, expected.tm_wday) << seconds;
    EXPECT_EQ(got.day_of_year, expected.tm_yday) << seconds;
  }
}

TEST(SignalSafeTest, MakeDirectories) {
  testing::TempDir temp;
  const std::string deep = temp / "a/b/c";
  EXPECT_TRUE(SafeMakeDirectories(deep.c_str(), 0755));
  EXPECT_TRUE(SafeMakeDirectories(deep.c_str(), 0755));  // already there
  const std::string file = temp / "f";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_FALSE(SafeMakeDirectories((file + "/x").c_str(), 0755));
  EXPECT_FALSE(SafeMakeDirectories("", 0755));
}

TEST(SignalSafeTest, PreparedSyslogSendsOneErrorRecord) {
  testing::TempDir temp;
  testing::ScopedEnv socket_env("HALCYRA_SYSLOG_SOCKET", temp / "log");
  UnixDatagramReceiver syslog(temp / "log");
  ASSERT_TRUE(syslog.valid()) << syslog.error();
  PreparedSyslog prepared;
  EXPECT_FALSE(prepared.SendError("not ready"));
  prepared.Prepare("zantor-probe");
  ASSERT_TRUE(prepared.Ready());
  ASSERT_TRUE(prepared.SendError("ERROR [BUG,7] first\r\nsecond\r\n\r\n"));
  auto line = syslog.Receive(5000);
  ASSERT_TRUE(line.has_value());
  const std::string tail = "zantor-probe[" + std::to_string(getpid()) + "]: [event 0x00000000] ERROR [BUG,7] first  second";
  ASSERT_GT(line->size(), tail.size());
  EXPECT_EQ(line->substr(0, 4), "<27>");
  EXPECT_EQ(line->substr(line->size() - tail.size()), tail);
  EXPECT_EQ(line->size(), 4 + 16 + tail.size());  // "Mmm dd hh:mm:ss "
}

void HandlerA(int, siginfo_t*, void*) {}
void HandlerB(int, siginfo_t*, void*) {}
void HostHandler(int) {}

FaultHandler Installed(int signal) {
  struct sigaction current{};
  sigaction(signal, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) ? current.sa_sigaction : nullptr;
}

TEST(FaultSignalTest, HandlerOnlyWhereTheDefaultActionHolds) {
  RestoreDefaultAction(SIGILL);
  EXPECT_TRUE(InstallFaultHandlerWhereDefault(SIGILL, HandlerA));
  EXPECT_EQ(Installed(SIGILL), &HandlerA);
  // The first installer wins.
  EXPECT_FALSE(InstallFaultHandlerWhereDefault(SIGILL, HandlerB));
  RemoveFaultHandlerIfOurs(SIGILL, HandlerB);
  EXPECT_EQ(Installed(SIGILL), &HandlerA);
  RemoveFaultHandlerIfOurs(SIGILL, HandlerA);
  struct sigaction current{};
  sigaction(SIGILL, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
  // A host's handler installed later stays at removal.
  EXPECT_TRUE(InstallFaultHandlerWhereDefault(SIGILL, HandlerA));
  signal(SIGILL, HostHandler);
  RemoveFaultHandlerIfOurs(SIGILL, HandlerA);
  sigaction(SIGILL, nullptr, &current);
  EXPECT_EQ(current.sa_handler, &HostHandler);
  EXPECT_FALSE(InstallFaultHandlerWhereDefault(SIGILL, HandlerA));
  RestoreDefaultAction(SIGILL);
}

TEST(FaultSignalTest, StackGuardIsToldApartFromOtherAccessViolations) {
  ucontext_t context{};
#if defined(__x86_64__)
  context.uc_mcontext.gregs[REG_RSP] = 0x7ffd00010000;
#elif defined(__aarch64__)
  context.uc_mcontext.sp = 0x7ffd00010000;
#else
  GTEST_SKIP() << "no stack pointer in the context here";
#endif
  siginfo_t info{};
  info.si_signo = SIGSEGV;
  info.si_addr = reinterpret_cast<void*>(0x7ffd0000fff8);
  EXPECT_EQ(ExceptionCodeOfFault(SIGSEGV, &info, &context), kStatusStackOverflow);
  info.si_addr = nullptr;
  EXPECT_EQ(ExceptionCodeOfFault(SIGSEGV, &info, &context), kStatusAccessViolation);
  info.si_signo = SIGILL;
  info.si_code = ILL_ILLOPN;
  EXPECT_EQ(ExceptionCodeOfFault(SIGILL, &info, &context), kStatusIllegalInstruction);
  info.si_signo = SIGBUS;
  info.si_code = BUS_ADRERR;
  EXPECT_EQ(ExceptionCodeOfFault(SIGBUS, &info, &context), kStatusInPageError);
}

}  // namespace
}  // namespace compat
