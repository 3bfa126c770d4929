/*
 * Tests the statistics of a live stream: the sliding window of intervals, the modes of Evaluate,
 * the discard counters with their trace line, the registry switch and the unit conversions. The
 * fixture replaces the process clock, so time moves only through Advance and the averages can be
 * checked exactly. Advance takes milliseconds while Evaluate writes units of 100 ns, so 100 ms
 * appears as 1000000. The last two tests need no manual time and run without the fixture.
 */
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/clock.h"
#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/registry.h"
#include "platform/dbi/server/live_statistics.h"

namespace {

using MRVLiveStream::IntervalWindow;
using MRVLiveStream::LiveStreamStatisticsEx;

// The process clock replaced by a manual one for each test.
class LiveStatisticsTest : public ::testing::Test {
 protected:
  LiveStatisticsTest() { previous_ = compat::SetClock(&clock_); }
  // Puts the old clock back before clock_ is destroyed, so the process is not left with a pointer
  // to a dead object.
  ~LiveStatisticsTest() override { compat::SetClock(previous_); }

  void Advance(uint64_t ms) { clock_.Advance(ms); }

  compat::ManualClock clock_{1000000};
  compat::Clock* previous_ = nullptr;
};

// Standard error of a block, through a temporary file.
class CapturedStderr {
 public:
  CapturedStderr() {
    // Text buffered earlier must go to the real standard error before descriptor 2 is redirected.
    std::fflush(stderr);
    saved_ = ::dup(2);
    file_ = std::tmpfile();
    ::dup2(::fileno(file_), 2);
  }
  ~CapturedStderr() { Restore(); }
  // Restores first, because that flushes the last text into the file; reading before it could miss
  // some. Output after this call goes to the real standard error again.
  std::string Take() {
    Restore();
    std::string text;
    // Descriptor 2 shared the file's offset, which now stands at the end of the written text.
    std::rewind(file_);
    char chunk[512];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file_)) > 0) text.append(chunk, n);
    return text;
  }

 private:
  void Restore() {
    // Take and the destructor both come here. The -1 makes the second call do nothing, so the
    // descriptor is not closed twice.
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
  IntervalWindow window;
  EXPECT_EQ(window.Add(100), 100);
  Advance(10000);
  // Add returns the new average: (100 + 300) / 2 = 200. Below, with the 100 dropped, it is (300 +
  // 500) / 2 = 400.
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
  // The clock stands still here, so age removes nothing and only the limit on the count can drop
  // an entry.
  for (int i = 0; i < 1001; ++i) window.Add(1);
  EXPECT_EQ(window.Count(), 1001u);
  window.Add(1);
  EXPECT_EQ(window.Count(), 1001u);
  EXPECT_EQ(window.Sum(), 1001);
  // Average by signed division.
  window.Clear();
  window.Add(-7);
  window.Add(0);
  // -7 / 2 is cut toward zero to -3; rounding down would give -4.
  EXPECT_EQ(window.Average(), -3);
}

TEST_F(LiveStatisticsTest, ModeZeroReportsAfterTwoSecondsThenEveryTen) {
  LiveStreamStatisticsEx stats(7, 9, false);
  int64_t output = -1;
  int32_t discarded = -1;
  // First use and the first 2 s: no output.
  EXPECT_FALSE(stats.Evaluate(0, output, 0, 0, discarded));
  EXPECT_EQ(output, -1);
  EXPECT_EQ(discarded, 0);
  // Four steps of 500 ms reach exactly 2 s, which is not yet more than the first report interval.
  for (int i = 0; i < 4; ++i) {
    Advance(500);
    EXPECT_FALSE(stats.Evaluate(0, output, 0, 0, discarded)) << i;
  }
  EXPECT_EQ(output, -1);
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
  // The window now holds 106 intervals, the five from before and 101 of 100 ms, which makes
  // 1145283 after the division.
  EXPECT_EQ(output, (4 * 5000000 + 400000 + 101 * 1000000) / 106);
}

TEST_F(LiveStatisticsTest, SteadyStreamReportsEveryTenSeconds) {
  // Evaluations every 100 ms: the average stays 100 ms, so nothing resets.
  LiveStreamStatisticsEx stats(7, 9, false);
  int64_t output = 0;
  int32_t discarded = 0;
  std::vector<int> reports;  // in 100 ms steps
  for (int step = 0; step <= 600; ++step) {
    if (step > 0) Advance(100);
    if (stats.Evaluate(0, output, 0, 0, discarded)) {
      reports.push_back(step);
      EXPECT_EQ(output, 1000000) << step;
    }
  }
  // The first report comes at step 21, as 2.1 s is the first step above 2 s. After that 10.0 s is
  // not enough and 10.1 s is, so the reports lie 101 steps apart: 21, 122, 223.
  EXPECT_EQ(reports, (std::vector<int>{21, 122, 223, 324, 425, 526}));
}

TEST_F(LiveStatisticsTest, OtherModes) {
  LiveStreamStatisticsEx stats(7, 9, false);
  int64_t output = 0;
  int32_t discarded = 0;
  // Mode 1 yields the larger of the interval and the given milliseconds. 40 ms is 400000, which
  // beats 300000 here but loses to 500000 in the next call.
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
  EXPECT_EQ(stats.DiscardTotal(), 0);

  MRVLiveStream::LiveStreamStatisticsBase base;
  output = 5;
  EXPECT_FALSE(base.Evaluate(1, output, 1, 1, discarded));
  // The base class sets the output to 0 when it returns false, whereas the derived class left -1
  // untouched in the mode 0 test.
  EXPECT_EQ(output, 0);
}

TEST_F(LiveStatisticsTest, FallBelowNinetyNinePercentResets) {
  struct Case {
    int64_t next;
    bool reset;
  };
  // The comparison works on whole milliseconds against 100. 995000 rounds to 100 and 990000 is
  // exactly 99, so both stay. 980000 is 98, and 984999 also rounds down to 98, so both reset.
  const Case cases[] = {{980000, true}, {995000, false}, {990000, false}, {984999, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    LiveStreamStatisticsEx stats(7, 9, false);
    int64_t output = 0;
    int32_t discarded = 0;
    // One discard beforehand makes the reset visible: the total is 0 after a reset and 1 without
    // one.
    stats.CountDiscard(MRVLiveStream::DiscardType::kI);
    ASSERT_TRUE(stats.Evaluate(1000000, output, 4, 0, discarded));  // 100 ms
    ASSERT_TRUE(stats.Evaluate(c.next, output, 4, 0, discarded));
    EXPECT_EQ(output, c.next);
    // The reset clears the discard total.
    EXPECT_EQ(stats.DiscardTotal(), c.reset ? 0 : 1);
  }
}

TEST_F(LiveStatisticsTest, DiscardTrace) {
  for (const bool trace : {false, true}) {
    SCOPED_TRACE(trace);
    LiveStreamStatisticsEx stats(7, 9, trace);
    CapturedStderr captured;
    stats.WriteDiscardTrace();  // nothing discarded
    stats.CountDiscard(MRVLiveStream::DiscardType::kI);
    for (int i = 0; i < 2; ++i) stats.CountDiscard(MRVLiveStream::DiscardType::kB);
    // One, two and three discards, so that two swapped counters would show in the text.
    for (int i = 0; i < 3; ++i) stats.CountDiscard(MRVLiveStream::DiscardType::kP);
    stats.WriteDiscardTrace();
    stats.WriteDiscardTrace();  // the counters are back to 0
    const std::string text = captured.Take();
    EXPECT_EQ(text, trace ? "DISCARD_TEST: MCID:7 THID:9 DISC I:1 DISC B:2 DISC P:3\n" : "");
  }
}

TEST_F(LiveStatisticsTest, TraceAtAReportAndTotalCleared) {
  LiveStreamStatisticsEx stats(7, 9, true);
  int64_t output = 0;
  int32_t discarded = 0;
  // The first evaluation starts the timing. 2001 ms later the first report is due, and it hands
  // out the discard total before clearing it.
  stats.Evaluate(0, output, 0, 0, discarded);
  stats.CountDiscard(MRVLiveStream::DiscardType::kB);
  Advance(2001);
  CapturedStderr captured;
  EXPECT_TRUE(stats.Evaluate(0, output, 0, 0, discarded));
  EXPECT_EQ(captured.Take(), "DISCARD_TEST: MCID:7 THID:9 DISC I:0 DISC B:1 DISC P:0\n");
  EXPECT_EQ(discarded, 1);
  EXPECT_EQ(stats.DiscardTotal(), 0);
}

TEST(LiveStatisticsSwitch, CreatedWithZeroWhenMissing) {
  compat::testing::TempDir registry;
  // Points the registry at an empty temporary folder, so the test neither reads nor changes real
  // settings.
  compat::testing::ScopedEnv env("HALCYRA_REGISTRY", registry.path());
  EXPECT_FALSE(MRVLiveStream::ReadDiscardTraceSwitch());
  const Zantor::TWindowsRegistry key(Zantor::kLocalMachine, "SOFTWARE\\Quandrel\\Plx\\DBI\\Live", Zantor::kKeyRead);
  int32_t value = -1;
  // The default is -1, so reading 0 with a size of 4 bytes proves that the first query stored the
  // value itself.
  EXPECT_EQ(key.ReadInteger("", "DUMP_CLIENT_DISCARD_STAT", value, -1), 4u);
  EXPECT_EQ(value, 0);
  const Zantor::TWindowsRegistry writer(Zantor::kLocalMachine, "SOFTWARE\\Quandrel\\Plx\\DBI\\Live",
                                        Zantor::kKeyRead | Zantor::kKeyWrite);
  // 5 and not 1, to show that another non-zero value also switches the trace on.
  writer.WriteInteger(std::string_view(""), "DUMP_CLIENT_DISCARD_STAT", 5);
  EXPECT_TRUE(MRVLiveStream::ReadDiscardTraceSwitch());
}

TEST(LiveStatisticsUnits, Conversions) {
  EXPECT_EQ(MRVLiveStream::TicksToHundredNs(compat::PerformanceFrequency()), 10000000);
  EXPECT_EQ(MRVLiveStream::TicksToHundredNs(150), 2);  // 1.5 units rounds up
  // Multiplying this tick count by 10000000 before dividing would overflow 64 bits.
  EXPECT_EQ(MRVLiveStream::TicksToHundredNs(int64_t(1) << 62), (int64_t(1) << 62) / 100);
  EXPECT_EQ(MRVLiveStream::HundredNsToMilliseconds(995000), 100);
  EXPECT_EQ(MRVLiveStream::HundredNsToMilliseconds(994999), 99);
  // -0.5 ms rounds away from zero to -1, the mirror image of 0.5 rounding up.
  EXPECT_EQ(MRVLiveStream::HundredNsToMilliseconds(-5000), -1);
}

}  // namespace
