// The library's four entries and its data cell. No exception leaves them.

#include <sched.h>

#include <string>

#include "framework/base/debug_out.h"
#include "framework/base/exception.h"
#include "textserver/TRAVO.h"
#include "textserver/gate_binding.h"
#include "textserver/travo_server.h"

#define TRAVO_EXPORT __attribute__((visibility("default")))

namespace {

constexpr char kSource[] = "TRAVO";

template <class Body>
bool RunExport(const char* name, Body body) {
  {
    Zantor::DebugOut line(kSource, Zantor::kDebugOutInfo);
    line << "TRAVO: " << name;
  }
  std::string failure;
  try {
    body();
    return true;
  } catch (const Zantor::ZantorException& e) {
    failure = std::string(" ") + e.Message();
  } catch (const char* text) {
    failure = std::string(" ") + (text != nullptr ? text : "");
  } catch (...) {
    failure = " c++!";
  }
  try {
    Zantor::DebugOut line(kSource, Zantor::kDebugOutError);
    line << "TRAVO: " << name << failure;
  } catch (...) {
  }
  sched_yield();
  return false;
}

void Require(bool condition, const char* text) {
  if (!condition) throw Zantor::ZantorException(text, 0, 0);
}

// Load: the gate binding is made first. Unload: the gate goes, then the
// server object with its listener and clients.
struct LibraryLifetime {
  LibraryLifetime() {
    try {
      travo::SetGateWrapper(new travo::HalcyraActionGateTravoWrapper(reinterpret_cast<const void*>(&Require)));
    } catch (...) {
    }
  }
  ~LibraryLifetime() {
    try {
      delete travo::GateWrapper();
      travo::SetGateWrapper(nullptr);
      travo::Destroy();
    } catch (...) {
    }
  }
} g_lifetime;

}  // namespace

extern "C" {

TRAVO_EXPORT void* _TRAVO_NotifyAction = nullptr;

TRAVO_EXPORT bool TRAVO_Initialize(void* user, ActionCallback callback) {
  return RunExport("TRAVO_Initialize", [&] { travo::Initialize(user, callback); });
}

TRAVO_EXPORT bool TRAVO_NewSettings(const ActionServerSettingsRecord* settings) {
  return RunExport("TRAVO_NewSettings", [&] {
    Require(settings != nullptr, "settings record is null");
    travo::NewSettings(*settings);
  });
}

TRAVO_EXPORT bool TRAVO_DistributeAction(const char* text, int32_t length, int32_t origin) {
  return RunExport("TRAVO_DistributeAction", [&] {
    Require(length >= 0, "negative action length");
    Require(text != nullptr || length == 0, "action text is null");
    travo::DistributeAction(text != nullptr ? text : "", length, origin);
  });
}

// The library's own addition, without a line of its own: whether
// TRAVO_DistributeAction with this origin would reach a text client or the
// gate now. A caller that finds it false may leave the text unmade and the
// call out. True when the answer cannot be had.
TRAVO_EXPORT bool halcyra_travo_takes_actions(int32_t origin) {
  try {
    return travo::TakesActions(origin);
  } catch (...) {
    return true;
  }
}

TRAVO_EXPORT bool TRAVO_Destroy() {
  return RunExport("TRAVO_Destroy", [] { travo::Destroy(); });
}

}  // extern "C"
