/*
 * Judges one frame at a time against the last I-frame seen: picture size, picture flag and time
 * stamp. An I-frame sets these reference values, and later frames are compared with them without
 * changing them. Failed checks end in Refuse, which turns them into a pass with a debug line or
 * into a real refusal, depending on one setting. The reference values have no lock here; the live
 * stream calls the check under its own lock, in the order frames are handed out.
 */
#include "platform/dbi/live/media_header_check.h"

#include <cstddef>
#include <cstring>

#include "framework/base/debug_out_settings.h"
#include "framework/base/registry.h"
#include "framework/base/text_format.h"
#include "framework/base/thread_local.h"

namespace MRVLiveStream {
namespace {

constexpr const char* kSettingsKey = "SOFTWARE\\Quandrel\\Plx\\Checks\\CheckMediaHeader";

bool IsCheckedMediaType(uint8_t media_type) {
  return media_type == 4 || media_type == 7 || media_type == 8 || media_type == 9;
}

void Write(const std::string& text) { Zantor::OutputDebugText(text); }

// The fields of a frame header as far as the block holds them.
struct FrameFields {
  uint64_t timeStamp = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t frameType = 0;
  uint8_t pictureFlag = 0;
  uint32_t distance = 0;
};

// Copies a field only when it lies wholly inside the available bytes, otherwise the default 0
// stays. A two-byte field at offset 6 needs 8 available bytes; with 7 it is not read even in part.
template <class T>
void ReadField(const uint8_t* header, size_t available, size_t offset, T& field) {
  if (offset + sizeof field <= available) std::memcpy(&field, header + offset, sizeof field);
}

FrameFields ReadFrameFields(const TMediaBlockHeader& block, const uint8_t* header) {
  FrameFields fields;
  // A total length below the block header's size would wrap in the unsigned subtraction, so it
  // counts as 0 bytes and all fields stay 0.
  const size_t available = block.totalLength > sizeof block ? block.totalLength - sizeof block : 0;
  ReadField(header, available, offsetof(TVideoFrameHeader, time), fields.timeStamp);
  ReadField(header, available, offsetof(TVideoFrameHeader, width), fields.width);
  ReadField(header, available, offsetof(TVideoFrameHeader, height), fields.height);
  ReadField(header, available, offsetof(TVideoFrameHeader, frameType), fields.frameType);
  ReadField(header, available, offsetof(TVideoFrameHeader, pictureFlag), fields.pictureFlag);
  ReadField(header, available, offsetof(TVideoFrameHeader, intraDistance), fields.distance);
  return fields;
}

}  // namespace

TMediaHeaderCheck::TMediaHeaderCheck() {
  const Zantor::RegistryKey key(kSettingsKey, Zantor::kKeyRead | Zantor::kKeyWow64_64Key);
  key.ReadBool(nullptr, "ReturnAlwaysTrue", return_always_true_, true);
  key.ReadBool(nullptr, "OutputDebugString", output_debug_string_, false);
  if (!return_always_true_) {
    Write(Zantor::Text::Format("CheckMediaHeader override by registry - check media header is active now TID={0}\r\n",
                               Zantor::GetCurrentThreadId()));
  }
}

TMediaHeaderCheck::TMediaHeaderCheck(bool return_always_true, bool output_debug_string)
    : return_always_true_(return_always_true), output_debug_string_(output_debug_string) {}

// The result is what CheckMediaHeader returns, so true means the frame passes despite the failed
// check.
bool TMediaHeaderCheck::Refuse(const char* reason) const {
  if (!return_always_true_) return false;
  Write(Zantor::Text::Format("CheckMediaHeader returns true TID={0} : info: {1}\r\n", Zantor::GetCurrentThreadId(),
                             reason));
  return true;
}

bool TMediaHeaderCheck::CheckMediaHeader(uint32_t data_size, const uint8_t* data, const TMediaBlockHeader* block,
                                         const uint8_t* frame_header) {
  if (block == nullptr) return Refuse("mediaHdr=0");
  // Other kinds of block pass before the data check, so they may come without data.
  if (block->kind != kBlockMediaFrame) return true;
  if (data_size == 0 || data == nullptr) return Refuse("data=0|dataSize=0");
  // A missing frame header gives all zeros, which the next line refuses as a missing size.
  const FrameFields frame = frame_header ? ReadFrameFields(*block, frame_header) : FrameFields{};
  if (frame.width == 0 || frame.height == 0) return Refuse("size=0");
  // Placed after the data and size checks, so those hold for media frames of all types and only
  // the comparison with the I-frame is limited to the checked ones.
  if (!IsCheckedMediaType(block->mediaType)) return true;
  const uint32_t tid = Zantor::GetCurrentThreadId();
  // An I-frame is accepted without comparison, which lets a stream change its picture size at this
  // point.
  if (frame.frameType == kFrameIntra) {
    last_width_ = frame.width;
    last_height_ = frame.height;
    last_picture_flag_ = frame.pictureFlag;
    last_time_stamp_ = frame.timeStamp;
    return true;
  }
  // Both sizes are 0 until the first I-frame, and then there is nothing to compare with.
  if ((last_width_ != 0 || last_height_ != 0) &&
      (frame.width != last_width_ || frame.height != last_height_ || frame.pictureFlag != last_picture_flag_)) {
    Write(Zantor::Text::Format("ERROR: Wrong image ImageParams {0}x{1} != {2}x{3} tid: {4}", frame.width, frame.height,
                               last_width_, last_height_, tid));
    return Refuse("imageParams don't match");
  }
  if (last_time_stamp_ == 0) {
    // Handed out all the same; the text is the system's own.
    Write(Zantor::Text::Format("Waiting for first I frame tid: {0} - dropping frames\r\n", tid));
    return true;
  }
  if (frame.distance == 0) return true;
  // The distance counts from the I-frame, not from the previous frame. After an I-frame at 1000, a
  // frame with distance 40 must carry 1040 and one with distance 80 must carry 1080; a distance of
  // 0 skips the test.
  if (frame.timeStamp == last_time_stamp_ + frame.distance) return true;
  if (output_debug_string_) {
    Write(Zantor::Text::Format("ERROR: Invalid time stamp - P frame does not match: difference = {0} should be {1} "
                               "tid: {2}\r\n",
                               int64_t(frame.timeStamp - last_time_stamp_), frame.distance, tid));
  }
  return Refuse("timeStamp does not match");
}

}  // namespace MRVLiveStream
