// The listener exports: server and raw listeners in the listener handle list,
// started on a port with the listener's password and stopped again.
#include <cstdint>

#include "framework/base/exception.h"
#include "framework/base/reference.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/listener/raw_listener.h"
#include "platform/dbi/listener/server_listener.h"

namespace {

using ListenerPointer = Zantor::ReferencePointer<MrvBaseListener>;

ListenerPointer FindListener(uint32_t handle) { return ListenerHandles().FindAs<MrvBaseListener>(handle); }

uint32_t AddListener(MrvBaseListener* created) {
  const ListenerPointer listener(created);
  return ListenerHandles().Add(listener);
}

}  // namespace

extern "C" {

PLXDBI_API bool Create_PlxServerListener(uint32_t* listener, TServerNotificationCallback callback, uintptr_t user) {
  return ExportGuard("Create_PlxServerListener", listener, [&] {
    RequireOutHandle(listener, "Create_PlxServerListener");
    return AddListener(new MrvServerListener(ServerHandles(), ConfigurationTreeHandles(), callback, user));
  });
}

PLXDBI_API bool Create_PlxRawListener(uint32_t* listener, uint32_t first, uint32_t second) {
  return ExportGuard("Create_PlxRawListener", listener, [&] {
    RequireOutHandle(listener, "Create_PlxRawListener");
    return AddListener(new MrvRawListener(first, second));
  });
}

PLXDBI_API bool PlxListener_Destroy(uint32_t listener) {
  return ExportGuard("PlxListener_Destroy", [&] { ListenerHandles().Remove(listener); });
}

PLXDBI_API bool PlxListener_StartListen(uint32_t listener, const TPlxListenerParams* params) {
  return ExportGuard("PlxListener_StartListen", [&] {
    // The record is read only as far as the caller declares it.
    if (params == nullptr || params->Size < sizeof(TPlxListenerParams)) {
      throw Zantor::ZantorException("PlxListener_StartListen: Invalid structure size of TPlxListenerParams.", 0, 0);
    }
    FindListener(listener)->StartListen(static_cast<int32_t>(params->Port), params->PasswordText,
                                        params->PasswordBytes, params->PasswordByteCount);
  });
}

PLXDBI_API bool PlxListener_StopListen(uint32_t listener) {
  return ExportGuard("PlxListener_StopListen", [&] { FindListener(listener)->StopListen(); });
}

}  // extern "C"
