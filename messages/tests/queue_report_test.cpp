// The queues' lines on the report thread: the same lines in the same order
// per queue as when their callers write them, none written by the caller while
// the thread runs, the order kept when the queue of lines is full, and nothing
// lost when the process ends.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/debug_out.h"
#include "base/event_report.h"
#include "base/tests/test_support.h"
#include "messages/message_queue.h"
#include "messages/queue_report.h"
#include "messages/command_message.h"

namespace {

struct Event {
  std::thread::id thread;
  std::string text;  // "type:text"
};

std::mutex g_lock;
std::condition_variable g_changed;
std::vector<Event> g_events;
bool g_hold = false;  // the reporter waits while this is set

void RecordEvent(int32_t type, const char* text) {
  std::unique_lock guard(g_lock);
  g_changed.wait(guard, [] { return !g_hold; });
  g_events.push_back({std::this_thread::get_id(), std::to_string(type) + ":" + text});
  g_changed.notify_all();
}

void Hold(bool hold) {
  std::lock_guard guard(g_lock);
  g_hold = hold;
  g_changed.notify_all();
}

bool WaitForEvents(size_t count) {
  std::unique_lock guard(g_lock);
  return g_changed.wait_for(guard, std::chrono::seconds(20), [count] { return g_events.size() >= count; });
}

std::vector<Event> TakeEvents() {
  std::lock_guard guard(g_lock);
  return std::exchange(g_events, {});
}

// The events of one queue, in order (the name is the text's first quoted word).
std::map<std::string, std::vector<std::string>> PerQueue(const std::vector<Event>& events) {
  std::map<std::string, std::vector<std::string>> queues;
  for (const Event& event : events) {
    const size_t open = event.text.find('\'');
    queues[event.text.substr(open + 1, event.text.find('\'', open + 1) - open - 1)].push_back(event.text);
  }
  return queues;
}

// The debug lines of one queue, in order.
std::map<std::string, std::vector<std::string>> LinesPerQueue(const std::string& output) {
  std::map<std::string, std::vector<std::string>> queues;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    const size_t open = line.find('\'');
    if (open != std::string::npos) queues[line.substr(open + 1, line.find('\'', open + 1) - open - 1)].push_back(line);
    start = end + 1;
  }
  return queues;
}

class QueueReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TakeEvents();
    Hold(false);
    DebugOutLevelMask = 0xFE;
    SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
    SetProcessEventReporter(&RecordEvent);
  }
  void TearDown() override {
    Hold(false);
    StopQueueReports();
    SetQueueReportLimit(0);
    SetProcessEventReporter(nullptr);
    DebugOutLevelMask = DEBUGOUT_DEFAULT_LEVEL_MASK;
  }
};

// Four threads, each with a queue of its own, climb to 3500 and back to 0 in
// steps, many times, and one queue overflows: every level and trash line.
constexpr int kThreads = 4;
constexpr int kCycles = 40;

void Climb(int thread) {
  const std::string name = "q" + std::to_string(thread);
  int32_t level = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    for (int32_t count : {150, 200, 520, 999, 1000, 3500, 2500, 1999, 650, 299, 120, 49, 0}) {
      ReportQueueLevels(count, name.c_str(), &level);
    }
  }
  if (thread == 0) {
    CBlockMessageQueue queue("q0 block");
    for (int i = 0; i <= QUEUE_TRASH_LIMIT; ++i) queue.AddMessage(new TaviAPI_Namespace::CCommandMessage(i), 1);
  }
}

struct Output {
  std::vector<Event> events;
  std::string output;
};

Output ClimbFromThreads() {
  test_support::FdCapture out(STDOUT_FILENO);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(Climb, t);
  for (std::thread& thread : threads) thread.join();
  Output run;
  run.output = out.Finish();
  run.events = TakeEvents();
  return run;
}

TEST_F(QueueReportsTest, TheThreadWritesEveryQueuesLinesInTheirOrderWhileItsCallersGoOn) {
  const Output direct = ClimbFromThreads();
  // 8 level lines per cycle, and the trash line with its two level lines.
  ASSERT_EQ(direct.events.size(), size_t{kThreads * kCycles * 8 + 1 + 4});
  for (const Event& event : direct.events) EXPECT_NE(event.thread, std::this_thread::get_id());

  StartQueueReports();
  // The reporter is held: a caller that wrote its own lines would wait too.
  Hold(true);
  Output queued;
  {
    test_support::FdCapture out(STDOUT_FILENO);
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t, &done] {
        Climb(t);
        ++done;
      });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (done.load() < kThreads && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(done.load(), kThreads) << "the callers waited for the held writer";
    Hold(false);
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(WaitForEvents(direct.events.size()));
    FlushQueueReports();
    queued.output = out.Finish();
    queued.events = TakeEvents();
  }
  EXPECT_EQ(queued.events.size(), direct.events.size());
  const std::thread::id writer = queued.events.empty() ? std::thread::id() : queued.events[0].thread;
  for (const Event& event : queued.events) EXPECT_EQ(event.thread, writer) << "one writer thread";
  EXPECT_EQ(PerQueue(queued.events), PerQueue(direct.events));
  EXPECT_EQ(LinesPerQueue(queued.output), LinesPerQueue(direct.output));
  EXPECT_EQ(queued.output.size(), direct.output.size());
  const auto lines = LinesPerQueue(queued.output);
  ASSERT_EQ(lines.count("q1"), 1u);
  EXPECT_EQ(lines.at("q1")[0], "### WARNING: queue 'q1' is over 200");
  EXPECT_EQ(lines.at("q1")[7], "### WARNING: queue 'q1' is below 50");
  ASSERT_EQ(lines.count("q0 block"), 1u);
  EXPECT_EQ(lines.at("q0 block").back(), "### ERROR: queue 'q0 block': 5000 messages trashed, 5000 since start");
}

// A line that finds the queue of lines full is written by its caller, after
// all that was queued before it; so is every line after the stop.
TEST_F(QueueReportsTest, AFullQueueAndTheStopKeepTheOrder) {
  SetQueueReportLimit(8);
  StartQueueReports();
  Hold(true);
  constexpr int32_t kLines = 40;
  std::atomic<int32_t> queued{0};
  std::thread caller([&] {
    for (int32_t i = 0; i < kLines; ++i) {
      QueueLine(EQueueLine::kBelow, "full", i);
      ++queued;
    }
  });
  // The writer is held on its first line; the queue fills, and the caller waits.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (queued.load() < 8 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_GE(queued.load(), 8);
  // At most a batch of 8 with the writer and 8 queued before the caller waits.
  EXPECT_LE(queued.load(), 16);
  Hold(false);
  caller.join();
  StopQueueReports();
  for (int32_t i = kLines; i < kLines + 5; ++i) QueueLine(EQueueLine::kOver, "full", i);
  const std::vector<Event> events = TakeEvents();
  ASSERT_EQ(events.size(), size_t{kLines + 5});
  for (int32_t i = 0; i < kLines + 5; ++i) {
    const std::string kind = i < kLines ? "4:queue 'full' is below " : "2:queue 'full' is over ";
    EXPECT_EQ(events[i].text, kind + std::to_string(i) + "\n");
  }
  EXPECT_EQ(events.back().thread, std::this_thread::get_id()) << "after the stop the caller writes";
}

// A process that ends with lines still queued writes them at its end.
TEST_F(QueueReportsTest, LinesQueuedWhenTheProcessEndsAreWritten) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  constexpr int32_t kLines = 3000;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    SetProcessEventReporter(nullptr);
    SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
    SetProcessEventReporter([](int32_t, const char* text) { fputs(("event " + std::string(text)).c_str(), stdout); });
    StartQueueReports();
    for (int32_t i = 0; i < kLines; ++i) QueueLine(EQueueLine::kOver, "end", i);
    std::exit(0);
  }
  close(fds[1]);
  std::string output;
  char buffer[65536];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string expected;
  for (int32_t i = 0; i < kLines; ++i) {
    const std::string text = "queue 'end' is over " + std::to_string(i) + "\n";
    expected += "### WARNING: " + text + "event " + text;
  }
  EXPECT_EQ(output.size(), expected.size());
  EXPECT_TRUE(output == expected) << "lines lost or out of order at the end";
}

}  // namespace
