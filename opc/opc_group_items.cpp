/*
 * Keeps a group's item table and its queue of asynchronous jobs, each guarded by the lock of its
 * own class. Items are stored under server handles; the driver refreshes their values in place,
 * reads copy the values out, and writes take only keys from the table. An item's report_time and
 * value_time decide together whether CollectChanges sends it, so every path that hands a value to
 * the client also advances report_time. The job queue keeps its event set while jobs wait, and a
 * job leaves the queue when it is taken or cancelled.
 */
#include "opc/opc_group_items.h"

#include "opc/opc_driver.h"
#include "opc/opc_group.h"
#include "opc/opc_group_interfaces.h"
#include "opc/opc_helpers.h"

namespace opc {

namespace {

// Bits of access_rights, so 3 means readable and writable.
constexpr uint32_t kReadable = 1;
constexpr uint32_t kWritable = 2;
constexpr size_t kQueueableJobs = 10;

// Resolution is tested before the rights, so an unresolved item reports OPC_E_UNKNOWNITEMID
// whatever its rights are. A resolved item with rights 2 is only writable and gives
// OPC_E_BADRIGHTS.
HRESULT ItemReadResult(const TTaviOPCItem& item) {
  if (!item.Resolved()) return OPC_E_UNKNOWNITEMID;
  if ((item.access_rights & kReadable) == 0) return OPC_E_BADRIGHTS;
  return S_OK;
}

}  // namespace

void TTaviOPCItemManagement::SignalNewItem() {
  if (group_ != nullptr) group_->SignalNewItem();
}

uint32_t TTaviOPCItemManagement::AddItem(TTaviOPCItem& item) {
  Zantor::ScopedLock guard(lock_);
  // The counter may wrap: after 4294967295 it skips 0 and any handle still in use. A removed
  // handle is therefore not given out again until the counter has come round.
  do {
    ++last_handle_;
  } while (last_handle_ == 0 || items_.count(last_handle_) != 0);
  // The report time has to be reset before the copy into items_, or the stored item would keep the
  // old one. The signal precedes the insertion, but lock_ is still held, so a thread reaching for
  // the table waits until the item is in.
  if (item.active != 0 && group_ != nullptr) {
    item.report_time = Zantor::TZantorDateTime();
    SignalNewItem();
  }
  item.server_handle = last_handle_;
  items_[last_handle_] = item;
  return last_handle_;
}

bool TTaviOPCItemManagement::RemoveItem(uint32_t server_handle) {
  Zantor::ScopedLock guard(lock_);
  return items_.erase(server_handle) != 0;
}

bool TTaviOPCItemManagement::SetActive(uint32_t server_handle, int32_t active) {
  Zantor::ScopedLock guard(lock_);
  auto it = items_.find(server_handle);
  if (it == items_.end()) return false;
  it->second.active = active;
  // Activating also forgets the last report, so the current value becomes due again, even if the
  // item was already active.
  if (active != 0 && group_ != nullptr) {
    it->second.report_time = Zantor::TZantorDateTime();
    SignalNewItem();
  }
  return true;
}

bool TTaviOPCItemManagement::SetClientHandle(uint32_t server_handle, uint32_t client_handle) {
  Zantor::ScopedLock guard(lock_);
  auto it = items_.find(server_handle);
  if (it == items_.end()) return false;
  it->second.client_handle = client_handle;
  return true;
}

HRESULT TTaviOPCItemManagement::SetRequestedType(uint32_t server_handle, VARTYPE type) {
  Zantor::ScopedLock guard(lock_);
  auto it = items_.find(server_handle);
  if (it == items_.end()) return OPC_E_INVALIDHANDLE;
  // On a type that cannot be converted the old requested type stays in force.
  if (!CanConvertVarType(type, it->second.value.CanonicalType())) return OPC_E_BADTYPE;
  it->second.requested_type = type;
  return S_OK;
}

bool TTaviOPCItemManagement::HasActiveItems() {
  Zantor::ScopedLock guard(lock_);
  for (const auto& [handle, item] : items_) {
    if (item.active != 0) return true;
  }
  return false;
}

void TTaviOPCItemManagement::CopyItems(TTaviOPCItemManagement& source, TTaviOPCItemManagement& destination) {
  Zantor::ScopedLock from(source.lock_);
  Zantor::ScopedLock to(destination.lock_);
  // Items and counter are copied together, so the copy keeps the same server handles and its next
  // AddItem continues after them.
  destination.items_ = source.items_;
  destination.last_handle_ = source.last_handle_;
}

// The caller gets a copy that it can walk without holding lock_.
void TTaviOPCItemManagement::CopyItemTable(TTaviOPCItemTable& out) {
  Zantor::ScopedLock guard(lock_);
  out = items_;
}

void TTaviOPCItemManagement::ReadItems(TTaviOPCItemReadRequestList& records, const Zantor::TZantorDateTime& time) {
  Zantor::ScopedLock guard(lock_);
  for (TTaviOPCItemReadRequest& record : records) {
    auto it = items_.find(record.server_handle);
    if (it == items_.end()) {
      record.result = OPC_E_INVALIDHANDLE;
      continue;
    }
    TTaviOPCItem& item = it->second;
    record.client_handle = item.client_handle;
    // On failure the record gets only its client handle and result; type and value are left as
    // they were.
    record.result = ItemReadResult(item);
    if (record.result == S_OK) {
      record.requested_type = item.requested_type;
      record.value = item.value;
    }
    // Set for unreadable items too. After this read CollectChanges sends the item again only when
    // value_time is later than `time`.
    item.report_time = time;
  }
}

void TTaviOPCItemManagement::PrepareWrite(TTaviOPCItemWriteRequestList& records) {
  Zantor::ScopedLock guard(lock_);
  for (TTaviOPCItemWriteRequest& record : records) {
    auto it = items_.find(record.server_handle);
    if (it == items_.end()) {
      record.result = OPC_E_INVALIDHANDLE;
      record.client_handle = 0;
      continue;
    }
    const TTaviOPCItem& item = it->second;
    record.client_handle = item.client_handle;
    if (!item.Resolved()) {
      record.result = OPC_E_UNKNOWNITEMID;
    } else if ((item.access_rights & kWritable) == 0) {
      record.result = OPC_E_BADRIGHTS;
    } else {
      record.result = S_OK;
      // The key is copied, so the caller can send the command after lock_ is released.
      record.key = item.key;
      record.canonical_type = item.value.CanonicalType();
    }
  }
}

// Touches only its arguments; the caller holds lock_ because `item` lives in the table.
void TTaviOPCItemManagement::FillRecord(const TTaviOPCItem& item, TTaviOPCItemReadRequest& record) {
  record.server_handle = item.server_handle;
  record.client_handle = item.client_handle;
  record.result = ItemReadResult(item);
  if (record.result == S_OK) {
    record.requested_type = item.requested_type;
    record.value = item.value;
  }
}

void TTaviOPCItemManagement::CollectChanges(const Zantor::TZantorDateTime& time,
                                            TTaviOPCItemReadRequestList& records, bool all) {
  records.clear();
  Zantor::ScopedLock guard(lock_);
  for (auto& [handle, item] : items_) {
    if (item.active == 0) continue;
    // Equal times count as reported: with a report at 1000 ms a value of 1000 ms is skipped and
    // one of 1001 ms is sent. `all` lifts this test, but inactive items stay out.
    if (!all && item.report_time.UTCMilliseconds() >= item.value_time.UTCMilliseconds()) continue;
    records.emplace_back();
    FillRecord(item, records.back());
    item.report_time = time;
  }
}

// Appends to `records` without clearing it, so the results of several keys can be gathered in one
// list.
void TTaviOPCItemManagement::ApplyKey(const TTaviOPCServerMatchMask& key, TTaviOPCItemReadRequestList& records,
                                      const Zantor::TZantorDateTime& time) {
  Zantor::ScopedLock guard(lock_);
  auto driver = TTaviOPCDriver::Instance();
  for (auto& [handle, item] : items_) {
    // The key must contain every code bit of the item. With the same ResourceNumber, key code 6
    // matches item codes 2, 4 and 6, but not 1 or 3.
    if (key.ResourceNumber != item.key.ResourceNumber || (key.Code & item.key.Code) != item.key.Code) continue;
    if (!driver->RefreshItem(item)) continue;
    // A zero `time` asks for a refresh only. report_time is then left alone, so CollectChanges can
    // still find the change.
    if (time.UTCMilliseconds() == 0 || item.active == 0) continue;
    records.emplace_back();
    TTaviOPCItemReadRequest& record = records.back();
    record.server_handle = item.server_handle;
    record.client_handle = item.client_handle;
    record.requested_type = item.requested_type;
    record.value = item.value;
    record.result = ItemReadResult(item);
    item.report_time = time;
  }
}

// Makes no records and leaves report_time alone, so changed values remain for CollectChanges to
// pick up.
void TTaviOPCItemManagement::RefreshAll() {
  Zantor::ScopedLock guard(lock_);
  auto driver = TTaviOPCDriver::Instance();
  for (auto& [handle, item] : items_) driver->RefreshItem(item);
}

// The caller must hold lock_. Zero is skipped because it stands for "no job".
uint32_t TTaviOPCJobManagement::NextCancelId() {
  do {
    ++last_id_;
  } while (last_id_ == 0 || jobs_.count(last_id_) != 0);
  return last_id_;
}

uint32_t TTaviOPCJobManagement::AddJob(std::unique_ptr<TTaviOPCJob> job) {
  if (job == nullptr) return 0;
  Zantor::ScopedLock guard(lock_);
  const uint32_t id = NextCancelId();
  jobs_[id] = std::move(job);
  // Only the step from empty to one job sets the event. It stays set for later jobs, since it is
  // reset only when the queue runs empty.
  if (jobs_.size() == 1) event_.Set();
  return id;
}

// Returns null when nothing waits. Ownership passes to the caller, and CancelJob can no longer
// find the job.
std::unique_ptr<TTaviOPCJob> TTaviOPCJobManagement::TakeJob() {
  Zantor::ScopedLock guard(lock_);
  if (jobs_.empty()) return nullptr;
  auto first = jobs_.begin();
  std::unique_ptr<TTaviOPCJob> job = std::move(first->second);
  jobs_.erase(first);
  if (jobs_.empty()) event_.Reset();
  return job;
}

bool TTaviOPCJobManagement::CancelJob(uint32_t cancel_id, uint32_t& transaction) {
  Zantor::ScopedLock guard(lock_);
  auto it = jobs_.find(cancel_id);
  if (it == jobs_.end()) return false;
  // Read before the erase, which destroys the job. `transaction` is left unchanged when the id is
  // unknown.
  transaction = it->second->transaction;
  jobs_.erase(it);
  if (jobs_.empty()) event_.Reset();
  return true;
}

// The limit is soft. With fewer than ten jobs any kind is accepted; from ten on, only a kind that
// is not waiting yet. Ten waiting reads block another read but still let a write in as the
// eleventh job.
bool TTaviOPCJobManagement::CanQueue(uint8_t kind) {
  Zantor::ScopedLock guard(lock_);
  if (jobs_.size() < kQueueableJobs) return true;
  for (const auto& [id, job] : jobs_) {
    if (job->kind == kind) return false;
  }
  return true;
}

void TTaviOPCJobManagement::Clear() {
  Zantor::ScopedLock guard(lock_);
  // Waiting jobs are dropped without being run. last_id_ is kept, so new jobs do not start again
  // at the old ids.
  jobs_.clear();
  event_.Reset();
}

size_t TTaviOPCJobManagement::Count() {
  Zantor::ScopedLock guard(lock_);
  return jobs_.size();
}

}  // namespace opc
