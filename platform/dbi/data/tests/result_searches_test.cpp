#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/dbi/data/searches.h"
#include "raised.h"

namespace {

using Zantor::TZantorDateTime;

constexpr int64_t kT0 = 13359452880000;
constexpr int64_t kTicks = 10000;

TMosRow Row(int64_t channel, int64_t start_ms, int64_t end_ms, TMosRectangle rect = {0.1, 0.1, 0.2, 0.2},
            int64_t kind = 301) {
  TMosRow row;
  row.ChannelID = channel;
  row.DataKind = kind;
  row.StartTime = TZantorDateTime(kT0 + start_ms, 0);
  row.EndTime = TZantorDateTime(kT0 + end_ms, 0);
  row.Rect = rect;
  return row;
}

TMosRules Rules(int64_t merge_ms = 1000, int64_t min_ms = 100) {
  TMosRules rules;
  rules.LastKind = 399;
  rules.MergeGap = merge_ms * kTicks;
  rules.MinDuration = min_ms * kTicks;
  return rules;
}

struct Span {
  int64_t channel, start, end;
  bool operator==(const Span&) const = default;
};

std::vector<Span> Spans(TMosCollector& collector) {
  collector.FlushAll();
  std::vector<Span> out;
  for (const auto& item : collector.TakeItems()) {
    EXPECT_EQ(item.Size, 136);
    out.push_back({item.ChannelID, int64_t(item.StartTime.UTCMilliseconds()) - kT0,
                   int64_t(item.EndTime.UTCMilliseconds()) - kT0});
  }
  return out;
}

TEST(MosRectangle, SensitivityInsideOverlapAndNoRectangle) {
  const TMosRectangle search{0, 0, 0.5, 0.5};
  struct Case {
    TMosRectangle search, row;
    double sensitivity;
    bool passes;
  };
  const Case cases[] = {
      {search, {0.2, 0.0, 0.5, 0.5}, 0.5, true},    // 60 % covered
      {search, {0.3, 0.0, 0.7, 0.5}, 0.5, false},   // 40 %
      {search, {0.1, 0.1, 0.2, 0.2}, 0.0, true},    // inside, whatever the sensitivity
      {search, {0.25, 0.0, 0.75, 0.5}, 0.5, false}, // exactly half is not above 1 - s
      {search, {0.6, 0.6, 0.9, 0.9}, 1.0, false},   // outside
      {{-1, -1, -1, -1}, {0.6, 0.6, 0.9, 0.9}, 0.0, true},  // none used
      {{0.5, 0.2, 0.4, 0.8}, {0.6, 0.6, 0.9, 0.9}, 0.0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MosRectanglePasses(c.search, c.sensitivity, c.row), c.passes)
        << c.row.Left << " " << c.row.Right << " s " << c.sensitivity;
  }
}

TEST(MosCollector, MergesBelowTheGapAndDropsShortIntervals) {
  TMosCollector collector(Rules());
  for (const TMosRow& row : {Row(5, 0, 200), Row(5, 1000, 1300), Row(5, 2500, 2650), Row(5, 5000, 5050)}) {
    ASSERT_TRUE(collector.Add(row));
  }
  EXPECT_EQ(Spans(collector), (std::vector<Span>{{5, 0, 1300}, {5, 2500, 2650}}));
}

TEST(MosCollector, AGapOfExactlyMergeGapStartsANewInterval) {
  TMosCollector collector(Rules());
  collector.Add(Row(5, 0, 200));
  collector.Add(Row(5, 1200, 1400));
  EXPECT_EQ(Spans(collector), (std::vector<Span>{{5, 0, 200}, {5, 1200, 1400}}));
}

TEST(MosCollector, ChannelsKeepTheirOwnIntervalsAndFlushInAscendingOrder) {
  TMosCollector collector(Rules());
  collector.Add(Row(9, 0, 200));
  collector.Add(Row(2, 100, 300));
  collector.Add(Row(9, 500, 700));
  collector.Add(Row(3, 0, 0, {}, 399));
  EXPECT_EQ(Spans(collector), (std::vector<Span>{{2, 100, 300}, {9, 0, 700}}));
  EXPECT_EQ(std::vector<int64_t>(collector.Channels().begin(), collector.Channels().end()),
            (std::vector<int64_t>{2, 3, 9}));
}

TEST(MosCollector, BackwardRowsExtendTheStartWithItsRectangle) {
  TMosRules rules = Rules();
  rules.Backward = true;
  TMosCollector collector(rules);
  collector.Add(Row(5, 4000, 4200, {0.5, 0.5, 0.6, 0.6}));
  collector.Add(Row(5, 1000, 1300, {0.3, 0.3, 0.4, 0.4}));
  collector.Add(Row(5, 0, 200, {0.1, 0.1, 0.2, 0.2}));
  collector.FlushAll();
  const auto items = collector.TakeItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].StartTime.UTCMilliseconds() - kT0, 4000u);
  EXPECT_EQ(items[1].StartTime.UTCMilliseconds() - kT0, 0u);
  EXPECT_EQ(items[1].EndTime.UTCMilliseconds() - kT0, 1300u);
  EXPECT_EQ(items[1].StartRect.Left, 0.1);
  EXPECT_EQ(items[1].EndRect.Left, 0.3);
}

TEST(MosCollector, MaxItemsStopsTheRowsAndTheFinalFlush) {
  TMosRules rules = Rules();
  rules.MaxItems = 2;
  TMosCollector collector(rules);
  EXPECT_TRUE(collector.Add(Row(5, 0, 200)));
  EXPECT_TRUE(collector.Add(Row(5, 2000, 2200)));
  EXPECT_FALSE(collector.Add(Row(5, 4000, 4200)));  // the second item is flushed
  EXPECT_FALSE(collector.Add(Row(5, 6000, 6200)));
  collector.Add(Row(6, 0, 200));
  EXPECT_EQ(Spans(collector).size(), 2u);

  rules.ChannelOnly = true;
  TMosCollector channels(rules);
  EXPECT_TRUE(channels.Add(Row(4, 0, 0)));
  EXPECT_TRUE(channels.Add(Row(4, 0, 0)));
  EXPECT_FALSE(channels.Add(Row(7, 0, 0)));
  EXPECT_EQ(channels.Channels().size(), 2u);
}

TEST(MetaDataMOS, ChunkSizes) {
  EXPECT_EQ(TMetaDataMOS::ChunkSize(false, 10), 50);
  EXPECT_EQ(TMetaDataMOS::ChunkSize(false, 50), 50);
  EXPECT_EQ(TMetaDataMOS::ChunkSize(false, 51), 51);
  EXPECT_EQ(TMetaDataMOS::ChunkSize(false, 0xFFFFFFFFu), 1000);
  EXPECT_EQ(TMetaDataMOS::ChunkSize(true, 1), 1);
  EXPECT_EQ(TMetaDataMOS::ChunkSize(true, 0xFFFFFFFFu), 1000);
}

TEST(MetaDataMOS, SetupRefusesBadParametersAndKeepsTheOldOnes) {
  Zantor::ReferencePointer<TMetaDataMOS> search(new TMetaDataMOS);
  TMetaDataMOSParams params;
  params.DataClass = 21474836;
  params.Left = 0.1;
  params.Top = 0.2;
  params.Right = 0.5;
  params.Bottom = 0.6;
  params.MaxItems = 0;
  params.Sensitivity = 0.5;
  search->Setup(nullptr, params, false, nullptr, nullptr, nullptr, nullptr);
  const std::string statement = search->Statement();
  EXPECT_NE(statement.find("between [2147483600,2147483699]"), std::string::npos);
  EXPECT_EQ(search->Rules().MaxItems, 0xFFFFFFFFu);
  EXPECT_EQ(search->Rules().Search.Right, 0.5);

  struct Bad {
    uint32_t data_class;
    double sensitivity;
    double left, top, right, bottom;
    const char* text;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Bad bad[] = {
      {3, 1.5, nan, 0, 0, 0, "Sensitivity is out of range (Must be between 0.0 and 1.0)"},
      {3, -0.1, nan, 0, 0, 0, "Sensitivity is out of range (Must be between 0.0 and 1.0)"},
      {21474837, 0.5, nan, 0, 0, 0, "DataClass is out of range"},
      {3, 0.5, 0.5, 0.2, 0.4, 0.8, "Rectangle not valid"},
      {3, 0.5, 0.1, 0.2, 1.5, 0.8, "Rectangle not valid"},
  };
  for (const Bad& b : bad) {
    TMetaDataMOSParams p;
    p.DataClass = b.data_class;
    p.Sensitivity = b.sensitivity;
    p.Left = b.left;
    p.Top = b.top;
    p.Right = b.right;
    p.Bottom = b.bottom;
    const raised_test::Raised raised =
        raised_test::Catch([&] { search->Setup(nullptr, p, false, nullptr, nullptr, nullptr, nullptr); });
    EXPECT_EQ(raised.message, b.text);
  }
  EXPECT_EQ(search->Statement(), statement);

  // The whole picture, and a bad rectangle in the channel-only form, are no rectangle.
  TMetaDataMOSParams whole;
  whole.Right = whole.Bottom = 1;
  search->Setup(nullptr, whole, false, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(search->Rules().Search.Left, -1);
  EXPECT_EQ(search->Statement().find("where"), std::string::npos);
  TMetaDataMOSParams channels;
  channels.Left = 0.5;
  channels.Right = 0.4;
  search->Setup(nullptr, channels, true, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(search->Statement(), "select ChannelID from VCAData with VCAData.DataKind between [0,99]");
}

TEST(MetaDataMOS, WithoutServerARunEndsWithoutCallback) {
  static int calls = 0;
  Zantor::ReferencePointer<TMetaDataMOS> search(new TMetaDataMOS);
  TMetaDataMOSParams params;
  params.Left = std::numeric_limits<double>::quiet_NaN();
  search->Setup(
      nullptr, params, false, [](void*, const TMetaDataMOSItemDesc*, int32_t) { ++calls; }, nullptr, nullptr,
      nullptr);
  ASSERT_GE(search->Start(), 0);
  ASSERT_TRUE(search->Wait(10000));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(search->ItemCount(), 0u);
}

}  // namespace
