#pragma once

#include "actiongate/HalcyraActionGateTravo.h"

// The callback registered by HalcyraActionGateTravo_Initialize; null until then.

namespace actiongate {

HalcyraActionGateTravoCallback ActionCallback();
void SetActionCallback(HalcyraActionGateTravoCallback callback);

}  // namespace actiongate
