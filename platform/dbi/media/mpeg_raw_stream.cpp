#include "platform/dbi/media/mpeg_raw_stream.h"

#include <algorithm>

#include "framework/base/exception.h"
#include "platform/dbi/media/mpeg_export_stream.h"

void CMpegRawStream::Writer::Write(const void* data, size_t length) {
  output_.WriteOut(data, length);
}

void CMpegRawStream::Writer::SetPosition(int64_t offset) {
  output_.SeekOut(static_cast<uint64_t>(offset));
}

CMpegRawStream::CMpegRawStream(CMpegExportStream& output, const TMpegExportSequenceParams& params)
    : writer_(output) {
  frame_.oneField = params.Height <= 288 ? 1 : 0;
  frame_.is60Hz = params.Height == 480 || params.Height == 240 ? 1 : 0;
  frame_.noGapFill = 1;
  frame_.encoderFlag = params.EncoderFlag;
  frame_.width = static_cast<int32_t>(params.Width);
  frame_.height = static_cast<int32_t>(params.Height);
  frame_.quantiserScale = static_cast<int32_t>(std::clamp<int64_t>(112 - int64_t{params.Quality}, 1, 112));
  frame_.sign = params.Authenticity;
  if (params.UserText != nullptr) {
    user_text_ = params.UserText;
    frame_.streamText = user_text_.c_str();
  }
}

CMpegRawStream::~CMpegRawStream() {
  CloseDroppingErrors("CMpegRawStream");
}

int32_t CMpegRawStream::RepeatCount(int64_t time, int64_t next_time, bool ntsc) {
  if (next_time <= time) return 1;
  // The difference of two int64 values fits in uint64 when it is positive.
  const double span = static_cast<double>(static_cast<uint64_t>(next_time) - static_cast<uint64_t>(time));
  const double period = ntsc ? kNtscFramePeriod : kPalFramePeriod;
  return static_cast<int32_t>(std::min(30000.0, span) / period + 0.5);
}

int32_t CMpegRawStream::FrameKind(uint32_t image_kind) {
  switch (image_kind) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    default: return 0;
  }
}

int64_t CMpegRawStream::PutImage(const TMpegExportImageParams& image) {
  const int32_t kind = FrameKind(image.ImageKind);
  // The writer reads whole planes of a raw picture and DataSize bytes of the others.
  if (image.Plane0 == nullptr && (kind == 0 || image.DataSize > 0))
    Zantor::ThrowInvalidParameter("Plane0", "CMpegRawStream::PutImage");
  if (kind == 0 && (image.Plane1 == nullptr || image.Plane2 == nullptr))
    Zantor::ThrowInvalidParameter(image.Plane1 == nullptr ? "Plane1" : "Plane2", "CMpegRawStream::PutImage");
  frame_.y = static_cast<const uint8_t*>(image.Plane0);
  frame_.cb = static_cast<const uint8_t*>(image.Plane1);
  frame_.cr = static_cast<const uint8_t*>(image.Plane2);
  frame_.dataLength = image.DataSize;
  frame_.pictureValue = image.PictureValue;
  frame_.kind = kind;
  const int32_t repeat = RepeatCount(image.Time, image.NextTime, frame_.is60Hz != 0);
  frame_.pictureCount = repeat;
  frame_.time = image.Time;
  writer_.WriteFrame(frame_);
  counter_ += repeat;
  return counter_;
}

double CMpegRawStream::FrameDuration() const {
  return frame_.is60Hz != 0 ? kNtscFramePeriod : kPalFramePeriod;
}

void CMpegRawStream::Close() {
  if (closed_) return;
  closed_ = true;
  writer_.Finish();
}
