#include "actiongate/gate_callback.h"

#include <atomic>

namespace actiongate {
namespace {

std::atomic<HalcyraActionGateTravoCallback> g_callback{nullptr};

}  // namespace

HalcyraActionGateTravoCallback ActionCallback() { return g_callback.load(); }
void SetActionCallback(HalcyraActionGateTravoCallback callback) { g_callback.store(callback); }

}  // namespace actiongate
