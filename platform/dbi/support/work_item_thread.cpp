#include "platform/dbi/support/work_item_thread.h"

#include <cerrno>
#include <thread>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "platform/dbi/support/work_item_pool.h"

namespace Zantor {

TWorkItemThread::TWorkItemThread() = default;

TWorkItemThread::~TWorkItemThread() = default;

void TWorkItemThread::MakeEvents() {
  if (made_.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(events_lock_);
  if (made_.load(std::memory_order_relaxed)) return;
  auto stop = std::make_unique<compat::Event>(compat::EventReset::kManual, false);
  auto done = std::make_unique<compat::Event>(compat::EventReset::kManual, true);
  if (!stop->valid() || !done->valid()) {
    ThrowSystemError(compat::WinErrorFromErrno(errno), "TWorkItemThread::TWorkItemThread");
  }
  stop_ = std::move(stop);
  done_ = std::move(done);
  made_.store(true, std::memory_order_release);
}

compat::Event& TWorkItemThread::StopEvent() {
  MakeEvents();
  return *stop_;
}

compat::Event& TWorkItemThread::DoneEvent() {
  MakeEvents();
  return *done_;
}

void TWorkItemThread::StopAndWait() {
  if (!made_.load(std::memory_order_acquire)) return;
  stop_->Set();
  if (CalledFromRun()) return;
  done_->Wait(compat::kInfinite);
}

bool TWorkItemThread::Running() const {
  return busy_.load() != 0 && !(made_.load(std::memory_order_acquire) && done_->IsSet());
}

bool TWorkItemThread::TryStart() {
  MakeEvents();
  int32_t idle = 0;
  while (!busy_.compare_exchange_strong(idle, 1)) {
    // Busy with the done event set: the last run is between setting done and
    // clearing busy, or another start is about to reset the events.
    if (!done_->IsSet()) return false;
    std::this_thread::yield();
    idle = 0;
  }
  done_->Reset();
  stop_->Reset();
  AddReference();
  if (WorkItemPool::Instance().Queue(&TWorkItemThread::Routine, this)) return true;
  done_->Set();
  busy_.store(0);
  ReleaseReference();
  return false;
}

uint32_t TWorkItemThread::Routine(void* context) {
  auto* job = static_cast<TWorkItemThread*>(context);
  job->runner_.store(std::this_thread::get_id());
  try {
    job->ThreadMain();
  } catch (...) {
    // The job's failure is not reported.
  }
  job->runner_.store(std::thread::id{});
  job->done_->Set();
  job->busy_.store(0);
  try {
    job->ReleaseReference();
  } catch (...) {
  }
  return 0;
}

}  // namespace Zantor
