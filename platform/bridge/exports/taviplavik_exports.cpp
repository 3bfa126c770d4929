// The library's eight exports over one bridge made at load with the linked
// platform libraries; no failure leaves them.

#include "framework/base/crash_handler.h"
#include "platform/bridge/TaviPlavik.h"
#include "platform/bridge/bridge_library.h"
#include "platform/bridge/exports/linked_calls.h"

namespace {

// Attach: the framework's crash handlers first.
struct Attach {
  Attach() {
    try {
      Zantor::InstallCrashHandlers();
    } catch (...) {
    }
  }
} g_attach;

// Unload stops every connection (its static destructor).
Plx::BridgeLibrary g_bridge(Plx::LinkedPlatformCalls());

}  // namespace

extern "C" {

TAVIPLAVIK_API bool TaviPlavikDistributeAction(const char* alias, const void* buffer, int32_t size) {
  return g_bridge.DistributeAction(alias, buffer, size);
}

TAVIPLAVIK_API bool TaviPlavikEncodePass(const char* plain, char* out, int32_t outSize) {
  return g_bridge.EncodePass(plain, out, outSize);
}

TAVIPLAVIK_API bool TaviPlavikSetActionCallback(void* user, TaviPlavikActionCallback callback) {
  g_bridge.Callbacks().action.Set(user, callback);
  return true;
}

TAVIPLAVIK_API bool TaviPlavikSetConnectionCallback(void* user, TaviPlavikConnectionCallback callback) {
  g_bridge.Callbacks().connection.Set(user, callback);
  return true;
}

TAVIPLAVIK_API bool TaviPlavikSetConnectionList(const TTaviPlavikServer* servers, int32_t count) {
  return g_bridge.SetConnectionList(servers, count);
}

TAVIPLAVIK_API bool TaviPlavikSetErrorCallback(void* user, TaviPlavikErrorCallback callback) {
  g_bridge.Callbacks().error.Set(user, callback);
  return true;
}

TAVIPLAVIK_API bool TaviPlavikSetEventStateCallback(void* user, TaviPlavikEventStateCallback callback) {
  g_bridge.Callbacks().event_state.Set(user, callback);
  return true;
}

TAVIPLAVIK_API bool TaviPlavikSetWarningCallback(void* user, TaviPlavikWarningCallback callback) {
  g_bridge.Callbacks().warning.Set(user, callback);
  return true;
}

}  // extern "C"
