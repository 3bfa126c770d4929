#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/clock.h"
#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/registry.h"
#include "platform/dbi/live/live_statistics.h"

namespace {

using MRVLiveStream::BlockStatistics;
using MRVLiveStream::LiveStreamStatisticsEx;

// The process clock replaced by a manual one for each test.
class LiveStatisticsTest : public ::testing::Test {
 protected:
  LiveStatisticsTest() { previous_ = compat::SetClock(&clock_); }
  ~LiveStatisticsTest() override { compat::SetClock(previous_); }

  void Advance(uint64_t ms) { clock_.Advance(ms); }

  compat::ManualClock clock_{1000000};
  compat::Clock* previous_ = nullptr;
};

// Standard error of a block, through a temporary file.
class CapturedStderr {
 public:
  CapturedStderr() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    file_ = std::tmpfile();
    ::dup2(::fileno(file_), 2);
  }
  ~CapturedStderr() { Restore(); }
  std::string Take() {
    Restore();
    std::string text;
    std::rewind(file_);
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file_)) > 0) text.append(chunk, n);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  FILE* file_ = nullptr;
};

TEST_F(LiveStatisticsTest, WindowDropsOldEntriesAndKeepsAtMost1001) {
  BlockStatistics window;
  EXPECT_EQ(window.Add(100), 100);
  Advance(10000);
  EXPECT_EQ(window.Add(300), 200);
  Advance(40001);  // the first entry is now 50.001 s old
  EXPECT_EQ(window.Add(500), 400);
  EXPECT_EQ(window.Count(), 2u);
  EXPECT_EQ(window.Sum(), 800);
  Advance(50000);  // the second is 90 s old, the third exactly 50 s: kept
  window.Add(700);
  EXPECT_EQ(window.Count(), 2u);
  EXPECT_EQ(window.Sum(), 1200);

  window.Clear();
  EXPECT_EQ(window.Average(), 0);
  for (int i = 0; i < 1001; ++i) window.Add(1);
  EXPECT_EQ(window.Count(), 1001u);
  window.Add(1);
  EXPECT_EQ(window.Count(), 1001u);
  EXPECT_EQ(window.Sum(), 1001u);
  // 1000 held: the addition keeps all 1001, the next one drops the oldest.
  window.Clear();
  for (uint64_t i = 1; i <= 1000; ++i) window.Add(i);
  window.Add(5000);
  EXPECT_EQ(window.Count(), 1001u);
  EXPECT_EQ(window.Sum(), 500500u + 5000u);
  window.Add(7000);
  EXPECT_EQ(window.Count(), 1001u);
  EXPECT_EQ(window.Sum(), 500500u - 1u + 5000u + 7000u);
  // The average by integer division.
  window.Clear();
  window.Add(7);
  window.Add(0);
  EXPECT_EQ(window.Average(), 3u);
}

TEST_F(LiveStatisticsTest, ModeZeroReportsAfterTwoSecondsThenEveryTen) {
  LiveStreamStatisticsEx stats(false, 9);
  constexpr uint64_t kUntouched = ~uint64_t(0);
  uint64_t output = kUntouched;
  uint32_t discarded = -1;
  // First use and the first 2 s: no output.
  EXPECT_FALSE(stats.Evaluate(0, output, 0, 0, discarded));
  EXPECT_EQ(output, kUntouched);
  EXPECT_EQ(discarded, 0);
  for (int i = 0; i < 4; ++i) {
    Advance(500);
    EXPECT_FALSE(stats.Evaluate(0, output, 0, 0, discarded)) << i;
  }
  EXPECT_EQ(output, kUntouched);
  EXPECT_EQ(stats.ReportIntervalSeconds(), 2);
  Advance(40);  // 2.04 s since the first evaluation
  EXPECT_TRUE(stats.Evaluate(0, output, 0, 0, discarded));
  // The window's average of the five intervals (500, 500, 500, 500, 40 ms).
  EXPECT_EQ(output, (4 * 5000000 + 400000) / 5);
  EXPECT_EQ(stats.ReportIntervalSeconds(), 10);

  // From now on every 10 s.
  int reports = 0;
  for (int i = 0; i < 100; ++i) {
    Advance(100);
    if (stats.Evaluate(0, output, 0, 0, discarded)) ++reports;
  }
  EXPECT_EQ(reports, 0);  // 10.0 s is not yet more than 10 s
  Advance(100);
  EXPECT_TRUE(stats.Evaluate(0, output, 0, 0, discarded));
  EXPECT_EQ(output, (4 * 5000000 + 400000 + 101 * 1000000) / 106);
}

TEST_F(LiveStatisticsTest, SteadyStreamReportsEveryTenSeconds) {
  // Evaluations every 100 ms: the average stays 100 ms, so nothing resets.
  LiveStreamStatisticsEx stats(false, 9);
  uint64_t output = 0;
  uint32_t discarded = 0;
  std::vector<int> reports;  // in 100 ms steps
  for (int step = 0; step <= 600; ++step) {
    if (step > 0) Advance(100);
    if (stats.Evaluate(0, output, 0, 0, discarded)) {
      reports.push_back(step);
      EXPECT_EQ(output, 1000000) << step;
    }
  }
  EXPECT_EQ(reports, (std::vector<int>{21, 122, 223, 324, 425, 526}));
}

TEST_F(LiveStatisticsTest, OtherModes) {
  LiveStreamStatisticsEx stats(false, 9);
  uint64_t output = 0;
  uint32_t discarded = 0;
  EXPECT_TRUE(stats.Evaluate(300000, output, 1, 40, discarded));
  EXPECT_EQ(output, 400000);
  EXPECT_TRUE(stats.Evaluate(500000, output, 1, 40, discarded));
  EXPECT_EQ(output, 500000);
  EXPECT_TRUE(stats.Evaluate(510000, output, 5, 0, discarded));  // unknown mode: value 0
  EXPECT_EQ(output, 510000);

  stats.CountDiscard(MRVLiveStream::DiscardType::kP);
  stats.CountDiscard(MRVLiveStream::DiscardType::kB);
  output = 0;
  EXPECT_TRUE(stats.Evaluate(1, output, 2, 0, discarded));
  EXPECT_EQ(discarded, 2);
  EXPECT_EQ(output, 0);  // mode 2 writes only the discard total

  EXPECT_TRUE(stats.Evaluate(123, output, 3, 0, discarded));
  EXPECT_EQ(output, 123);
  EXPECT_EQ(stats.DiscardCount(), 0);

  MRVLiveStream::LiveStreamStatisticsBase base(false);
  output = 5;
  EXPECT_FALSE(base.Evaluate(1, output, 1, 1, discarded));
  EXPECT_EQ(output, 0);
}

TEST_F(LiveStatisticsTest, FallBelowNinetyNinePercentResets) {
  struct Case {
    uint64_t next;
    bool reset;
  };
  const Case cases[] = {{980000, true}, {995000, false}, {990000, false}, {984999, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    LiveStreamStatisticsEx stats(false, 9);
    uint64_t output = 0;
    uint32_t discarded = 0;
    stats.CountDiscard(MRVLiveStream::DiscardType::kI);
    ASSERT_TRUE(stats.Evaluate(1000000, output, 4, 0, discarded));  // 100 ms
    ASSERT_TRUE(stats.Evaluate(c.next, output, 4, 0, discarded));
    EXPECT_EQ(output, c.next);
    // The reset clears the discard total.
    EXPECT_EQ(stats.DiscardCount(), c.reset ? 0 : 1);
  }
}

TEST_F(LiveStatisticsTest, DiscardTrace) {
  for (const bool trace : {false, true}) {
    SCOPED_TRACE(trace);
    LiveStreamStatisticsEx stats(trace, 9);
    stats.SetMediaChannelId(7);
    CapturedStderr captured;
    stats.WriteDiscardTrace();  // nothing discarded
    stats.CountDiscard(MRVLiveStream::DiscardType::kI);
    for (int i = 0; i < 2; ++i) stats.CountDiscard(MRVLiveStream::DiscardType::kB);
    for (int i = 0; i < 3; ++i) stats.CountDiscard(MRVLiveStream::DiscardType::kP);
    stats.WriteDiscardTrace();
    stats.WriteDiscardTrace();  // the counters are back to 0
    const std::string text = captured.Take();
    EXPECT_EQ(text, trace ? "DISCARD_TEST: MCID:7 THID:9 DISC I:1 DISC B:2 DISC P:3\n" : "");
  }
}

TEST_F(LiveStatisticsTest, TraceAtAReportAndTotalCleared) {
  LiveStreamStatisticsEx stats(true, 9);
  stats.SetMediaChannelId(7);
  uint64_t output = 0;
  uint32_t discarded = 0;
  stats.Evaluate(0, output, 0, 0, discarded);
  stats.CountDiscard(MRVLiveStream::DiscardType::kB);
  Advance(2001);
  CapturedStderr captured;
  EXPECT_TRUE(stats.Evaluate(0, output, 0, 0, discarded));
  EXPECT_EQ(captured.Take(), "DISCARD_TEST: MCID:7 THID:9 DISC I:0 DISC B:1 DISC P:0\n");
  EXPECT_EQ(discarded, 1);
  EXPECT_EQ(stats.DiscardCount(), 0);
}

TEST(LiveStatisticsSwitch, CreatedWithZeroWhenMissing) {
  compat::testing::TempDir registry;
  compat::testing::ScopedEnv env("HALCYRA_REGISTRY", registry.path());
  EXPECT_FALSE(MRVLiveStream::ReadDiscardTraceSwitch());
  const Zantor::TWindowsRegistry key(Zantor::kLocalMachine, "SOFTWARE\\Quandrel\\Plx\\DBI\\Live", Zantor::kKeyRead);
  int32_t value = -1;
  EXPECT_EQ(key.ReadInteger("", "DUMP_CLIENT_DISCARD_STAT", value, -1), 4u);
  EXPECT_EQ(value, 0);
  const Zantor::TWindowsRegistry writer(Zantor::kLocalMachine, "SOFTWARE\\Quandrel\\Plx\\DBI\\Live",
                                        Zantor::kKeyRead | Zantor::kKeyWrite);
  writer.WriteInteger(std::string_view(""), "DUMP_CLIENT_DISCARD_STAT", 5);
  EXPECT_TRUE(MRVLiveStream::ReadDiscardTraceSwitch());
}

TEST(LiveStatisticsUnits, Conversions) {
  EXPECT_EQ(MRVLiveStream::TicksToHundredNs(compat::PerformanceFrequency()), 10000000);
  EXPECT_EQ(MRVLiveStream::TicksToHundredNs(150), 2);  // 1.5 units rounds up
  EXPECT_EQ(MRVLiveStream::TicksToHundredNs(int64_t(1) << 62), (int64_t(1) << 62) / 100);
  EXPECT_EQ(MRVLiveStream::HundredNsToMilliseconds(995000), 100);
  EXPECT_EQ(MRVLiveStream::HundredNsToMilliseconds(994999), 99);
  EXPECT_EQ(MRVLiveStream::HundredNsToMilliseconds(-5000), -1);
}

namespace extra {

using MRVLiveStream::DiscardType;
using MRVLiveStream::LiveStreamStatisticsBase;
using MRVLiveStream::LiveStreamStatisticsEx;

class LiveStatisticsRules : public LiveStatisticsTest {};

TEST_F(LiveStatisticsRules, ModeOneIsTheCallersValueAtLeastTheReference) {
  struct Case {
    uint64_t value_ms;
    uint64_t reference;
    uint64_t interval;
  };
  const Case cases[] = {{40, 0, 400000}, {40, 600000, 600000}, {0, 0, 0}, {40, 400000, 400000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    LiveStreamStatisticsEx stats(false, 1);
    uint64_t interval = 1;
    uint32_t discards = 1;
    EXPECT_TRUE(stats.Evaluate(c.reference, interval, 1, c.value_ms, discards));
    EXPECT_EQ(interval, c.interval);
    EXPECT_EQ(discards, 0u);
    EXPECT_EQ(stats.LastAcknowledgedInterval(), c.interval);
  }
}

TEST_F(LiveStatisticsRules, RestartEmptiesTheWindowAndStartsMeasuringAgain) {
  LiveStreamStatisticsEx stats(false, 1);
  uint64_t interval = 0;
  uint32_t discards = 0;
  EXPECT_FALSE(stats.Evaluate(0, interval, 0, 0, discards));
  for (int i = 0; i < 30; ++i) {
    Advance(100);
    stats.Evaluate(0, interval, 0, 0, discards);
  }
  EXPECT_EQ(stats.ReportIntervalSeconds(), 10u);
  EXPECT_GT(stats.SampleCount(), 0u);
  stats.CountDiscard(DiscardType::kP);
  ASSERT_TRUE(stats.Evaluate(0, interval, 1, 100, discards));
  EXPECT_EQ(discards, 1u);

  stats.Restart();
  EXPECT_EQ(stats.SampleCount(), 0u);
  EXPECT_EQ(stats.DiscardCount(), 0u);
  EXPECT_EQ(stats.LastAcknowledgedInterval(), 0u);
  // The first call only measures again, and the first period is 2 s again.
  Advance(5000);
  EXPECT_FALSE(stats.Evaluate(0, interval, 0, 0, discards));
  EXPECT_EQ(stats.SampleCount(), 0u);
  Advance(2000);
  EXPECT_FALSE(stats.Evaluate(0, interval, 0, 0, discards));
  EXPECT_EQ(stats.ReportIntervalSeconds(), 2u);
  Advance(1);
  EXPECT_TRUE(stats.Evaluate(0, interval, 0, 0, discards));
  EXPECT_EQ(interval, (20000000u + 10000u) / 2u);
}

TEST_F(LiveStatisticsRules, ModeThreeRestartsAndTakesTheReference) {
  LiveStreamStatisticsEx stats(false, 1);
  uint64_t interval = 0;
  uint32_t discards = 77;
  stats.CountDiscard(DiscardType::kI);
  ASSERT_TRUE(stats.Evaluate(0, interval, 1, 100, discards));
  EXPECT_TRUE(stats.Evaluate(250000, interval, 3, 999, discards));
  EXPECT_EQ(interval, 250000u);
  EXPECT_EQ(discards, 1u);  // not written in mode 3
  EXPECT_EQ(stats.DiscardCount(), 0u);
  EXPECT_EQ(stats.LastAcknowledgedInterval(), 250000u);
}

TEST_F(LiveStatisticsRules, TheBaseNeverAsksAndBothReferenceSlotsAnswerZero) {
  LiveStreamStatisticsEx stats(false, 1);
  LiveStreamStatisticsBase& base_of_ex = stats;
  EXPECT_EQ(base_of_ex.GetReferenceValue(), 0u);
  EXPECT_EQ(base_of_ex.GetReferenceValueAgain(), 0u);
  LiveStreamStatisticsBase base(true, 1);
  for (int32_t mode = 0; mode < 4; ++mode) {
    uint64_t interval = 5;
    uint32_t discards = 6;
    EXPECT_FALSE(base.Evaluate(10, interval, mode, 40, discards)) << mode;
    EXPECT_EQ(interval, 0u);
    EXPECT_EQ(discards, 6u);
  }
}

TEST_F(LiveStatisticsRules, TheSwitchOnWithoutDiscardsWritesNothing) {
  LiveStreamStatisticsEx stats(true, 1);
  uint64_t interval = 0;
  uint32_t discards = 0;
  CapturedStderr captured;
  stats.Evaluate(0, interval, 0, 0, discards);
  Advance(2100);
  EXPECT_TRUE(stats.Evaluate(0, interval, 0, 0, discards));
  stats.WriteDiscardTrace();
  EXPECT_EQ(captured.Take(), "");
}

// Counting from several threads while the trace is written: every counted
// discard shows in exactly one line or stays counted.
TEST(LiveStatisticsLocks, CountingAndDumpingNeverInterleave) {
  LiveStreamStatisticsEx stats(true, 3);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 20000;
  CapturedStderr captured;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> counters;
  for (int t = 0; t < kThreads; ++t) {
    counters.emplace_back([&stats, &running, t] {
      for (int i = 0; i < kPerThread; ++i) stats.CountDiscard(static_cast<DiscardType>((i + t) % 3));
      running.fetch_sub(1);
    });
  }
  while (running.load() > 0) stats.WriteDiscardTrace();
  for (std::thread& counter : counters) counter.join();
  stats.WriteDiscardTrace();
  const std::string text = captured.Take();
  uint64_t total[3] = {};
  size_t at = 0;
  int lines = 0;
  while ((at = text.find("DISCARD_TEST: MCID:0 THID:3 DISC I:", at)) != std::string::npos) {
    unsigned i = 0, b = 0, p = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "DISCARD_TEST: MCID:0 THID:3 DISC I:%u DISC B:%u DISC P:%u", &i, &b, &p),
              3);
    total[0] += i;
    total[1] += b;
    total[2] += p;
    ++lines;
    ++at;
  }
  EXPECT_GT(lines, 0);
  EXPECT_EQ(total[0] + total[1] + total[2], uint64_t(kThreads) * kPerThread);
  EXPECT_EQ(stats.DiscardCount(), uint32_t(kThreads * kPerThread));
  // Kinds 0, 1 and 2 are I, P and B.
  uint64_t expected[3] = {};
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) ++expected[(i + t) % 3];
  }
  EXPECT_EQ(total[0], expected[0]);
  EXPECT_EQ(total[1], expected[2]);
  EXPECT_EQ(total[2], expected[1]);
}

}  // namespace extra

}  // namespace
