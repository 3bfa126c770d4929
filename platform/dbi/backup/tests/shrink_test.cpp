// The shrink controller's settings and the rules the probe's runs do not
// reach: restarts, the kept sample passed again, and the writer's map.
#include <gtest/gtest.h>

#include <string>

#include "platform/dbi/backup/shrink.h"

namespace {

TEST(ShrinkController, ConfigureClampsEverySetting) {
  struct Case {
    int32_t value;
    int32_t interval, count, tolerance;
    int64_t max_error;
    int32_t count_clamp;
  } cases[] = {
      {10, 67, 10, 33, 33, 5},       {100000, 100000, 32767, 500, 2000, 30}, {-5, 67, 2, 33, 33, 1},
      {40, 67, 40, 33, 33, 20},      {1000, 1000, 1000, 500, 500, 30},       {20, 67, 20, 33, 33, 10},
      {20000000, 10000000, 32767, 500, 2000, 30},
  };
  for (const Case& c : cases) {
    TShrinkController shrink;
    shrink.Pending = 7;
    shrink.ConfigureShrink(kShrinkByCount, c.value, c.value);
    EXPECT_EQ(shrink.Mode, kShrinkByCount);
    EXPECT_TRUE(shrink.Configured);
    EXPECT_EQ(shrink.Interval, c.interval) << c.value;
    EXPECT_EQ(shrink.Count, c.count) << c.value;
    EXPECT_EQ(shrink.Tolerance, c.tolerance) << c.value;
    EXPECT_EQ(shrink.MaxError, c.max_error) << c.value;
    EXPECT_EQ(shrink.CountClamp, c.count_clamp) << c.value;
    EXPECT_EQ(shrink.Pending, 7);  // stays
  }
  // A short interval gives a tolerance of at least 15.
  TShrinkController shrink;
  shrink.ConfigureShrink(kShrinkByTime, 67, 67);
  EXPECT_EQ(shrink.Tolerance, 33);
}

TEST(ShrinkController, RestartsAndRepeatedSamples) {
  TShrinkController shrink;
  shrink.ConfigureShrink(kShrinkByTime, 1000, 1000);
  ASSERT_TRUE(shrink.ShrinkAccepts({1, 0, 5000, 0, 4, 0}));
  EXPECT_TRUE(shrink.ShrinkAccepts({1, 0, 5001, 0, 4, 0}));  // the kept sample again
  // A sample earlier than the last kept one restarts the timing.
  shrink.Error = 400;
  EXPECT_TRUE(shrink.ShrinkAccepts({2, 0, 100, 0, 4, 0}));
  EXPECT_EQ(shrink.Error, 0);
  EXPECT_EQ(shrink.LastTimeStamp, 100);
  // Subclasses from 12 on and DifferentialType 3 are kept and restart at 0.
  shrink.Pending = 9;
  EXPECT_TRUE(shrink.ShrinkAccepts({3, 0, 150, 0, 12, 1}));
  EXPECT_EQ(shrink.Pending, 0);
  EXPECT_EQ(shrink.LastTimeStamp, 0);
  EXPECT_EQ(shrink.LastSample, 3u);
  EXPECT_TRUE(shrink.ShrinkAccepts({4, 0, 160, 0, 4, 3}));
  // A chain picture (7, 8, 10) that is not self-contained is dropped; other
  // differential types beyond 4 too.
  EXPECT_FALSE(shrink.ShrinkAccepts({5, 4, 2000, 0, 8, 1}));
  EXPECT_FALSE(shrink.ShrinkAccepts({6, 4, 4000, 0, 4, 5}));
  // Non-key pictures have only the fixed tolerance of 15.
  TShrinkController by_time;
  by_time.ConfigureShrink(kShrinkByTime, 1000, 1000);
  ASSERT_TRUE(by_time.ShrinkAccepts({10, 0, 0, 0, 4, 0}));
  EXPECT_FALSE(by_time.ShrinkAccepts({11, 10, 984, 0, 4, 1}));
  EXPECT_TRUE(by_time.ShrinkAccepts({12, 10, 985, 0, 4, 1}));
}

TEST(ShrinkModeMap, ModesZeroAndOneEnterOthersRemove) {
  TShrinkModeMap map;
  EXPECT_FALSE(map.Find(5).has_value());
  map.EnableShrinkMode(kShrinkByTime, 1000, 5);
  map.EnableShrinkMode(kShrinkByCount, 4, 5);
  ASSERT_TRUE(map.Find(5).has_value());
  EXPECT_EQ(map.Find(5)->Mode, kShrinkByCount);
  EXPECT_EQ(map.Find(5)->Value, 4);
  map.EnableShrinkMode(2, 4, 5);
  EXPECT_FALSE(map.Find(5).has_value());
  map.EnableShrinkMode(kShrinkOff, 4, 6);  // removing what is not there
  EXPECT_FALSE(map.Find(6).has_value());
}

TEST(ShrinkLine, SixNumbersOrNothing) {
  TShrinkSample sample;
  ASSERT_TRUE(ParseShrinkLine(" 7\t3 -40 0 4 1\r", sample));
  EXPECT_EQ(sample.SampleID, 7u);
  EXPECT_EQ(sample.BackLink, 3u);
  EXPECT_EQ(sample.TimeStamp, -40);
  EXPECT_EQ(sample.MediaSubClass, 4);
  EXPECT_EQ(sample.DifferentialType, 1);
  for (const char* bad : {"", "1 2 3 4 5", "1 2 3 4 5 6 7", "1 2 3 4 5 x", "-1 0 0 0 0 0", "1 -2 0 0 0 0",
                          "1 0 0 256 0 0", "281474976710656 0 0 0 0 0", "1 0 9223372036854775808 0 0 0",
                          "1 0 0 0 0 0x", "1,0 0 0 0 0"}) {
    EXPECT_FALSE(ParseShrinkLine(bad, sample)) << bad;
  }
}

}  // namespace
