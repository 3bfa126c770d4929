#pragma once

#include <cstdint>
#include <string>

#include "platform/bridge/callback_table.h"
#include "platform/bridge/platform_calls.h"

namespace Plx {

// What every connection of one bridge shares; it lives as long as the last
// connection thread that uses it.
struct BridgeContext {
  PlatformCalls calls{};
  CallbackTable callbacks;
  // The wait between two passes of a connection thread.
  uint32_t pass_interval_ms = 30000;
  // The stamp of the loop guard.
  std::u16string local_host_name;
};

}  // namespace Plx
