// The device filter exports: a remote server's device list looked up by MAC.
#include <cstdint>
#include <mutex>
#include <string>

#include "framework/base/reference.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/exports/ipc_filter.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/plx_server.h"

namespace {

using FilterPointer = Zantor::ReferencePointer<TIPCFilterList>;

// Runs body(list) with the list's call lock held.
template <class Body>
bool OnList(const char* name, uint32_t filter, Body&& body) {
  return ExportGuard(name, [&] {
    const FilterPointer list = IPCFilterHandles().FindAs<TIPCFilterList>(filter);
    const std::lock_guard<std::mutex> hold(list->CallLock());
    body(*list);
  });
}

std::u16string TextOf(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// Runs list.*getter(callback, user, index[, position]) with the call lock held.
template <class Getter, class... Indexes>
bool Text(const char* name, uint32_t filter, Getter getter, TPlxDBIStringCallbackW callback, void* user,
          Indexes... indexes) {
  return OnList(name, filter, [&](TIPCFilterList& list) { (list.*getter)(callback, user, indexes...); });
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxServer_CreateIPCFilter(uint32_t server, uint32_t* filter, uint32_t separator) {
  return ExportGuard("PlxServer_CreateIPCFilter", filter, [&] {
    RequireOutHandle(filter, "PlxServer_CreateIPCFilter");
    const auto found = ServerHandles().FindAs<TPlxServer>(server);
    TPlxServer* remote = found->GetRemoteServer(0);
    const FilterPointer list(new TIPCFilterList(remote->GetConnection(), static_cast<char16_t>(separator & 0xFFFF)));
    return IPCFilterHandles().Add(list);
  });
}

PLXDBI_API bool IPCFilter_Destroy(uint32_t filter) {
  return ExportGuard("IPCFilter_Destroy", [&] { IPCFilterHandles().Remove(filter); });
}

PLXDBI_API bool IPCFilter_Refresh(uint32_t filter) {
  return OnList("IPCFilter_Refresh", filter, [](TIPCFilterList& list) { list.Refresh(); });
}

PLXDBI_API bool IPCFilter_Size(uint32_t filter, int32_t* count) {
  return OnList("IPCFilter_Size", filter, [&](TIPCFilterList& list) {
    if (count != nullptr) *count = list.Size();
  });
}

PLXDBI_API bool IPCFilter_Find(uint32_t filter, int32_t* index, const char16_t* mac) {
  return OnList("IPCFilter_Find", filter, [&](TIPCFilterList& list) {
    const int32_t found = list.Find(TextOf(mac));
    if (index != nullptr) *index = found;
  });
}

PLXDBI_API bool IPCFilter_Contains(uint32_t filter, bool* found, const char16_t* mac) {
  return OnList("IPCFilter_Contains", filter, [&](TIPCFilterList& list) {
    const bool contained = list.Find(TextOf(mac)) >= 0;
    if (found != nullptr) *found = contained;
  });
}

PLXDBI_API bool IPCFilter_GetName(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index) {
  return Text("IPCFilter_GetName", filter, &TIPCFilterList::GetName, callback, user, index);
}

PLXDBI_API bool IPCFilter_GetMAC(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index) {
  return Text("IPCFilter_GetMAC", filter, &TIPCFilterList::GetMAC, callback, user, index);
}

PLXDBI_API bool IPCFilter_GetIPv4(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index) {
  return Text("IPCFilter_GetIPv4", filter, &TIPCFilterList::GetIPv4, callback, user, index);
}

PLXDBI_API bool IPCFilter_GetIPv6(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index) {
  return Text("IPCFilter_GetIPv6", filter, &TIPCFilterList::GetIPv6, callback, user, index);
}

PLXDBI_API bool IPCFilter_GetServerCount(uint32_t filter, int32_t* count, int32_t index) {
  return OnList("IPCFilter_GetServerCount", filter, [&](TIPCFilterList& list) {
    const auto servers = static_cast<int32_t>(list.At(index).Servers.size());
    if (count != nullptr) *count = servers;
  });
}

PLXDBI_API bool IPCFilter_GetServerName(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index,
                                        int32_t position) {
  return Text("IPCFilter_GetServerName", filter, &TIPCFilterList::GetServerName, callback, user, index, position);
}

PLXDBI_API bool IPCFilter_GetServerIPv4(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index,
                                        int32_t position) {
  return Text("IPCFilter_GetServerIPv4", filter, &TIPCFilterList::GetServerIPv4, callback, user, index, position);
}

PLXDBI_API bool IPCFilter_GetServerIPv6(uint32_t filter, TPlxDBIStringCallbackW callback, void* user, int32_t index,
                                        int32_t position) {
  return Text("IPCFilter_GetServerIPv6", filter, &TIPCFilterList::GetServerIPv6, callback, user, index, position);
}

}  // extern "C"
