#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

// Events over eventfd: manual-reset (stays set until Reset) and auto-reset
// (one successful wait consumes the set state). The fd is pollable and is what
// WaitAny (compat/wait.h) waits on. The state is kept beside the eventfd, and
// the eventfd is written only while it can be polled: during a WaitAny that
// polls the event, and always once fd() has handed it out. So an event set and
// taken by threads that find it set without polling costs no system call, nor
// do Set on a set event and Reset on a reset one. Only the event's own calls
// may read or write the fd.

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
  // Hands the fd out to be polled by others: from then on the fd shows the
  // set state at all times, as it does during a WaitAny.
  int fd() const;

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
  friend struct EventPolls;
  // A WaitAny that polls the fd brackets the poll with these; while any is
  // open the fd shows the set state.
  void BeginPoll() const;
  void EndPoll() const;
  void WriteIfUnwritten() const;

  enum : uint8_t { kSet = 1, kWritten = 2 };
  int fd_ = -1;
  EventReset reset_;
  // Guards Set, Reset, the start of a poll and every write of the fd. An
  // auto-reset event is consumed without it: the waiter that clears the state
  // reads one write back when kWritten was on (the eventfd counts writes, one
  // per kWritten turned on), so the count of writes not yet read is 1 exactly
  // while kWritten is on, once the calls in flight are done.
  mutable std::mutex lock_;
  // kSet: the event is set. kWritten: its write to the eventfd is made or
  // about to be; it is turned on together with kSet or later, only under the
  // lock, and stored before the write, so a waiter woken by that write finds
  // the state without the lock (release/acquire orders memory between Set and
  // the waits that see it).
  mutable std::atomic<uint8_t> state_{0};
  // Polls in progress, plus kHandedOut once fd() was called. Raised under the
  // lock, so Set sees every poll that could miss its state.
  mutable std::atomic<uint32_t> pollers_{0};
  static constexpr uint32_t kHandedOut = 1u << 30;
};

}  // namespace compat
