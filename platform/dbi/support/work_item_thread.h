#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "compat/event.h"
#include "framework/base/reference.h"

// A background job that runs its work method as one item of the library's
// work-item pool instead of owning a thread. Its owner asks it to end through
// the stop event and waits for the done event, which is set while the job is
// idle. The events are made on first use, so that an owner may hold many
// jobs that never ran without a descriptor for each.

namespace Zantor {

class TWorkItemThread : public ReferenceBaseClass<> {
 public:
  TWorkItemThread();
  ~TWorkItemThread() override;

  // Busy 0 -> 1, both events reset and the work method queued with a
  // reference of its own; false when the job is busy already or the pool
  // refuses it (the job is then idle again, its done event set).
  bool TryStart();

  // Manual reset, clear at creation; the work method watches it. Each
  // accessor raises SystemException when the events cannot be made.
  compat::Event& StopEvent();
  // Manual reset, set at creation and whenever the work method has returned.
  compat::Event& DoneEvent();
  bool Busy() const { return busy_.load() != 0; }
  // Busy and not yet done. A job whose done event is set is in its last
  // steps and may be started again at once.
  bool Running() const;
  // Sets the stop event, then waits without end for the done event; a job
  // that never started is done already. Called from the job's own work
  // method (a callback it makes) it does not wait for itself.
  void StopAndWait();
  // The calling thread is the one running the work method.
  bool CalledFromRun() const { return runner_.load() == std::this_thread::get_id(); }

 protected:
  // The work; an exception that leaves it is dropped.
  virtual void ThreadMain() = 0;

 private:
  static uint32_t Routine(void* context);
  void MakeEvents();

  std::atomic<int32_t> busy_{0};
  std::atomic<std::thread::id> runner_{};
  std::mutex events_lock_;
  std::atomic<bool> made_{false};
  std::unique_ptr<compat::Event> stop_;
  std::unique_ptr<compat::Event> done_;
};

}  // namespace Zantor
