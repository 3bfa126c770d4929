#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/exception.h"
#include "framework/base/multiple_event.h"

// Media samples of the RTP multicast client. A sample buffer holds, from the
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

// A video picture that could not be parsed while strict parsing is on.
class RTPMulticastClientParserError : public Zantor::ZantorException {
 public:
  RTPMulticastClientParserError() : ZantorException("", 0, 0) {}
};

struct RTPReceptionParameters {
  bool alternative_codec = false;  // codec 9 instead of 8 for video pictures
  std::string texts[3];            // passed on to the multicast reception
};

class RTPMulticastClient {
 public:
  using EventList = Zantor::MultipleEventTemplate<Zantor::InternalMultipleEvents::EventList>;

  virtual ~RTPMulticastClient() = default;

  // Keeps the codec choice, opens the multicast reception and gives the events to wait on.
  EventList OpenReception(const RTPReceptionParameters& parameters);

  // Reserves the sample header and the sub-header of the media type.
  virtual void PrepareSampleBuffer(Zantor::Buffer& buffer, uint32_t media_type);
  // Fills the headers once the payload is complete; "invalid pointer request"
  // when the buffer ends inside the headers.
  virtual void CompleteSample(Zantor::Buffer& buffer, uint32_t media_type, uint32_t stream_value);

  void SetStrictParse(bool strict) { strict_parse_ = strict; }
  bool AlternativeCodec() const { return alternative_codec_; }
  uint32_t HeaderOffset() const { return header_offset_; }

 protected:
  // The live stream's video picture parser; fills the sample header and the 56-byte sub-header.
  virtual bool ParseVideoPicture(const uint8_t* payload, uint32_t size, uint32_t stream_value,
                                 uint8_t* sample_header, uint8_t* video_sub_header);
  // The live stream's multicast reception; the events its receiving thread waits on.
  virtual std::vector<compat::Event*> OpenMulticastReception(const std::string& first, const std::string& second,
                                                             const std::string& third);
  // A derived class's preparation, before the headers are reserved.
  virtual void PrepareDerivedSampleBuffer(Zantor::Buffer& buffer, uint32_t media_type);

 private:
  bool strict_parse_ = false;
  bool alternative_codec_ = false;
  uint32_t header_offset_ = 0;
};
