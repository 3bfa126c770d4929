#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/media/media_processor_binding.h"

class CMpegExportStream;

// One encoder of the media processor writing into an export file. The
// settings record (with copies of the user text and signing key) lives as
// long as the encoder. The encoder's results are not looked at; an error of
// its callbacks is raised once its call has returned.
class CVideoEncoderWrapper {
 public:
  // Size of the RSA private key record a sequence may name.
  static constexpr size_t kSigningKeySize = 708;

  // Binds the media processor (raising when it is missing) and creates the
  // encoder; a failed write of the encoder's header destroys it again.
  CVideoEncoderWrapper(CMpegExportStream& output, const TMpegExportSequenceParams& params, uint32_t codec);
  // Destroys the encoder.
  ~CVideoEncoderWrapper();
  CVideoEncoderWrapper(const CVideoEncoderWrapper&) = delete;
  CVideoEncoderWrapper& operator=(const CVideoEncoderWrapper&) = delete;

  void EncodeFrame(const TMpegExportImageParams& image, int64_t& counter, double& frame_duration);
  // Flushes the encoder; a callback error stays kept in the output for the caller.
  void Flush();

  const TVideoEncoderSettings& Settings() const { return settings_; }

  // The callbacks of the settings record, context the export stream.
  static uint32_t WriteCallback(void* context, const void* data, uint32_t length);
  static int64_t SeekCallback(void* context, uint32_t offset_low, uint32_t offset_high);
  static int64_t TellCallback(void* context);

 private:
  void Destroy() noexcept;

  const MediaProcessorCalls& calls_;
  CMpegExportStream& output_;
  std::string user_text_;
  std::vector<uint8_t> signing_key_;
  TVideoEncoderSettings settings_{};
  void* encoder_ = nullptr;
};
