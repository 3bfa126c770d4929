#include "platform/dbi/media/encoder_wrapper.h"

#include <cstring>

#include "platform/dbi/media/mpeg_export_stream.h"

namespace {

// The record before the sequence's values are copied in.
constexpr TVideoEncoderSettings kDefaultSettings = {
    .Size = sizeof(TVideoEncoderSettings),
    .Reserved0 = 0,
    .Codec = 0,
    .EncoderMode = 1,
    .Width = 720,
    .Height = 576,
    .Quality = 70,
    .EncoderOption = 0,
    .FrameRate = 25.0,
    .EncoderFlag = 0,
    .Authenticity = 1,
    .Reserved1 = {0, 0},
    .Reserved2 = 0,
    .UserText = nullptr,
    .WriteCallback = nullptr,
    .SeekCallback = nullptr,
    .TellCallback = nullptr,
    .CallbackContext = nullptr,
    .SigningKey = nullptr,
};

}  // namespace

uint32_t CVideoEncoderWrapper::WriteCallback(void* context, const void* data, uint32_t length) {
  return GuardCallback<CMpegExportStream, uint32_t>(context, 0, [&](CMpegExportStream& output) {
    output.WriteOut(data, length);
    return length;
  });
}

int64_t CVideoEncoderWrapper::SeekCallback(void* context, uint32_t offset_low, uint32_t offset_high) {
  return GuardCallback<CMpegExportStream, int64_t>(context, -1, [&](CMpegExportStream& output) {
    return static_cast<int64_t>(output.SeekOut(uint64_t{offset_high} << 32 | offset_low));
  });
}

int64_t CVideoEncoderWrapper::TellCallback(void* context) {
  return GuardCallback<CMpegExportStream, int64_t>(context, -1,
                                [](CMpegExportStream& output) { return static_cast<int64_t>(output.TellOut()); });
}

CVideoEncoderWrapper::CVideoEncoderWrapper(CMpegExportStream& output, const TMpegExportSequenceParams& params,
                                           uint32_t codec)
    : calls_(MediaProcessor()), output_(output) {
  settings_ = kDefaultSettings;
  settings_.Codec = codec;
  settings_.EncoderMode = params.EncoderMode;
  settings_.Width = params.Width;
  settings_.Height = params.Height;
  settings_.Quality = params.Quality;
  settings_.EncoderOption = params.EncoderOption;
  settings_.FrameRate = params.FrameRate;
  settings_.EncoderFlag = params.EncoderFlag;
  settings_.Authenticity = params.Authenticity;
  if (params.UserText != nullptr) {
    user_text_ = params.UserText;
    settings_.UserText = user_text_.c_str();
  }
  if (params.SigningKey != nullptr) {
    const auto* key = static_cast<const uint8_t*>(params.SigningKey);
    signing_key_.assign(key, key + kSigningKeySize);
    settings_.SigningKey = signing_key_.data();
  }
  settings_.WriteCallback = &WriteCallback;
  settings_.SeekCallback = &SeekCallback;
  settings_.TellCallback = &TellCallback;
  settings_.CallbackContext = &output_;

  calls_.VidEncCreate(&encoder_, &settings_);
  try {
    output_.RaiseCallbackError();
  } catch (...) {
    Destroy();
    output_.DropCallbackError();  // the header's error is the one reported
    throw;
  }
}

CVideoEncoderWrapper::~CVideoEncoderWrapper() {
  Destroy();
}

void CVideoEncoderWrapper::Destroy() noexcept {
  if (encoder_ != nullptr) calls_.VidEncDestroy(encoder_);
  encoder_ = nullptr;
  if (!signing_key_.empty()) explicit_bzero(signing_key_.data(), signing_key_.size());
}

void CVideoEncoderWrapper::EncodeFrame(const TMpegExportImageParams& image, int64_t& counter,
                                       double& frame_duration) {
  TVideoEncoderFrame frame{};
  frame.Size = sizeof(TVideoEncoderFrame);
  frame.Plane0 = image.Plane0;
  frame.Plane1 = image.Plane1;
  frame.Plane2 = image.Plane2;
  frame.Time = image.Time;
  frame.NextTime = image.NextTime;
  counter = 0;
  frame_duration = 0;
  calls_.VidEncEncodeFrameEx(encoder_, &frame, &counter, &frame_duration);
  output_.RaiseCallbackError();
}

void CVideoEncoderWrapper::Flush() {
  calls_.VidEncFlush(encoder_);
}
