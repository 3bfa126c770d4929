#include "platform/dbi/support/work_item.h"

#include <cerrno>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "platform/dbi/support/work_item_pool.h"

namespace Zantor {

RefCntQueueUserWorkItem::RefCntQueueUserWorkItem() {
  if (!done_.valid() || !second_.valid()) {
    ThrowSystemError(compat::WinErrorFromErrno(errno), "RefCntQueueUserWorkItem::RefCntQueueUserWorkItem");
  }
}

RefCntQueueUserWorkItem::~RefCntQueueUserWorkItem() = default;

void RefCntQueueUserWorkItem::SignalDone() { done_.Set(); }

void RefCntQueueUserWorkItem::Execute() {
  BeforeRun();
  Run();
  SignalDone();
}

void RefCntQueueUserWorkItem::Queue() {
  flag_ = 0;
  second_.Reset();
  done_.Reset();
  AddReference();
  if (!WorkItemPool::Instance().Queue(&RefCntQueueUserWorkItem::ThreadProc, this)) ReleaseReference();
}

uint32_t RefCntQueueUserWorkItem::ThreadProc(void* context) {
  auto* item = static_cast<RefCntQueueUserWorkItem*>(context);
  try {
    item->Execute();
  } catch (...) {
    // The work's failure is not reported.
  }
  try {
    item->ReleaseReference();
  } catch (...) {
  }
  return 0;
}

}  // namespace Zantor
