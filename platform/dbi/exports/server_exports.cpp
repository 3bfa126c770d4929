// The server exports: remote and local server handles, connect parameters,
// the connect in its three forms, login, state, server information and the
// server's database and machine operations.
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/base/exception.h"
#include "framework/base/guid.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/exports/calling_module.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_arguments.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/exports/string_callback.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/connect_params.h"
#include "platform/dbi/server/item_callback.h"
#include "platform/dbi/server/local_server.h"
#include "platform/dbi/server/plx_server.h"
#include "platform/dbi/server/remote_server.h"

namespace {

using ServerPointer = Zantor::ReferencePointer<TPlxServer>;

ServerPointer FindServer(uint32_t handle) { return ServerHandles().FindAs<TPlxServer>(handle); }

// The A forms' names are in the system code page; null is the empty name.
std::u16string NameOf(const char* name) { return Zantor::AnsiToWide(CallerText(name, -1)); }
std::u16string NameOf(const char16_t* name) { return TextOrEmpty(name); }

template <class Server, class Text>
bool CreateServer(const char* export_name, uint32_t* handle, const Text* name) {
  return ExportGuard(export_name, handle, [&] {
    RequireOutHandle(handle, export_name);
    const ServerPointer server(new Server(NameOf(name)));
    return ServerHandles().Add(server);
  });
}

template <class T>
void Put(T* out, const T& value) {
  if (out != nullptr) *out = value;
}

// The caller's progress callback behind the server's.
struct ProgressTarget {
  TPlxServerProgressCallback callback;
  void* user;
};

bool CallProgress(void* context, uint32_t position, uint32_t total) {
  const auto& target = *static_cast<const ProgressTarget*>(context);
  return target.callback(target.user, static_cast<int32_t>(position), static_cast<int32_t>(total)) != 0;
}

// The results of the ring buffer statistics, written on success.
struct RingBufferResults {
  int32_t a = 0, b = 0, c = 0;
  int64_t d = 0;

  void PutInto(int32_t* out1, int32_t* out2, int32_t* out3, int64_t* out4) const {
    Put(out1, a);
    Put(out2, b);
    Put(out3, c);
    Put(out4, d);
  }
};

int64_t ProgressPosition(double percent) {
  return static_cast<int64_t>(percent * (PLXDBI_PROGRESS_FULL / 100.0));
}

// A record that begins with its Size, of at least `minimum` bytes.
template <class Record>
bool HoldsAtLeast(const Record* record, size_t minimum) {
  return record != nullptr && record->Size >= minimum;
}

// Size-prefixed server records: a Size of 4 or less does nothing.
template <class Record>
bool WantsServerRecord(const Record* record, const char* export_name) {
  if (record == nullptr) Zantor::ThrowInvalidParameter("Record", export_name);
  return record->Size > sizeof(uint32_t);
}

}  // namespace

extern "C" {

// ---- Creation and handle ----

PLXDBI_API bool PlxDBI_CreateRemoteServerA(uint32_t* handle, const char* name) {
  return CreateServer<TPlxRemoteServer>("PlxDBI_CreateRemoteServerA", handle, name);
}

PLXDBI_API bool PlxDBI_CreateRemoteServerW(uint32_t* handle, const char16_t* name) {
  return CreateServer<TPlxRemoteServer>("PlxDBI_CreateRemoteServerW", handle, name);
}

PLXDBI_API bool PlxDBI_CreateLocalFileA(uint32_t* handle, const char* name) {
  return CreateServer<TPlxLocalServer>("PlxDBI_CreateLocalFileA", handle, name);
}

PLXDBI_API bool PlxDBI_CreateLocalFileW(uint32_t* handle, const char16_t* name) {
  return CreateServer<TPlxLocalServer>("PlxDBI_CreateLocalFileW", handle, name);
}

PLXDBI_API bool PlxServer_AddRef(uint32_t handle) {
  return ExportGuard("PlxServer_AddRef", [&] { ServerHandles().AddHandleRef(handle); });
}

PLXDBI_API bool PlxServer_Destroy(uint32_t handle) {
  return ExportGuard("PlxServer_Destroy", [&] { ServerHandles().ReleaseHandle(handle); });
}

PLXDBI_API bool PlxServer_HandleIsValid(uint32_t handle) { return ServerHandles().Contains(handle); }

// ---- Configuration and connection ----

PLXDBI_API bool PlxServer_SetConnectParams(uint32_t handle, const TPlxServerConnectParams* params) {
  const uintptr_t calling_module = PLXDBI_CALLING_MODULE();
  return ExportGuard("PlxServer_SetConnectParams", [&](const ExportCall& call) {
    const bool full = HoldsAtLeast(params, sizeof(TPlxServerConnectParams));
    call.CheckSize(full || (params != nullptr && params->Size == PLXDBI_CONNECT_PARAMS_SHORT_SIZE),
                   "TPlxServerConnectParams.Size");
    // The short form ends before the algorithm: the setting's is taken.
    const int32_t algorithm = ResolveConnectAlgorithm(full ? params->TcpCryptAlgorithm : 0);
    FindServer(handle)->SetConnectParams(params, algorithm, calling_module);
  });
}

PLXDBI_API bool PlxServer_SetFileParams(uint32_t handle, const TPlxServerFileParams* params) {
  return ExportGuard("PlxServer_SetFileParams", [&](const ExportCall& call) {
    call.CheckSize(HoldsAtLeast(params, sizeof(TPlxServerFileParams)), "TPlxServerFileParams.Size");
    const ServerPointer server = FindServer(handle);
    // The key is bytes of the stated size: a binary key may hold zero bytes.
    const uint32_t key_size = params->Key != nullptr ? params->KeySize : 0;
    server->SetFileParams(TextOrEmpty(params->FileName), params->Key, static_cast<int32_t>(key_size));
  });
}

PLXDBI_API bool PlxServer_SetOptions(uint32_t handle, int32_t options) {
  return ExportGuard("PlxServer_SetOptions", [&] { FindServer(handle)->SetOptions(options); });
}

PLXDBI_API bool PlxServer_LimitBandwidth(uint32_t handle, int32_t value) {
  return ExportGuard("PlxServer_LimitBandwidth", [&] { FindServer(handle)->LimitBandwidth(value); });
}

PLXDBI_API bool PlxServer_GetLoginRandomString(uint32_t handle, TPlxDBIStringCallbackW callback, void* user) {
  return ExportGuard("PlxServer_GetLoginRandomString",
                     [&] { DeliverString(callback, user, FindServer(handle)->GetLoginRandomString()); });
}

PLXDBI_API bool PlxServer_Login(uint32_t handle, int32_t* result, const TPlxServerLoginParams* params) {
  return ExportGuard("PlxServer_Login", [&](const ExportCall& call) {
    call.CheckSize(HoldsAtLeast(params, sizeof(TPlxServerLoginParams)), "TPlxServerLoginParams.Size");
    Put(result, FindServer(handle)->Login(params));
  });
}

PLXDBI_API bool PlxServer_Connect(uint32_t handle, int32_t* result, TPlxServerProgressCallback callback,
                                  void* user) {
  const uintptr_t calling_module = PLXDBI_CALLING_MODULE();
  return ExportGuard("PlxServer_Connect", [&] {
    const ServerPointer server = FindServer(handle);
    ProgressTarget target{callback, user};
    Put(result, server->Connect(callback != nullptr ? &CallProgress : nullptr, &target, calling_module));
  });
}

PLXDBI_API bool PlxServer_ConnectAsync(uint32_t handle, int32_t* event) {
  const uintptr_t calling_module = PLXDBI_CALLING_MODULE();
  return ExportGuard("PlxServer_ConnectAsync",
                     [&] { Put(event, static_cast<int32_t>(FindServer(handle)->ConnectAsync(calling_module))); });
}

PLXDBI_API bool PlxServer_GetConnectResult(uint32_t handle, int32_t* result, int32_t timeout_ms,
                                           int64_t* progress) {
  return ExportGuard("PlxServer_GetConnectResult", [&] {
    double percent = 0.0;
    const int32_t current = FindServer(handle)->GetConnectResult(timeout_ms, progress != nullptr ? &percent : nullptr);
    Put(progress, ProgressPosition(percent));
    Put(result, current);
  });
}

PLXDBI_API bool PlxServer_Connected(uint32_t handle, uint8_t* connected, int32_t* state) {
  return ExportGuard("PlxServer_Connected", [&] {
    int32_t reason = -1;
    const bool answer = FindServer(handle)->Connected(&reason);
    Put(connected, static_cast<uint8_t>(answer));
    Put(state, reason);
  });
}

PLXDBI_API bool PlxServer_Disconnect(uint32_t handle, int32_t timeout_ms) {
  return ExportGuard("PlxServer_Disconnect", [&] { FindServer(handle)->Disconnect(timeout_ms); });
}

// ---- Information ----

PLXDBI_API bool PlxServer_GetAliasNameA(uint32_t handle, TPlxDBIStringCallbackA callback, void* user) {
  return ExportGuard("PlxServer_GetAliasNameA",
                     [&] { DeliverString(callback, user, Zantor::WideToAnsi(FindServer(handle)->AliasName())); });
}

PLXDBI_API bool PlxServer_GetAliasNameW(uint32_t handle, TPlxDBIStringCallbackW callback, void* user) {
  return ExportGuard("PlxServer_GetAliasNameW",
                     [&] { DeliverString(callback, user, FindServer(handle)->AliasName()); });
}

PLXDBI_API bool PlxServer_GetServerCommandVersion(uint32_t handle, int32_t* version) {
  return ExportGuard("PlxServer_GetServerCommandVersion",
                     [&] { Put(version, FindServer(handle)->GetServerCommandVersion()); });
}

PLXDBI_API bool PlxServer_GetMainUserID(uint32_t handle, uint8_t* known, void* id) {
  return ExportGuard("PlxServer_GetMainUserID", [&] {
    Zantor::Guid user_id;
    const bool answer = FindServer(handle)->GetMainUserID(user_id);
    Put(known, static_cast<uint8_t>(answer));
    if (id != nullptr) std::memcpy(id, &user_id, sizeof user_id);
  });
}

PLXDBI_API bool PlxServer_IsLocalConnection(uint32_t handle, uint8_t* local) {
  return ExportGuard("PlxServer_IsLocalConnection",
                     [&] { Put(local, static_cast<uint8_t>(FindServer(handle)->IsLocalConnection())); });
}

PLXDBI_API bool PlxServer_GetServerInfo(uint32_t handle, TPlxServerInfo* record) {
  return ExportGuard("PlxServer_GetServerInfo", [&] {
    const ServerPointer server = FindServer(handle);
    if (WantsServerRecord(record, "PlxServer_GetServerInfo")) server->GetServerInfo(record);
  });
}

PLXDBI_API bool PlxServer_GetDateTimeInfo(uint32_t handle, TPlxDateTimeInfo* record) {
  return ExportGuard("PlxServer_GetDateTimeInfo", [&] {
    const ServerPointer server = FindServer(handle);
    if (WantsServerRecord(record, "PlxServer_GetDateTimeInfo")) server->GetDateTimeInfo(record);
  });
}

PLXDBI_API bool PlxServer_CheckDirectoryAccess(uint32_t handle, TPlxDirectoryAccess* record) {
  return ExportGuard("PlxServer_CheckDirectoryAccess", [&] {
    CheckDirectoryAccessSize(record);
    FindServer(handle)->CheckDirectoryAccess(record);
  });
}

PLXDBI_API bool PlxServer_Ping(uint32_t handle, int32_t size) {
  return ExportGuard("PlxServer_Ping", [&] { FindServer(handle)->Ping(size); });
}

// ---- Database and machine operations ----

PLXDBI_API bool PlxServer_DbeFileOperation(uint32_t handle, TPlxFileOperationResult* result, void* user,
                                           TPlxServerItemCallback callback, int32_t operation, const void* id,
                                           const char16_t* text, int64_t value, int32_t p1, int32_t p2) {
  return ExportGuard("PlxServer_DbeFileOperation", [&] {
    const ServerPointer server = FindServer(handle);
    TPlxStatisticsCallback items{callback, user};
    Zantor::Guid identifier;
    if (id != nullptr) std::memcpy(&identifier, id, sizeof identifier);
    server->DbeFileOperation(result, &items, operation, id != nullptr ? &identifier : nullptr, TextOrEmpty(text),
                             value, p1, p2);
  });
}

PLXDBI_API bool PlxServer_GetRingBufferStatistics(uint32_t handle, int32_t* out1, int32_t* out2, int32_t* out3,
                                                  int64_t* out4, void* user, TPlxServerItemCallback callback,
                                                  int32_t p1, int32_t p2, int64_t p3) {
  return ExportGuard("PlxServer_GetRingBufferStatistics", [&] {
    const ServerPointer server = FindServer(handle);
    TPlxStatisticsCallback items{callback, user};
    RingBufferResults r;
    server->GetRingBufferStatistics(&r.a, &r.b, &r.c, &r.d, &items, p1, p2, p3);
    r.PutInto(out1, out2, out3, out4);
  });
}

PLXDBI_API bool PlxServer_GetRingBufferStatisticsEx(uint32_t handle, int32_t* out1, int32_t* out2, int32_t* out3,
                                                    int64_t* out4, void* user, TPlxServerItemCallback callback,
                                                    int32_t p1, int32_t count, const int32_t* list, int32_t p2) {
  return ExportGuard("PlxServer_GetRingBufferStatisticsEx", [&] {
    const ServerPointer server = FindServer(handle);
    TPlxStatisticsCallback items{callback, user};
    RingBufferResults r;
    server->GetRingBufferStatisticsEx(&r.a, &r.b, &r.c, &r.d, &items, p1, count, list, p2);
    r.PutInto(out1, out2, out3, out4);
  });
}

PLXDBI_API bool PlxServer_GetMediaChannelStatistics(uint32_t handle, void* user, TPlxServerItemCallback callback,
                                                    int64_t* out, int32_t count, const int64_t* list) {
  return ExportGuard("PlxServer_GetMediaChannelStatistics", [&] {
    const ServerPointer server = FindServer(handle);
    TPlxStatisticsCallback items{callback, user};
    int64_t value = 0;
    server->GetMediaChannelStatistics(&items, &value, count, list);
    Put(out, value);
  });
}

PLXDBI_API bool PlxServer_DbeSetArchiveLevel(uint32_t handle, int32_t count, const TDbeSetArchiveLevelDesc* items) {
  return ExportGuard("PlxServer_DbeSetArchiveLevel", [&](const ExportCall& call) {
    if (count < 0 || (count > 0 && items == nullptr)) {
      Zantor::ThrowInvalidParameter("ALDescItems", "PlxServer_DbeSetArchiveLevel");
    }
    for (int32_t i = 0; i < count; ++i) {
      if (items[i].Size != sizeof(TDbeSetArchiveLevelDesc)) {
        FailExport(call, "Invalid structure size of TDbeSetArchiveLevelDesc.");
      }
    }
    FindServer(handle)->DbeSetArchiveLevel(count, items);
  });
}

PLXDBI_API bool PlxServer_ReadMetaData(uint32_t handle, int32_t kind, int32_t* size, const void** data,
                                       void* information, uint8_t* valid) {
  return ExportGuard("PlxServer_ReadMetaData", [&] {
    int32_t valid_value = 0;
    const Zantor::Buffer::PtrType buffer = FindServer(handle)->ReadMetaData(kind, information, &valid_value);
    const void* bytes = nullptr;
    int32_t length = 0;
    if (buffer && buffer->DataSize() > 0) {
      TDBIBufferList::AddRef(buffer->Data(), buffer);
      bytes = buffer->Data();
      length = static_cast<int32_t>(buffer->DataSize());
    }
    Put(data, bytes);
    Put(size, length);
    Put(valid, static_cast<uint8_t>(valid_value != 0));
  });
}

PLXDBI_API bool PlxServer_GetLocalMachineInfo(uint32_t handle, int32_t kind, int32_t* size, const void** data) {
  return ExportGuard("PlxServer_GetLocalMachineInfo", [&] {
    int32_t length = 0;
    const void* bytes = FindServer(handle)->GetLocalMachineInfo(kind, &length);
    Put(data, bytes);
    Put(size, length);
  });
}

PLXDBI_API bool PlxServer_SendLocalMachineData(uint32_t handle, const void* data, int32_t size, int32_t kind,
                                               int32_t* out) {
  return ExportGuard("PlxServer_SendLocalMachineData", [&] {
    int32_t answer = 0;
    FindServer(handle)->SendLocalMachineData(kind, size, data, &answer);
    Put(out, answer);
  });
}

PLXDBI_API bool PlxServer_StoreVCAData(uint32_t handle, TPlxVCAData* items, int32_t count, uint8_t want_results,
                                       uint8_t text_encoding) {
  return ExportGuard("PlxServer_StoreVCAData", [&] {
    FindServer(handle)->StoreVCAData(items, count, want_results, text_encoding);
  });
}

}  // extern "C"
