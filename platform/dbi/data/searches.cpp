#include "platform/dbi/data/searches.h"

#include <algorithm>
#include <thread>

#include "compat/wait.h"
#include "framework/base/exception.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/queries.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/plx_server.h"

namespace {

constexpr int32_t kFetchFirstRows = 2;
constexpr int32_t kFetchLastRows = 3;
constexpr int32_t kNothingReceived = 3;
constexpr int32_t kResetWaitMs = 500;

int32_t NormalMaxRecords(int32_t value) {
  if (value == 0) return TConcurrentSearch::kDefaultRecords;
  return std::clamp(value, 1, TConcurrentSearch::kMaxRecords);
}

int32_t NormalCompleteCount(int32_t value, int32_t max_records) {
  if (value == 0) return max_records;
  return std::clamp(value, 1, max_records);
}

}  // namespace

TConcurrentSearch::TWorkerThread::TWorkerThread(TDBIServerInterface* server, const TConcurrentSearchItem& item,
                                                int32_t index)
    : server_(server),
      statement_(SamplesStatement(item.From, item.To, item.Channels, item.ChannelCount, item.MediaClassMask,
                                  item.DifferentialTypeMask)),
      max_records_(NormalMaxRecords(item.MaxRecords)),
      complete_count_(NormalCompleteCount(item.CompleteCount, max_records_)),
      backward_(item.Backward != 0 ? 1 : 0) {
  result_.Tag = item.Tag;
  result_.Index = index;
}

TConcurrentSearch::TWorkerThread::~TWorkerThread() = default;

bool TConcurrentSearch::TWorkerThread::Start(TConcurrentSearch& owner) {
  Zantor::ScopedLock guard(lock_);
  result_.Count = 0;
  result_.Status = TConcurrentSearchResult::kNotDone;
  result_.Backward = 0;
  result_.FirstTime = result_.LastTime = {};
  result_.FirstSampleID = result_.LastSampleID = 0;
  owner_ = &owner;
  bool started = false;
  try {
    started = TryStart();
  } catch (...) {
    // Events that cannot be made: not started.
  }
  if (!started) owner_ = nullptr;
  return started;
}

TConcurrentSearchResult TConcurrentSearch::TWorkerThread::Result() {
  Zantor::ScopedLock guard(lock_);
  return result_;
}

void TConcurrentSearch::TWorkerThread::SetFailed() {
  result_.Count = 0;
  result_.Status = TConcurrentSearchResult::kNotDone;
  result_.Backward = backward_;
  result_.FirstTime = result_.LastTime = {};
  result_.FirstSampleID = result_.LastSampleID = 0;
}

bool TConcurrentSearch::TWorkerThread::Run() {
  if (!server_) throw Zantor::ZantorException("TConcurrentSearch: no server.", 0, 0);
  const Zantor::ReferencePointer<TPlxDataPacket> packet = server_->CreateDataPacket();
  const TPlxFetchParams params{static_cast<int32_t>(sizeof params), max_records_, -1, -1, 0, 0, 0, 1};
  const int transfer = packet->ExecuteSql(kStatementUtf8, statement_.c_str(),
                                          backward_ != 0 ? kFetchLastRows : kFetchFirstRows, &params, {});
  // The connection's end also ends the wait, as a failed transfer.
  const int cancel = packet->CancelHandle();
  std::vector<compat::Waitable> waits{StopEvent(), compat::Waitable::Readable(transfer)};
  if (cancel >= 0) waits.push_back(compat::Waitable::Readable(cancel));
  if (compat::WaitAny(waits, compat::kInfinite) == 0) {
    {
      Zantor::ScopedLock guard(lock_);
      SetFailed();
    }
    packet->Reset(kResetWaitMs);
    return false;
  }
  TPlxDataPacketState state{};
  if (!packet->WaitForTransfer(state, 0)) {
    packet->Reset(kResetWaitMs);
    Zantor::ScopedLock guard(lock_);
    SetFailed();
    return false;
  }
  TConcurrentSearchResult found;
  found.Count = state.RecordCount;
  found.Status = state.Status;
  found.Backward = state.Backward;
  if (state.Status != kNothingReceived && state.RecordCount != 0) {
    packet->AsInt64(found.FirstSampleID, 0, 0);
    packet->AsInt64(found.LastSampleID, -1, 0);
    packet->AsDateTime(found.FirstTime, 0, 1);
    packet->AsDateTime(found.LastTime, -1, 1);
  }
  Zantor::ScopedLock guard(lock_);
  result_.Count = found.Count;
  result_.Status = found.Status;
  result_.Backward = found.Backward;
  result_.FirstTime = found.FirstTime;
  result_.LastTime = found.LastTime;
  result_.FirstSampleID = found.FirstSampleID;
  result_.LastSampleID = found.LastSampleID;
  return found.Count >= complete_count_;
}

void TConcurrentSearch::TWorkerThread::ThreadMain() {
  Zantor::ReferencePointer<TConcurrentSearch> owner;
  {
    Zantor::ScopedLock guard(lock_);
    std::swap(owner, owner_);
  }
  bool complete = false;
  try {
    complete = Run();
  } catch (...) {
    Zantor::ScopedLock guard(lock_);
    SetFailed();
  }
  if (owner) owner->Finished(complete);
}

// Every run holds a reference of the search until it has finished, so none
// is left to wait for; the last release may come from a run's own thread.
TConcurrentSearch::~TConcurrentSearch() = default;

int32_t TConcurrentSearch::AddSearchItem(TDBIServerInterface* server, const TConcurrentSearchItem& item) {
  Zantor::ScopedLock guard(lock_);
  if (workers_.size() > kMaxItems) {
    throw Zantor::ZantorException("TConcurrentSearch::AddSearchItem(): SearchItemList overflow.", 0, 0);
  }
  const auto index = static_cast<int32_t>(workers_.size());
  workers_.emplace_back(new TWorkerThread(server, item, index));
  return index;
}

compat::Event& TConcurrentSearch::Start(int32_t needed) {
  Zantor::ScopedLock guard(lock_);
  Abort();
  done_.Reset();
  complete_count_.store(0);
  finished_count_.store(0);
  const auto items = static_cast<int32_t>(workers_.size());
  item_count_.store(items);
  needed_count_.store(needed != 0 && needed < items ? needed : items);
  if (items == 0) done_.Set();
  for (const auto& worker : workers_) {
    // Counted as finished and failed, so that the search still ends.
    if (!worker->Start(*this)) Finished(false);
  }
  return done_;
}

void TConcurrentSearch::Abort() {
  Zantor::ScopedLock guard(lock_);
  for (const auto& worker : workers_) {
    if (worker->Busy()) worker->StopEvent().Set();
  }
  for (const auto& worker : workers_) {
    worker->StopAndWait();
    // The routine clears busy right after it sets done.
    while (worker->Busy()) std::this_thread::yield();
  }
}

void TConcurrentSearch::Clear() {
  Zantor::ScopedLock guard(lock_);
  Abort();
  workers_.clear();
  done_.Reset();
  complete_count_.store(0);
  finished_count_.store(0);
  item_count_.store(0);
  needed_count_.store(0);
}

size_t TConcurrentSearch::Count() {
  Zantor::ScopedLock guard(lock_);
  return workers_.size();
}

std::vector<TConcurrentSearchResult> TConcurrentSearch::Results() {
  Zantor::ScopedLock guard(lock_);
  std::vector<TConcurrentSearchResult> results;
  results.reserve(workers_.size());
  for (const auto& worker : workers_) results.push_back(worker->Result());
  return results;
}

bool TConcurrentSearch::GetResult(const std::function<void(const TConcurrentSearchResult&)>& deliver,
                                  int32_t wait_ms) {
  if (!done_.Wait(wait_ms < 0 ? compat::kInfinite : wait_ms)) return false;
  for (const TConcurrentSearchResult& result : Results()) deliver(result);
  return true;
}

void TConcurrentSearch::Finished(bool complete) {
  const int32_t finished = finished_count_.fetch_add(1) + 1;
  const int32_t completed = complete ? complete_count_.fetch_add(1) + 1 : 0;
  if (SearchOver(complete, completed, finished, needed_count_.load(), item_count_.load())) done_.Set();
}

bool TConcurrentSearch::SearchOver(bool complete, int32_t completed, int32_t finished, int32_t needed,
                                   int32_t items) {
  return (complete && completed >= needed) || finished >= items;
}
