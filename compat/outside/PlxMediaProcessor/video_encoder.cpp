// Stand-in of the media processor's video encoder: every codec writes the
// small container of pmpv_format.h through the settings' callbacks.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "control_file.h"
#include "platform/dbi/media/media_processor_calls.h"
#include "pmpv_format.h"

#define PLXMEDIA_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kBadArgument = 1;
constexpr int32_t kWriteFailed = 2;

struct Encoder {
  const TVideoEncoderSettings* settings;  // lives as long as the encoder
  uint32_t frames = 0;
};

class Record {
 public:
  explicit Record(const char (&tag)[4]) { Put(tag, 4); }
  template <class T>
  Record& Add(T value) {
    static_assert(std::is_arithmetic_v<T>);
    Put(&value, sizeof value);  // x86-64 is little-endian
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  void Put(const void* data, size_t length) { bytes_.append(static_cast<const char*>(data), length); }
  std::string bytes_;
};

std::string Hex(const void* data, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<const uint8_t*>(data)[i];
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// A write the export file cannot carry out: the bytes lie in memory that
// cannot be read.
uint32_t FailingWrite(const TVideoEncoderSettings& settings, uint32_t length) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t mapped = (length + page - 1) / page * page;
  void* unreadable = mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (unreadable == MAP_FAILED) return 0;
  const uint32_t written = settings.WriteCallback(settings.CallbackContext, unreadable, length);
  munmap(unreadable, mapped);
  return written;
}

int32_t Emit(const TVideoEncoderSettings& settings, const Record& record) {
  const auto length = static_cast<uint32_t>(record.Bytes().size());
  const uint32_t written = plxmedia::TakeWriteFailureRequest()
                               ? FailingWrite(settings, length)
                               : settings.WriteCallback(settings.CallbackContext, record.Bytes().data(), length);
  return written == length ? kOk : kWriteFailed;
}

uint32_t PlanesCrc(const TVideoEncoderFrame& frame, uint32_t width, uint32_t height) {
  const size_t luma = size_t{width} * height;
  const size_t chroma = size_t{(width + 1) / 2} * ((height + 1) / 2);
  uLong crc = crc32_z(0L, Z_NULL, 0);
  crc = crc32_z(crc, static_cast<const Bytef*>(frame.Plane0), luma);
  crc = crc32_z(crc, static_cast<const Bytef*>(frame.Plane1), chroma);
  crc = crc32_z(crc, static_cast<const Bytef*>(frame.Plane2), chroma);
  return static_cast<uint32_t>(crc);
}

}  // namespace

PLXMEDIA_API int32_t VidEncCreate(void** encoder, const TVideoEncoderSettings* settings) {
  if (encoder == nullptr) return kBadArgument;
  *encoder = nullptr;
  if (settings == nullptr || settings->Size != sizeof(TVideoEncoderSettings) || settings->WriteCallback == nullptr)
    return kBadArgument;
  plxmedia::AppendControlLine("settings " + Hex(settings, sizeof *settings));
  auto* created = new Encoder{settings};
  *encoder = created;
  return Emit(*settings, Record(plxmedia::pmpv::kHeaderTag)
                             .Add(settings->Codec)
                             .Add(settings->Width)
                             .Add(settings->Height)
                             .Add(settings->FrameRate));
}

PLXMEDIA_API int32_t VidEncEncodeFrameEx(void* encoder, const TVideoEncoderFrame* frame, int64_t* counter,
                                         double* frameDuration) {
  auto* self = static_cast<Encoder*>(encoder);
  if (self == nullptr || frame == nullptr || frame->Size != sizeof(TVideoEncoderFrame) || frame->Plane0 == nullptr ||
      frame->Plane1 == nullptr || frame->Plane2 == nullptr)
    return kBadArgument;
  const TVideoEncoderSettings& settings = *self->settings;
  const int32_t result = Emit(settings, Record(plxmedia::pmpv::kFrameTag)
                                            .Add(frame->Time)
                                            .Add(frame->NextTime)
                                            .Add(PlanesCrc(*frame, settings.Width, settings.Height)));
  if (result == kOk) ++self->frames;
  if (counter != nullptr) *counter = self->frames;
  if (frameDuration != nullptr) *frameDuration = settings.FrameRate > 0 ? 1000.0 / settings.FrameRate : 0.0;
  return result;
}

PLXMEDIA_API int32_t VidEncFlush(void* encoder) {
  auto* self = static_cast<Encoder*>(encoder);
  if (self == nullptr) return kBadArgument;
  return Emit(*self->settings, Record(plxmedia::pmpv::kEndTag).Add(self->frames));
}

PLXMEDIA_API int32_t VidEncDestroy(void* encoder) {
  delete static_cast<Encoder*>(encoder);
  return kOk;
}

static_assert(std::is_same_v<decltype(&VidEncCreate), VidEncCreateCall>);
static_assert(std::is_same_v<decltype(&VidEncEncodeFrameEx), VidEncEncodeFrameExCall>);
static_assert(std::is_same_v<decltype(&VidEncFlush), VidEncFlushCall>);
static_assert(std::is_same_v<decltype(&VidEncDestroy), VidEncDestroyCall>);
