#include "platform/dbi/media/mpeg_export_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "framework/base/debug_out_settings.h"
#include "framework/base/exception.h"
#include "platform/dbi/media/encoder_wrapper.h"
#include "platform/dbi/media/file_sharing.h"
#include "platform/dbi/media/h264_raw_stream.h"
#include "platform/dbi/media/mpeg_raw_stream.h"

namespace {

// WriteBuffer takes 32-bit counts.
constexpr size_t kLargestWrite = 0x40000000;

// The media processor's codec of an encoder export type.
std::optional<uint32_t> EncoderCodec(uint32_t export_type) {
  switch (export_type) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 4;
    case 5: return 5;
    case 6: return 6;
    default: return std::nullopt;
  }
}

// The raw video stream of a writer export type, or null for other types.
std::unique_ptr<CRawVideoStream> CreateRawVideoStream(uint32_t export_type, CMpegExportStream& output,
                                                      const TMpegExportSequenceParams& params) {
  switch (export_type) {
    case kExportTypeMpeg2: return std::make_unique<CMpegRawStream>(output, params);
    case kExportTypeSigned: return std::make_unique<CH264RawStream>(output, params);
    default: return nullptr;
  }
}

[[noreturn]] void RaiseInvalidExportType() {
  throw Zantor::ZantorException("PlxMpegExport_StartSequence: Invalid parameter.", 0, 0);
}

}  // namespace

void CRawVideoStream::CloseDroppingErrors(const char* stream_name) noexcept {
  try {
    Close();
  } catch (const std::exception& error) {
    try {
      Zantor::OutputDebugText(std::string(stream_name) + ": closing data not written: " + error.what() + "\r\n");
    } catch (...) {
    }
  } catch (...) {
  }
}

CMpegExportStream::CMpegExportStream(const std::u16string& file_name, uint32_t /*flags_and_attributes*/) {
  CreateExclusive(file_name);
}

CMpegExportStream::CMpegExportStream(int descriptor) {
  ExchangeHandle(descriptor);
}

CMpegExportStream::~CMpegExportStream() {
  try {
    StopSequence();
  } catch (const std::exception& error) {
    try {
      Zantor::OutputDebugText(std::string("CMpegExportStream: sequence not finished: ") + error.what() + "\r\n");
    } catch (...) {
    }
  } catch (...) {
  }
}

void CMpegExportStream::CreateExclusive(const std::u16string& file_name) {
  // Opened without truncating, so a file another export holds keeps its bytes.
  SetFileName(file_name);
  const uint32_t error = Open(Zantor::kGenericWrite, 0, Zantor::kOpenAlways, Zantor::kFileAttributeNormal);
  if (error != 0) Zantor::ThrowSystemError(error, kFileOpenErrorText);
  HoldEmptiedOrRefuse(*this);
}

uint32_t CMpegExportStream::Write(const void* buffer, uint32_t count) {
  const int fd = CheckedHandle("Zantor::THugeHandleStream::Write");
  const auto* bytes = static_cast<const char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // errno tells WriteBuffer why
    done += static_cast<uint32_t>(n);
  }
  return done;
}

void CMpegExportStream::WriteOut(const void* data, size_t length) {
  const auto* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const size_t chunk = std::min(length, kLargestWrite);
    errno = 0;
    WriteBuffer(bytes, static_cast<uint32_t>(chunk));
    bytes += chunk;
    length -= chunk;
  }
}

uint64_t CMpegExportStream::SeekOut(uint64_t offset) {
  return Seek(static_cast<int64_t>(offset), Zantor::kSeekBegin);
}

uint64_t CMpegExportStream::TellOut() {
  return Seek(0, Zantor::kSeekCurrent);
}

void CMpegExportStream::StartSequence(const TMpegExportSequenceParams& params) {
  StopSequence();
  if (const std::optional<uint32_t> codec = EncoderCodec(params.ExportType)) {
    encoder_ = std::make_unique<CVideoEncoderWrapper>(*this, params, *codec);
    return;
  }
  raw_stream_ = CreateRawVideoStream(params.ExportType, *this, params);
  if (raw_stream_ == nullptr) RaiseInvalidExportType();
}

void CMpegExportStream::StopSequence() {
  if (encoder_ != nullptr) {
    std::unique_ptr<CVideoEncoderWrapper> encoder = std::move(encoder_);
    encoder->Flush();
    encoder.reset();
    RaiseCallbackError();
  }
  if (raw_stream_ != nullptr) {
    std::unique_ptr<CRawVideoStream> raw_stream = std::move(raw_stream_);
    raw_stream->Close();
  }
}

CMpegExportStream::PictureResult CMpegExportStream::PutImage(const TMpegExportImageParams& image) {
  PictureResult result;
  if (encoder_ != nullptr) {
    encoder_->EncodeFrame(image, result.counter, result.frame_duration);
  } else if (raw_stream_ != nullptr) {
    result.counter = raw_stream_->PutImage(image);
    result.frame_duration = raw_stream_->FrameDuration();
  } else {
    throw Zantor::ZantorException("CMpegExportStream::PutImage: No sequence started.", 0, 0);
  }
  return result;
}
