// The library's three exports and its load and unload work. No exception
// leaves an export.

#include "actiongate/HalcyraActionGateTravo.h"
#include "actiongate/gate_callback.h"
#include "actiongate/gate_global_object.h"
#include "actiongate/gate_object.h"
#include "actiongate/server/server_framework.h"
#include "framework/base/debug_out.h"
#include "framework/base/debug_out_streamer.h"

#define GATE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kSource[] = "HalcyraAGG";

void Line(const char* text) { Zantor::DebugOut(kSource, Zantor::kDebugOutInfo) << text; }

template <class Body>
void RunExport(Body body) {
  if (actiongate::GateUnloaded()) return;
  try {
    body();
  } catch (...) {
  }
}

// Load: the debug lines go to the debugger output, not the console.
struct LibraryLoad {
  LibraryLoad() {
    try {
      Zantor::DebugOutStreamer* streamer = Zantor::DebugOutStreamer::Instance();
      streamer->SetOutputTypes(Zantor::kOutputConsole, Zantor::DebugOutStreamer::kRemoveTypes);
      streamer->SetOutputTypes(Zantor::kOutputDebugWindow, Zantor::DebugOutStreamer::kAddTypes);
    } catch (...) {
    }
  }
} g_load;

// Unload: the server and the PLC thread stop, then the objects go. This runs
// before the library's static objects are destroyed, while the threads can
// still write their last lines.
__attribute__((destructor)) void Unload() {
  try {
    Zantor::Server::ReleaseServerFramework();
    actiongate::ReleaseGlobalObject();
    actiongate::ReleaseGate();
  } catch (...) {
  }
  actiongate::MarkGateUnloaded();
}

}  // namespace

GATE_EXPORT void HalcyraActionGateTravo_Initialize(HalcyraActionGateTravoCallback callback) {
  RunExport([&] {
    Line("HalcyraActionGateTravo: Initialization");
    actiongate::SetActionCallback(callback);
  });
}

GATE_EXPORT void HalcyraActionGateTravo_Deinitialize() {
  RunExport([] { Line("HalcyraActionGateTravo: Deinitialization"); });
}

GATE_EXPORT void HalcyraActionGateTravo_Create(IHalcyraActionGateTravo** out) {
  RunExport([&] {
    Line("HalcyraActionGateTravo: Create ActionGate Travo");
    actiongate::CreateGate(out);
  });
}

GATE_EXPORT bool halcyra_gate_takes_texts() {
  bool takes = !actiongate::GateUnloaded();
  RunExport([&] { takes = actiongate::TakesTexts(); });
  return takes;
}
