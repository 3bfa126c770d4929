#include "platform/dbi/support/work_item_thread.h"

#include <cerrno>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "platform/dbi/support/work_item_pool.h"

namespace Zantor {

TWorkItemThread::TWorkItemThread() {
  if (!stop_.valid() || !done_.valid()) {
    ThrowSystemError(compat::WinErrorFromErrno(errno), "TWorkItemThread::TWorkItemThread");
  }
}

TWorkItemThread::~TWorkItemThread() = default;

bool TWorkItemThread::TryStart() {
  int32_t idle = 0;
  if (!busy_.compare_exchange_strong(idle, 1)) return false;
  done_.Reset();
  stop_.Reset();
  AddReference();
  if (WorkItemPool::Instance().Queue(&TWorkItemThread::Routine, this)) return true;
  done_.Set();
  busy_.store(0);
  ReleaseReference();
  return false;
}

uint32_t TWorkItemThread::Routine(void* context) {
  auto* job = static_cast<TWorkItemThread*>(context);
  try {
    job->ThreadMain();
  } catch (...) {
    // The job's failure is not reported.
  }
  job->done_.Set();
  job->busy_.store(0);
  try {
    job->ReleaseReference();
  } catch (...) {
  }
  return 0;
}

}  // namespace Zantor
