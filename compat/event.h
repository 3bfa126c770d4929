#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// Events over eventfd: manual-reset (stays set until Reset) and auto-reset
// (one successful wait consumes the set state). The fd is pollable and is what
// WaitAny (compat/wait.h) waits on. The state is also kept beside the eventfd,
// so Set on a set event and Reset on a reset one cost no system call; only the
// event's own calls may read or write the fd.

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
  // Guards Set, Reset and every write of the fd. An auto-reset event is
  // consumed without it: the waiter that turns set_ off reads one write back
  // (the eventfd counts writes, one per turn on), so the count of writes not
  // yet read is 1 exactly while set_ is on, once the calls in flight are done.
  mutable std::mutex lock_;
  // The eventfd's counter is non-zero, or about to be: Set stores it before
  // writing the fd, so a waiter woken by that write finds it without the lock
  // (release/acquire orders memory between Set and the waits that see it).
  std::atomic<bool> set_{false};
};

}  // namespace compat
