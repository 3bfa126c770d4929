// TTaviWaitableTimer: the owner of one auto-reset waitable timer, closed with
// the object. It waits in a wait set like an event (compat::Waitable).
#pragma once

#include <cstdint>

#include "compat/timer.h"

class TTaviWaitableTimer {
 public:
  TTaviWaitableTimer() = default;
  TTaviWaitableTimer(const TTaviWaitableTimer&) = delete;
  TTaviWaitableTimer& operator=(const TTaviWaitableTimer&) = delete;

  // Fires once after due_ms, then every period_ms when that is not 0.
  bool Set(uint32_t due_ms, uint32_t period_ms = 0) { return m_timer.Start(due_ms, period_ms); }
  void Cancel() { m_timer.Cancel(); }
  compat::Timer& Handle() { return m_timer; }

 private:
  compat::Timer m_timer;
};
