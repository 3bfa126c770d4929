#include <gtest/gtest.h>

#include <string>

#include "platform/dbi/backup/vca_query.h"

namespace {

// 2024-03-05 10:00:00 UTC in 100-ns units since 1601.
constexpr uint64_t kTenOClock = 116444736000000000ULL + 1709632800ULL * 10000000ULL;
constexpr uint64_t Seconds(uint64_t s) { return kTenOClock + s * 10000000ULL; }

TEST(VcaQuery, LiteralIsTheQuotedMinuteText) {
  EXPECT_EQ(VcaTimeLiteral(Seconds(0)), "\"2024/03/05 10:00\"");
  EXPECT_EQ(VcaTimeLiteral(Seconds(150)), "\"2024/03/05 10:02\"");
}

TEST(VcaQuery, TwoChannelsWithDifferentMinutesGiveTwoGroupsAndTheOverallRange) {
  TVcaTimeCollector times;
  times.Enabled = true;
  times.Register(5, Seconds(10));
  times.Register(5, Seconds(50));
  times.Register(6, Seconds(150));
  EXPECT_EQ(times.BuildQuery(),
            "where(VCAData.ChannelID=5 and UTC(VCAData.EndTime)>=\"2024/03/05 10:00\" and "
            "UTC(VCAData.StartTime)<\"2024/03/05 10:01\")"
            "or(VCAData.ChannelID=6 and UTC(VCAData.EndTime)>=\"2024/03/05 10:02\" and "
            "UTC(VCAData.StartTime)<\"2024/03/05 10:03\")"
            " with VCAData.ChannelID between[5,6] and UTC(VCAData.EndTime)>=\"2024/03/05 10:00\" and "
            "UTC(VCAData.StartTime)<\"2024/03/05 10:03\"");
  // Every minute is used: the next cluster without new minutes queries nothing.
  EXPECT_EQ(times.BuildQuery(), "");
  // A new minute of channel 6 alone.
  times.Register(6, Seconds(200));
  times.Register(5, Seconds(30));
  EXPECT_EQ(times.BuildQuery(),
            " with VCAData.ChannelID=6 and UTC(VCAData.EndTime)>=\"2024/03/05 10:03\" and "
            "UTC(VCAData.StartTime)<\"2024/03/05 10:04\"");
}

TEST(VcaQuery, OneChannelWithOneRunGivesOnlyTheWithPart) {
  TVcaTimeCollector times;
  times.Enabled = true;
  times.Register(7, Seconds(0));
  times.Register(7, Seconds(61));
  times.Register(7, Seconds(179));
  EXPECT_EQ(times.BuildQuery(),
            " with VCAData.ChannelID=7 and UTC(VCAData.EndTime)>=\"2024/03/05 10:00\" and "
            "UTC(VCAData.StartTime)<\"2024/03/05 10:03\"");
}

TEST(VcaQuery, EqualRangeListsAreGroupedAndSeveralRangesAreBracketed) {
  TVcaTimeCollector times;
  times.Enabled = true;
  for (uint64_t channel : {3, 9, 4}) {
    times.Register(channel, Seconds(0));
    times.Register(channel, Seconds(120));
  }
  const std::string range0 = "UTC(VCAData.EndTime)>=\"2024/03/05 10:00\" and UTC(VCAData.StartTime)<\"2024/03/05 10:01\"";
  const std::string range2 = "UTC(VCAData.EndTime)>=\"2024/03/05 10:02\" and UTC(VCAData.StartTime)<\"2024/03/05 10:03\"";
  EXPECT_EQ(times.BuildQuery(), "where(VCAData.ChannelID in(3,4,9) and (" + range0 + " or " + range2 +
                                    ")) with VCAData.ChannelID in(3,4,9) and UTC(VCAData.EndTime)>=\"2024/03/05 "
                                    "10:00\" and UTC(VCAData.StartTime)<\"2024/03/05 10:03\"");
}

TEST(VcaQuery, DisabledCollectorKeepsNoMinutes) {
  TVcaTimeCollector times;
  times.Register(5, Seconds(10));
  EXPECT_EQ(times.MinuteCount(5), 0u);
  EXPECT_EQ(times.BuildQuery(), "");
}

}  // namespace
