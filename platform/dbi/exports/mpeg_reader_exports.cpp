// The video export reader exports: the media processor checks an export file.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/exception.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/exports/string_callback.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/media/mpeg_reader_stream.h"

namespace {

using ReaderPointer = Zantor::ReferencePointer<CMpegReaderStream>;

ReaderPointer FindReader(uint32_t handle) {
  return MpegReaderHandles().FindAs<CMpegReaderStream>(handle);
}

uint32_t AddReader(CMpegReaderStream* created) {
  const ReaderPointer stream(created);
  return MpegReaderHandles().Add(stream);
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxMpegReader_OpenByFileName(uint32_t* handle, const char16_t* fileName) {
  return ExportGuard("PlxMpegReader_OpenByFileName", handle, [&] {
    RequireOutHandle(handle, "PlxMpegReader_OpenByFileName");
    const std::u16string name = fileName != nullptr ? std::u16string(fileName) : std::u16string();
    return AddReader(new CMpegReaderStream(name));
  });
}

PLXDBI_API bool PlxMpegReader_OpenByHandle(uint32_t* handle, int32_t fileHandle) {
  return ExportGuard("PlxMpegReader_OpenByHandle", handle, [&] {
    RequireOutHandle(handle, "PlxMpegReader_OpenByHandle");
    RequireOpenDescriptor(fileHandle, "PlxMpegReader_OpenByHandle");
    return AddReader(new CMpegReaderStream(fileHandle));
  });
}

PLXDBI_API bool PlxMpegReader_Destroy(uint32_t handle) {
  return ExportGuard("PlxMpegReader_Destroy", [&] { MpegReaderHandles().Remove(handle); });
}

PLXDBI_API bool PlxMpegReader_GetSequenceInformation(uint32_t handle, TPlxDBIStringCallbackA callback, void* user) {
  return ExportGuard("PlxMpegReader_GetSequenceInformation", [&] {
    FindReader(handle)->GetSequenceInformation([&](std::string_view text) {
      if (callback != nullptr && user != nullptr) DeliverString(callback, user, std::string(text));
    });
  });
}

PLXDBI_API bool PlxMpegReader_GetSequenceInformationW(uint32_t handle, TPlxDBIStringCallbackW callback, void* user) {
  return ExportGuard("PlxMpegReader_GetSequenceInformationW", [&] {
    FindReader(handle)->GetSequenceInformationW([&](std::u16string_view text) {
      if (callback != nullptr && user != nullptr) DeliverString(callback, user, std::u16string(text));
    });
  });
}

PLXDBI_API bool PlxMpegReader_AuthenticateSequence(uint32_t handle, int32_t* result,
                                                   const TMpegReaderAuthenticateParams* params) {
  return ExportGuard("PlxMpegReader_AuthenticateSequence", [&] {
    if (result == nullptr) Zantor::ThrowInvalidParameter("Result", "PlxMpegReader_AuthenticateSequence");
    if (params == nullptr) Zantor::ThrowInvalidParameter("Params", "PlxMpegReader_AuthenticateSequence");
    const ReaderPointer stream = FindReader(handle);
    *result = stream->AuthenticateSequence(params->Options, params->ProgressCallback, params->ProgressUser);
  });
}

}  // extern "C"
