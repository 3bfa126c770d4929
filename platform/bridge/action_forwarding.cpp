#include "platform/bridge/action_forwarding.h"

#include "platform/bridge/bridge_context.h"
#include "platform/bridge/loop_guard.h"

namespace Plx {

void ForwardPlatformAction(const BridgeContext& context, const std::string& alias, int32_t deactivate_live_check,
                           int32_t deactivate_echo, const void* buffer, int32_t size) {
  // The server's callback never sees an empty action.
  if (buffer == nullptr || size <= 0) return;
  void* user = nullptr;
  const TaviPlavikActionCallback callback = context.callbacks.action.Get(user);
  if (callback == nullptr) return;
  if (deactivate_echo != 0 && CarriesStampOf(context.calls, context.local_host_name, buffer, size)) return;
  callback(user, alias.empty() ? nullptr : alias.c_str(), buffer, size, deactivate_live_check);
}

}  // namespace Plx
