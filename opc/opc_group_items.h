#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "compat/event.h"
#include "framework/base/critical_section.h"
#include "framework/base/date_time.h"
#include "opc/opc_item.h"

// A group's item table and its store of pending asynchronous jobs.

namespace opc {

class TTaviOPCGroupCore;

using TTaviOPCItemTable = std::map<uint32_t, TTaviOPCItem>;

class TTaviOPCItemManagement {
 public:
  explicit TTaviOPCItemManagement(TTaviOPCGroupCore* group) : lock_(1000), group_(group) {}

  // Stores a copy under a new server handle (also set in `item`); an active
  // item is reported by the next update pass.
  uint32_t AddItem(TTaviOPCItem& item);
  bool RemoveItem(uint32_t server_handle);
  bool SetActive(uint32_t server_handle, int32_t active);
  bool SetClientHandle(uint32_t server_handle, uint32_t client_handle);
  HRESULT SetRequestedType(uint32_t server_handle, VARTYPE type);
  bool HasActiveItems();
  // Replaces the destination's table and handle counter by the source's,
  // holding both item locks.
  static void CopyItems(TTaviOPCItemManagement& source, TTaviOPCItemManagement& destination);
  void CopyItemTable(TTaviOPCItemTable& out);

  // Fills each record of the caller's server handle; marks the items found as reported at `time`.
  void ReadItems(TTaviOPCItemReadRequestList& records, const Zantor::TZantorDateTime& time);
  void PrepareWrite(TTaviOPCItemWriteRequestList& records);
  // The active items changed since they were last reported (every active one with `all`).
  void CollectChanges(const Zantor::TZantorDateTime& time, TTaviOPCItemReadRequestList& records, bool all);
  // Refreshes the items a key concerns; records the active ones that changed
  // unless `time` is 0.
  void ApplyKey(const TTaviOPCServerMatchMask& key, TTaviOPCItemReadRequestList& records,
                const Zantor::TZantorDateTime& time);
  void RefreshAll();

 private:
  void SignalNewItem();
  static void FillRecord(const TTaviOPCItem& item, TTaviOPCItemReadRequest& record);

  Zantor::CriticalSection lock_;
  TTaviOPCItemTable items_;
  uint32_t last_handle_ = 0;
  TTaviOPCGroupCore* group_;
};

enum TTaviOPCJobKind : uint8_t {
  kJobRead = 0,
  kJobWrite = 1,
  kJobCancel = 2,
  kJobRefresh = 3,
  kJobDeviceRefresh = 4,
  kJobUpdate = 5,
};

struct TTaviOPCJob {
  TTaviOPCJob(uint8_t job_kind, uint32_t transaction_id) : kind(job_kind), transaction(transaction_id) {}
  uint8_t kind;
  uint32_t transaction;
  std::vector<uint32_t> handles;
};

class TTaviOPCJobManagement {
 public:
  TTaviOPCJobManagement() : event_(compat::EventReset::kManual), lock_(1000) {}
  ~TTaviOPCJobManagement() { Clear(); }

  // The cancel id under which the job is stored; 0 (nothing stored) for a null job.
  uint32_t AddJob(std::unique_ptr<TTaviOPCJob> job);
  // The pending job with the lowest cancel id, or null.
  std::unique_ptr<TTaviOPCJob> TakeJob();
  bool CancelJob(uint32_t cancel_id, uint32_t& transaction);
  // Fewer than ten pending, or none of the same kind among them.
  bool CanQueue(uint8_t kind);
  void Clear();
  size_t Count();
  // Set exactly while a job is pending.
  compat::Event& Event() { return event_; }

 private:
  uint32_t NextCancelId();

  compat::Event event_;
  Zantor::CriticalSection lock_;
  std::map<uint32_t, std::unique_ptr<TTaviOPCJob>> jobs_;
  uint32_t last_id_ = 0;
};

}  // namespace opc
