#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/base/h264_parameter_sets.h"
#include "platform/dbi/live/live_records.h"

// The media block headers of one H.264 access unit received by multicast.
// One parser belongs to one stream: it remembers the time of the stream's
// last intra frame.

namespace MRVLiveStream {

struct H264FrameRequest {
  // The frame's time in milliseconds; null: milliseconds since the library was loaded.
  const int64_t* frameTime = nullptr;
  // The NAL units with their start codes.
  const uint8_t* accessUnit = nullptr;
  uint32_t length = 0;
  // The block header to fill; the access unit follows the 80 header bytes of the block.
  TMediaBlockHeader* blockHeader = nullptr;
  // Directly behind it.
  TVideoFrameHeader* frameHeader = nullptr;
};

class TH264FrameParser {
 public:
  static constexpr uint8_t kMediaType = 9;
  static constexpr uint16_t kHeaderLength = sizeof(TMediaBlockHeader) + sizeof(TVideoFrameHeader);

  // Zeroes both headers and fills them: kind 0, media type 9, header length
  // 80, total length, the current date and time; the frame time, 0xFFFFFFFF
  // at 12, the picture size of the unit's first sequence parameter set, the
  // frame type of its first slice and the distance to the last intra frame.
  // False, with both headers zeroed, for a unit that cannot be parsed and for
  // an intra frame without sequence parameter set.
  bool DescribeFrame(const H264FrameRequest& request);

  // Milliseconds; 0 or less while no intra frame has been seen.
  int64_t LastIntraTime() const { return last_intra_time_; }

 private:
  // The state of the last parsed access unit.
  struct UnitState {
    bool hasSps = false;
    H26x::h264_sequence_parameter_set sps;
    // Of the first slice; -1 without one.
    int32_t sliceType = -1;
    uint32_t firstMbInSlice = 0;
  };
  // Every NAL unit of the access unit; false when one cannot be parsed.
  bool ParseAccessUnit(const uint8_t* data, size_t length);
  bool ParseUnit(const uint8_t* unit, size_t length);

  int64_t last_intra_time_ = 0;
  UnitState state_;
};

// The frame type of an H.264 slice_type: 2 and 4 intra, 0 and 3 predicted,
// 1 bi-predicted, 5 to 9 as 0 to 4, anything else 5 (unknown).
uint8_t FrameTypeOfSlice(int64_t slice_type);

}  // namespace MRVLiveStream
