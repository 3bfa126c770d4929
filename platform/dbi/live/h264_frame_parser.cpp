/*
 * Splits an access unit at its start codes and turns its first sequence parameter set and first
 * slice header into the two block headers. DescribeFrame calls ParseAccessUnit, which resets
 * state_ and passes each non-empty NAL unit to ParseUnit; the findings come back through state_,
 * so a parameter set never carries over to the next access unit. Only last_intra_time_ outlives a
 * call, so the intra distance needs the frames of one stream in their order.
 */
#include "platform/dbi/live/h264_frame_parser.h"

#include <algorithm>
#include <cstring>

#include "framework/base/debug_out_settings.h"
#include "framework/base/h26x_bit_reader.h"
#include "framework/base/rtp_sample.h"
#include "framework/base/timer.h"

namespace MRVLiveStream {

namespace {

constexpr uint8_t kNalSliceNonIdr = 1;
constexpr uint8_t kNalSlicePartitionA = 2;
constexpr uint8_t kNalSliceIdr = 5;
constexpr uint8_t kNalSequenceParameterSet = 7;

// The position after the next start code (00 00 01) at or after `from`, or `end`.
size_t NextUnitStart(const uint8_t* data, size_t from, size_t end) {
  for (size_t at = from; at + 3 <= end; ++at) {
    // A four-byte start code matches at its second zero: for 00 00 00 01 at offset 0 the result is
    // 4.
    if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1) return at + 3;
  }
  return end;
}

int64_t MillisecondsSinceLoad() {
  return Zantor::RoundTicksToMilliseconds(Zantor::TZantorTimer::GetCurrentTimer());
}

uint16_t Clamp16(int64_t value) {
  return uint16_t(std::clamp<int64_t>(value, 0, 0xFFFF));
}

}  // namespace

uint8_t FrameTypeOfSlice(int64_t slice_type) {
  if (slice_type >= 5 && slice_type <= 9) slice_type -= 5;
  switch (slice_type) {
    case 2:
    case 4:
      return kFrameIntra;
    case 0:
    case 3:
      return kFramePredicted;
    case 1:
      return kFrameBiPredicted;
    default:
      return kFrameUnknown;
  }
}

bool TH264FrameParser::ParseUnit(const uint8_t* unit, size_t length) {
  if ((unit[0] & 0x80) != 0) return false;  // forbidden_zero_bit
  const uint8_t type = unit[0] & 0x1F;
  if (type == kNalSequenceParameterSet) {
    H26x::h264_sequence_parameter_set sps;
    if (!sps.Read(unit, length)) return false;
    // The first parameter set wins, but a later one must still be readable or the whole access
    // unit is refused.
    if (!state_.hasSps) {
      state_.sps = sps;
      state_.hasSps = true;
    }
    return true;
  }
  // Other unit types are accepted unread, so their content cannot make the access unit fail.
  if (type != kNalSliceNonIdr && type != kNalSlicePartitionA && type != kNalSliceIdr) return true;
  H26x::BitReader bits;
  bits.Start(unit, length);
  bits.SkipBits(8);
  const uint32_t first_mb_in_slice = bits.ReadUE();
  const uint32_t slice_type = bits.ReadUE();
  // Both must lie inside the unit, and the slice header goes on after them.
  if (bits.Failed() || bits.PastEnd() || bits.BitsLeft() == 0) return false;
  if (state_.sliceType < 0) {
    // The cap keeps a huge slice_type from turning negative in the cast, which would read as "no
    // slice yet" and let a later slice overwrite the first.
    state_.sliceType = int32_t(std::min<uint32_t>(slice_type, 0x7FFFFFFF));
    state_.firstMbInSlice = first_mb_in_slice;
  }
  return true;
}

bool TH264FrameParser::ParseAccessUnit(const uint8_t* data, size_t length) {
  state_ = UnitState();
  bool any = false;
  size_t start = NextUnitStart(data, 0, length);
  while (start < length) {
    const size_t next = NextUnitStart(data, start, length);
    // The unit ends before the next start code and its leading zero bytes.
    size_t end = next == length ? length : next - 3;
    while (end > start && data[end - 1] == 0) --end;
    // Adjacent start codes leave nothing between them; skipping that gives ParseUnit the one byte
    // it reads without a length check.
    if (end > start) {
      if (!ParseUnit(data + start, end - start)) return false;
      any = true;
    }
    start = next;
  }
  return any;
}

bool TH264FrameParser::DescribeFrame(const H264FrameRequest& request) {
  std::memset(request.blockHeader, 0, sizeof(TMediaBlockHeader));
  std::memset(request.frameHeader, 0, sizeof(TVideoFrameHeader));
  if (!ParseAccessUnit(request.accessUnit, request.length)) return false;
  const uint8_t frame_type = FrameTypeOfSlice(state_.sliceType);
  // Both refusals come before last_intra_time_ is touched, so a rejected frame does not shift
  // later distances.
  if (frame_type == kFrameIntra && !state_.hasSps) return false;

  TMediaBlockHeader& block = *request.blockHeader;
  block.kind = kBlockMediaFrame;
  block.mediaType = kMediaType;
  block.headerLength = kHeaderLength;
  block.totalLength = request.length + kHeaderLength;
  PutSampleArrivalTime(reinterpret_cast<uint8_t*>(request.blockHeader));

  const int64_t time = request.frameTime != nullptr ? *request.frameTime : MillisecondsSinceLoad();
  TVideoFrameHeader& frame = *request.frameHeader;
  frame.time = uint64_t(time);
  frame.value12 = 0xFFFFFFFF;
  if (state_.hasSps) {
    const H26x::h264_sequence_parameter_set& sps = state_.sps;
    // With field coding a map unit spans two frame lines per line. Interlaced 1080 lines: a stored
    // 33 gives 16 * 34 * 2 = 1088, and a bottom crop of 2 in units of 4 lines takes off 8.
    const int64_t field_factor = sps.frame_mbs_only_flag ? 1 : 2;
    int64_t width = 16 * (int64_t(sps.pic_width_in_mbs_minus1) + 1);
    int64_t height = 16 * (int64_t(sps.pic_height_in_map_units_minus1) + 1) * field_factor;
    if (sps.frame_cropping_flag) {
      // Crop units of the chroma format: 2 x 2 lines for 4:2:0.
      const uint32_t chroma = H26x::ChromaArrayType(sps);
      const int64_t unit_x = chroma == 1 || chroma == 2 ? 2 : 1;
      const int64_t unit_y = (chroma == 1 ? 2 : 1) * field_factor;
      width -= unit_x * (int64_t(sps.frame_crop_left_offset) + sps.frame_crop_right_offset);
      height -= unit_y * (int64_t(sps.frame_crop_top_offset) + sps.frame_crop_bottom_offset);
    }
    // Cropping larger than the picture gives 0 here instead of a wrapped 16-bit size.
    frame.width = Clamp16(width);
    frame.height = Clamp16(height);
  }
  frame.frameType = frame_type;
  if (frame_type == kFrameBiPredicted) Zantor::OutputDebugText("H264 B-slices are not supported");
  if (frame_type == kFrameIntra) {
    last_intra_time_ = time;
    frame.intraDistance = 0;
  } else {
    // An intra frame at 5000 and this frame at 5040 give 40; the distance stays 0 until an intra
    // frame with a positive time has come.
    frame.intraDistance = last_intra_time_ > 0 ? uint32_t(uint64_t(time) - uint64_t(last_intra_time_)) : 0;
  }
  return true;
}

}  // namespace MRVLiveStream
