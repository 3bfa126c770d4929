#include "framework/rtsp/rtsp_statistics.h"

#include <gtest/gtest.h>

namespace Zantor {
namespace {

constexpr int64_t kSecond = 10000000;  // clock ticks

class RtspStatisticsTest : public ::testing::Test {
 protected:
  int64_t now_ = 5 * kSecond;
  RtspStepStatistics statistics_{[this] { return now_; }};
};

TEST_F(RtspStatisticsTest, ResetHoldsEveryCodeOnce) {
  statistics_.CountStep(70);
  statistics_.Reset();
  ASSERT_EQ(statistics_.totalCounts.size(), 68u);
  EXPECT_EQ(statistics_.totalCounts.begin()->first, 0);
  EXPECT_EQ(statistics_.totalCounts.rbegin()->first, 67);
  for (const auto& [code, count] : statistics_.totalCounts) EXPECT_EQ(count, 0u) << code;
  EXPECT_TRUE(statistics_.currentMinuteCounts.empty());
  EXPECT_TRUE(statistics_.currentHourCounts.empty());
}

TEST_F(RtspStatisticsTest, TheFirstStepAfterAMinuteClosesTheWindow) {
  statistics_.Reset();
  now_ += 59 * kSecond;
  statistics_.CountStep(13);
  RtspStepStatistics::Counts snapshot;
  EXPECT_FALSE(statistics_.TakeMinuteSnapshot(snapshot));
  EXPECT_TRUE(snapshot.empty());
  now_ += 2 * kSecond;  // 61 s after the reset
  statistics_.CountStep(14);
  EXPECT_TRUE(statistics_.TakeMinuteSnapshot(snapshot));
  EXPECT_EQ(snapshot, (RtspStepStatistics::Counts{{13, 1}}));
  EXPECT_FALSE(statistics_.TakeMinuteSnapshot(snapshot));
  EXPECT_EQ(snapshot, (RtspStepStatistics::Counts{{13, 1}}));  // the last window stays readable
  // The new window began with the second step.
  EXPECT_EQ(statistics_.currentMinuteCounts, (RtspStepStatistics::Counts{{14, 1}}));
  EXPECT_EQ(statistics_.minuteStart, now_);
  EXPECT_FALSE(statistics_.TakeHourSnapshot(snapshot));
  EXPECT_EQ(statistics_.totalCounts[13], 1u);
  EXPECT_EQ(statistics_.totalCounts[14], 1u);
}

TEST_F(RtspStatisticsTest, WindowLengthsAreRoundedMilliseconds) {
  statistics_.Reset();
  now_ += 60 * kSecond - 5000;  // 59999.5 ms rounds to 60000
  statistics_.CountStep(3);
  EXPECT_TRUE(statistics_.minuteCompleted);
  statistics_.Reset();
  now_ += 60 * kSecond - 5001;
  statistics_.CountStep(3);
  EXPECT_FALSE(statistics_.minuteCompleted);
}

TEST_F(RtspStatisticsTest, HourWindowCountsEveryStepOfTheHour) {
  statistics_.Reset();
  for (int i = 0; i < 3; ++i) {
    now_ += 30 * 60 * kSecond;  // every half hour, and so every step closes a minute
    statistics_.CountStep(10);
  }
  RtspStepStatistics::Counts snapshot;
  EXPECT_TRUE(statistics_.TakeHourSnapshot(snapshot));
  EXPECT_EQ(snapshot, (RtspStepStatistics::Counts{{10, 1}}));
  EXPECT_EQ(statistics_.currentHourCounts, (RtspStepStatistics::Counts{{10, 2}}));
  EXPECT_TRUE(statistics_.TakeMinuteSnapshot(snapshot));
  EXPECT_EQ(snapshot, (RtspStepStatistics::Counts{{10, 1}}));
  // Codes outside the table are counted as well.
  statistics_.CountStep(99);
  EXPECT_EQ(statistics_.totalCounts[99], 1u);
  EXPECT_EQ(statistics_.totalCounts[10], 3u);
}

}  // namespace
}  // namespace Zantor
