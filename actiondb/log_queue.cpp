#include "actiondb/log_queue.h"

#include <algorithm>
#include <atomic>

CDB_LogQueue::CDB_LogQueue() = default;

CDB_LogQueue::~CDB_LogQueue() {
  CAutoCriticalSection guard(lock_);
  incoming_.clear();
  taken_.clear();
  spent_.clear();
  spare_.clear();
}

void CDB_LogQueue::UpdateBusyMarker() {
  if (!busy_marker_) return;
  std::atomic_ref<int32_t> marker(*busy_marker_);
  // Stored only when it changes: the store is a full barrier.
  int32_t value;
  if (count_ < kBusyOff)
    value = 0;
  else if (count_ > kBusyOn)
    value = 1;
  else
    return;
  if (marker.load(std::memory_order_relaxed) != value) marker.store(value);
}

void CDB_LogQueue::Push(std::unique_ptr<CDB_LogQueueRec_0> record) {
  CAutoCriticalSection guard(lock_);
  PushLocked(std::move(record));
}

void CDB_LogQueue::PushLocked(std::unique_ptr<CDB_LogQueueRec_0> record) {
  if (!record) return;
  incoming_.push_back(std::move(record));
  ++count_;
  UpdateBusyMarker();
  if (incoming_.size() == 1) event_.Set();
  highest_ = std::max(highest_, count_);
}

std::unique_ptr<CDB_LogQueueRec_0> CDB_LogQueue::Pop() {
  std::unique_ptr<CDB_LogQueueRec_0> record;
  if (!taken_.empty()) {
    record = std::move(taken_.front());
    taken_.pop_front();
  }
  CAutoCriticalSection guard(lock_);
  if (!record && !incoming_.empty()) {
    record = std::move(incoming_.front());
    incoming_.pop_front();
    if (incoming_.empty()) event_.Reset();
  }
  if (record) --count_;
  UpdateBusyMarker();
  return record;
}

std::unique_ptr<CDB_LogQueueRec_0> CDB_LogQueue::Next() {
  if (taken_.empty()) {
    CAutoCriticalSection guard(lock_);
    if (incoming_.empty()) return nullptr;
    taken_.swap(incoming_);
    event_.Reset();
  }
  std::unique_ptr<CDB_LogQueueRec_0> record = std::move(taken_.front());
  taken_.pop_front();
  return record;
}

void CDB_LogQueue::Done(int32_t count) {
  if (count <= 0 && spent_.empty()) return;
  CAutoCriticalSection guard(lock_);
  DoneLocked(count, guard);
}

bool CDB_LogQueue::TryDone(int32_t count) {
  if (count <= 0 && spent_.empty()) return true;
  if (!lock_.TryEnter()) return false;
  // The section is re-entrant: the guard enters again and the try's entry ends.
  CAutoCriticalSection guard(lock_);
  lock_.Leave();
  DoneLocked(count, guard);
  return true;
}

void CDB_LogQueue::DoneLocked(int32_t count, CAutoCriticalSection& guard) {
  if (count > 0) {
    count_ -= count;
    UpdateBusyMarker();
  }
  size_t keep = std::min(spent_.size(), kMaxSpare - std::min(kMaxSpare, spare_.size()));
  for (size_t i = 0; i < keep; ++i) spare_.push_back(std::move(spent_[i]));
  // What is not kept is freed below, outside the lock.
  spent_.erase(spent_.begin(), spent_.begin() + std::ptrdiff_t(keep));
  guard.Leave();
  spent_.clear();
}

void CDB_LogQueue::Recycle(std::unique_ptr<CDB_LogQueueRec_0> record) {
  if (!record || record->RecordKind != CDB_LogQueueRec_0::kAction) return;
  auto* action = static_cast<CDB_LogQueueRec_Action*>(record.get());
  if (action->Bytes.capacity() > kMaxSpareBytes || action->Text.capacity() > kMaxSpareText) return;
  record.release();
  spent_.emplace_back(action);
}

std::unique_ptr<CDB_LogQueueRec_Action> CDB_LogQueue::TakeSpareLocked() {
  if (spare_.empty()) return nullptr;
  std::unique_ptr<CDB_LogQueueRec_Action> record = std::move(spare_.back());
  spare_.pop_back();
  return record;
}

std::unique_ptr<CDB_LogQueueRec_Action> CDB_LogQueue::NewAction() {
  {
    CAutoCriticalSection guard(lock_);
    if (std::unique_ptr<CDB_LogQueueRec_Action> record = TakeSpareLocked()) return record;
  }
  return std::make_unique<CDB_LogQueueRec_Action>(nullptr, 0, 0, TQsmNativeDateTime(), nullptr, 0, 0, 0);
}

int32_t CDB_LogQueue::Clear() {
  CAutoCriticalSection guard(lock_);
  int32_t dropped = int32_t(incoming_.size() + taken_.size());
  incoming_.clear();
  taken_.clear();
  count_ -= dropped;
  UpdateBusyMarker();
  event_.Reset();
  return dropped;
}

void CDB_LogQueue::SetBusyMarker(int32_t* marker) {
  CAutoCriticalSection guard(lock_);
  busy_marker_ = marker;
}

int32_t CDB_LogQueue::Count() const {
  CAutoCriticalSection guard(lock_);
  return count_;
}

int32_t CDB_LogQueue::HighestCount() const {
  CAutoCriticalSection guard(lock_);
  return highest_;
}
