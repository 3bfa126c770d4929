#pragma once

#include <atomic>
#include <cstdint>

#include "compat/event.h"
#include "framework/base/reference.h"

// A background job that runs its work method as one item of the library's
// work-item pool instead of owning a thread. Its owner asks it to end through
// the stop event and waits for the done event, which is set while the job is
// idle.

namespace Zantor {

class TWorkItemThread : public ReferenceBaseClass<> {
 public:
  // Raises SystemException when the events cannot be made.
  TWorkItemThread();
  ~TWorkItemThread() override;

  // Busy 0 -> 1, both events reset and the work method queued with a
  // reference of its own; false when the job is busy already or the pool
  // refuses it (the job is then idle again, its done event set).
  bool TryStart();

  // Manual reset, clear at creation; the work method watches it.
  compat::Event& StopEvent() { return stop_; }
  // Manual reset, set at creation and whenever the work method has returned.
  compat::Event& DoneEvent() { return done_; }
  bool Busy() const { return busy_.load() != 0; }

 protected:
  // The work; an exception that leaves it is dropped.
  virtual void ThreadMain() = 0;

 private:
  static uint32_t Routine(void* context);

  std::atomic<int32_t> busy_{0};
  compat::Event stop_{compat::EventReset::kManual, false};
  compat::Event done_{compat::EventReset::kManual, true};
};

}  // namespace Zantor
