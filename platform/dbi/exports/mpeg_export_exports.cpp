// The video export exports: an export file written picture by picture.
#include <cstdint>
#include <string>

#include "framework/base/exception.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/media/mpeg_export_stream.h"

namespace {

using ExportPointer = Zantor::ReferencePointer<CMpegExportStream>;

ExportPointer FindExport(uint32_t handle) {
  return MpegExportHandles().FindAs<CMpegExportStream>(handle);
}

uint32_t AddExport(CMpegExportStream* created) {
  const ExportPointer stream(created);
  return MpegExportHandles().Add(stream);
}

[[noreturn]] void RaiseText(const std::string& text) {
  throw Zantor::ZantorException(text, 0, 0);
}

// The image record's size, then the sequence, as both PutImage exports check them.
void CheckImage(const char* export_name, const TMpegExportImageParams* image) {
  if (image == nullptr || image->Size < sizeof(TMpegExportImageParams))
    RaiseText(std::string(export_name) + ": Invalid structure size of TMpegExportImageParams.");
}

CMpegExportStream::PictureResult WritePicture(const char* export_name, const ExportPointer& stream,
                                              const TMpegExportImageParams& image) {
  if (!stream->SequenceRunning()) RaiseText(std::string(export_name) + ": No sequence started.");
  return stream->PutImage(image);
}

// counter x frame duration, truncated; values outside uint64 are taken into it.
uint64_t TruncatedDuration(int64_t counter, double frame_duration) {
  const double duration = static_cast<double>(counter) * frame_duration;
  if (!(duration > 0)) return 0;
  if (duration >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(duration);
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxMpegExport_CreateByFileName(uint32_t* handle, const char16_t* fileName,
                                               uint32_t flagsAndAttributes) {
  return ExportGuard("PlxMpegExport_CreateByFileName", handle, [&] {
    RequireOutHandle(handle, "PlxMpegExport_CreateByFileName");
    const std::u16string name = fileName != nullptr ? std::u16string(fileName) : std::u16string();
    return AddExport(new CMpegExportStream(name, flagsAndAttributes));
  });
}

PLXDBI_API bool PlxMpegExport_CreateByHandle(uint32_t* handle, int32_t fileHandle) {
  return ExportGuard("PlxMpegExport_CreateByHandle", handle, [&] {
    RequireOutHandle(handle, "PlxMpegExport_CreateByHandle");
    RequireOpenDescriptor(fileHandle, "PlxMpegExport_CreateByHandle");
    return AddExport(new CMpegExportStream(fileHandle));
  });
}

PLXDBI_API bool PlxMpegExport_Destroy(uint32_t handle) {
  return ExportGuard("PlxMpegExport_Destroy", [&] { MpegExportHandles().Remove(handle); });
}

PLXDBI_API bool PlxMpegExport_StartSequence(uint32_t handle, const TMpegExportSequenceParams* params) {
  return ExportGuard("PlxMpegExport_StartSequence", [&] {
    if (params == nullptr || params->Size < sizeof(TMpegExportSequenceParams))
      RaiseText("PlxMpegExport_StartSequence: Invalid structure size of TMpegExportSequenceParams.");
    FindExport(handle)->StartSequence(*params);
  });
}

PLXDBI_API bool PlxMpegExport_StopSequence(uint32_t handle) {
  return ExportGuard("PlxMpegExport_StopSequence", [&] { FindExport(handle)->StopSequence(); });
}

PLXDBI_API bool PlxMpegExport_PutImage(uint32_t handle, int64_t* fileSize, const TMpegExportImageParams* image) {
  return ExportGuard("PlxMpegExport_PutImage", [&] {
    CheckImage("PlxMpegExport_PutImage", image);
    const ExportPointer stream = FindExport(handle);
    WritePicture("PlxMpegExport_PutImage", stream, *image);
    const auto size = static_cast<int64_t>(stream->Size());
    if (fileSize != nullptr) *fileSize = size;
  });
}

PLXDBI_API bool PlxMpegExport_PutImageEx(uint32_t handle, TMpegExportInfo* info,
                                         const TMpegExportImageParams* image) {
  return ExportGuard("PlxMpegExport_PutImageEx", [&] {
    CheckImage("PlxMpegExport_PutImageEx", image);
    if (info == nullptr || info->Size < sizeof(TMpegExportInfo))
      RaiseText("PlxMpegExport_PutImageEx: Invalid structure size of TMpegExportInfo.");
    const ExportPointer stream = FindExport(handle);
    const CMpegExportStream::PictureResult result = WritePicture("PlxMpegExport_PutImageEx", stream, *image);
    info->FileSize = static_cast<int64_t>(stream->Size());
    info->FrameCount = result.counter;
    info->Duration = TruncatedDuration(result.counter, result.frame_duration);
    info->FrameDuration = result.frame_duration;
  });
}

}  // extern "C"
