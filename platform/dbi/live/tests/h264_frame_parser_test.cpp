#include <chrono>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "framework/base/date_time.h"
#include "framework/base/timer.h"
#include "platform/dbi/live/h264_frame_parser.h"
#include "platform/dbi/live/tests/h264_units.h"

namespace {

using live_test::AccessUnit;
using live_test::Bytes;
using live_test::Slice;
using live_test::Sps;
using live_test::SpsFields;
using MRVLiveStream::H264FrameRequest;
using MRVLiveStream::TH264FrameParser;
using MRVLiveStream::TMediaBlockHeader;
using MRVLiveStream::TVideoFrameHeader;

// A block as the receiver lays it out: the two headers, then the unit.
struct Described {
  bool ok = false;
  TMediaBlockHeader block;
  TVideoFrameHeader frame;
};

Described Describe(TH264FrameParser& parser, const Bytes& unit, const int64_t* time = nullptr) {
  Described out;
  std::memset(&out.block, 0xEE, sizeof out.block);
  std::memset(&out.frame, 0xEE, sizeof out.frame);
  H264FrameRequest request;
  request.frameTime = time;
  request.accessUnit = unit.data();
  request.length = uint32_t(unit.size());
  request.blockHeader = &out.block;
  request.frameHeader = &out.frame;
  out.ok = parser.DescribeFrame(request);
  return out;
}

bool AllZero(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

const Bytes kSps = Sps(SpsFields{});

TEST(H264FrameParser, FrameTypeOfTheFirstSlice) {
  const struct {
    uint32_t slice_type;
    uint8_t frame_type;
  } cases[] = {{0, 1}, {1, 2}, {2, 0}, {3, 1}, {4, 0}, {5, 1}, {6, 2},
               {7, 0}, {8, 1}, {9, 0}, {10, 5}, {200, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slice_type);
    TH264FrameParser parser;
    const int64_t time = 1000;
    // The first slice decides, whatever follows it.
    const Described d = Describe(parser, AccessUnit({kSps, Slice(1, c.slice_type), Slice(1, 2)}), &time);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(+d.frame.frameType, c.frame_type);
  }
}

TEST(H264FrameParser, BiPredictedFramesAreDescribedAndReported) {
  TH264FrameParser parser;
  testing::internal::CaptureStderr();
  const Described b = Describe(parser, AccessUnit({Slice(1, 1)}));
  const Described p = Describe(parser, AccessUnit({Slice(1, 0)}));
  const std::string output = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(b.ok);
  EXPECT_EQ(+b.frame.frameType, 2);
  EXPECT_TRUE(p.ok);
  size_t count = 0;
  for (size_t at = output.find("H264 B-slices are not supported"); at != std::string::npos;
       at = output.find("H264 B-slices are not supported", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u) << output;
}

TEST(H264FrameParser, HeadersOfAnIntraFrame) {
  TH264FrameParser parser;
  const Bytes unit = AccessUnit({kSps, live_test::Pps(), Slice(5, 7)});
  const int64_t time = 123456789012;
  const auto before = std::chrono::system_clock::now();
  const Described d = Describe(parser, unit, &time);
  const auto after = std::chrono::system_clock::now();
  ASSERT_TRUE(d.ok);
  // The packed headers' fields are read as values (+): a comparison takes its operands by reference.
  EXPECT_TRUE(AllZero(d.block.reserved0, 8));
  EXPECT_EQ(+d.block.kind, 0);
  EXPECT_EQ(+d.block.mediaType, 9);
  EXPECT_EQ(+d.block.headerLength, 80);
  EXPECT_EQ(+d.block.totalLength, unit.size() + 80);
  // The current date and time: UTC milliseconds since 1601 in the low 48 bits.
  uint64_t stamp;
  std::memcpy(&stamp, d.block.dateTime, 8);
  const auto ms_1601 = [](std::chrono::system_clock::time_point t) {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count()) +
           11644473600000ull;
  };
  EXPECT_GE(stamp & 0xFFFFFFFFFFFFull, ms_1601(before) - 1);
  EXPECT_LE(stamp & 0xFFFFFFFFFFFFull, ms_1601(after) + 1);

  EXPECT_EQ(+d.frame.time, uint64_t(time));
  EXPECT_EQ(+d.frame.value8, 0u);
  EXPECT_EQ(+d.frame.value12, 0xFFFFFFFFu);
  EXPECT_EQ(+d.frame.width, 320);
  EXPECT_EQ(+d.frame.height, 240);
  EXPECT_TRUE(AllZero(d.frame.reserved20, 12));
  EXPECT_EQ(+d.frame.peekMarker, 0);
  EXPECT_EQ(+d.frame.frameType, 0);
  EXPECT_EQ(+d.frame.pictureFlag, 0);
  EXPECT_EQ(+d.frame.value40, 0u);
  EXPECT_EQ(+d.frame.intraDistance, 0u);
  EXPECT_EQ(+d.frame.value52, 0u);
  EXPECT_EQ(parser.LastIntraTime(), time);
}

TEST(H264FrameParser, DistanceToTheLastIntraFrame) {
  // Start 1000: the predicted frames carry 40 and 80; start 0 counts as no intra frame.
  for (const int64_t start : {int64_t{1000}, int64_t{0}}) {
    SCOPED_TRACE(start);
    TH264FrameParser parser;
    const int64_t times[] = {start, start + 40, start + 80};
    EXPECT_TRUE(Describe(parser, AccessUnit({kSps, Slice(5, 2)}), &times[0]).ok);
    const Described first = Describe(parser, AccessUnit({Slice(1, 0)}), &times[1]);
    const Described second = Describe(parser, AccessUnit({Slice(1, 0)}), &times[2]);
    EXPECT_EQ(+first.frame.intraDistance, start > 0 ? 40u : 0u);
    EXPECT_EQ(+second.frame.intraDistance, start > 0 ? 80u : 0u);
    // Without parameter sets a predicted frame has no size.
    EXPECT_EQ(+first.frame.width, 0);
    EXPECT_EQ(+first.frame.height, 0);
  }
}

TEST(H264FrameParser, PictureSizeFromTheFirstSequenceParameterSet) {
  SpsFields hd;
  hd.widthInMbs = 120;
  hd.heightInMapUnits = 68;
  hd.crop = true;
  hd.cropBottom = 4;
  SpsFields fields = hd;
  fields.frameMbsOnly = false;
  fields.heightInMapUnits = 34;
  fields.cropBottom = 2;
  SpsFields high444 = hd;
  high444.profile = 244;
  high444.chromaFormat = 3;
  high444.cropBottom = 8;
  SpsFields high422 = hd;
  high422.profile = 100;
  high422.chromaFormat = 2;
  high422.cropBottom = 8;
  high422.cropRight = 4;
  SpsFields left_top = SpsFields{};
  left_top.crop = true;
  left_top.cropLeft = 2;
  left_top.cropTop = 1;
  SpsFields too_much = SpsFields{};
  too_much.crop = true;
  too_much.cropBottom = 1000;
  const struct {
    const char* name;
    SpsFields sps;
    uint16_t width;
    uint16_t height;
  } cases[] = {
      {"1920x1088 cropped by 8 lines", hd, 1920, 1080},
      {"field coded, 2 x 34 map units", fields, 1920, 1080},
      {"4:4:4 crops in single lines", high444, 1920, 1080},
      {"4:2:2 crops two columns and single lines", high422, 1912, 1080},
      {"left and top", left_top, 316, 238},
      {"cropping beyond the picture", too_much, 320, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TH264FrameParser parser;
    // A second sequence parameter set does not count.
    const Described d = Describe(parser, AccessUnit({Sps(c.sps), kSps, Slice(5, 2)}));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(+d.frame.width, c.width);
    EXPECT_EQ(+d.frame.height, c.height);
  }
}

TEST(H264FrameParser, UnitsThatCannotBeDescribed) {
  const Bytes slice = Slice(5, 2);
  const struct {
    const char* name;
    Bytes unit;
  } cases[] = {
      {"intra frame without sequence parameter set", AccessUnit({slice})},
      {"slice of its header byte only", AccessUnit({kSps, Bytes{0x65}})},
      {"slice header cut inside slice_type", AccessUnit({kSps, Bytes{0x41, 0x80}})},
      {"forbidden bit set", AccessUnit({kSps, Bytes{0xE5, 0x88}})},
      {"unreadable sequence parameter set", AccessUnit({Bytes{0x67, 0x00, 0x00, 0x00, 0x00, 0x00}, slice})},
      {"no start code", Bytes(slice.begin(), slice.end())},
      {"start codes only", Bytes{0, 0, 1, 0, 0, 0, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TH264FrameParser parser;
    const int64_t time = 500;
    const Described d = Describe(parser, c.unit, &time);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(AllZero(&d.block, sizeof d.block));
    EXPECT_TRUE(AllZero(&d.frame, sizeof d.frame));
    EXPECT_EQ(parser.LastIntraTime(), 0);
  }
}

TEST(H264FrameParser, EmulationPreventionBytesAreDropped) {
  // Level 0 and a long first code give 00 00 03 after the profile byte.
  SpsFields f;
  f.level = 0;
  f.id = 63;
  f.widthInMbs = 44;
  f.heightInMapUnits = 36;
  const Bytes sps = Sps(f);
  ASSERT_EQ(Bytes(sps.begin() + 2, sps.begin() + 5), (Bytes{0x00, 0x00, 0x03}));
  TH264FrameParser parser;
  const Described d = Describe(parser, AccessUnit({sps, Slice(5, 2)}));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(+d.frame.width, 704);
  EXPECT_EQ(+d.frame.height, 576);
}

TEST(H264FrameParser, WithoutATimeTheFrameTimeRisesWithTheCounter) {
  TH264FrameParser parser;
  // An intra frame at 0 ms would count as none: the first frame comes 1 ms after the load at least.
  while (Zantor::RoundTicksToMilliseconds(Zantor::TZantorTimer::GetCurrentTimer()) < 1) {
  }
  const int64_t before = Zantor::RoundTicksToMilliseconds(Zantor::TZantorTimer::GetCurrentTimer());
  const Described first = Describe(parser, AccessUnit({kSps, Slice(5, 2)}));
  // Until the counter is two milliseconds further.
  while (Zantor::RoundTicksToMilliseconds(Zantor::TZantorTimer::GetCurrentTimer()) < int64_t(first.frame.time) + 2) {
  }
  const Described second = Describe(parser, AccessUnit({Slice(1, 0)}));
  const int64_t after = Zantor::RoundTicksToMilliseconds(Zantor::TZantorTimer::GetCurrentTimer());
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_GE(int64_t(first.frame.time), before);
  EXPECT_GT(+second.frame.time, +first.frame.time);
  EXPECT_LE(int64_t(second.frame.time), after);
  EXPECT_EQ(+second.frame.intraDistance, +second.frame.time - +first.frame.time);
}

}  // namespace
