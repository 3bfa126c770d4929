#include "actiongate/gate_object.h"

#include <atomic>
#include <string>

#include "framework/base/com_wrapper.h"
#include "actiongate/gate_global_object.h"
#include "actiongate/gate_server.h"
#include "actiongate/server/server_framework.h"
#include "framework/base/debug_out.h"
#include "framework/base/event_log.h"

namespace actiongate {
namespace {

constexpr char kSource[] = "HalcyraActionGateTravo";

using GateWrapper = Zantor::ComWrapper<HalcyraActionGateTravo, IHalcyraActionGateTravo, IID_IHalcyraActionGateTravo>;

std::atomic<IHalcyraActionGateTravo*> g_singleton{nullptr};
std::atomic<bool> g_unloaded{false};

Zantor::DebugOut Line() { return Zantor::DebugOut(kSource, Zantor::kDebugOutInfo); }

}  // namespace

HalcyraActionGateTravo::HalcyraActionGateTravo() { Line() << "Constructor"; }

HalcyraActionGateTravo::~HalcyraActionGateTravo() {
  if (!GateUnloaded()) Line() << "Destructor";
}

HRESULT HalcyraActionGateTravo::Start() {
  GetGlobalObject().GlobalObjectStart();
  const int32_t port = ReadGatePort();
  if (port != kDefaultGatePort) {
    Zantor::ReferencePointer<Zantor::EventLog> log = Zantor::GetEventLog();
    log->SetEventSource(kSource);
    log->ReportEvent(PortModifiedText(port), Zantor::kEventLogInformation);
  }
  Line() << "StartServerFramework, Port " << port;
  StartGateServer(port);
  return S_OK;
}

HRESULT HalcyraActionGateTravo::Stop() {
  GetGlobalObject().GlobalObjectStop();
  Line() << "StopServerFramework";
  StopGateServer();
  Line() << "server stopped";
  return S_OK;
}

HRESULT HalcyraActionGateTravo::Send(BSTR text) {
  const char16_t* view = text != nullptr ? text : u"";
  Line() << "Send " << view;
  HalcyraActionGateTravoGlobalObject& global = GetGlobalObject();
  if (global.HasSessions()) global.NotifyAllSessions(view);
  return S_OK;
}

namespace {

// Whether the gate's information lines would be written. The debug settings
// are made once and kept to the end, so their answer is looked up once.
bool LinesWouldBeWritten() {
  if (!Zantor::DebugOutStreamer::Instance()->IsActive()) return false;
  const Zantor::DebugOutSettings* settings = Zantor::DebugOutSettings::Current();
  if (settings == nullptr) return true;
  static std::atomic<const Zantor::DebugOutSettings*> known{nullptr};
  static std::atomic<bool> passes{false};
  if (known.load(std::memory_order_acquire) != settings) {
    passes.store(settings->IsEnabled(kSource, Zantor::kDebugOutInfo), std::memory_order_relaxed);
    known.store(settings, std::memory_order_release);
  }
  return passes.load(std::memory_order_relaxed);
}

}  // namespace

bool TakesTexts() {
  if (GateUnloaded()) return false;
  return GetGlobalObject().HasSessions() || LinesWouldBeWritten();
}

void CreateGate(IHalcyraActionGateTravo** out) {
  IHalcyraActionGateTravo* gate = new GateWrapper;
  gate->AddRef();
  if (IHalcyraActionGateTravo* old = g_singleton.exchange(nullptr)) old->Release();
  g_singleton.store(gate);
  if (out != nullptr) {
    *out = gate;
    gate->AddRef();
  }
}

IHalcyraActionGateTravo* CurrentGate() {
  IHalcyraActionGateTravo* gate = g_singleton.load();
  if (gate != nullptr) gate->AddRef();
  return gate;
}

void ReleaseGate() {
  if (IHalcyraActionGateTravo* gate = g_singleton.exchange(nullptr)) gate->Release();
}

}  // namespace actiongate

namespace actiongate {

bool GateUnloaded() { return g_unloaded.load(); }
void MarkGateUnloaded() { g_unloaded.store(true); }

}  // namespace actiongate
