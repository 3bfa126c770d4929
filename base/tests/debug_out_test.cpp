/*
 * Checks which debug lines are written, where they go and in what form. The fixture redirects the
 * pipe and syslog sockets into a temporary folder, and Observe runs an action and returns what
 * reached standard output, standard error and the two listeners. Level mask, destinations and
 * source name are process-wide state, so a test sets what it needs and TearDown restores the
 * defaults. The later tests cover concurrent writers, batches and terminal colours, the last in a
 * child process.
 */
#include "base/debug_out.h"
#include "base/debug_out_batch.h"
#include "base/debug_prompt.h"

#include <gtest/gtest.h>
#include <stdio_ext.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "base/exception.h"
#include "base/tests/test_support.h"

using test_support::DatagramListener;
using test_support::FdCapture;
using test_support::ScopedEnv;
using test_support::TempDir;

namespace {

constexpr int kNothingMs = 50;  // how long to look for a datagram that must not come

// Every destination observed at once: standard output and error captured, a
// debug pipe listener in a temporary run folder and a syslog listener.
class DebugOutTest : public ::testing::Test {
 protected:
  DebugOutTest()
      : m_run_env("HALCYRA_RUN_DIR", m_dir.path()),
        m_syslog_env("HALCYRA_SYSLOG_SOCKET", m_dir.File("syslog")),
        m_pipe(m_dir.File("TAVI_DEBUGOUTPUT_NAMED_PIPE")),
        m_syslog(m_dir.File("syslog")) {}

  void SetUp() override {
    // Without working listeners, the checks that no datagram arrives would pass without proving
    // anything.
    ASSERT_TRUE(m_pipe.valid());
    ASSERT_TRUE(m_syslog.valid());
  }

  void TearDown() override {
    DebugOutLevelMask = DEBUGOUT_DEFAULT_LEVEL_MASK;
    // Level 0 stands for all levels at once.
    SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
    SetDebugOutputEventSourceName(nullptr);
  }

  struct Seen {
    std::string out, err;
    // Empty when nothing arrived, and also when the action was observed with kIgnore.
    std::optional<std::string> pipe, syslog;
  };

  // Runs action with standard output and error captured. Datagrams are looked
  // for only when asked: up to 5 s for one expected, briefly for one that must
  // not come.
  enum class Datagrams { kIgnore, kNone, kPipe, kSyslog };
  Seen Observe(const std::function<void()>& action, Datagrams datagrams = Datagrams::kIgnore) {
    Seen seen;
    {
      FdCapture out(STDOUT_FILENO);
      FdCapture err(STDERR_FILENO);
      // gtest reports failures on standard output, which is being captured here, so checks belong
      // after Observe and not inside the action.
      action();
      seen.err = err.Finish();
      seen.out = out.Finish();
    }
    if (datagrams != Datagrams::kIgnore) {
      // The listener that is not expected to receive is still read for kNothingMs, so a line sent
      // to both places is noticed. With kNone both waits run out, about 100 ms in all.
      seen.pipe = m_pipe.Receive(datagrams == Datagrams::kPipe ? 5000 : kNothingMs);
      seen.syslog = m_syslog.Receive(datagrams == Datagrams::kSyslog ? 5000 : kNothingMs);
    }
    return seen;
  }

  // Declared first because the members below are built from its path; members are initialised in
  // the order of declaration and destroyed in reverse.
  TempDir m_dir;
  ScopedEnv m_run_env;
  ScopedEnv m_syslog_env;
  DatagramListener m_pipe;
  DatagramListener m_syslog;
};

TEST_F(DebugOutTest, DefaultMaskWritesErrorsAndWarningsToTheConsoleOnly) {
  // 0x30 is the error bit 0x10 together with the warning bit 0x20.
  EXPECT_EQ(DebugOutLevelMask.load(), 0x30);
  for (int32_t level = 1; level <= 128; level <<= 1) EXPECT_EQ(GetDebugOutputDestination(level), 1);
  Seen seen = Observe([] {
    DebugOut("general %d\n", 1);
    DebugOutTrace("trace\n");
    DebugOutColor(DEBUGOUT_COLOR_GREEN, "color\n");
    DebugOutNotice("notice\n");
    DebugOutError("disk %s failed\n", "C");
    DebugOutWarning("queue '%s' is over %d\n", "events", 200);
  }, Datagrams::kNone);
  // Only errors and warnings carry a prefix; the other four lines are held back by the mask.
  EXPECT_EQ(seen.out, "### ERROR: disk C failed\n### WARNING: queue 'events' is over 200\n");
  EXPECT_EQ(seen.err, "");
  EXPECT_FALSE(seen.pipe);
  EXPECT_FALSE(seen.syslog);
}

TEST_F(DebugOutTest, LevelMaskSelectsTheLinesWritten) {
  struct Operation {
    int32_t level;
    void (*write)();
    const char* line;
  };
  // Each operation is paired with its level bit. 0x04 and 0x40 have no operation here, so these
  // masks must give no output, while 0x83 lets through a, b and f.
  const Operation operations[] = {
      {0x01, [] { DebugOut("a\n"); }, "a\n"},
      {0x02, [] { DebugOutTrace("b\n"); }, "b\n"},
      {0x08, [] { DebugOutColor(3, "c\n"); }, "c\n"},
      {0x10, [] { DebugOutError("d\n"); }, "### ERROR: d\n"},
      {0x20, [] { DebugOutWarning("e\n"); }, "### WARNING: e\n"},
      {0x80, [] { DebugOutNotice("f\n"); }, "f\n"},
  };
  for (int32_t mask : {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x30, 0xFE, 0xFF, 0x83}) {
    DebugOutLevelMask = mask;
    std::string expected;
    for (const Operation& op : operations) {
      // The expected text is joined in table order, the same order in which the operations run
      // below.
      if (mask & op.level) expected += op.line;
    }
    Seen seen = Observe([&] {
      for (const Operation& op : operations) op.write();
    });
    EXPECT_EQ(seen.out, expected) << "mask " << mask;
  }
}

TEST_F(DebugOutTest, EachDestinationReceivesTheLine) {
  DebugOutLevelMask = 0xFF;
  // Destinations are single values and not a set of flags: 3 does not mean 1 and 2 together but is
  // reported as unknown on the console, like 64. For 4 and 16 nothing may show up at any of the
  // observed places.
  for (int32_t destination : {1, 2, 4, 8, 16, 32, 3, 64}) {
    SetDebugOutputDestination(DEBUGOUT_LEVEL_ERROR, destination);
    bool to_pipe = destination == 8;
    bool to_syslog = destination == 32;
    Seen seen = Observe([&] { DebugOutError("to %d\n", destination); },
                        to_pipe ? Datagrams::kPipe : to_syslog ? Datagrams::kSyslog : Datagrams::kNone);
    std::string line = "### ERROR: to " + std::to_string(destination) + "\n";
    std::string expected_out = destination == 1 ? line : "";
    if (destination == 3 || destination == 64) expected_out = "UNKNOWN DEBUGOUTPUT OUTPUT DESTINATION\n";
    std::string expected_err = destination == 2 ? line : "";
    // The event log line has its line feeds turned into blanks; the debugger gets a copy.
    if (destination == 32) expected_err = "### ERROR: to 32 \n";
    EXPECT_EQ(seen.out, expected_out) << destination;
    EXPECT_EQ(seen.err, expected_err) << destination;
    if (to_pipe) {
      // The datagram includes the terminating zero byte, so the comparison has to add it.
      EXPECT_EQ(seen.pipe, line + std::string(1, '\0'));
    } else {
      EXPECT_FALSE(seen.pipe) << destination;
    }
    if (to_syslog) {
      ASSERT_TRUE(seen.syslog);
      // Facility daemon (3), severity error (3): priority 27.
      std::regex record("<27>[A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d Halcyra\\[\\d+\\]: .*### ERROR: to 32");
      EXPECT_TRUE(std::regex_search(*seen.syslog, record)) << *seen.syslog;
    } else {
      EXPECT_FALSE(seen.syslog) << destination;
    }
  }
}

TEST_F(DebugOutTest, LongLinesAreCutOnTheDebuggerWithoutSplittingACharacter) {
  DebugOutLevelMask = 0xFF;
  SetDebugOutputDestination(DEBUGOUT_LEVEL_GENERAL, DEBUGOUT_DEST_DEBUGGER);
  // 1022 letters and the two-byte character make 1024 bytes, one over the limit. The whole
  // character is dropped, not just its second byte, which leaves 1022 bytes before the line feed.
  std::string text(1022, 'a');
  text += "\xc3\xa9";  // one two-byte character across the 1023-byte limit
  text += "tail";
  Seen seen = Observe([&] { DebugOut("%s", text.c_str()); });
  EXPECT_EQ(seen.err, std::string(1022, 'a') + "\n");

  SetDebugOutputDestination(DEBUGOUT_LEVEL_GENERAL, DEBUGOUT_DEST_CONSOLE);
  seen = Observe([&] { DebugOut("%s", text.c_str()); });
  EXPECT_EQ(seen.out, text + "\n");  // the console is not cut
}

// Every line ends where it should, on each destination that writes lines: a
// text without its line feed gets one, so that the next line does not run on.
TEST_F(DebugOutTest, LinesWithoutTheirEndGetOneAndPromptsStayOpen) {
  DebugOutLevelMask = 0xFF;
  for (int32_t destination : {DEBUGOUT_DEST_CONSOLE, DEBUGOUT_DEST_DEBUGGER}) {
    SetDebugOutputDestination(0, destination);
    // A line feed is added only where the text does not end its line itself. An empty text writes
    // nothing, a final carriage return counts as an end, and prompts get no line feed, so the
    // answer y lands on the same line. The last notice is just the line feed that closes it.
    Seen seen = Observe([] {
      DebugOutTrace("Unknown user on login of %s", "IO1");
      DebugOutNotice("ACCESS DENIED - SERVER THREAD STOPPED");
      DebugOutError("ends %s\n", "already");
      DebugOutWarning("two\nlines");
      DebugOutNotice("%s", "");
      DebugOutNotice("SLEEPING 00 MINUTE(S) 05 SECOND(S)\r");
      DebugOutPrompt("Quit ? <y/n> ");
      DebugOutPrompt("%c", 'y');
      DebugOutNotice("\n");
    });
    const std::string expected =
        "Unknown user on login of IO1\nACCESS DENIED - SERVER THREAD STOPPED\n### ERROR: ends already\n"
        "### WARNING: two\nlines\nSLEEPING 00 MINUTE(S) 05 SECOND(S)\rQuit ? <y/n> y\n";
    EXPECT_EQ(destination == DEBUGOUT_DEST_CONSOLE ? seen.out : seen.err, expected) << destination;
  }
  SetDebugOutputDestination(DEBUGOUT_LEVEL_NOTICE, DEBUGOUT_DEST_PIPE);
  Seen seen = Observe([] { DebugOutNotice("CONNECTION TO MESSAGE CLIENT LOST"); }, Datagrams::kPipe);
  // The added line feed comes before the terminating zero byte.
  EXPECT_EQ(seen.pipe, std::string("CONNECTION TO MESSAGE CLIENT LOST\n") + '\0');
}

TEST_F(DebugOutTest, EventLogIgnoresTheMaskAndCarriesTheEventType) {
  // An empty mask would suppress every ordinary debug line, yet the event lines below must arrive.
  DebugOutLevelMask = 0;
  struct Case {
    int32_t type;
    int priority;
  };
  // A syslog priority is facility * 8 + severity. With facility 3 an error gives 24 + 3 = 27, a
  // warning 24 + 4 = 28 and an information 24 + 6 = 30.
  for (Case c : {Case{DEBUGOUT_EVENT_ERROR, 27}, Case{DEBUGOUT_EVENT_WARNING, 28},
                 Case{DEBUGOUT_EVENT_INFORMATION, 30}}) {
    Seen seen = Observe([&] { DebugOutEventLog(c.type, "queue '%s'\nis below %d\n", "log", 50); },
                        Datagrams::kSyslog);
    // Both line feeds became blanks, hence the blank before the line feed that ends the copy.
    EXPECT_EQ(seen.err, "queue 'log' is below 50 \n");
    EXPECT_EQ(seen.out, "");
    ASSERT_TRUE(seen.syslog);
    // rfind with position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(seen.syslog->rfind("<" + std::to_string(c.priority) + ">", 0), 0u) << *seen.syslog;
    EXPECT_NE(seen.syslog->find("queue 'log' is below 50"), std::string::npos) << *seen.syslog;
    EXPECT_EQ(seen.syslog->find('\n'), std::string::npos);
  }
}

TEST_F(DebugOutTest, EventSourceNameIsTheSyslogIdent) {
  SetDebugOutputEventSourceName("TaviServer");
  Seen seen = Observe([] { DebugOutEventLog(DEBUGOUT_EVENT_INFORMATION, "started"); }, Datagrams::kSyslog);
  ASSERT_TRUE(seen.syslog);
  EXPECT_NE(seen.syslog->find(" TaviServer[" + std::to_string(getpid()) + "]: "), std::string::npos)
      << *seen.syslog;
  // A null name brings back the default source, Halcyra.
  SetDebugOutputEventSourceName(nullptr);
  seen = Observe([] { DebugOutEventLog(DEBUGOUT_EVENT_INFORMATION, "again"); }, Datagrams::kSyslog);
  ASSERT_TRUE(seen.syslog);
  EXPECT_NE(seen.syslog->find(" Halcyra["), std::string::npos) << *seen.syslog;
}

TEST_F(DebugOutTest, OutputWorksAcrossShutDownAndStartUp) {
  SetDebugOutputEventSourceName("TaviIO");
  DebugOutShutdown();  // frees the source name
  // Lines are still written after the shut-down, but under the default source, since the name set
  // above is gone.
  Seen seen = Observe([] {
    DebugOutError("after shut-down\n");
    DebugOutEventLog(DEBUGOUT_EVENT_ERROR, "late");
  }, Datagrams::kSyslog);
  EXPECT_EQ(seen.out, "### ERROR: after shut-down\n");
  ASSERT_TRUE(seen.syslog);
  EXPECT_NE(seen.syslog->find(" Halcyra["), std::string::npos) << *seen.syslog;
  // Started again here so that the tests that follow do not run in the shut-down state.
  DebugOutStartup();
  seen = Observe([] { DebugOutError("after start-up\n"); });
  EXPECT_EQ(seen.out, "### ERROR: after start-up\n");
}

TEST_F(DebugOutTest, SettingDestinations) {
  SetDebugOutputDestination(0, DEBUGOUT_DEST_PIPE);
  for (int32_t level = 1; level <= 128; level <<= 1) EXPECT_EQ(GetDebugOutputDestination(level), 8);
  // Changes one level only: 32 keeps the pipe set for all levels before.
  SetDebugOutputDestination(64, DEBUGOUT_DEST_NONE);
  EXPECT_EQ(GetDebugOutputDestination(64), 16);
  EXPECT_EQ(GetDebugOutputDestination(32), 8);
  // A level must be a single bit from 1 to 128, or 0 for all. 3 and 0x30 have two bits set, 256
  // lies above the range, and -1 and 0x7FFFFFFF have many bits.
  for (int32_t level : {3, -1, 256, 0x30, 0x7FFFFFFF}) {
    try {
      SetDebugOutputDestination(level, DEBUGOUT_DEST_CONSOLE);
      ADD_FAILURE() << "level " << level << " accepted";
    } catch (const EException& e) {
      EXPECT_STREQ(e.what(), "WRONG LEVEL");
    }
  }
  EXPECT_EQ(GetDebugOutputDestination(1), 8);  // unchanged by the refused calls
}

TEST_F(DebugOutTest, HexDumpLines) {
  // Only the notice level is on, so the dump shows up only because it is written at that level.
  DebugOutLevelMask = DEBUGOUT_LEVEL_NOTICE;
  const std::string pad4 = "    ";
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // A dump line has 16 columns of three characters, 48 in all, then four blanks and the text. Four
  // bytes fill 12 characters and leave 36 blanks. Bytes 0x00 and 0x1e appear as dots but 0x1f as
  // itself. A length that is a multiple of 16, zero included, ends with a line holding no bytes.
  // The literal is split before the A because the hex escape would otherwise take it in as a
  // digit.
  const Case cases[] = {
      {"", std::string(48, ' ') + pad4 + "\n"},
      {std::string("\x00\x1e\x1f" "A", 4), "00 1e 1f 41 " + std::string(36, ' ') + pad4 + "..\x1f" "A\n"},
      {"0123456789ABCDEF",
       "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 " + pad4 + "0123456789ABCDEF\n" + std::string(48, ' ') +
           pad4 + "\n"},
      {"0123456789ABCDEFxy",
       "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46 " + pad4 + "0123456789ABCDEF\n" + "78 79 " +
           std::string(42, ' ') + pad4 + "xy\n"},
  };
  for (const Case& c : cases) {
    Seen seen = Observe([&] { DebugHexDump(c.bytes.data(), c.bytes.size()); });
    EXPECT_EQ(seen.out, c.expected) << c.bytes.size() << " bytes";
  }
}

TEST_F(DebugOutTest, FailingDestinationOrFormatNeverDisturbsTheCaller) {
  DebugOutLevelMask = 0xFF;
  SetDebugOutputDestination(0, DEBUGOUT_DEST_RESERVED);
  Seen seen = Observe([] {
    DebugOut("x\n");
    DebugOutError("y\n");
  }, Datagrams::kNone);
  EXPECT_EQ(seen.out + seen.err, "");
  SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
  // A null format or null data is skipped without output, even with a length of 10 given.
  seen = Observe([] {
    DebugOut(nullptr);
    DebugOutEventLog(DEBUGOUT_EVENT_ERROR, nullptr);
    DebugHexDump(nullptr, 10);
  });
  EXPECT_EQ(seen.out + seen.err, "");
}

TEST_F(DebugOutTest, ConcurrentWritersNeverInterleaveWithinALine) {
  DebugOutLevelMask = 0xFF;
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  for (int32_t destination : {DEBUGOUT_DEST_CONSOLE, DEBUGOUT_DEST_DEBUGGER}) {
    SetDebugOutputDestination(0, destination);
    Seen seen = Observe([&] {
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop goes on changing it while the threads run.
        threads.emplace_back([t] {
          std::string payload(200, static_cast<char>('a' + t));
          for (int i = 0; i < kLines; ++i) {
            // Several operations, each with its own prefix and format pieces.
            if (i % 2)
              DebugOutError("%d:%d:%s:%s\n", t, i, payload.c_str(), "end");
            else
              DebugOutNotice("%d:%d:%s:%s\n", t, i, payload.c_str(), "end");
          }
        });
      }
      // Joined inside the action, so that all lines are written before the captures are finished.
      for (auto& thread : threads) thread.join();
    });
    const std::string& text = destination == DEBUGOUT_DEST_CONSOLE ? seen.out : seen.err;
    std::istringstream lines(text);
    std::string line;
    std::set<std::pair<int, int>> seen_lines;
    // The back-reference demands 200 equal letters, so a piece of another thread's line breaks the
    // match. One digit and the letters a to h fit eight threads; a larger kThreads needs a wider
    // pattern.
    std::regex shape("(### ERROR: )?(\\d):(\\d+):([a-h])\\4{199}:end");
    while (std::getline(lines, line)) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, shape)) << line.substr(0, 80);
      int t = std::stoi(m[2]), i = std::stoi(m[3]);
      EXPECT_EQ(m[4].str()[0], 'a' + t);
      EXPECT_EQ(m[1].matched, i % 2 == 1);
      seen_lines.insert({t, i});
    }
    // A set of thread and line numbers: 8 * 200 = 1600 distinct pairs means that no line was lost.
    EXPECT_EQ(seen_lines.size(), static_cast<size_t>(kThreads * kLines));
  }
}

// A batch's console lines reach the descriptor together when the outermost
// batch ends, in the order written; an inner batch's end writes nothing.
TEST_F(DebugOutTest, ABatchWritesItsConsoleLinesAtItsEnd) {
  // A line-buffered standard output (a terminal) writes each line itself.
  if (__flbf(stdout)) GTEST_SKIP() << "standard output is line-buffered";
  // Declared outside the capture so that they can be compared after it has ended.
  std::string during, after;
  {
    FdCapture out(STDOUT_FILENO);
    {
      CDebugOutBatch batch;
      DebugOutWarning("queue '%s' is over %d\n", "a", 200);
      {
        // Ends while the outer batch is still open, so its line must be held back with the others.
        CDebugOutBatch inner;
        DebugOutError("b\n");
      }
      DebugOutWarning("c\n");
      during = out.Peek();
    }
    after = out.Peek();
    DebugOutError("d\n");
    // With no batch open, the line is on the descriptor as soon as the call returns.
    EXPECT_EQ(out.Peek(), after + "### ERROR: d\n");
  }
  EXPECT_EQ(during, "");
  EXPECT_EQ(after, "### WARNING: queue 'a' is over 200\n### ERROR: b\n### WARNING: c\n");
}

// Colours need a terminal: a child writes to the slave side of a pseudo-terminal.
TEST_F(DebugOutTest, ConsoleColoursOnATerminal) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave_name = ptsname(master);
  // Text still buffered would be copied into the child by fork and could come out on the terminal
  // ahead of the expected lines.
  fflush(stdout);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only the child opens the slave side. If the parent held it too, the read below would not end
    // when the child exits.
    int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) _exit(2);
    dup2(slave, STDOUT_FILENO);
    DebugOutLevelMask = 0xFF;
    DebugOutError("e\n");
    DebugOutWarning("w\n");
    DebugOutColor(DEBUGOUT_COLOR_GREEN | DEBUGOUT_COLOR_BLUE, "c\n");
    DebugOut("plain\n");
    // _exit runs none of the test program's exit handlers and flushes no stdio buffers, so the
    // lines arrive only if the debug calls have written them out themselves.
    _exit(0);
  }
  std::string received;
  char buffer[512];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // Gives up after 5 s of silence, so that a stuck child cannot hang the read loop.
    if (poll(&p, 1, 5000) <= 0) break;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the slave
    received.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string text;
  for (char c : received) {
    // The terminal turns each line feed into carriage return and line feed on output; dropping the
    // former restores what the child wrote.
    if (c != '\r') text += c;
  }
  // Intense red, intense magenta, intense cyan; each restored afterwards.
  EXPECT_EQ(text,
            "\033[91m### ERROR: e\n\033[0m"
            "\033[95m### WARNING: w\n\033[0m"
            "\033[96mc\n\033[0m"
            "plain\n");
}

}  // namespace
