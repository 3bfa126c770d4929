#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/thread_local.h"
#include "platform/dbi/live/live_records.h"
#include "platform/dbi/live/media_header_check.h"

namespace {

using namespace MRVLiveStream;

// A media block with a video frame header and four data bytes.
struct Frame {
  Frame(uint8_t media_type, uint8_t frame_type, uint16_t width, uint16_t height, uint64_t time, uint32_t distance = 0) {
    std::memset(&block, 0, sizeof block);
    std::memset(&header, 0, sizeof header);
    block.kind = kBlockMediaFrame;
    block.mediaType = media_type;
    block.headerLength = sizeof block + sizeof header;
    block.totalLength = block.headerLength + sizeof data;
    header.time = time;
    header.width = width;
    header.height = height;
    header.frameType = frame_type;
    header.intraDistance = distance;
  }
  bool CheckWith(TMediaHeaderCheck& check) {
    return check.CheckMediaHeader(sizeof data, data, &block, reinterpret_cast<const uint8_t*>(&header));
  }

  TMediaBlockHeader block;
  TVideoFrameHeader header;
  uint8_t data[4] = {0, 0, 1, 0x65};
};

std::string Tid() { return std::to_string(Zantor::GetCurrentThreadId()); }

struct Checked {
  bool result;
  std::string written;
};

// The debugger output ends every text with one line feed (a final CR LF becomes LF).
Checked Check(TMediaHeaderCheck& check, Frame frame) {
  testing::internal::CaptureStderr();
  const bool result = frame.CheckWith(check);
  return {result, testing::internal::GetCapturedStderr()};
}

std::string ReturnsTrueLine(const std::string& reason) {
  return "CheckMediaHeader returns true TID=" + Tid() + " : info: " + reason + "\n";
}

TEST(MediaHeaderCheck, DefaultsHandOutAChangedPictureSizeAndSayWhy) {
  TMediaHeaderCheck check(true, false);
  EXPECT_TRUE(Check(check, Frame(9, kFrameIntra, 320, 240, 1000)).result);
  const Checked p = Check(check, Frame(9, kFramePredicted, 640, 240, 1040, 40));
  EXPECT_TRUE(p.result);
  EXPECT_EQ(p.written, "ERROR: Wrong image ImageParams 640x240 != 320x240 tid: " + Tid() + "\n" +
                           ReturnsTrueLine("imageParams don't match"));
}

TEST(MediaHeaderCheck, RefusalsWithoutTheOverride) {
  TMediaHeaderCheck check(false, false);
  // Width 0 is refused for every media type, not only the checked ones.
  EXPECT_EQ(Check(check, Frame(2, kFrameIntra, 0, 240, 1000)).written, "");
  EXPECT_FALSE(Check(check, Frame(2, kFrameIntra, 0, 240, 1000)).result);
  EXPECT_FALSE(Check(check, Frame(17, kFrameIntra, 320, 0, 1000)).result);
  EXPECT_TRUE(Check(check, Frame(2, kFrameIntra, 320, 240, 0)).result);
  Frame empty(9, kFrameIntra, 1, 1, 1);
  EXPECT_FALSE(check.CheckMediaHeader(4, nullptr, &empty.block, nullptr));
  EXPECT_FALSE(check.CheckMediaHeader(0, nullptr, nullptr, nullptr));

  EXPECT_TRUE(Check(check, Frame(9, kFrameIntra, 320, 240, 1000)).result);
  EXPECT_TRUE(Check(check, Frame(9, kFramePredicted, 320, 240, 1040, 40)).result);
  EXPECT_FALSE(Check(check, Frame(9, kFramePredicted, 320, 240, 1041, 40)).result);
  EXPECT_FALSE(Check(check, Frame(9, kFramePredicted, 320, 248, 1040, 40)).result);
  // Without a distance the time stamp is not checked.
  EXPECT_TRUE(Check(check, Frame(9, kFramePredicted, 320, 240, 5, 0)).result);
}

TEST(MediaHeaderCheck, TimeStampDifferenceLineOnlyWhenAsked) {
  TMediaHeaderCheck quiet(false, false);
  Check(quiet, Frame(8, kFrameIntra, 320, 240, 1000));
  EXPECT_EQ(Check(quiet, Frame(8, kFramePredicted, 320, 240, 990, 40)).written, "");

  TMediaHeaderCheck loud(true, true);
  Check(loud, Frame(8, kFrameIntra, 320, 240, 1000));
  const Checked p = Check(loud, Frame(8, kFramePredicted, 320, 240, 990, 40));
  EXPECT_TRUE(p.result);
  EXPECT_EQ(p.written, "ERROR: Invalid time stamp - P frame does not match: difference = -10 should be 40 tid: " + Tid() +
                           "\n" + ReturnsTrueLine("timeStamp does not match"));
}

TEST(MediaHeaderCheck, FramesBeforeTheFirstIntraFrameAreHandedOut) {
  TMediaHeaderCheck check(false, false);
  const Checked p = Check(check, Frame(7, kFramePredicted, 320, 240, 1040, 40));
  EXPECT_TRUE(p.result);
  EXPECT_EQ(p.written, "Waiting for first I frame tid: " + Tid() + " - dropping frames\n");
}

TEST(MediaHeaderCheck, ABlockShorterThanItsFrameHeaderReadsZeros) {
  TMediaHeaderCheck check(false, false);
  Frame frame(9, kFrameIntra, 320, 240, 1000);
  // The block ends before the width.
  frame.block.totalLength = sizeof(TMediaBlockHeader) + 16;
  EXPECT_FALSE(frame.CheckWith(check));
  Frame other(5, kFrameIntra, 320, 240, 1000);
  other.block.kind = kBlockOtherData;
  EXPECT_TRUE(check.CheckMediaHeader(0, nullptr, &other.block, nullptr));
}

}  // namespace
