#include "framework/rtsp/rtsp_client.h"

#include <charconv>
#include <utility>

#include "framework/base/timer.h"
#include "framework/rtsp/pooled_buffer.h"

namespace Zantor {

void RtspClient::MediaDescription::Reset() {
  const uint16_t video_sdp_port = videoSdpPort;
  const uint16_t audio_sdp_port = audioSdpPort;
  *this = MediaDescription();
  videoSdpPort = video_sdp_port;
  audioSdpPort = audio_sdp_port;
}

RtspClient::RtspClient(const std::string& thread_name, RtspClock clock)
    : Thread(thread_name),
      stepStatistics(clock),
      clock_(clock ? std::move(clock) : RtspClock(&TZantorTimer::GetCurrentTimer)) {
  lastPictureTime = clock_();
  lastSequenceErrorLogTime = clock_();
  lastDoublePacketLogTime = clock_();
  lastMalformedLogTime = clock_();
  videoFrame = NewPooledBuffer(kFrameCapacity);
  heldIntraFrame = NewPooledBuffer(kFrameCapacity);
  emptyBuffer = NewPooledBuffer(1);
}

RtspClient::~RtspClient() = default;

void RtspClient::OnFrameBegin(const Buffer::PtrType& /*buffer*/, RtspStep /*step*/) {}

void RtspClient::OnFrameComplete(const Buffer::PtrType& /*buffer*/, RtspStep /*step*/, int32_t /*timestamp*/) {}

bool RtspClient::IsPictureStep(int32_t step) {
  return (step >= 13 && step <= 16) || step == 35 || step == 36 || (step >= 40 && step <= 43) ||
         (step >= 51 && step <= 54);
}

std::string RtspClient::NextCSeq() {
  cseq = static_cast<int32_t>(static_cast<uint32_t>(cseq) + 1);
  char text[16];
  const auto [end, error] = std::to_chars(text, text + sizeof text, cseq);
  return error == std::errc() ? std::string(text, end) : std::string("0");
}

}  // namespace Zantor
