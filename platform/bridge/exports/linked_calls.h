#pragma once

#include "platform/bridge/platform_calls.h"

namespace Plx {

// The calls of the linked libPlxDBI.so and libPlxActions.so.
PlatformCalls LinkedPlatformCalls();

}  // namespace Plx
