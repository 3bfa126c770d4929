#pragma once

#include <cstdint>
#include <string>

namespace Plx {

struct BridgeContext;

// An action that a platform server published, handed to the server's action
// callback with the connection's alias (null when empty) and its live-check
// flag, the buffer unchanged. Dropped without an action callback, without
// data, and on a connection with the loop guard when it carries this host's
// stamp.
void ForwardPlatformAction(const BridgeContext& context, const std::string& alias, int32_t deactivate_live_check,
                           int32_t deactivate_echo, const void* buffer, int32_t size);

}  // namespace Plx
