#pragma once

#include <cstdint>
#include <optional>

#include "framework/base/buffer.h"
#include "platform/dbi/live/live_statistics.h"

// Which packets of a live stream enter the channel's receive queue when the
// caller falls behind. The decision looks at the packet's queue tag (kind,
// media type, frame type), the packets of that tag already waiting and the
// limit L ("LiveStreamReceiveQueueSize"):
//  - self-contained frames (media types 1, 2, 3, 6), B-frames of media types
//    4 and 7 and P-frames of 8 to 11 beyond the limit (or with L 0) make room
//    by replacing the oldest of their tag (P-frames are discarded instead and
//    start dropping P-frames);
//  - an I-frame of media types 4, 7 to 11 beyond the limit is discarded and
//    starts dropping: from then on P-frames of 8 to 11 and B-frames of 4 are
//    discarded until an I-frame finds at most L of its tag waiting;
//  - a packet with the keep mark is never discarded for the limit.

namespace MRVLiveStream {

// The queue's answers: queue it, do not queue it, replace the oldest of its tag.
inline constexpr int32_t kAdmitQueue = 0;
inline constexpr int32_t kAdmitDiscard = 2;
inline constexpr int32_t kAdmitReplaceOldestOfTag = 4;

// The dropping state kept between packets.
struct AdmissionState {
  bool dropping = false;
  bool droppingPFrames = false;
};

struct AdmissionResult {
  int32_t answer = kAdmitQueue;
  // The discard to count, if any.
  std::optional<DiscardType> discard;
};

// For a media or data packet (kind 0 or 1, or a control packet that is not
// consumed); `waiting` is the number of packets with the tag in the queue.
AdmissionResult DecideAdmission(uint32_t tag, uint32_t limit, uint32_t waiting, bool keep_mark,
                                AdmissionState& state);

// The keep mark: a packet longer than 32 bytes whose last 32 bytes hold
// 0x9B4D as their second and 1 as their third uint32.
bool CarriesKeepMark(const Zantor::Buffer& packet);

}  // namespace MRVLiveStream
