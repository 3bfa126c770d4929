// IOPCSyncIO2 and IOPCAsyncIO3 of a group: reads from the item values the
// driver keeps current, writes as server commands, asynchronous calls as
// jobs of the update thread.

#include <new>
#include <string>

#include "opc/opc_command.h"
#include "opc/opc_group.h"
#include "opc/opc_group_thread.h"
#include "opc/opc_helpers.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

// The text is already built when the switch is tested here; the read and write methods test
// TraceCalls() first, so they format nothing while tracing is off.
void TraceIo(const std::string& text) {
  if (TraceCalls()) Trace("I/O", text);
}

// The arrays become the client's on success and are released with CoTaskMemFree on the error
// paths. Zeroed memory matters: an untouched HRESULT reads as S_OK and an untouched VARIANT as
// VT_EMPTY.
template <class T>
T* AllocArray(uint32_t count) {
  return static_cast<T*>(OPCAllocZeroed(size_t(count) * sizeof(T)));
}

// Frees each array and nulls its out pointer.
void FreeOut(void** out) {
  // A null `out` stands for an array the client did not ask for.
  if (out == nullptr) return;
  CoTaskMemFree(*out);
  *out = nullptr;
}

// One item with either flag is enough to make the callers refuse the whole write.
bool HasQualityOrTime(uint32_t count, const OPCITEMVQT* vqts) {
  for (uint32_t i = 0; i < count; ++i) {
    if (vqts[i].bQualitySpecified != 0 || vqts[i].bTimeStampSpecified != 0) return true;
  }
  return false;
}

// S_FALSE when any item failed.
HRESULT AnyError(uint32_t count, const HRESULT* errors) {
  // Tests against S_OK, so a success code such as S_FALSE counts as well: {S_OK, S_FALSE} gives
  // S_FALSE.
  for (uint32_t i = 0; i < count; ++i) {
    if (errors[i] != S_OK) return S_FALSE;
  }
  return S_OK;
}

}  // namespace

// Shared by the synchronous Read and ReadMaxAge. Builds one request per handle in the caller's
// order, so records[i] answers handles[i], and lets ReadItems fill them. An unknown handle shows
// up in its record's result and does not make this return false. `time` is the moment of the call,
// not the age of a value, and the callers give it to every item.
bool TTaviOPCGroup::ReadPath(uint32_t count, const OPCHANDLE* handles, TTaviOPCItemReadRequestList& records,
                             FILETIME& time) {
  records.assign(count, TTaviOPCItemReadRequest());
  for (uint32_t i = 0; i < count; ++i) records[i].server_handle = handles[i];
  Zantor::TZantorDateTime now;
  now.SetNow();
  // FILETIME counts in steps of 100 ns, so one millisecond is 10000 units, split into a low and a
  // high half. For example 500000 ms are 5000000000 units, stored as high 1 and low 705032704.
  const uint64_t units = now.UTCMilliseconds() * 10000;
  time = FILETIME{static_cast<uint32_t>(units), static_cast<uint32_t>(units >> 32)};
  // The same moment becomes each found item's report_time, so CollectChanges does not send a value
  // again that this read has just delivered.
  core_->items.ReadItems(records, now);
  return records.size() == count;
}

// The data source argument is ignored: a device read and a cache read are both answered from the
// stored item values.
HRESULT TTaviOPCGroup::Read(uint32_t, uint32_t dwCount, OPCHANDLE* phServer, OPCITEMSTATE** ppItemValues,
                            HRESULT** ppErrors) {
  // The out pointer that does exist is still nulled, so the client never finds a stale address in
  // it after a failed call.
  if (ppErrors == nullptr || ppItemValues == nullptr) {
    if (ppErrors != nullptr) *ppErrors = nullptr;
    if (ppItemValues != nullptr) *ppItemValues = nullptr;
    return E_INVALIDARG;
  }
  *ppErrors = nullptr;
  *ppItemValues = nullptr;
  if (dwCount == 0 || phServer == nullptr) return E_INVALIDARG;
  if (!core_->server->MayRead()) return E_ACCESSDENIED;
  auto* errors = AllocArray<HRESULT>(dwCount);
  auto* states = AllocArray<OPCITEMSTATE>(dwCount);
  // One allocation may have worked while the other failed. CoTaskMemFree accepts null, so both can
  // be freed without a test.
  if (errors == nullptr || states == nullptr) {
    CoTaskMemFree(errors);
    CoTaskMemFree(states);
    return E_OUTOFMEMORY;
  }
  if (TraceCalls()) Zantor::DebugOut("I/O") << "TTaviOPCGroup::Read(" << Name() << ", " << dwCount << ")";
  TTaviOPCItemReadRequestList records;
  FILETIME time;
  // No value has been converted yet, so the VARIANTs are still empty and freeing the bare arrays
  // is enough.
  if (!ReadPath(dwCount, phServer, records, time)) {
    CoTaskMemFree(errors);
    CoTaskMemFree(states);
    return E_FAIL;
  }
  HRESULT result = S_OK;
  for (uint32_t i = 0; i < dwCount; ++i) {
    const TTaviOPCItemReadRequest& record = records[i];
    // The result of the conversion is the item's error code. Client handle, time and quality are
    // filled in for failed items too.
    errors[i] = record.ToVariant(&states[i].vDataValue);
    states[i].hClient = record.client_handle;
    states[i].ftTimeStamp = time;
    states[i].wQuality = record.value.quality;
    // A failed item only turns the overall result into S_FALSE; the loop goes on and both arrays
    // are still handed over.
    if (errors[i] != S_OK) result = S_FALSE;
  }
  *ppErrors = errors;
  *ppItemValues = states;
  return result;
}

// The maximum ages are ignored, since the values come from the same ReadPath as in Read. Errors
// and values are mandatory outputs; qualities and time stamps may be left out by passing null.
HRESULT TTaviOPCGroup::ReadMaxAge(uint32_t dwCount, OPCHANDLE* phServer, uint32_t*, VARIANT** ppvValues,
                                  uint16_t** ppwQualities, FILETIME** ppftTimeStamps, HRESULT** ppErrors) {
  void** outs[] = {reinterpret_cast<void**>(ppErrors), reinterpret_cast<void**>(ppvValues),
                   reinterpret_cast<void**>(ppwQualities), reinterpret_cast<void**>(ppftTimeStamps)};
  // Must run before the argument checks, so that each refusal below leaves the client with null
  // arrays.
  for (void** out : outs) {
    if (out != nullptr) *out = nullptr;
  }
  if (ppErrors == nullptr || ppvValues == nullptr) return E_INVALIDARG;
  if (dwCount == 0 || phServer == nullptr) return E_INVALIDARG;
  if (!core_->server->MayRead()) return E_ACCESSDENIED;
  auto* errors = AllocArray<HRESULT>(dwCount);
  auto* values = AllocArray<VARIANT>(dwCount);
  // Null in `qualities` or `times` can mean "not asked for" or "out of memory"; the check below
  // looks at the out pointer as well to tell them apart.
  uint16_t* qualities = ppwQualities != nullptr ? AllocArray<uint16_t>(dwCount) : nullptr;
  FILETIME* times = ppftTimeStamps != nullptr ? AllocArray<FILETIME>(dwCount) : nullptr;
  if (ppwQualities != nullptr) *ppwQualities = qualities;
  if (ppftTimeStamps != nullptr) *ppftTimeStamps = times;
  // Qualities and times are already published, so they are freed through the out pointers and
  // nulled there. Errors and values are still held only in locals.
  auto free_all = [&] {
    CoTaskMemFree(errors);
    CoTaskMemFree(values);
    FreeOut(reinterpret_cast<void**>(ppwQualities));
    FreeOut(reinterpret_cast<void**>(ppftTimeStamps));
  };
  if (errors == nullptr || values == nullptr || (ppwQualities != nullptr && qualities == nullptr) ||
      (ppftTimeStamps != nullptr && times == nullptr)) {
    free_all();
    return E_OUTOFMEMORY;
  }
  if (TraceCalls()) Zantor::DebugOut("I/O") << "TTaviOPCGroup::ReadMaxAge(" << Name() << ", " << dwCount << ")";
  TTaviOPCItemReadRequestList records;
  FILETIME time;
  if (!ReadPath(dwCount, phServer, records, time)) {
    free_all();
    return E_FAIL;
  }
  HRESULT result = S_OK;
  for (uint32_t i = 0; i < dwCount; ++i) {
    errors[i] = records[i].ToVariant(&values[i]);
    if (qualities != nullptr) qualities[i] = records[i].value.quality;
    if (times != nullptr) times[i] = time;
    if (errors[i] != S_OK) result = S_FALSE;
  }
  *ppErrors = errors;
  *ppvValues = values;
  return result;
}

// Common path of all writes, synchronous or not: PrepareWrite resolves the handles to keys, then
// one command is sent per good item on the calling thread. `value(i)` gives the item's VARIANT, or
// null if there is nothing to write. `errors` must have room for `count` entries. `succeeded` is
// optional and collects client handles.
template <class Values>
bool TTaviOPCGroup::WritePath(uint32_t count, const OPCHANDLE* handles, Values value, HRESULT* errors,
                              std::vector<uint32_t>* succeeded) {
  TTaviOPCItemWriteRequestList records(count);
  for (uint32_t i = 0; i < count; ++i) records[i].server_handle = handles[i];
  // PrepareWrite holds the item lock only while it fills the records, so the commands below are
  // sent without it.
  core_->items.PrepareWrite(records);
  if (records.size() != count) return false;
  OPCUserId user{0, 0};
  core_->server->UserId(user);
  for (uint32_t i = 0; i < count; ++i) {
    const TTaviOPCItemWriteRequest& record = records[i];
    HRESULT error = record.result;
    if (error == S_OK) {
      // An item without a value sends no command and keeps S_OK, so it also counts as succeeded.
      VARIANT* item_value = value(i);
      if (item_value != nullptr) error = SendCommand(user, record.key, item_value);
    }
    errors[i] = error;
    // Client handles are stored here, not server handles. If the second of three items fails, the
    // list holds the handles of the first and third.
    if (succeeded != nullptr && Succeeded(error)) succeeded->push_back(record.client_handle);
  }
  return true;
}

HRESULT TTaviOPCGroup::Write(uint32_t dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, HRESULT** ppErrors) {
  // AdmitWrite has already nulled *ppErrors, so the early returns need no cleanup.
  const HRESULT admitted = AdmitWrite(dwCount, phServer, pItemValues, ppErrors);
  if (admitted != S_OK) return admitted;
  auto* errors = AllocArray<HRESULT>(dwCount);
  if (errors == nullptr) return E_OUTOFMEMORY;
  if (TraceCalls()) Zantor::DebugOut("I/O") << "TTaviOPCGroup::Write(" << Name() << ", " << dwCount << ")";
  if (!WritePath(dwCount, phServer, [pItemValues](uint32_t i) { return &pItemValues[i]; }, errors, nullptr)) {
    CoTaskMemFree(errors);
    return E_FAIL;
  }
  *ppErrors = errors;
  return AnyError(dwCount, errors);
}

HRESULT TTaviOPCGroup::WriteVQT(uint32_t dwCount, OPCHANDLE* phServer, OPCITEMVQT* pItemVQT, HRESULT** ppErrors) {
  const HRESULT admitted = AdmitWrite(dwCount, phServer, pItemVQT, ppErrors);
  if (admitted != S_OK) return admitted;
  // Checked before anything is sent, so one item with a quality or time stamp leaves all items
  // unwritten.
  if (HasQualityOrTime(dwCount, pItemVQT)) {
    if (TraceCalls()) TraceWarning("I/O", "TTaviOPCGroup::WriteVQT() DOES NOT SUPPORT QT VALUES");
    return OPC_E_NOTSUPPORTED;
  }
  auto* errors = AllocArray<HRESULT>(dwCount);
  if (errors == nullptr) return E_OUTOFMEMORY;
  if (TraceCalls()) Zantor::DebugOut("I/O") << "TTaviOPCGroup::Write(" << Name() << ", " << dwCount << ")";
  // An empty value in a VQT means there is nothing to write for that item. Write, in contrast,
  // passes every VARIANT on, empty or not.
  auto value = [pItemVQT](uint32_t i) {
    VARIANT* v = &pItemVQT[i].vDataValue;
    return v->vt == VT_EMPTY ? nullptr : v;
  };
  if (!WritePath(dwCount, phServer, value, errors, nullptr)) {
    CoTaskMemFree(errors);
    return E_FAIL;
  }
  *ppErrors = errors;
  return AnyError(dwCount, errors);
}

// Asynchronous calls.

HRESULT TTaviOPCGroup::AdmitWrite(uint32_t count, const OPCHANDLE* handles, const void* values, HRESULT** ppErrors,
                                  bool async) {
  // Each refusal comes before any allocation, so callers can return the code as it stands. Once
  // ppErrors is known to be valid it is nulled for all later exits.
  if (ppErrors == nullptr) return E_INVALIDARG;
  *ppErrors = nullptr;
  // `values` is only tested for null, which is why one untyped pointer can serve both VARIANT and
  // OPCITEMVQT arrays.
  if (count == 0 || handles == nullptr || values == nullptr) return E_INVALIDARG;
  // Asynchronous results travel over the callback, so without a connection the client could never
  // learn the outcome.
  if (async && !core_->callback.Connected()) return CONNECT_E_NOCONNECTION;
  if (!core_->server->HasServer()) return E_FAIL;
  if (!core_->server->MayWrite()) return E_ACCESSDENIED;
  return S_OK;
}

// Does the checks of an asynchronous AdmitWrite with the read right instead. HasServer is not
// asked, because reads are answered from stored item values.
HRESULT TTaviOPCGroup::AdmitAsyncRead(uint32_t count, const OPCHANDLE* handles, HRESULT** ppErrors) {
  if (ppErrors == nullptr) return E_INVALIDARG;
  *ppErrors = nullptr;
  if (count == 0 || handles == nullptr) return E_INVALIDARG;
  if (!core_->callback.Connected()) return CONNECT_E_NOCONNECTION;
  if (!core_->server->MayRead()) return E_ACCESSDENIED;
  return S_OK;
}

// Only queues the work. The handles are not looked up here, so the zeroed error array tells the
// client S_OK for every item, even for an unknown handle.
HRESULT TTaviOPCGroup::Read(uint32_t dwCount, OPCHANDLE* phServer, uint32_t dwTransactionID, uint32_t* pdwCancelID,
                            HRESULT** ppErrors) {
  HRESULT hr = AdmitAsyncRead(dwCount, phServer, ppErrors);
  if (hr != S_OK) return hr;
  if (!core_->jobs.CanQueue(kJobRead)) return CONNECT_E_ADVISELIMIT;
  std::unique_ptr<TTaviOPCJob> job(new (std::nothrow) TTaviOPCJob(kJobRead, dwTransactionID));
  auto* errors = AllocArray<HRESULT>(dwCount);
  if (job == nullptr || errors == nullptr) {
    CoTaskMemFree(errors);
    return E_OUTOFMEMORY;
  }
  *ppErrors = errors;
  if (TraceCalls()) {
    Zantor::DebugOut("I/O") << "TTaviOPCGroup::AsyncRead(" << Name() << ", " << dwCount << ", " << dwTransactionID
                            << ")";
  }
  // The handle array belongs to the caller and may be gone once this call returns, so the job
  // needs its own copy.
  job->handles.assign(phServer, phServer + dwCount);
  const uint32_t id = core_->jobs.AddJob(std::move(job));
  if (pdwCancelID != nullptr) *pdwCancelID = id;
  return S_OK;
}

// Expects exactly one of `vqts` and `values` to be set. The commands go out right here; the queued
// job carries only the client handles of the items that succeeded. Cancelling the job therefore
// does not take back the writes.
HRESULT TTaviOPCGroup::AsyncWriteJob(uint32_t count, OPCHANDLE* handles, uint32_t transaction,
                                     uint32_t* cancel_id, HRESULT** ppErrors, OPCITEMVQT* vqts, VARIANT* values) {
  if (!core_->jobs.CanQueue(kJobWrite)) return CONNECT_E_ADVISELIMIT;
  std::unique_ptr<TTaviOPCJob> job(new (std::nothrow) TTaviOPCJob(kJobWrite, transaction));
  auto* errors = AllocArray<HRESULT>(count);
  if (job == nullptr || errors == nullptr) {
    CoTaskMemFree(errors);
    return E_OUTOFMEMORY;
  }
  if (TraceCalls()) {
    Zantor::DebugOut("I/O") << "TTaviOPCGroup::AsyncWrite(" << Name() << ", " << count << ", " << transaction << ")";
  }
  auto value = [vqts, values](uint32_t i) -> VARIANT* {
    if (values != nullptr) return &values[i];
    VARIANT* v = &vqts[i].vDataValue;
    return v->vt == VT_EMPTY ? nullptr : v;
  };
  // Fills job->handles, so it has to run before the job is moved into the queue.
  if (!WritePath(count, handles, value, errors, &job->handles)) {
    CoTaskMemFree(errors);
    return E_FAIL;
  }
  *ppErrors = errors;
  // If every item failed, no job is queued and the cancel id is 0, an id AddJob never gives to a
  // real job. Two unknown handles, for example, give S_FALSE and id 0.
  const bool any = !job->handles.empty();
  const uint32_t id = any ? core_->jobs.AddJob(std::move(job)) : 0;
  if (cancel_id != nullptr) *cancel_id = id;
  return AnyError(count, errors);
}

HRESULT TTaviOPCGroup::Write(uint32_t dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, uint32_t dwTransactionID,
                             uint32_t* pdwCancelID, HRESULT** ppErrors) {
  const HRESULT hr = AdmitWrite(dwCount, phServer, pItemValues, ppErrors, true);
  if (hr != S_OK) return hr;
  return AsyncWriteJob(dwCount, phServer, dwTransactionID, pdwCancelID, ppErrors, nullptr,
                       pItemValues);
}

HRESULT TTaviOPCGroup::WriteVQT(uint32_t dwCount, OPCHANDLE* phServer, OPCITEMVQT* pItemVQT,
                                uint32_t dwTransactionID, uint32_t* pdwCancelID, HRESULT** ppErrors) {
  const HRESULT hr = AdmitWrite(dwCount, phServer, pItemVQT, ppErrors, true);
  if (hr != S_OK) return hr;
  // Refused before a job exists, so no command is sent and no callback follows.
  if (HasQualityOrTime(dwCount, pItemVQT)) {
    if (TraceCalls()) TraceWarning("I/O", "TTaviOPCGroup::AsyncWriteVQT() DOES NOT SUPPORT QT VALUES");
    return OPC_E_NOTSUPPORTED;
  }
  return AsyncWriteJob(dwCount, phServer, dwTransactionID, pdwCancelID, ppErrors, pItemVQT, nullptr);
}

HRESULT TTaviOPCGroup::Refresh2(uint32_t dwSource, uint32_t dwTransactionID, uint32_t* pdwCancelID) {
  if (!core_->callback.Connected()) return CONNECT_E_NOCONNECTION;
  if (!core_->server->MayRead()) return E_ACCESSDENIED;
  // An inactive group, or one without an active item, has nothing to refresh.
  if (core_->active.load() == 0 || !core_->items.HasActiveItems()) return E_FAIL;
  // Any source other than OPC_DS_DEVICE is handled as a cache refresh. The two kinds are counted
  // apart by CanQueue.
  const bool device = dwSource == OPC_DS_DEVICE;
  const uint8_t kind = device ? kJobDeviceRefresh : kJobRefresh;
  if (!core_->jobs.CanQueue(kind)) return CONNECT_E_ADVISELIMIT;
  std::unique_ptr<TTaviOPCJob> job(new (std::nothrow) TTaviOPCJob(kind, dwTransactionID));
  if (job == nullptr) return E_OUTOFMEMORY;
  if (TraceCalls()) {
    Zantor::DebugOut("I/O") << "TTaviOPCGroup::Refresh2(" << Name() << ", " << (device ? "DEVICE" : "CACHE") << ", "
                            << dwTransactionID << ")";
  }
  const uint32_t id = core_->jobs.AddJob(std::move(job));
  if (pdwCancelID != nullptr) *pdwCancelID = id;
  return S_OK;
}

// Works only while the job still waits: once TakeJob has removed it, the id is unknown and the
// call fails. The waiting job is replaced by a cancel job with the same transaction number.
HRESULT TTaviOPCGroup::Cancel2(uint32_t dwCancelID) {
  TraceIo("TTaviOPCGroup::Cancel2(" + std::to_string(dwCancelID) + ")");
  uint32_t transaction = 0;
  if (!core_->jobs.CancelJob(dwCancelID, transaction)) return E_FAIL;
  core_->jobs.AddJob(std::unique_ptr<TTaviOPCJob>(new (std::nothrow) TTaviOPCJob(kJobCancel, transaction)));
  return S_OK;
}

HRESULT TTaviOPCGroup::SetEnable(int32_t bEnable) {
  if (!core_->callback.Connected()) return CONNECT_E_NOCONNECTION;
  thread_->SetEnable(bEnable);
  return S_OK;
}

// The flag is written even without a callback connection, so the client gets the state together
// with CONNECT_E_NOCONNECTION.
HRESULT TTaviOPCGroup::GetEnable(int32_t* pbEnable) {
  if (pbEnable == nullptr) return E_INVALIDARG;
  *pbEnable = thread_->Enable();
  return core_->callback.Connected() ? S_OK : CONNECT_E_NOCONNECTION;
}

// The maximum ages are ignored and the call becomes a plain asynchronous read.
HRESULT TTaviOPCGroup::ReadMaxAge(uint32_t dwCount, OPCHANDLE* phServer, uint32_t*, uint32_t dwTransactionID,
                                  uint32_t* pdwCancelID, HRESULT** ppErrors) {
  return Read(dwCount, phServer, dwTransactionID, pdwCancelID, ppErrors);
}

// The maximum age is ignored; this is always a cache refresh.
HRESULT TTaviOPCGroup::RefreshMaxAge(uint32_t, uint32_t dwTransactionID, uint32_t* pdwCancelID) {
  return Refresh2(OPC_DS_CACHE, dwTransactionID, pdwCancelID);
}

}  // namespace opc
