#pragma once

#include <cstdint>
#include <string>

#include "platform/dbi/live/live_records.h"

// The check of every frame a live stream hands out: media frames of the
// checked media types (4, 7, 8, 9) must carry data and a picture size, and a
// P- or B-frame the picture parameters of the last I-frame and its time
// stamp plus the frame's distance. Settings under HKLM
// "SOFTWARE\Quandrel\Plx\Checks\CheckMediaHeader": "ReturnAlwaysTrue"
// (default on: a refusal is only written, the frame still handed out) and
// "OutputDebugString" (default off: the time stamp difference line).

namespace MRVLiveStream {

class TMediaHeaderCheck {
 public:
  // Reads both settings; with "ReturnAlwaysTrue" 0 writes that the check is
  // active.
  TMediaHeaderCheck();
  TMediaHeaderCheck(bool return_always_true, bool output_debug_string);

  // A block's own header is read only as far as the block's total length
  // reaches; fields beyond it read as 0.
  bool CheckMediaHeader(uint32_t data_size, const uint8_t* data, const TMediaBlockHeader* block,
                        const uint8_t* frame_header);

  bool ReturnAlwaysTrue() const { return return_always_true_; }
  bool OutputDebugString() const { return output_debug_string_; }

 private:
  // True with the "returns true" line while ReturnAlwaysTrue is set, else false.
  bool Refuse(const char* reason) const;

  uint32_t last_width_ = 0;
  uint32_t last_height_ = 0;
  uint8_t last_picture_flag_ = 0;
  bool return_always_true_ = true;
  bool output_debug_string_ = false;
  uint64_t last_time_stamp_ = 0;
};

}  // namespace MRVLiveStream
