#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "actiongate/gate_listener.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/comm/thread.h"

// The gate's process-wide object: the PLC thread and the set of live sessions.

namespace actiongate {

class HalcyraActionGateTravoGlobalObject : public Zantor::Thread, public Zantor::IGlobalObjectInterface {
 public:
  HalcyraActionGateTravoGlobalObject();

  // The PLC thread: wakes on its timer and waits again until it is stopped.
  void ThreadMain() override;

  void GlobalObjectStart() override { Start(); }
  void GlobalObjectStop() override;

  void AddSession(HalcyraActionGateTravoListener* session);
  void RemoveSession(HalcyraActionGateTravoListener* session);
  size_t SessionCount();
  // Without the lock: whether a session was there a moment ago.
  bool HasSessions() const { return session_count_.load(std::memory_order_acquire) != 0; }
  // Hands the text to every session in address order; a failure ends the pass.
  void NotifyAllSessions(std::u16string_view text);
  // Times the PLC thread woke on its timer.
  uint64_t TimerWakes() const { return timer_wakes_.load(); }

 private:
  std::set<Zantor::ReferencePointer<HalcyraActionGateTravoListener>> sessions_;
  Zantor::CriticalSection set_lock_;
  // The set's size, written under the lock: a text for no session takes no lock.
  std::atomic<size_t> session_count_{0};
  std::atomic<uint64_t> timer_wakes_{0};
};

// The process-wide object, made on first use; no reference of the caller's own.
HalcyraActionGateTravoGlobalObject& GetGlobalObject();
// Stops the PLC thread and drops the object (library unload).
void ReleaseGlobalObject();

// The PLC timer's first due time and period; 10 s each unless a test sets them.
void SetPlcTimerPeriod(uint32_t milliseconds);
uint32_t PlcTimerPeriod();

}  // namespace actiongate
