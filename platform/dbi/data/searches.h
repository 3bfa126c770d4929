#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compat/event.h"
#include "framework/base/critical_section.h"
#include "framework/base/date_time.h"
#include "framework/base/buffer.h"
#include "framework/base/reference.h"
#include "platform/dbi/data/queries.h"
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
  // Waits up to wait_ms (0: no wait, negative: no end) for the done event;
  // false when it is not set. Else each worker's result, copied under the
  // worker's lock, goes to deliver in index order, with no lock held: the
  // callback may call the search.
  bool GetResult(const std::function<void(const TConcurrentSearchResult&)>& deliver, int32_t wait_ms);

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

// ---- Result jobs: the time line scanner and the metadata object search ----
//
// Each runs as a work item, reads its statement with two data packets in
// turn (the server prepares the next chunk while the job stores the previous
// one) and hands the caller one array of fixed-size items.

// What the jobs share: the setup lock over what a run starts from, the result
// buffer of consecutive items with its lock, and the abort flag. Lock order:
// setup, result.
template <class Item>
class TDBIFetchHelperBase : public Zantor::TWorkItemThread {
 public:
  // (user value, first item or null, item count); the pointer is registered
  // in TDBIBufferList and given back with its Release.
  using Callback = void (*)(void* user, const Item* items, int32_t count);

  TDBIFetchHelperBase();
  ~TDBIFetchHelperBase() override;

  // Clears the abort flag and starts a run: the done event's handle, or -1
  // when the job is busy or cannot be queued.
  int Start();
  // Clears the abort flag, signals the stop event and waits for the end; the
  // items of the run so far are delivered.
  void Stop();
  // Sets the abort flag, signals the stop event and waits: nothing is delivered.
  void Abort();
  // Waits up to wait_ms (negative: no end, 0: only tests) for the job to be
  // idle. A callback of the run itself finds it finished: the run calls
  // back only once its results are complete.
  bool Wait(int32_t wait_ms);
  // Wait, but with wait_ms 0 whether the job is not busy.
  bool Idle(int32_t wait_ms);
  // Sets the abort flag (stop: 0, abort: 1) and the stop event; no wait.
  void Signal(bool abort);
  // Under the result lock: the first held item registered in TDBIBufferList
  // and the count, or null and 0 when none is held.
  const Item* HandOutItems(int32_t& count);
  // The items held now (under the result lock).
  size_t ItemCount();
  // A copy of the items held now.
  std::vector<Item> Items();

 protected:
  // Creates the result buffer with room for count items when there is none.
  void Reserve(size_t count);
  void Append(const Item& item);
  // Unless aborted and with a callback: the held items (null and 0 for none).
  void Deliver(Callback callback, void* user);
  void DropResult();
  bool Aborted() const { return abort_.load() != 0; }
  // Under the result lock.
  size_t HeldCount() const;
  Item* HeldItems() const;

  Zantor::CriticalSection setup_lock_;
  Zantor::CriticalSection result_lock_;
  Zantor::Buffer::PtrType result_;

 private:
  std::atomic<uint8_t> abort_{0};
};

// One event of the time line, 48 bytes.
struct TTimeLineScannerItemDesc {
  int32_t Size = sizeof(TTimeLineScannerItemDesc);
  int32_t Reserved = 0;
  int64_t EventID = 0;
  int64_t EventTypeID = 0;
  Zantor::TZantorDateTime StartTime;
  Zantor::TZantorDateTime StopTime;
  Zantor::TZantorDateTime PrehistTime;
};
static_assert(sizeof(TTimeLineScannerItemDesc) == 48);
static_assert(offsetof(TTimeLineScannerItemDesc, EventTypeID) == 16);
static_assert(offsetof(TTimeLineScannerItemDesc, PrehistTime) == 40);

// Every event that overlaps a time range, optionally of some channels and
// event types, in chunks of at most 1000 rows.
class TTimeLineScanner : public TDBIFetchHelperBase<TTimeLineScannerItemDesc> {
 public:
  static constexpr int32_t kChunkRows = 1000;

  TTimeLineScanner();
  ~TTimeLineScanner() override;

  void Setup(TDBIServerInterface* server, const Zantor::TZantorDateTime& from, const Zantor::TZantorDateTime& to,
             const int64_t* channels, int32_t channel_count, const int64_t* types, int32_t type_count,
             Callback callback, void* user);
  std::string Statement();

 protected:
  void ThreadMain() override;

 private:
  // What a run starts from, copied under the setup lock.
  struct Settings {
    Zantor::ReferencePointer<TDBIServerInterface> server;
    std::string statement;
    Callback callback = nullptr;
    void* user = nullptr;
  };
  Settings settings_;
};

// The parameters of a metadata object search, 152 bytes, the fields in their
// order with native pointers.
struct TMetaDataMOSParams {
  int32_t Size = sizeof(TMetaDataMOSParams);
  // Data kinds DataClass x 100 to DataClass x 100 + 99; at most 21474836.
  uint32_t DataClass = 0;
  Zantor::TZantorDateTime From;
  Zantor::TZantorDateTime To;
  // Picture coordinates 0 .. 1; a NaN in any of them: no rectangle.
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  const int64_t* Channels = nullptr;
  int32_t ChannelCount = 0;
  uint8_t Reserved1[4] = {};
  const TMetaDataEntryFilter* Filters = nullptr;
  int32_t FilterCount = 0;
  // Items (channels) to deliver at most; 0: no limit.
  int32_t MaxItems = 0;
  uint8_t Reserved2[8] = {};
  uint8_t Backward = 0;
  uint8_t Reserved3[7] = {};
  int64_t MergeGap = 0;     // ms
  int64_t MinDuration = 0;  // ms
  double Sensitivity = 0;
  uint8_t Reserved4[24] = {};
};
static_assert(sizeof(TMetaDataMOSParams) == 152);
static_assert(offsetof(TMetaDataMOSParams, Channels) == 56);
static_assert(offsetof(TMetaDataMOSParams, Filters) == 72);
static_assert(offsetof(TMetaDataMOSParams, Backward) == 96);
static_assert(offsetof(TMetaDataMOSParams, MergeGap) == 104);
static_assert(offsetof(TMetaDataMOSParams, Sensitivity) == 120);

struct TMosRectangle {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One interval, 136 bytes.
struct TMetaDataMOSItemDesc {
  int32_t Size = sizeof(TMetaDataMOSItemDesc);
  int32_t Reserved = 0;
  Zantor::TZantorDateTime StartTime;
  Zantor::TZantorDateTime EndTime;
  // The detections at the start and at the end.
  TMosRectangle StartRect;
  TMosRectangle EndRect;
  int64_t ChannelID = 0;
  uint8_t Reserved2[40] = {};
};
static_assert(sizeof(TMetaDataMOSItemDesc) == 136);
static_assert(offsetof(TMetaDataMOSItemDesc, StartRect) == 24);
static_assert(offsetof(TMetaDataMOSItemDesc, EndRect) == 56);
static_assert(offsetof(TMetaDataMOSItemDesc, ChannelID) == 88);

// What the rows of one run are judged by: times in 100-ns units, the
// rectangle all -1 when none is used.
struct TMosRules {
  int64_t LastKind = 99;  // DataClass x 100 + 99: rows that only name their channel
  TMosRectangle Search{-1, -1, -1, -1};
  double Sensitivity = 0.5;
  int64_t MergeGap = 0;
  int64_t MinDuration = 0;
  bool Backward = false;
  bool ChannelOnly = false;
  uint32_t MaxItems = 0xFFFFFFFFu;
};

// One row of the VCAData table as the search reads it.
struct TMosRow {
  int64_t ChannelID = 0;
  int64_t DataKind = 0;
  Zantor::TZantorDateTime StartTime;
  Zantor::TZantorDateTime EndTime;
  TMosRectangle Rect;
};

// Whether a row's rectangle passes the search rectangle with the sensitivity.
bool MosRectanglePasses(const TMosRectangle& search, double sensitivity, const TMosRectangle& row);

// Merges the rows of each channel into intervals; a flushed interval of at
// least MinDuration goes to the items, in flush order.
class TMosCollector {
 public:
  explicit TMosCollector(const TMosRules& rules) : rules_(rules) {}

  // False once MaxItems items (channels) are collected.
  bool Add(const TMosRow& row);
  // Flushes every open interval in ascending channel order until MaxItems.
  void FlushAll();
  size_t Collected() const { return rules_.ChannelOnly ? channels_.size() : collected_; }
  bool Full() const { return Collected() >= rules_.MaxItems; }
  // The items flushed since the last call.
  std::vector<TMetaDataMOSItemDesc> TakeItems();
  const std::set<int64_t>& Channels() const { return channels_; }

 private:
  void Flush(const TMetaDataMOSItemDesc& interval);

  TMosRules rules_;
  std::set<int64_t> channels_;
  std::map<int64_t, TMetaDataMOSItemDesc> open_;
  std::vector<TMetaDataMOSItemDesc> items_;
  size_t collected_ = 0;
};

// The time intervals in which objects of one data class were recorded, or in
// the channel-only form the channels that have such data at all.
class TMetaDataMOS : public TDBIFetchHelperBase<TMetaDataMOSItemDesc> {
 public:
  static constexpr uint32_t kMaxDataClass = 21474836;
  static constexpr uint32_t kSmallChunk = 50;
  static constexpr uint32_t kLargeChunk = 1000;
  // (user value, ascending channel ids or null, count); the ids exist only during the call.
  using ChannelCallback = void (*)(void* user, const int64_t* channels, int32_t count);

  TMetaDataMOS();
  ~TMetaDataMOS() override;

  // Checks the parameters before anything changes: "Sensitivity is out of
  // range (Must be between 0.0 and 1.0)", "DataClass is out of range",
  // "Rectangle not valid"; (0, 0, 1, 1) or a NaN is no rectangle.
  void Setup(TDBIServerInterface* server, const TMetaDataMOSParams& params, bool channel_only, Callback callback,
             void* user, ChannelCallback channel_callback, void* channel_user);
  std::string Statement();
  TMosRules Rules();
  // The channels seen by the last run, ascending.
  std::vector<int64_t> SeenChannels();
  // Ready with wait_ms 0 when the job is not busy, else when its done event
  // is set within wait_ms. Not ready: false, nothing delivered. Ready: the
  // channels are copied under the result lock, then, with no lock held,
  // deliver(null) and deliver(&id) per channel ascending.
  bool GetAvailCheckResult(const std::function<void(const int64_t*)>& deliver, int32_t wait_ms);

  // Rows per fetch for the items (channels) still wanted.
  static int32_t ChunkSize(bool channel_only, uint32_t wanted);

 protected:
  void ThreadMain() override;

 private:
  // What a run starts from, copied under the setup lock.
  struct Settings {
    Zantor::ReferencePointer<TDBIServerInterface> server;
    std::string statement;
    TMosRules rules;
    Callback callback = nullptr;
    void* user = nullptr;
    ChannelCallback channel_callback = nullptr;
    void* channel_user = nullptr;
  };
  Settings settings_;
  std::set<int64_t> channels_;
};

// The search parameters a cached search keeps, 136 bytes: the bytes that it
// does not use are carried along.
struct TCachedMetaDataMOSParams {
  int32_t Size = sizeof(TCachedMetaDataMOSParams);
  uint32_t DataClass = 0;
  Zantor::TZantorDateTime Time;
  uint8_t Reserved1[32] = {};
  int64_t ChannelID = 0;
  uint8_t Reserved2[16] = {};
  int32_t MaxItems = 0;
  uint8_t Reserved3[60] = {};
};
static_assert(sizeof(TCachedMetaDataMOSParams) == 136);
static_assert(offsetof(TCachedMetaDataMOSParams, ChannelID) == 48);
static_assert(offsetof(TCachedMetaDataMOSParams, MaxItems) == 72);

// The items of one channel around a time, for stepping from item to item; a
// new search runs only when a step leaves the held items.
class TCachedMetaDataMOS : public TMetaDataMOS {
 public:
  static constexpr int64_t kMergeGapMs = 1000;
  static constexpr int64_t kMinDurationMs = 100;
  static constexpr double kSensitivity = 0.5;

  TCachedMetaDataMOS();
  ~TCachedMetaDataMOS() override;

  // Copies the parameters and starts nothing: the search forwards from the
  // reference time is set up.
  void Setup(TDBIServerInterface* server, const TCachedMetaDataMOSParams& params);
  // Waits up to wait_ms for the job; false when it is busy or there is no current item.
  bool GetCurrentItem(TMetaDataMOSItemDesc& out, int32_t wait_ms);
  // -1 when the neighbour is held (it is current now), else the new search's
  // done event, or -1 when it could not start. While a run is active nothing
  // changes and -1 is returned.
  int StartScan(bool next);
  int StartScanByDateTime(const Zantor::TZantorDateTime& time, bool forward);
  // Whether the last run saw exactly the cached channel.
  bool GetAvailCheckResult(bool& available, int32_t wait_ms);
  int32_t CurrentIndex();
  bool Forward();

 protected:
  void ThreadMain() override;

 private:
  void SetupSearch(const Zantor::TZantorDateTime& time, bool forward);
  int StartSearch(const Zantor::TZantorDateTime& time, bool forward);
  // Under the result lock: the buffer position of a time-order index.
  size_t Position(int32_t index) const;

  Zantor::ReferencePointer<TDBIServerInterface> cached_server_;
  TCachedMetaDataMOSParams params_;
  int32_t current_ = -1;
  bool forward_ = true;
};
