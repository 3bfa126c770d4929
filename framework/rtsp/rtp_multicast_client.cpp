#include "framework/rtsp/rtp_multicast_client.h"

#include <cstring>

namespace {

constexpr uint32_t kVideoSubHeaderSize = 56;
constexpr uint32_t kJpegSubHeaderSize = 40;

void Put64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = uint8_t(value >> (8 * i));
}

// Frames handed on: pictures and audio of 8 and of 2 to 5 bits per sample.
bool IsKeptKind(int32_t kind) {
  return kind == 13 || kind == 14 || kind == 15 || IsAudioSample(uint32_t(kind));
}

}  // namespace

RTPMulticastClient::RTPMulticastClient() = default;

RTPMulticastClient::EventList RTPMulticastClient::OpenReception(const RTPReceptionParameters& parameters) {
  alternative_codec_ = parameters.alternative_codec;
  EventList events;
  for (const compat::Waitable& item :
       OpenMulticastReception(parameters.texts[0], parameters.texts[1], parameters.texts[2])) {
    events.Add(item);
  }
  return events;
}

void RTPMulticastClient::PrepareSampleBuffer(Zantor::Buffer& buffer, uint32_t media_type) {
  const uint32_t sub_header = SampleSubHeaderSize(media_type);
  if (sub_header == 0) return;
  PrepareDerivedSampleBuffer(buffer, media_type);
  header_offset_ = int32_t(buffer.Reserve(kMediaSampleHeaderSize + sub_header));
  std::memset(buffer.Data() + header_offset_, 0, kMediaSampleHeaderSize + sub_header);
}

void RTPMulticastClient::CompleteSample(Zantor::Buffer& buffer, uint32_t media_type, uint32_t stream_value) {
  const uint32_t size = buffer.DataSize();
  const uint32_t sub_header_size = SampleSubHeaderSize(media_type);
  const uint32_t offset = header_offset_ < 0 ? 0 : uint32_t(header_offset_);
  // The headers must lie inside the data (the flags word at least).
  const uint64_t headers_end = uint64_t(offset) + (sub_header_size ? kMediaSampleHeaderSize + sub_header_size : 8);
  if (headers_end > size) Zantor::ThrowBufferException("invalid pointer request");
  uint8_t* header = buffer.Data() + offset;
  uint8_t* sub_header = header + kMediaSampleHeaderSize;
  const uint32_t sample_size = size - offset;

  if (media_type == 13 || media_type == 14) {
    const uint32_t headers = kMediaSampleHeaderSize + kVideoSubHeaderSize;
    if (!ParseVideoPicture(header + headers, sample_size - headers, stream_value, header, sub_header) &&
        strict_parse_) {
      throw RTPMulticastClientParserError();
    }
    header[9] = alternative_codec_ ? 9 : 8;
  } else if (media_type == 15) {
    const uint32_t headers = kMediaSampleHeaderSize + kJpegSubHeaderSize;
    ParseJpegHeader(header + headers, sample_size - headers, header, sub_header);
    Put64(sub_header, stream_value);
  } else if (IsAudioSample(media_type)) {
    FillAudioSampleHeaders(header, media_type, sample_size, stream_value);
  }
  header[4] |= kSampleCompleteFlag;
}

bool RTPMulticastClient::TakePendingFrame(Frame& frame) {
  if (!pending_.buffer) return false;
  frame = std::move(pending_);
  pending_ = Frame();
  return true;
}

void RTPMulticastClient::OnStep(const Zantor::Buffer::PtrType&, Zantor::RtspStep, int32_t) {}

void RTPMulticastClient::OnFrameBegin(const Zantor::Buffer::PtrType& buffer, Zantor::RtspStep step) {
  header_offset_ = -1;
  if (buffer) PrepareSampleBuffer(*buffer, uint32_t(step));
}

void RTPMulticastClient::OnFrameComplete(const Zantor::Buffer::PtrType& buffer, Zantor::RtspStep step,
                                         int32_t timestamp) {
  // A frame that began without a header of its own is not a sample.
  if (!buffer || header_offset_ < 0) return;
  const int32_t kind = int32_t(step);
  CompleteSample(*buffer, uint32_t(kind), uint32_t(timestamp));
  if (!IsKeptKind(kind)) return;
  if (pending_.buffer) ++replaced_frames_;
  pending_ = Frame{buffer, header_offset_, SampleSubHeaderSize(uint32_t(kind)), kind};
}

bool RTPMulticastClient::ParseVideoPicture(const uint8_t*, uint32_t, uint32_t, uint8_t*, uint8_t*) {
  return false;
}

std::vector<compat::Waitable> RTPMulticastClient::OpenMulticastReception(const std::string& video,
                                                                         const std::string& audio,
                                                                         const std::string& session_description) {
  settings.transport = Zantor::RtspTransport::ParametersMulticast;
  settings.noAudio = audio.empty();
  SetStreamParameter(video, audio, session_description);
  return OpenMediaSockets();
}

void RTPMulticastClient::PrepareDerivedSampleBuffer(Zantor::Buffer&, uint32_t) {}
