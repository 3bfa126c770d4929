#pragma once

#include <atomic>
#include <cstdint>

// Events over eventfd: manual-reset (stays set until Reset) and auto-reset
// (one successful wait consumes the set state). The fd is pollable and is what
// WaitAny (compat/wait.h) waits on.

namespace compat {

// Time-out value meaning "wait without end".
inline constexpr int kInfinite = -1;

enum class EventReset { kManual, kAuto };

class Event {
 public:
  explicit Event(EventReset reset = EventReset::kAuto, bool initially_set = false);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // False only when the eventfd could not be created; every other call then fails too.
  bool valid() const { return fd_ >= 0; }
  bool manual_reset() const { return reset_ == EventReset::kManual; }
  int fd() const { return fd_; }

  void Set();
  void Reset();

  // True when the event was (or became) set within timeout_ms (kInfinite: no end).
  // An auto-reset event is consumed by a successful wait.
  bool Wait(int timeout_ms);
  // Set state without consuming it. Like a successful wait, a true answer makes
  // what the setter wrote before Set visible to the caller.
  bool IsSet() const;

  // For WaitAny: an auto-reset event is consumed, a manual-reset one only checked.
  // False when another waiter took it first.
  bool TryAcquire();

 private:
  int fd_ = -1;
  EventReset reset_;
  // Orders memory between Set and the waits that see it (the eventfd alone is
  // no synchronisation in the language's memory model).
  mutable std::atomic<uint32_t> sets_{0};
};

}  // namespace compat
