// The internal switch exports: the client on a remote server, its
// notification callback and the data sent to the switch.
#include <cstdint>

#include "framework/base/reference.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/internal_switch.h"
#include "platform/dbi/server/plx_server.h"

namespace {

using SwitchPointer = Zantor::ReferencePointer<TInternalSwitchClient>;

SwitchPointer FindSwitch(uint32_t handle) { return InternalSwitchHandles().FindAs<TInternalSwitchClient>(handle); }

}  // namespace

extern "C" {

PLXDBI_API bool PlxServer_CreateInternalSwitch(uint32_t server, uint32_t* internal_switch) {
  return ExportGuard("PlxServer_CreateInternalSwitch", internal_switch, [&] {
    RequireOutHandle(internal_switch, "PlxServer_CreateInternalSwitch");
    const auto found = ServerHandles().FindAs<TPlxServer>(server);
    if (found->IsLocalServer()) RaiseNotImplemented("Remote database required.");
    const SwitchPointer client(new TInternalSwitchClient(found.Get()));
    return InternalSwitchHandles().Add(client);
  });
}

PLXDBI_API bool PlxInternalSwitch_Destroy(uint32_t internal_switch) {
  return ExportGuard("PlxInternalSwitch_Destroy", [&] { InternalSwitchHandles().Remove(internal_switch); });
}

PLXDBI_API bool PlxInternalSwitch_OpenPushCallback(uint32_t internal_switch, TPlxInternalSwitchCallback callback,
                                                   void* user) {
  return ExportGuard("PlxInternalSwitch_OpenPushCallback",
                     [&] { FindSwitch(internal_switch)->OpenPushCallback(callback, user); });
}

PLXDBI_API bool PlxInternalSwitch_CloseCallback(uint32_t internal_switch) {
  return ExportGuard("PlxInternalSwitch_CloseCallback", [&] { FindSwitch(internal_switch)->CloseCallback(); });
}

PLXDBI_API bool PlxInternalSwitch_Send(uint32_t internal_switch, const void* data, int32_t length, uint8_t trailing) {
  return ExportGuard("PlxInternalSwitch_Send",
                     [&] { FindSwitch(internal_switch)->Send(data, length, trailing); });
}

}  // extern "C"
