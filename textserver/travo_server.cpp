#include "textserver/travo_server.h"

#include <atomic>
#include <mutex>

#include "compat/event.h"
#include "textserver/gate_binding.h"
#include "textserver/debugger_output.h"

namespace travo {
namespace {

// Guards the process-wide reference and the object's callback against the
// client threads that read them; never held while a listener stops.
std::mutex g_lock;
Zantor::ReferencePointer<TTravo> g_travo;
// The object g_travo holds, for DistributeAction: written under g_lock, read
// without it; only Destroy, which never runs beside DistributeAction, ends it.
std::atomic<TTravo*> g_published{nullptr};

// The object, created with default settings when there is none.
Zantor::ReferencePointer<TTravo> Current(void* user, ActionCallback callback, bool replace_callback) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_travo) {
    g_travo = new TTravo(user, callback);
    g_published.store(g_travo.Get(), std::memory_order_release);
  } else if (replace_callback) {
    g_travo->user = user;
    g_travo->callback = callback;
  }
  return g_travo;
}

}  // namespace

ActionSink CurrentActionSink() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_travo) return {};
  return {g_travo->user, g_travo->callback};
}

TTravo::TTravo(void* user_data, ActionCallback action_callback)
    : user(user_data), callback(action_callback), handlers_(new ActionServerTCPHandlerList) {}

TTravo::~TTravo() {
  CloseListener();
  listener_.Release();
  handlers_.Release();
}

void TTravo::NewSettings(const ActionServerSettingsRecord& record) {
  const ActionServerSettings old = settings;
  ActionServerSettings next = settings;
  next.Assign(record);
  settings = next;
  SetMaxTCPConnections(record.MaxTCPConnections);
  sends_actions_.store(settings.TCPEnabled && settings.SendAllActions, std::memory_order_release);
  if (settings.SameAs(old)) return;
  CloseListener();
  if (settings.TCPEnabled) {
    listener_ = new ActionServerTCPListener(handlers_.Get(), settings);
    listener_->Start();
  }
}

void TTravo::DistributeAction(std::string_view action) {
  if (settings.TCPEnabled && handlers_->HasHandlers()) handlers_->SendActionToAll(std::string(action));
}

void TTravo::CloseListener() {
  if (!listener_) return;
  try {
    listener_->WaitFor(static_cast<uint32_t>(compat::kInfinite));
    listener_.Release();
  } catch (...) {
    DebuggerLine("Exception in CloseListener()");
  }
}

void Initialize(void* user, ActionCallback callback) {
  Current(user, callback, true);
  SetGateTarget(user, callback);
  if (HalcyraActionGateTravoWrapper* gate = GateWrapper()) gate->Start();
}

void NewSettings(const ActionServerSettingsRecord& record) { Current(nullptr, nullptr, false)->NewSettings(record); }

void DistributeAction(const char* text, int32_t length, int32_t origin) {
  if (TTravo* travo = g_published.load(std::memory_order_acquire)) {
    travo->DistributeAction(std::string_view(text, static_cast<size_t>(length)));
  }
  // Actions that came in through this library do not go back to the gate.
  if ((origin & 0xFF) == 0) {
    if (HalcyraActionGateTravoWrapper* gate = GateWrapper()) gate->DistributeAction(text, length);
  }
}

bool TakesActions(int32_t origin) {
  if (TTravo* travo = g_published.load(std::memory_order_acquire); travo != nullptr && travo->TakesActions())
    return true;
  if ((origin & 0xFF) != 0) return false;
  HalcyraActionGateTravoWrapper* gate = GateWrapper();
  return gate != nullptr && gate->TakesTexts();
}

void Destroy() {
  Zantor::ReferencePointer<TTravo> travo;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_published.store(nullptr, std::memory_order_release);
    travo.MoveAssign(g_travo);
  }
  // The last reference: the object stops its listener and clients on this thread.
  travo.Release();
}

}  // namespace travo
