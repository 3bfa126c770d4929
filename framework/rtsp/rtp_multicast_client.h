#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compat/wait.h"
#include "framework/base/buffer.h"
#include "framework/base/exception.h"
#include "framework/base/multiple_event.h"
#include "framework/base/rtp_sample.h"
#include "framework/rtsp/rtsp_client.h"

// The receive side of a multicast stream on the RTSP client: every frame is
// laid out as a media sample (framework/base/rtp_sample.h) behind what the
// derived class puts at its front, and the last completed one is kept for
// the thread that drives the client's sockets.

// A video picture that could not be parsed while strict parsing is on.
class RTPMulticastClientParserError : public Zantor::ZantorException {
 public:
  RTPMulticastClientParserError() : ZantorException("", 0, 0) {}
};

struct RTPReceptionParameters {
  // The CCTV flag: codec 9 instead of 8 for video pictures.
  bool alternative_codec = false;
  // The video text, the audio text and the session description.
  std::string texts[3];
};

class RTPMulticastClient : public Zantor::RtspClient {
 public:
  using EventList = Zantor::MultipleWaitable;

  // A completed frame: its buffer, where its sample header lies and the size
  // of the sub-header behind it.
  struct Frame {
    Zantor::Buffer::PtrType buffer;
    int32_t headerOffset = -1;
    uint32_t subHeaderSize = 0;
    int32_t kind = 0;
  };

  RTPMulticastClient();

  // Keeps the codec choice, opens the multicast reception and gives the events to wait on.
  EventList OpenReception(const RTPReceptionParameters& parameters);

  // Reserves the sample header and the sub-header of the media type.
  virtual void PrepareSampleBuffer(Zantor::Buffer& buffer, uint32_t media_type);
  // Fills the headers once the payload is complete; "invalid pointer request"
  // when the buffer ends inside the headers. Before any header was reserved a
  // completion marks the start of the buffer.
  virtual void CompleteSample(Zantor::Buffer& buffer, uint32_t media_type, uint32_t stream_value);

  void SetStrictParse(bool strict) { strict_parse_ = strict; }
  bool AlternativeCodec() const { return alternative_codec_; }
  // The current frame's sample header; -1 at construction and for a frame without one.
  int32_t HeaderOffset() const { return header_offset_; }

  // Moves the pending frame out; false when none is pending.
  bool TakePendingFrame(Frame& frame);
  // Frames completed while another was still pending, which they replaced.
  uint64_t ReplacedFrames() const { return replaced_frames_; }

  // Steps are not reported further.
  void OnStep(const Zantor::Buffer::PtrType& buffer, Zantor::RtspStep step, int32_t timestamp) override;
  // PrepareSampleBuffer with the step as media type.
  void OnFrameBegin(const Zantor::Buffer::PtrType& buffer, Zantor::RtspStep step) override;
  // CompleteSample with the time stamp as stream value; pictures (13, 14, 15)
  // and audio (17, 18, 26 to 33) become the pending frame.
  void OnFrameComplete(const Zantor::Buffer::PtrType& buffer, Zantor::RtspStep step, int32_t timestamp) override;

 protected:
  // The video picture parser; fills the sample header and the 56-byte sub-header.
  virtual bool ParseVideoPicture(const uint8_t* payload, uint32_t size, uint32_t stream_value,
                                 uint8_t* sample_header, uint8_t* video_sub_header);
  // The stream parameters of the texts (SetStreamParameter with the video and
  // audio texts as SETUP answers), then the media sockets; their events.
  virtual std::vector<compat::Waitable> OpenMulticastReception(const std::string& video, const std::string& audio,
                                                               const std::string& session_description);
  // A derived class's preparation, before the headers are reserved.
  virtual void PrepareDerivedSampleBuffer(Zantor::Buffer& buffer, uint32_t media_type);

 private:
  bool strict_parse_ = false;
  bool alternative_codec_ = false;
  int32_t header_offset_ = -1;
  Frame pending_;
  uint64_t replaced_frames_ = 0;
};
