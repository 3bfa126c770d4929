#pragma once

#include <cstdint>

#include "compat/event.h"
#include "framework/base/reference.h"

// A counted unit of work that runs on the library's work-item pool and keeps
// itself alive while queued: Queue adds the pool's reference, the pool thread
// drops it after the run. Derived classes supply Run.

namespace Zantor {

class RefCntQueueUserWorkItemBase : public ReferenceBaseClass<> {
 protected:
  RefCntQueueUserWorkItemBase() = default;
};

class RefCntQueueUserWorkItem : public RefCntQueueUserWorkItemBase {
 public:
  // Raises SystemException when the events cannot be made.
  RefCntQueueUserWorkItem();
  ~RefCntQueueUserWorkItem() override;

  virtual void Run() = 0;
  virtual void BeforeRun() {}
  // Sets the done event.
  virtual void SignalDone();
  // BeforeRun, Run, SignalDone; an exception skips the rest.
  virtual void Execute();
  // Hands the item to the pool; a refusal drops the pool's reference and is not reported.
  virtual void Queue();

  // The pool's routine: Execute, every exception discarded, the pool's reference dropped.
  static uint32_t ThreadProc(void* context);

  // Manual reset: set after each run that ended normally, reset at each queueing.
  compat::Event& DoneEvent() { return done_; }
  compat::Event& SecondEvent() { return second_; }

 protected:
  uint8_t flag_ = 0;

 private:
  compat::Event done_{compat::EventReset::kManual, false};
  compat::Event second_{compat::EventReset::kAuto, false};
};

}  // namespace Zantor
