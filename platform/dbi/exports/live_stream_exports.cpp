// The live stream exports: a stream on a remote server, opened on a channel
// and driven by the flow commands; the stream raises "Invalid client
// instance" for every command while it is not open.
#include <cstdint>
#include <cstring>

#include "compat/event.h"
#include "framework/base/exception.h"
#include "framework/base/reference.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/live/plx_live_stream.h"
#include "platform/dbi/server/plx_server.h"

namespace {

using StreamPointer = Zantor::ReferencePointer<TPlxLiveStream>;

StreamPointer FindStream(uint32_t handle) { return LiveStreamHandles().FindAs<TPlxLiveStream>(handle); }

bool Flow(const char* export_name, uint32_t stream, void (TPlxLiveStream::*operation)()) {
  return ExportGuard(export_name, [&] { (FindStream(stream).Get()->*operation)(); });
}

template <class Record>
Record CopyRecord(const void* source, const char* name, const char* export_name) {
  if (source == nullptr) Zantor::ThrowInvalidParameter(name, export_name);
  Record record;
  std::memcpy(&record, source, sizeof record);
  return record;
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxServer_CreateLiveStream(uint32_t server, uint32_t* stream) {
  return ExportGuard("PlxServer_CreateLiveStream", stream, [&] {
    RequireOutHandle(stream, "PlxServer_CreateLiveStream");
    const auto found = ServerHandles().FindAs<TPlxServer>(server);
    if (found->IsLocalServer()) RaiseNotImplemented("Remote database required.");
    const StreamPointer created(new TPlxLiveStream(found.Get()));
    return LiveStreamHandles().Add(created);
  });
}

PLXDBI_API bool PlxLiveStream_Destroy(uint32_t stream) {
  return ExportGuard("PlxLiveStream_Destroy", [&] { LiveStreamHandles().Remove(stream); });
}

PLXDBI_API bool PlxLiveStream_Open(uint32_t stream, const void* descriptor, int32_t connection_type, int32_t* event,
                                   int32_t* task_value, const void* parameter) {
  return ExportGuard("PlxLiveStream_Open", [&] {
    const auto found = FindStream(stream);
    const auto record = CopyRecord<Plx::TLiveStreamDescriptor>(descriptor, "Descriptor", "PlxLiveStream_Open");
    MRVLiveStream::TStreamParameter given{};
    if (parameter != nullptr) given = CopyRecord<MRVLiveStream::TStreamParameter>(parameter, "Parameter", "PlxLiveStream_Open");
    compat::Event* opened = nullptr;
    uint32_t value = 0;
    found->Open(record, connection_type, opened, value, parameter != nullptr ? &given : nullptr);
    if (event != nullptr) *event = opened != nullptr ? opened->fd() : -1;
    if (task_value != nullptr) *task_value = static_cast<int32_t>(value);
  });
}

PLXDBI_API bool PlxLiveStream_Start(uint32_t stream) {
  return Flow("PlxLiveStream_Start", stream, &TPlxLiveStream::Start);
}

PLXDBI_API bool PlxLiveStream_Stop(uint32_t stream) { return Flow("PlxLiveStream_Stop", stream, &TPlxLiveStream::Stop); }

PLXDBI_API bool PlxLiveStream_PeekPicture(uint32_t stream) {
  return Flow("PlxLiveStream_PeekPicture", stream, &TPlxLiveStream::PeekPicture);
}

PLXDBI_API bool PlxLiveStream_RestartStream(uint32_t stream) {
  return Flow("PlxLiveStream_RestartStream", stream, &TPlxLiveStream::RestartStream);
}

PLXDBI_API bool PlxLiveStream_Close(uint32_t stream, uint32_t wait) {
  return ExportGuard("PlxLiveStream_Close", [&] { FindStream(stream)->Close(wait != 0); });
}

PLXDBI_API bool PlxLiveStream_SetDSPConfigMode(uint32_t stream, int32_t mode) {
  return ExportGuard("PlxLiveStream_SetDSPConfigMode", [&] { FindStream(stream)->SetDSPConfigMode(mode); });
}

PLXDBI_API bool PlxLiveStream_ModifyStreamParameter(uint32_t stream, const void* parameter) {
  return ExportGuard("PlxLiveStream_ModifyStreamParameter", [&] {
    const auto found = FindStream(stream);
    found->ModifyStreamParameter(CopyRecord<MRVLiveStream::TStreamParameter>(parameter, "Parameter",
                                                                             "PlxLiveStream_ModifyStreamParameter"));
  });
}

}  // extern "C"
