// The result buffer, delivery, start, stop and abort of the result jobs.
#include <cstring>

#include "framework/base/buffer_pool.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/data/searches.h"
#include "platform/dbi/server/plx_server.h"

template <class Item>
TDBIFetchHelperBase<Item>::TDBIFetchHelperBase() = default;

template <class Item>
TDBIFetchHelperBase<Item>::~TDBIFetchHelperBase() = default;

template <class Item>
int TDBIFetchHelperBase<Item>::Start() {
  abort_.store(0);
  return TryStart() ? DoneEvent().fd() : -1;
}

template <class Item>
void TDBIFetchHelperBase<Item>::Stop() {
  abort_.store(0);
  StopAndWait();
}

template <class Item>
void TDBIFetchHelperBase<Item>::Abort() {
  abort_.store(1);
  StopAndWait();
}

template <class Item>
void TDBIFetchHelperBase<Item>::Signal(bool abort) {
  abort_.store(abort ? 1 : 0);
  StopEvent().Set();
}

template <class Item>
const Item* TDBIFetchHelperBase<Item>::HandOutItems(int32_t& count) {
  Zantor::ScopedLock guard(result_lock_);
  count = 0;
  if (HeldCount() == 0) return nullptr;
  const Item* first = HeldItems();
  TDBIBufferList::AddRef(first, result_);
  count = static_cast<int32_t>(HeldCount());
  return first;
}

template <class Item>
bool TDBIFetchHelperBase<Item>::Wait(int32_t wait_ms) {
  if (CalledFromRun()) return true;
  return DoneEvent().Wait(wait_ms < 0 ? compat::kInfinite : wait_ms);
}

template <class Item>
bool TDBIFetchHelperBase<Item>::Idle(int32_t wait_ms) {
  return wait_ms == 0 ? !Busy() || CalledFromRun() : Wait(wait_ms);
}

template <class Item>
size_t TDBIFetchHelperBase<Item>::ItemCount() {
  Zantor::ScopedLock guard(result_lock_);
  return HeldCount();
}

template <class Item>
std::vector<Item> TDBIFetchHelperBase<Item>::Items() {
  Zantor::ScopedLock guard(result_lock_);
  const Item* first = HeldItems();
  return first != nullptr ? std::vector<Item>(first, first + HeldCount()) : std::vector<Item>();
}

template <class Item>
size_t TDBIFetchHelperBase<Item>::HeldCount() const {
  return result_ ? result_->DataSize() / sizeof(Item) : 0;
}

template <class Item>
Item* TDBIFetchHelperBase<Item>::HeldItems() const {
  return HeldCount() != 0 ? reinterpret_cast<Item*>(result_->Data()) : nullptr;
}

template <class Item>
void TDBIFetchHelperBase<Item>::Reserve(size_t count) {
  if (!result_) result_ = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(count * sizeof(Item)));
}

template <class Item>
void TDBIFetchHelperBase<Item>::Append(const Item& item) {
  Reserve(1);
  result_->Append(&item, sizeof item);
}

template <class Item>
void TDBIFetchHelperBase<Item>::DropResult() {
  Zantor::ScopedLock guard(result_lock_);
  result_ = nullptr;
}

template <class Item>
void TDBIFetchHelperBase<Item>::Deliver(Callback callback, void* user) {
  if (Aborted() || callback == nullptr) return;
  const Item* first = nullptr;
  int32_t count = 0;
  {
    Zantor::ScopedLock guard(result_lock_);
    if (HeldCount() != 0) {
      first = HeldItems();
      TDBIBufferList::AddRef(first, result_);
      count = static_cast<int32_t>(HeldCount());
    }
  }
  callback(user, first, count);
}

template class TDBIFetchHelperBase<TTimeLineScannerItemDesc>;
template class TDBIFetchHelperBase<TMetaDataMOSItemDesc>;
