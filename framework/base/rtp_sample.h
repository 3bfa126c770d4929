#pragma once

#include <cstdint>
#include <string>

#include "framework/base/exception.h"

// Media samples of the RTP multicast client (framework/rtsp/rtp_multicast_client.h). A sample buffer holds, from the
// current header offset, the 24-byte sample header (little-endian):
//   0 uint32 reserved, 4 uint32 flags (4: complete), 8 kind (0 picture,
//   1 audio), 9 codec, 10 uint16 header size, 12 uint32 sample size,
//   16 8 bytes time of arrival (UTC milliseconds in the low 48 bits, bias)
// then the sub-header of the media type, then the payload.

inline constexpr uint32_t kMediaSampleHeaderSize = 24;
inline constexpr uint32_t kSampleCompleteFlag = 4;

// Sub-header bytes reserved for a media type (0: nothing reserved).
uint32_t SampleSubHeaderSize(uint32_t media_type);
// Samples of an audio sample of the given total size (0 below the 56 header bytes).
uint32_t AudioSampleCount(uint32_t media_type, uint32_t sample_size);

// Fills the sample header and the 40-byte JPEG sub-header from the picture's
// SOF0 segment; false for a picture it cannot read (the headers keep what was read).
bool ParseJpegHeader(const uint8_t* payload, uint32_t size, uint8_t* sample_header, uint8_t* jpeg_sub_header);

namespace Plx {
// A malformed JPEG marker or segment; caught inside the parser.
class JpegParseException : public Zantor::ZantorException {
 public:
  explicit JpegParseException(const std::string& message) : ZantorException(message, 0, 0) {}
};
}  // namespace Plx

// The current date and time (UTC milliseconds in the low 48 bits, the bias
// above) at offset 16 of a sample header.
void PutSampleArrivalTime(uint8_t* sample_header);
// Zeroes the sample header and the 32-byte audio sub-header of an audio
// sample of the given media type and total size and fills them.
void FillAudioSampleHeaders(uint8_t* sample_header, uint32_t media_type, uint32_t sample_size,
                            uint32_t stream_value);
// True for the audio media types 17, 18 and 26 to 33.
bool IsAudioSample(uint32_t media_type);
