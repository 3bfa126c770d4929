#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/event.h"
#include "framework/base/critical_section.h"
#include "framework/base/date_time.h"
#include "framework/base/reference.h"
#include "platform/dbi/support/work_item_thread.h"

// The concurrent sample search: one worker per search item runs a query of
// the Samples table on its server, on the work-item pool, and keeps how many
// samples it found and the first and last of them. The search's done event
// is set once enough items are complete or every item has finished.

class TDBIServerInterface;

// The caller's parameters of one search item.
struct TConcurrentSearchItem {
  Zantor::TZantorDateTime From;
  Zantor::TZantorDateTime To;
  int32_t Tag = 0;
  const int64_t* Channels = nullptr;
  int32_t ChannelCount = 0;
  uint32_t MediaClassMask = 0;
  uint32_t DifferentialTypeMask = 0;
  // 0: 100, else limited to 1 .. 8000.
  int32_t MaxRecords = 0;
  // 0: MaxRecords, else limited to 1 .. MaxRecords.
  int32_t CompleteCount = 0;
  uint8_t Backward = 0;
};

// The result of one item, 72 bytes. "First" and "last" follow the order the
// rows came in, so a backward search reports its latest sample first.
struct TConcurrentSearchResult {
  static constexpr int32_t kNotDone = 0x7FFFFFFF;
  int32_t Size = sizeof(TConcurrentSearchResult);
  int32_t Reserved0 = 0;
  Zantor::TZantorDateTime FirstTime;
  Zantor::TZantorDateTime LastTime;
  int64_t FirstSampleID = 0;
  int64_t LastSampleID = 0;
  int32_t Tag = 0;
  int32_t Reserved1 = 0;
  int32_t Index = 0;
  int32_t Count = 0;
  // The transfer's status; kNotDone before a run ended and after a stopped or failed one.
  int32_t Status = kNotDone;
  uint8_t Backward = 0;
  uint8_t Reserved2[11] = {};
};
static_assert(sizeof(TConcurrentSearchResult) == 72);
static_assert(offsetof(TConcurrentSearchResult, FirstSampleID) == 24);
static_assert(offsetof(TConcurrentSearchResult, Tag) == 40);
static_assert(offsetof(TConcurrentSearchResult, Index) == 48);
static_assert(offsetof(TConcurrentSearchResult, Status) == 56);
static_assert(offsetof(TConcurrentSearchResult, Backward) == 60);

class TConcurrentSearch : public Zantor::ReferenceBaseClass<> {
 public:
  // An item is refused only when more than this many are held, so one more fits.
  static constexpr size_t kMaxItems = 65536;
  static constexpr int32_t kDefaultRecords = 100;
  static constexpr int32_t kMaxRecords = 8000;

  class TWorkerThread : public Zantor::TWorkItemThread {
   public:
    TWorkerThread(TDBIServerInterface* server, const TConcurrentSearchItem& item, int32_t index);
    ~TWorkerThread() override;

    // Resets the result and starts a run for the owner; false when the run
    // could not be started (the owner is dropped again).
    bool Start(TConcurrentSearch& owner);
    // A copy taken under the worker's lock.
    TConcurrentSearchResult Result();
    const std::string& Statement() const { return statement_; }
    int32_t MaxRecords() const { return max_records_; }
    int32_t CompleteCount() const { return complete_count_; }

   protected:
    void ThreadMain() override;

   private:
    // Under the lock: the result of a run that stopped or failed.
    void SetFailed();
    // True when the item is complete.
    bool Run();

    Zantor::ReferencePointer<TDBIServerInterface> server_;
    std::string statement_;
    int32_t max_records_;
    int32_t complete_count_;
    uint8_t backward_;
    Zantor::CriticalSection lock_{1000};
    Zantor::ReferencePointer<TConcurrentSearch> owner_;
    TConcurrentSearchResult result_;
  };

  TConcurrentSearch() = default;
  ~TConcurrentSearch() override;

  // The new item's index; the framework exception
  // "TConcurrentSearch::AddSearchItem(): SearchItemList overflow." when more
  // than kMaxItems are held.
  int32_t AddSearchItem(TDBIServerInterface* server, const TConcurrentSearchItem& item);
  // Aborts the previous run and starts every item; `needed` complete items
  // end the search (0, or not below the item count: all of them). An item
  // that cannot be started counts as finished and failed.
  compat::Event& Start(int32_t needed);
  // Stops the running items and waits for each.
  void Abort();
  void Clear();

  compat::Event& DoneEvent() { return done_; }
  int32_t FinishedCount() const { return finished_count_.load(); }
  int32_t CompletedCount() const { return complete_count_.load(); }
  size_t Count();
  // Whether a run that just finished ends the search: enough items are
  // complete, or it was the last to finish, complete or not.
  static bool SearchOver(bool complete, int32_t completed, int32_t finished, int32_t needed, int32_t items);
  // The results in index order, each copied under its worker's lock.
  std::vector<TConcurrentSearchResult> Results();

 private:
  // A run has ended; sets the done event when the search is over.
  void Finished(bool complete);

  Zantor::CriticalSection lock_;
  std::vector<Zantor::ReferencePointer<TWorkerThread>> workers_;
  compat::Event done_{compat::EventReset::kManual, false};
  std::atomic<int32_t> complete_count_{0};
  std::atomic<int32_t> finished_count_{0};
  std::atomic<int32_t> item_count_{0};
  std::atomic<int32_t> needed_count_{0};
};
