// The backup writer exports: a writer handle writes one backup file from the
// data sets of a connected server. The writer's result codes travel in out
// values; raised errors fail the export.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/reference.h"
#include "platform/dbi/backup/encrypter.h"
#include "platform/dbi/backup/writer_io.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/exports/backup_device.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/plx_server.h"
#include "platform/dbi/sql/bookmark.h"

static_assert(sizeof(TBackupWriterProgressInfo) == sizeof(TBackupProgress));
static_assert(offsetof(TBackupWriterProgressInfo, MediaFlags) == offsetof(TBackupProgress, MediaFlags));
static_assert(offsetof(TBackupWriterProgressInfo, Position) == offsetof(TBackupProgress, Position));
static_assert(offsetof(TBackupWriterProgressInfo, SamplesWritten) == offsetof(TBackupProgress, SamplesWritten));
static_assert(offsetof(TBackupWriterProgressInfo, SampleID) == offsetof(TBackupProgress, SampleID));
static_assert(offsetof(TBackupWriterProgressInfo, ChannelID) == offsetof(TBackupProgress, ChannelID));
static_assert(offsetof(TBackupWriterProgressInfo, TimeStamp) == offsetof(TBackupProgress, TimeStamp));
static_assert(offsetof(TBackupWriterProgressInfo, Time) == offsetof(TBackupProgress, Time));

namespace {

using WriterPointer = Zantor::ReferencePointer<TZBKBackupWriter>;

constexpr const char* kTextOpenDeviceSize =
    "BackupWriter_OpenDeviceEx: Invalid structure size of TBackupWriterOpenDeviceParams.";
constexpr const char* kTextDeviceType = "BackupWriter_OpenDeviceEx: Unsupported DeviceType.";
constexpr const char* kTextInitializeSize =
    "PlxBackupWriter_InitializeSessionEx: Invalid structure size of TBackupWriterInitializeParams.";

WriterPointer FindWriter(uint32_t handle) { return BackupWriterHandles().FindAs<TZBKBackupWriter>(handle); }

[[noreturn]] void RaiseText(const char* text) { throw Zantor::ZantorException(text, 0, 0); }

// A limit as the writer takes it; a negative one is refused.
uint64_t Limit(int64_t value, const char* parameter, const ExportCall& call) {
  if (value < 0) Zantor::ThrowInvalidParameter(parameter, call.ExportName());
  return uint64_t(value);
}

// The caller's progress callback behind the writer's.
struct TProgressTarget {
  TBackupWriterProgressCallback Function;
  void* User;
};

// The caller gets an aligned copy of the writer's packed block.
bool CallProgress(void* target, uint32_t zero, const TBackupProgress* progress) {
  const auto& caller = *static_cast<const TProgressTarget*>(target);
  TBackupWriterProgressInfo info;
  std::memcpy(&info, progress, sizeof info);
  return caller.Function(caller.User, zero, &info);
}

// The server first, then the writer.
void StartSession(uint32_t handle, uint32_t server, const TBackupWriterInitializeParams& params) {
  const Zantor::ReferencePointer<TPlxServer> source = ServerHandles().FindAs<TPlxServer>(server);
  const WriterPointer writer = FindWriter(handle);
  writer->InitializeSession(*source, SessionOptions(params));
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxBackupWriter_Create(uint32_t* handle) {
  return ExportGuard("PlxBackupWriter_Create", handle, [&](const ExportCall& call) {
    RequireOutHandle(handle, call.ExportName());
    const WriterPointer writer(new TZBKBackupWriter);
    return BackupWriterHandles().Add(writer);
  });
}

PLXDBI_API bool PlxBackupWriter_Destroy(uint32_t handle) {
  return ExportGuard("PlxBackupWriter_Destroy", [&] { BackupWriterHandles().Remove(handle); });
}

PLXDBI_API bool PlxBackupWriter_OpenDeviceEx(uint32_t handle, int32_t* result,
                                             const TBackupWriterOpenDeviceParams* params) {
  return ExportGuard("PlxBackupWriter_OpenDeviceEx", [&](const ExportCall& call) {
    if (params == nullptr || params->Size < sizeof(TBackupWriterOpenDeviceParams)) RaiseText(kTextOpenDeviceSize);
    if (params->DeviceType != 0) RaiseText(kTextDeviceType);
    int32_t& code = RequiredOut(result, "Result", call);
    if (params->FileName == nullptr) Zantor::ThrowInvalidParameter("FileName", call.ExportName());
    const uint64_t max_file_size = Limit(params->MaxFileSize, "MaxFileSize", call);
    const uint64_t max_rate = Limit(params->MaxBytesPerSecond, "MaxBytesPerSecond", call);
    // The writer first: an unknown handle creates no file and empties none.
    const WriterPointer writer = FindWriter(handle);
    const Zantor::ReferencePointer<TDBIEncrypter> encrypter(
        CreateBackupEncrypter(params->Key, params->KeySize, params->EncrypterKind, params->Flags));
    const Zantor::ReferencePointer<TDBIBackupFile> file =
        CreateBackupDeviceFile(std::u16string(params->FileName), params->FileFlags);
    try {
      code = writer->OpenDevice(file.Get(), max_file_size, max_rate, encrypter.Get(), params->Flags,
                                params->HeaderDataSize, params->HeaderData, params->FileID);
    } catch (...) {
      RemoveCreatedBackupDeviceFile(*file);
      throw;
    }
  });
}

PLXDBI_API bool PlxBackupWriter_CloseDevice(uint32_t handle, uint32_t /*reserved*/) {
  return ExportGuard("PlxBackupWriter_CloseDevice", [&] { FindWriter(handle)->CloseDevice(); });
}

PLXDBI_API bool PlxBackupWriter_InitializeSession(uint32_t handle, uint32_t server) {
  return ExportGuard("PlxBackupWriter_InitializeSession",
                     [&] { StartSession(handle, server, RegistrySessionParams()); });
}

PLXDBI_API bool PlxBackupWriter_InitializeSessionEx(uint32_t handle, uint32_t server,
                                                    const TBackupWriterInitializeParams* params) {
  return ExportGuard("PlxBackupWriter_InitializeSessionEx", [&] {
    if (params == nullptr || params->Size < sizeof(TBackupWriterInitializeParams)) RaiseText(kTextInitializeSize);
    StartSession(handle, server, *params);
  });
}

PLXDBI_API bool PlxBackupWriter_FinalizeSession(uint32_t handle) {
  return ExportGuard("PlxBackupWriter_FinalizeSession", [&] { FindWriter(handle)->FinalizeSession(); });
}

PLXDBI_API bool PlxBackupWriter_StoreSamplesDataSet(uint32_t handle, int32_t* result, uint32_t dataSet,
                                                    uint32_t tokenSize, const void* token,
                                                    TBackupWriterProgressCallback progressCallback,
                                                    void* progressUser, TBackupWriterTokenCallback tokenCallback,
                                                    void* tokenUser) {
  return ExportGuard("PlxBackupWriter_StoreSamplesDataSet", [&](const ExportCall& call) {
    int32_t& code = RequiredOut(result, "Result", call);
    if (tokenSize > uint32_t(INT32_MAX)) Zantor::ThrowInvalidParameter("TokenSize", call.ExportName());
    const Zantor::ReferencePointer<TPlxDataSet> data_set = DataObjectHandles().FindAs<TPlxDataSet>(dataSet);
    const WriterPointer writer = FindWriter(handle);
    Zantor::Sql::TPlxBookmark resume;
    if (tokenSize != 0 && token != nullptr) resume = {int32_t(tokenSize), token};
    TProgressTarget progress{progressCallback, progressUser};
    std::vector<uint8_t> next;
    code = writer->StoreSamplesDataSet(*data_set, resume, progressCallback != nullptr ? CallProgress : nullptr,
                                       &progress, &next);
    if (tokenCallback == nullptr || tokenUser == nullptr) return;
    if (next.empty()) {
      tokenCallback(tokenUser, "", 0);
    } else {
      tokenCallback(tokenUser, next.data(), uint32_t(next.size()));
    }
  });
}

PLXDBI_API bool PlxBackupWriter_EnableShrinkMode(uint32_t handle, int32_t mode, int32_t value, int64_t channelId) {
  return ExportGuard("PlxBackupWriter_EnableShrinkMode", [&] {
    const WriterPointer writer = FindWriter(handle);
    const std::lock_guard<std::recursive_mutex> hold(writer->LimitsLock);
    writer->ShrinkModes.EnableShrinkMode(mode, value, channelId);
  });
}

PLXDBI_API bool PlxBackupWriter_SetFileLimits(uint32_t handle, int64_t maxFileSize, int64_t maxBytesPerSecond) {
  return ExportGuard("PlxBackupWriter_SetFileLimits", [&](const ExportCall& call) {
    const uint64_t max_file_size = Limit(maxFileSize, "MaxFileSize", call);
    const uint64_t max_rate = Limit(maxBytesPerSecond, "MaxBytesPerSecond", call);
    FindWriter(handle)->SetFileLimits(max_file_size, max_rate);
  });
}

PLXDBI_API bool PlxBackupWriter_GetLastProgressInfo(uint32_t handle, TBackupWriterProgressInfo* progress) {
  return ExportGuard("PlxBackupWriter_GetLastProgressInfo", [&](const ExportCall& call) {
    TBackupWriterProgressInfo& out = RequiredOut(progress, "ProgressInfo", call);
    const TBackupProgress last = FindWriter(handle)->GetLastProgressInfo();
    std::memcpy(&out, &last, sizeof out);
  });
}

PLXDBI_API bool PlxBackupWriter_Abort(uint32_t handle) {
  return ExportGuard("PlxBackupWriter_Abort", [&] { FindWriter(handle)->Abort(); });
}

}  // extern "C"
