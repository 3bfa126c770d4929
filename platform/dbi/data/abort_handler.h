#pragma once

#include <atomic>
#include <cstdint>

#include "framework/base/abort_interface.h"

// The abort rule of a local transfer: the packet requests a level (0 stop and
// keep the rows, 1 stop and discard them), the running query asks at its
// abort points and turns a request at or above the asked level into its
// state; a signalled stop handle cancels at every level. State and level are
// read and written atomically: the packet's threads request, a pool thread
// asks.
class CSQLAbortHandler : public Zantor::IAbortInterface {
 public:
  static constexpr int32_t kNothingRequested = -1;
  static constexpr int32_t kStop = 0;
  static constexpr int32_t kDiscard = 1;
  static constexpr int32_t kCancelled = 0x7FFFFFFF;

  // A new transfer: the stop handle (a pollable descriptor, or -1), nothing
  // requested.
  void Start(int stop_handle);

  // Returns the level requested before.
  int32_t SetAbortLevel(int32_t level) override;
  bool Aborted(int32_t level) override;
  // The state becomes kCancelled at once, so every later test answers true.
  void Cancel() override { Raise(kCancelled); }
  // The state alone, without asking the stop handle.
  bool IsAborted(int32_t level) const { return state_.load() >= level; }

  int StopHandle() const { return stop_handle_.load(); }
  int32_t AbortLevel() const { return level_.load(); }
  int32_t AbortState() const { return state_.load(); }

 private:
  // The state never goes down, also when two threads ask at once.
  void Raise(int32_t state);

  std::atomic<int> stop_handle_{-1};
  std::atomic<int32_t> level_{kNothingRequested};
  std::atomic<int32_t> state_{kNothingRequested};
};
