// The search job exports: the time line scanner, the metadata object search,
// its cached browser and the concurrent sample search.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/base/date_time.h"
#include "framework/base/reference.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/data/searches.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/plx_server.h"

static_assert(sizeof(TPlxTimeLineScannerItemDesc) == sizeof(TTimeLineScannerItemDesc));
static_assert(sizeof(TPlxMetaDataMOSItemDesc) == sizeof(TMetaDataMOSItemDesc));
static_assert(sizeof(TPlxMetaDataMOSParams) == sizeof(TMetaDataMOSParams));
static_assert(offsetof(TPlxMetaDataMOSParams, Channels) == offsetof(TMetaDataMOSParams, Channels));
static_assert(offsetof(TPlxMetaDataMOSParams, Filters) == offsetof(TMetaDataMOSParams, Filters));
static_assert(offsetof(TPlxMetaDataMOSParams, MaxItems) == offsetof(TMetaDataMOSParams, MaxItems));
static_assert(offsetof(TPlxMetaDataMOSParams, Backward) == offsetof(TMetaDataMOSParams, Backward));
static_assert(offsetof(TPlxMetaDataMOSParams, Sensitivity) == offsetof(TMetaDataMOSParams, Sensitivity));
static_assert(sizeof(TPlxMetaDataFilter) == sizeof(TMetaDataEntryFilter));
static_assert(sizeof(TPlxConcurrentSearchResult) == sizeof(TConcurrentSearchResult));
static_assert(sizeof(TPlxCachedMetaDataMOSParams) == sizeof(TCachedMetaDataMOSParams));

namespace {

using ServerPointer = Zantor::ReferencePointer<TPlxServer>;

ServerPointer FindServer(uint32_t server) { return ServerHandles().FindAs<TPlxServer>(server); }

template <class Job>
Zantor::ReferencePointer<Job> Find(DBIHandleList& list, uint32_t handle) {
  return list.FindAs<Job>(handle);
}

template <class Job>
uint32_t Add(DBIHandleList& list) {
  const Zantor::ReferencePointer<Job> job(new Job());
  return list.Add(job);
}

Zantor::TZantorDateTime TimeOf(const uint64_t* value) {
  Zantor::TZantorDateTime time;
  if (value != nullptr) std::memcpy(static_cast<void*>(&time), value, sizeof time);
  return time;
}

template <class T>
void Put(T* out, const T& value) {
  if (out != nullptr) *out = value;
}

// The job control shared by the result jobs.
template <class Job>
bool StartJob(const char* name, DBIHandleList& list, uint32_t job, int32_t* event) {
  Put(event, -1);
  return ExportGuard(name, [&] { Put(event, static_cast<int32_t>(Find<Job>(list, job)->Start())); });
}

template <class Job>
bool WaitJob(const char* name, DBIHandleList& list, uint32_t job, bool* finished, int32_t timeout) {
  Put(finished, false);
  return ExportGuard(name, [&] { Put(finished, Find<Job>(list, job)->Idle(timeout)); });
}

template <class Job>
bool StopJob(const char* name, DBIHandleList& list, uint32_t job, bool* finished, int32_t timeout, bool abort) {
  Put(finished, false);
  return ExportGuard(name, [&] {
    const auto found = Find<Job>(list, job);
    found->Signal(abort);
    Put(finished, found->Wait(timeout));
  });
}

template <class Job, class Item>
bool ItemList(const char* name, DBIHandleList& list, uint32_t job, bool* ready, const Item** items, int32_t* count,
              int32_t timeout) {
  Put(ready, false);
  Put(items, static_cast<const Item*>(nullptr));
  Put(count, 0);
  return ExportGuard(name, [&] {
    const auto found = Find<Job>(list, job);
    if (!found->Idle(timeout)) return;
    Put(ready, true);
    int32_t held = 0;
    const auto* first = found->HandOutItems(held);
    if (items == nullptr) {
      TDBIBufferList::Release(first);
      return;
    }
    *items = reinterpret_cast<const Item*>(first);
    Put(count, held);
  });
}

}  // namespace

extern "C" {

// ---- Time line scanner ----

PLXDBI_API bool TimeLineScanner_Create(uint32_t* handle) {
  return ExportGuard("TimeLineScanner_Create", handle, [&] {
    RequireOutHandle(handle, "TimeLineScanner_Create");
    return Add<TTimeLineScanner>(TimeLineScannerHandles());
  });
}

PLXDBI_API bool TimeLineScanner_Destroy(uint32_t handle) {
  return ExportGuard("TimeLineScanner_Destroy", [&] { TimeLineScannerHandles().Remove(handle); });
}

PLXDBI_API bool TimeLineScanner_Setup(uint32_t job, uint32_t server, const uint64_t* from, const uint64_t* to,
                                      const int64_t* channels, int32_t channel_count, const int64_t* types,
                                      int32_t type_count, TPlxTimeLineScannerCallback callback, void* user) {
  return ExportGuard("TimeLineScanner_Setup", [&] {
    const auto scanner = Find<TTimeLineScanner>(TimeLineScannerHandles(), job);
    const auto owner = FindServer(server);
    scanner->Setup(owner.Get(), TimeOf(from), TimeOf(to), channels, channel_count, types, type_count,
                   reinterpret_cast<TTimeLineScanner::Callback>(callback), user);
  });
}

PLXDBI_API bool TimeLineScanner_Start(uint32_t job, int32_t* event) {
  return StartJob<TTimeLineScanner>("TimeLineScanner_Start", TimeLineScannerHandles(), job, event);
}

PLXDBI_API bool TimeLineScanner_WaitFor(uint32_t job, bool* finished, int32_t timeout) {
  return WaitJob<TTimeLineScanner>("TimeLineScanner_WaitFor", TimeLineScannerHandles(), job, finished, timeout);
}

PLXDBI_API bool TimeLineScanner_Stop(uint32_t job, bool* finished, int32_t timeout) {
  return StopJob<TTimeLineScanner>("TimeLineScanner_Stop", TimeLineScannerHandles(), job, finished, timeout, false);
}

PLXDBI_API bool TimeLineScanner_Abort(uint32_t job, bool* finished, int32_t timeout) {
  return StopJob<TTimeLineScanner>("TimeLineScanner_Abort", TimeLineScannerHandles(), job, finished, timeout, true);
}

PLXDBI_API bool TimeLineScanner_GetItemList(uint32_t job, bool* ready, const TPlxTimeLineScannerItemDesc** items,
                                            int32_t* count, int32_t timeout) {
  return ItemList<TTimeLineScanner>("TimeLineScanner_GetItemList", TimeLineScannerHandles(), job, ready, items, count,
                                    timeout);
}

// ---- Metadata object search ----

PLXDBI_API bool MetaDataMOS_Create(uint32_t* handle) {
  return ExportGuard("MetaDataMOS_Create", handle, [&] {
    RequireOutHandle(handle, "MetaDataMOS_Create");
    return Add<TMetaDataMOS>(MetaDataSearchHandles());
  });
}

PLXDBI_API bool MetaDataMOS_Destroy(uint32_t handle) {
  return ExportGuard("MetaDataMOS_Destroy", [&] { MetaDataSearchHandles().Remove(handle); });
}

PLXDBI_API bool MetaDataMOS_Setup(uint32_t job, uint32_t server, const TPlxMetaDataMOSParams* params,
                                  TPlxMetaDataMOSCallback callback, void* user) {
  return ExportGuard("MetaDataMOS_Setup", [&] {
    const auto search = Find<TMetaDataMOS>(MetaDataSearchHandles(), job);
    if (params == nullptr) RaiseInvalidParameter("MetaDataMOS_Setup", "Params");
    const auto owner = FindServer(server);
    TMetaDataMOSParams copy;
    std::memcpy(static_cast<void*>(&copy), params, sizeof copy);
    search->Setup(owner.Get(), copy, false, reinterpret_cast<TMetaDataMOS::Callback>(callback), user, nullptr,
                  nullptr);
  });
}

PLXDBI_API bool MetaDataMOS_SetupAvailCheck(uint32_t job, uint32_t server, int32_t data_class, const uint64_t* from,
                                            const uint64_t* to, const int64_t* channels, int32_t channel_count,
                                            TPlxChannelListCallback callback, void* user) {
  return ExportGuard("MetaDataMOS_SetupAvailCheck", [&] {
    const auto search = Find<TMetaDataMOS>(MetaDataSearchHandles(), job);
    const auto owner = FindServer(server);
    TMetaDataMOSParams params;
    params.DataClass = static_cast<uint32_t>(data_class);
    params.From = TimeOf(from);
    params.To = TimeOf(to);
    params.Channels = channels;
    params.ChannelCount = channel_count;
    search->Setup(owner.Get(), params, true, nullptr, nullptr, callback, user);
  });
}

PLXDBI_API bool MetaDataMOS_Start(uint32_t job, int32_t* event) {
  return StartJob<TMetaDataMOS>("MetaDataMOS_Start", MetaDataSearchHandles(), job, event);
}

PLXDBI_API bool MetaDataMOS_WaitFor(uint32_t job, bool* finished, int32_t timeout) {
  return WaitJob<TMetaDataMOS>("MetaDataMOS_WaitFor", MetaDataSearchHandles(), job, finished, timeout);
}

PLXDBI_API bool MetaDataMOS_Stop(uint32_t job, bool* finished, int32_t timeout) {
  return StopJob<TMetaDataMOS>("MetaDataMOS_Stop", MetaDataSearchHandles(), job, finished, timeout, false);
}

PLXDBI_API bool MetaDataMOS_Abort(uint32_t job, bool* finished, int32_t timeout) {
  return StopJob<TMetaDataMOS>("MetaDataMOS_Abort", MetaDataSearchHandles(), job, finished, timeout, true);
}

PLXDBI_API bool MetaDataMOS_GetItemList(uint32_t job, bool* ready, const TPlxMetaDataMOSItemDesc** items,
                                        int32_t* count, int32_t timeout) {
  return ItemList<TMetaDataMOS>("MetaDataMOS_GetItemList", MetaDataSearchHandles(), job, ready, items, count, timeout);
}

PLXDBI_API bool MetaDataMOS_GetAvailCheckResult(uint32_t job, bool* ready, TPlxChannelListCallback callback,
                                                void* user, int32_t timeout) {
  Put(ready, false);
  return ExportGuard("MetaDataMOS_GetAvailCheckResult", [&] {
    const auto search = Find<TMetaDataMOS>(MetaDataSearchHandles(), job);
    const bool call = callback != nullptr && user != nullptr;
    Put(ready, search->GetAvailCheckResult(
                   [&](const int64_t* channel) {
                     if (call) callback(user, channel, 0);
                   },
                   timeout));
  });
}

// ---- Cached metadata browser ----

PLXDBI_API bool CachedMetaDataMOS_Create(uint32_t* handle) {
  return ExportGuard("CachedMetaDataMOS_Create", handle, [&] {
    RequireOutHandle(handle, "CachedMetaDataMOS_Create");
    return Add<TCachedMetaDataMOS>(CachedMetaDataSearchHandles());
  });
}

PLXDBI_API bool CachedMetaDataMOS_Destroy(uint32_t handle) {
  return ExportGuard("CachedMetaDataMOS_Destroy", [&] { CachedMetaDataSearchHandles().Remove(handle); });
}

PLXDBI_API bool CachedMetaDataMOS_Setup(uint32_t job, uint32_t server, const TPlxCachedMetaDataMOSParams* params) {
  return ExportGuard("CachedMetaDataMOS_Setup", [&] {
    const auto browser = Find<TCachedMetaDataMOS>(CachedMetaDataSearchHandles(), job);
    if (params == nullptr) RaiseInvalidParameter("CachedMetaDataMOS_Setup", "Params");
    const auto owner = FindServer(server);
    TCachedMetaDataMOSParams copy;
    std::memcpy(static_cast<void*>(&copy), params, sizeof copy);
    browser->Setup(owner.Get(), copy);
  });
}

PLXDBI_API bool CachedMetaDataMOS_WaitFor(uint32_t job, bool* finished, int32_t timeout) {
  return WaitJob<TCachedMetaDataMOS>("CachedMetaDataMOS_WaitFor", CachedMetaDataSearchHandles(), job, finished,
                                     timeout);
}

PLXDBI_API bool CachedMetaDataMOS_Stop(uint32_t job, bool* finished, int32_t timeout) {
  return StopJob<TCachedMetaDataMOS>("CachedMetaDataMOS_Stop", CachedMetaDataSearchHandles(), job, finished, timeout,
                                     false);
}

PLXDBI_API bool CachedMetaDataMOS_Abort(uint32_t job, bool* finished, int32_t timeout) {
  return StopJob<TCachedMetaDataMOS>("CachedMetaDataMOS_Abort", CachedMetaDataSearchHandles(), job, finished, timeout,
                                     true);
}

PLXDBI_API bool CachedMetaDataMOS_StartScan(uint32_t job, int32_t* event, bool forward) {
  Put(event, -1);
  return ExportGuard("CachedMetaDataMOS_StartScan", [&] {
    Put(event, static_cast<int32_t>(Find<TCachedMetaDataMOS>(CachedMetaDataSearchHandles(), job)->StartScan(forward)));
  });
}

PLXDBI_API bool CachedMetaDataMOS_StartScanByDateTime(uint32_t job, int32_t* event, const uint64_t* time,
                                                      bool forward) {
  Put(event, -1);
  return ExportGuard("CachedMetaDataMOS_StartScanByDateTime", [&] {
    const auto browser = Find<TCachedMetaDataMOS>(CachedMetaDataSearchHandles(), job);
    Put(event, static_cast<int32_t>(browser->StartScanByDateTime(TimeOf(time), forward)));
  });
}

PLXDBI_API bool CachedMetaDataMOS_GetCurrentItem(uint32_t job, bool* ready, TPlxMetaDataMOSItemDesc* item,
                                                 int32_t timeout) {
  Put(ready, false);
  return ExportGuard("CachedMetaDataMOS_GetCurrentItem", [&] {
    TMetaDataMOSItemDesc current;
    const bool held =
        Find<TCachedMetaDataMOS>(CachedMetaDataSearchHandles(), job)->GetCurrentItem(current, timeout);
    if (held && item != nullptr) std::memcpy(item, &current, sizeof current);
    Put(ready, held);
  });
}

PLXDBI_API bool CachedMetaDataMOS_GetAvailCheckResult(uint32_t job, bool* ready, bool* available, int32_t timeout) {
  Put(ready, false);
  Put(available, false);
  return ExportGuard("CachedMetaDataMOS_GetAvailCheckResult", [&] {
    bool has = false;
    const bool idle =
        Find<TCachedMetaDataMOS>(CachedMetaDataSearchHandles(), job)->GetAvailCheckResult(has, timeout);
    Put(ready, idle);
    Put(available, idle && has);
  });
}

// ---- Concurrent sample search ----

PLXDBI_API bool ConcurrentSearch_Create(uint32_t* handle) {
  return ExportGuard("ConcurrentSearch_Create", handle, [&] {
    RequireOutHandle(handle, "ConcurrentSearch_Create");
    return Add<TConcurrentSearch>(ConcurrentSearchHandles());
  });
}

PLXDBI_API bool ConcurrentSearch_Destroy(uint32_t handle) {
  return ExportGuard("ConcurrentSearch_Destroy", [&] { ConcurrentSearchHandles().Remove(handle); });
}

PLXDBI_API bool ConcurrentSearch_AddSearchItem(uint32_t job, uint32_t server, int32_t* index,
                                               const TPlxConcurrentSearchItem* item) {
  Put(index, -1);
  return ExportGuard("ConcurrentSearch_AddSearchItem", [&] {
    const auto search = Find<TConcurrentSearch>(ConcurrentSearchHandles(), job);
    if (item == nullptr) RaiseInvalidParameter("ConcurrentSearch_AddSearchItem", "SearchItem");
    const auto owner = FindServer(server);
    TConcurrentSearchItem copy;
    copy.From = TimeOf(&item->From);
    copy.To = TimeOf(&item->To);
    copy.Tag = item->Tag;
    copy.Channels = item->Channels;
    copy.ChannelCount = item->ChannelCount;
    copy.MediaClassMask = item->MediaClassMask;
    copy.DifferentialTypeMask = item->DifferentialTypeMask;
    copy.MaxRecords = item->MaxRecords;
    copy.CompleteCount = item->BlockSize;
    copy.Backward = item->Backward;
    Put(index, search->AddSearchItem(owner.Get(), copy));
  });
}

PLXDBI_API bool ConcurrentSearch_Start(uint32_t job, int32_t* event, int32_t parallel) {
  Put(event, -1);
  return ExportGuard("ConcurrentSearch_Start", [&] {
    Put(event, static_cast<int32_t>(Find<TConcurrentSearch>(ConcurrentSearchHandles(), job)->Start(parallel).fd()));
  });
}

PLXDBI_API bool ConcurrentSearch_Abort(uint32_t job) {
  return ExportGuard("ConcurrentSearch_Abort", [&] { Find<TConcurrentSearch>(ConcurrentSearchHandles(), job)->Abort(); });
}

PLXDBI_API bool ConcurrentSearch_Clear(uint32_t job) {
  return ExportGuard("ConcurrentSearch_Clear", [&] { Find<TConcurrentSearch>(ConcurrentSearchHandles(), job)->Clear(); });
}

PLXDBI_API bool ConcurrentSearch_GetResult(uint32_t job, bool* ready, TPlxConcurrentResultCallback callback, void* user,
                                           int32_t timeout) {
  Put(ready, false);
  return ExportGuard("ConcurrentSearch_GetResult", [&] {
    const auto search = Find<TConcurrentSearch>(ConcurrentSearchHandles(), job);
    const bool call = callback != nullptr && user != nullptr;
    Put(ready, search->GetResult(
                   [&](const TConcurrentSearchResult& result) {
                     if (!call) return;
                     TPlxConcurrentSearchResult copy;
                     std::memcpy(&copy, &result, sizeof copy);
                     callback(user, &copy, 0);
                   },
                   timeout));
  });
}

}  // extern "C"
