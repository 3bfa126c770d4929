/*
 * Judges a packet by its tag and the number of equal tags waiting, and remembers in the caller's
 * AdmissionState whether frames are being dropped. An I-frame over the limit sets both flags, a
 * P-frame over it sets just droppingPFrames, and an I-frame within the limit clears both. No lock
 * is taken, so calls that share a state must not overlap.
 */
#include "platform/dbi/live/live_admission.h"

#include <cstring>

#include "platform/dbi/live/live_records.h"

namespace MRVLiveStream {
namespace {

constexpr uint32_t kKeepMarkTail = 32;
constexpr uint32_t kKeepMarkValue = 0x9B4D;

bool IsSelfContained(uint8_t media_type) {
  return media_type == 1 || media_type == 2 || media_type == 3 || media_type == 6;
}

bool IsPFrameMediaType(uint8_t media_type) { return media_type >= 8 && media_type <= 11; }

bool IsKeyFrameMediaType(uint8_t media_type) { return media_type == 4 || media_type == 7 || IsPFrameMediaType(media_type); }

AdmissionResult Discard(DiscardType type, int32_t answer = kAdmitDiscard) { return {answer, type}; }

}  // namespace

AdmissionResult DecideAdmission(uint32_t tag, uint32_t limit, uint32_t waiting, bool keep_mark,
                                AdmissionState& state) {
  const uint8_t media_type = TagMediaType(tag);
  const uint8_t frame_type = TagFrameType(tag);
  const bool p_frame = frame_type == kFramePredicted && IsPFrameMediaType(media_type);
  const bool b_frame = frame_type == kFrameBiPredicted && (media_type == 4 || media_type == 7);

  // P-frames build on earlier ones, so once one is lost the rest go too. This comes before the
  // keep mark is looked at, so a marked P-frame is dropped as well.
  if (p_frame && state.droppingPFrames) return Discard(DiscardType::kP);
  if (state.dropping) {
    if (media_type == 4 && frame_type == kFrameBiPredicted) return Discard(DiscardType::kB);
    if (p_frame) {
      state.droppingPFrames = true;
      return Discard(DiscardType::kP);
    }
  } else if ((IsSelfContained(media_type) || b_frame || p_frame) && (waiting > limit || limit == 0) && !keep_mark) {
    if (p_frame) {
      state.droppingPFrames = true;
      return Discard(DiscardType::kP);
    }
    // With limit 10, a packet that finds 10 waiting is queued and one that finds 11 replaces the
    // oldest.
    return Discard(b_frame ? DiscardType::kB : DiscardType::kI, kAdmitReplaceOldestOfTag);
  }
  if (frame_type != kFrameIntra) return {};
  if (!IsKeyFrameMediaType(media_type)) return {};
  if (waiting <= limit) {
    state.dropping = false;
    state.droppingPFrames = false;
    return {};
  }
  // The marked I-frame is queued, but dropping already under way continues.
  if (keep_mark) return {};
  state.dropping = true;
  state.droppingPFrames = true;
  return Discard(DiscardType::kI);
}

bool CarriesKeepMark(const Zantor::Buffer& packet) {
  // Also keeps the tail pointer from landing before the data; exactly 32 bytes is too short.
  if (packet.DataSize() <= kKeepMarkTail) return false;
  const uint8_t* tail = packet.Data() + packet.DataSize() - kKeepMarkTail;
  uint32_t second, third;
  std::memcpy(&second, tail + 4, sizeof second);
  std::memcpy(&third, tail + 8, sizeof third);
  return second == kKeepMarkValue && third == 1;
}

}  // namespace MRVLiveStream
