#include <string>

#include "framework/rtsp/pooled_buffer.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

constexpr uint8_t kMpegSequenceEnd[] = {0x00, 0x00, 0x01, 0xB7};

bool IsVideoFrameStep(int32_t step) {
  return step == 13 || step == 14 || step == 15 || step == 35 || step == 36 || step == 45 || step == 47 ||
         step == 51 || step == 52;
}

}  // namespace

bool RtspClient::IsAudioFrameStep(int32_t step) {
  return step == 17 || step == 18 || (step >= 26 && step <= 33) || (step >= 37 && step <= 39) || step == 48 ||
         (step >= 56 && step <= 67);
}

Buffer::PtrType* RtspClient::FrameBufferOfStep() {
  const auto step = static_cast<int32_t>(frameStep);
  if (IsVideoFrameStep(step)) return &videoFrame;
  if (IsAudioFrameStep(step)) {
    if (!audioFrame) audioFrame = NewPooledBuffer(kFrameCapacity);
    return &audioFrame;
  }
  return nullptr;
}

void RtspClient::AppendToFrame(const void* data, size_t length) {
  Buffer::PtrType* frame = FrameBufferOfStep();
  if (!frame) return;
  if (frame == &videoFrame && videoFrame->DataSize() + length > kMaxFrameSize) {
    rtspLog.WriteLine("Frame too large, dropped: " + std::to_string(videoFrame->DataSize() + length), false);
    videoFrame->Clear();
    frameStart = false;
    return;
  }
  if ((*frame)->DataSize() == 0) OnFrameBegin(*frame, frameStep);
  (*frame)->Append(data, length);
}

uint32_t RtspClient::ReserveInVideoFrame(uint32_t count) {
  if (videoFrame->DataSize() == 0) OnFrameBegin(videoFrame, frameStep);
  return videoFrame->Reserve(count);
}

void RtspClient::ReportStepQuietly(const Buffer::PtrType& buffer, RtspStep step, int32_t timestamp) {
  try {
    ReportStep(buffer, step, timestamp);
  } catch (...) {
    // The owner's failure must not stop the stream.
  }
}

void RtspClient::CompleteFrame(const Buffer::PtrType& frame, RtspStep step, int32_t timestamp, bool report) {
  try {
    OnFrameComplete(frame, step, timestamp);
  } catch (...) {
    // As above.
  }
  if (report) ReportStepQuietly(frame, step, timestamp);
}

void RtspClient::FlushFrame(bool marker, int32_t timestamp) {
  if (!marker || videoFrame->DataSize() == 0) return;
  if (!frameStart) {
    videoFrame->Clear();
    media.pictureCounter = 0;
    return;
  }
  if (timestamp == 0) {
    timestamp = 1;
    rtspLog.WriteLine("Timestamp was Zero: 0. Will be forwarded as: 1", true);
  }
  const RtspStep step = frameStep;
  if (step != RtspStep::PictureMpeg4cctvI && step != RtspStep::PictureMpeg4cctvB) {
    CompleteFrame(videoFrame, step, timestamp, true);
  } else {
    videoFrame->Append(kMpegSequenceEnd, sizeof kMpegSequenceEnd);
    if (step == RtspStep::PictureMpeg4cctvB) {
      CompleteFrame(videoFrame, step, timestamp, true);
    } else if (heldIntraFrame->DataSize() == 0) {
      // The first I picture goes out at once; "s" marks that it did.
      heldIntraDamaged = frameDamaged;
      heldIntraFrame->AppendUInt8('s');
      CompleteFrame(videoFrame, step, timestamp, true);
    } else {
      // Each later I picture is reported when the next one is complete.
      const bool damaged = frameDamaged;
      if (heldIntraFrame->DataSize() > 1) {
        frameDamaged = heldIntraDamaged;
        ReportStepQuietly(heldIntraFrame, step, timestamp);
        frameDamaged = damaged;
        // The owner may keep the reported picture: it is not written again.
        heldIntraFrame = NewPooledBuffer(kFrameCapacity);
      }
      heldIntraDamaged = damaged;
      CompleteFrame(videoFrame, step, timestamp, false);
      heldIntraFrame->Clear();
      heldIntraFrame->Append(videoFrame->Data(), videoFrame->DataSize());
    }
  }
  lastPictureTime = clock_();
  videoFrame = NewPooledBuffer(kFrameCapacity);
  media.pictureCounter = 0;
}

void RtspClient::DeliverSei(const void* data, size_t length, int32_t timestamp) {
  Buffer::PtrType unit = NewPooledBuffer(kFrameCapacity);
  unit->Append(startCode.data(), startCode.size());
  unit->Append(data, length);
  ReportStep(unit, RtspStep::SEIPacket, timestamp);
}

}  // namespace Zantor
