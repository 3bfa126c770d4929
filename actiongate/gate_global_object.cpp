#include "actiongate/gate_global_object.h"

#include <atomic>
#include <utility>
#include <mutex>

#include "compat/wait.h"
#include "framework/base/debug_out.h"
#include "framework/base/waitable_timer.h"

namespace actiongate {
namespace {

constexpr char kPlcSource[] = "PLC";

std::atomic<uint32_t> g_plc_period_ms{10000};

std::mutex g_creation;
std::atomic<HalcyraActionGateTravoGlobalObject*> g_global{nullptr};  // holds one reference; made under g_creation

void PlcLine(const char* text) { Zantor::DebugOut(kPlcSource, Zantor::kDebugOutDebug) << text; }

}  // namespace

void SetPlcTimerPeriod(uint32_t milliseconds) { g_plc_period_ms.store(milliseconds); }
uint32_t PlcTimerPeriod() { return g_plc_period_ms.load(); }

HalcyraActionGateTravoGlobalObject::HalcyraActionGateTravoGlobalObject()
    : Zantor::Thread("HalcyraActionGateTravoGlobalObject thread") {}

void HalcyraActionGateTravoGlobalObject::ThreadMain() {
  const uint32_t period = PlcTimerPeriod();
  Zantor::TZantorWaitableTimer timer;
  timer.Set(-int64_t(period) * 10000, period);
  Zantor::TZantorWaitableTimer idle;  // never armed
  PlcLine("PLC thread is entering main loop...");
  for (;;) {
    try {
      const int ready = compat::WaitAny({StopEvent(), timer.Handle(), idle.Handle()}, compat::kInfinite);
      if (ready == 1) timer_wakes_.fetch_add(1);
      if (StopEvent().Wait(0)) break;
    } catch (...) {
    }
  }
  PlcLine("PLC thread received terminate signal");
  PlcLine("PLC thread is leaving main loop...");
}

void HalcyraActionGateTravoGlobalObject::GlobalObjectStop() { WaitFor(static_cast<uint32_t>(compat::kInfinite)); }

void HalcyraActionGateTravoGlobalObject::AddSession(HalcyraActionGateTravoListener* session) {
  Zantor::ScopedLock lock(set_lock_);
  sessions_.insert(session);
  session_count_.store(sessions_.size(), std::memory_order_release);
}

void HalcyraActionGateTravoGlobalObject::RemoveSession(HalcyraActionGateTravoListener* session) {
  Zantor::ReferencePointer<HalcyraActionGateTravoListener> last;
  {
    Zantor::ScopedLock lock(set_lock_);
    const auto at = sessions_.find(Zantor::ReferencePointer<HalcyraActionGateTravoListener>(session));
    if (at == sessions_.end()) return;
    last = *at;
    sessions_.erase(at);
    session_count_.store(sessions_.size(), std::memory_order_release);
  }
}

size_t HalcyraActionGateTravoGlobalObject::SessionCount() {
  Zantor::ScopedLock lock(set_lock_);
  return sessions_.size();
}

void HalcyraActionGateTravoGlobalObject::NotifyAllSessions(std::u16string_view text) {
  if (!HasSessions()) return;
  try {
    Zantor::ScopedLock lock(set_lock_);
    for (const auto& member : sessions_) {
      Zantor::ReferencePointer<HalcyraActionGateTravoListener> session = member;
      session->NotifyAction(text.data(), text.size());
    }
  } catch (...) {
  }
}

HalcyraActionGateTravoGlobalObject& GetGlobalObject() {
  if (HalcyraActionGateTravoGlobalObject* global = g_global.load(std::memory_order_acquire)) return *global;
  std::lock_guard<std::mutex> guard(g_creation);
  HalcyraActionGateTravoGlobalObject* global = g_global.load(std::memory_order_relaxed);
  if (global == nullptr) {
    global = new HalcyraActionGateTravoGlobalObject;
    global->AddReference();
    g_global.store(global, std::memory_order_release);
  }
  return *global;
}

void ReleaseGlobalObject() {
  HalcyraActionGateTravoGlobalObject* global;
  {
    std::lock_guard<std::mutex> guard(g_creation);
    global = g_global.exchange(nullptr);
  }
  if (global == nullptr) return;
  global->GlobalObjectStop();
  global->ReleaseReference();
}

}  // namespace actiongate
