#include "actiondb/log_queue.h"

#include <algorithm>
#include <atomic>

CDB_LogQueue::CDB_LogQueue() = default;

CDB_LogQueue::~CDB_LogQueue() {
  CAutoCriticalSection guard(lock_);
  records_.clear();
}

void CDB_LogQueue::UpdateBusyMarker() {
  if (!busy_marker_) return;
  int32_t count = int32_t(records_.size());
  std::atomic_ref<int32_t> marker(*busy_marker_);
  if (count < kBusyOff)
    marker.store(0);
  else if (count > kBusyOn)
    marker.store(1);
}

void CDB_LogQueue::Push(std::unique_ptr<CDB_LogQueueRec_0> record) {
  if (!record) return;
  CAutoCriticalSection guard(lock_);
  records_.push_back(std::move(record));
  UpdateBusyMarker();
  int32_t count = int32_t(records_.size());
  if (count == 1) event_.Set();
  highest_ = std::max(highest_, count);
}

std::unique_ptr<CDB_LogQueueRec_0> CDB_LogQueue::Pop() {
  CAutoCriticalSection guard(lock_);
  std::unique_ptr<CDB_LogQueueRec_0> record;
  if (!records_.empty()) {
    record = std::move(records_.front());
    records_.pop_front();
  }
  UpdateBusyMarker();
  if (records_.empty()) event_.Reset();
  return record;
}

int32_t CDB_LogQueue::Clear() {
  CAutoCriticalSection guard(lock_);
  int32_t count = int32_t(records_.size());
  records_.clear();
  UpdateBusyMarker();
  event_.Reset();
  return count;
}

void CDB_LogQueue::SetBusyMarker(int32_t* marker) {
  CAutoCriticalSection guard(lock_);
  busy_marker_ = marker;
}

int32_t CDB_LogQueue::Count() const {
  CAutoCriticalSection guard(lock_);
  return int32_t(records_.size());
}

int32_t CDB_LogQueue::HighestCount() const {
  CAutoCriticalSection guard(lock_);
  return highest_;
}
