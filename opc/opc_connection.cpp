#include "opc/opc_connection.h"

#include <new>
#include <string>

#include "opc/opc_enum.h"
#include "opc/opc_helpers.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

void TraceSend(const char* what, OPCHANDLE group, uint32_t transaction) {
  if (TraceCalls()) {
    Trace("GRP", std::string("TTaviOPCDataCB::") + what + "(" + std::to_string(group) + ", " +
                     std::to_string(transaction) + ")");
  }
}

template <class T>
T* AllocArray(size_t count) {
  return static_cast<T*>(OPCAllocZeroed(count * sizeof(T)));
}

}  // namespace

void TTaviOPCShutdownCB::SendShutdownRequest() {
  Zantor::ScopedLock guard(lock_);
  IOPCShutdown* sink = sink_.exchange(nullptr);
  if (sink == nullptr) return;
  if (TraceCalls()) Trace("GRP", "TTaviOPCShutdownCB::SendShutdownRequest()");
  sink->ShutdownRequest(u"");
  sink->Release();
}

void TTaviOPCDataCB::SendOnDataChanged(OPCHANDLE group, uint32_t transaction, const FILETIME& time,
                                       const TTaviOPCItemReadRequestList& records) {
  SendValues(false, group, transaction, time, records);
}

void TTaviOPCDataCB::SendOnReadComplete(OPCHANDLE group, uint32_t transaction, const FILETIME& time,
                                        const TTaviOPCItemReadRequestList& records) {
  SendValues(true, group, transaction, time, records);
}

void TTaviOPCDataCB::SendValues(bool read_complete, OPCHANDLE group, uint32_t transaction, const FILETIME& time,
                                const TTaviOPCItemReadRequestList& records) {
  Zantor::ScopedLock guard(lock_);
  IOPCDataCallback* sink = sink_.load();
  if (sink == nullptr) return;
  TraceSend(read_complete ? "SendOnReadComplete" : "SendOnDataChanged", group, transaction);
  const size_t n = records.size();
  auto* handles = AllocArray<OPCHANDLE>(n);
  auto* values = AllocArray<VARIANT>(n);
  auto* qualities = AllocArray<uint16_t>(n);
  auto* times = AllocArray<FILETIME>(n);
  auto* errors = AllocArray<HRESULT>(n);
  if (handles != nullptr && values != nullptr && qualities != nullptr && times != nullptr && errors != nullptr) {
    HRESULT master_quality = S_OK;
    HRESULT master_error = S_OK;
    for (size_t i = 0; i < n; ++i) {
      const TTaviOPCItemReadRequest& record = records[i];
      const HRESULT error = record.ToVariant(&values[i]);
      handles[i] = record.client_handle;
      errors[i] = error;
      qualities[i] = record.value.quality;
      times[i] = time;
      if (Succeeded(error) && record.value.quality != OPC_QUALITY_GOOD) master_quality = S_FALSE;
      if (error != S_OK) master_error = S_FALSE;
    }
    const auto count = static_cast<uint32_t>(n);
    if (read_complete) {
      sink->OnReadComplete(transaction, group, master_quality, master_error, count, handles, values, qualities,
                           times, errors);
    } else {
      sink->OnDataChange(transaction, group, master_quality, master_error, count, handles, values, qualities, times,
                         errors);
    }
  }
  if (values != nullptr) {
    for (size_t i = 0; i < n; ++i) VariantClear(&values[i]);
  }
  CoTaskMemFree(handles);
  CoTaskMemFree(values);
  CoTaskMemFree(qualities);
  CoTaskMemFree(times);
  CoTaskMemFree(errors);
}

void TTaviOPCDataCB::SendOnWriteComplete(OPCHANDLE group, uint32_t transaction,
                                         const std::vector<uint32_t>& client_handles) {
  Zantor::ScopedLock guard(lock_);
  IOPCDataCallback* sink = sink_.load();
  if (sink == nullptr) return;
  TraceSend("SendOnWriteComplete", group, transaction);
  const size_t n = client_handles.size();
  auto* handles = AllocArray<OPCHANDLE>(n);
  auto* errors = AllocArray<HRESULT>(n);
  if (handles != nullptr && errors != nullptr) {
    for (size_t i = 0; i < n; ++i) handles[i] = client_handles[i];
    sink->OnWriteComplete(transaction, group, S_OK, static_cast<uint32_t>(n), handles, errors);
  }
  CoTaskMemFree(handles);
  CoTaskMemFree(errors);
}

void TTaviOPCDataCB::SendOnCancelComplete(OPCHANDLE group, uint32_t transaction) {
  Zantor::ScopedLock guard(lock_);
  IOPCDataCallback* sink = sink_.load();
  if (sink == nullptr) return;
  TraceSend("SendOnCancelComplete", group, transaction);
  sink->OnCancelComplete(transaction, group);
}

HRESULT ITaviOPCConnetionPointHandling::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
  if (ppEnum == nullptr) return E_INVALIDARG;
  *ppEnum = nullptr;
  auto* enumerator = new (std::nothrow) TTaviOPCConnetionPointEnum(static_cast<IConnectionPoint*>(this), 0);
  if (enumerator == nullptr) return E_OUTOFMEMORY;
  enumerator->AddRef();
  *ppEnum = enumerator;
  return S_OK;
}

HRESULT ITaviOPCConnetionPointHandling::FindConnectionPoint(const IID& riid, IConnectionPoint** ppCP) {
  if (ppCP == nullptr) return E_INVALIDARG;
  *ppCP = nullptr;
  IID own{};
  const HRESULT hr = GetConnectionInterface(&own);
  if (Failed(hr)) return hr;
  if (!(own == riid)) return CONNECT_E_NOCONNECTION;
  IConnectionPoint* point = this;
  point->AddRef();
  *ppCP = point;
  return S_OK;
}

HRESULT ITaviOPCConnetionPointHandling::GetConnectionInterface(IID* pIID) {
  if (pIID == nullptr) return E_INVALIDARG;
  *pIID = connection_iid_;
  return S_OK;
}

HRESULT ITaviOPCConnetionPointHandling::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
  if (ppCPC == nullptr) return E_INVALIDARG;
  IConnectionPointContainer* container = this;
  container->AddRef();
  *ppCPC = container;
  return S_OK;
}

HRESULT ITaviOPCConnetionPointHandling::EnumConnections(IEnumConnections** ppEnum) {
  if (ppEnum == nullptr) return E_INVALIDARG;
  *ppEnum = nullptr;
  return E_NOTIMPL;
}

TTaviOPCConnetionPointEnum::TTaviOPCConnetionPointEnum(IConnectionPoint* point, uint32_t position)
    : point_(point), position_(position) {
  point_->AddRef();
}

TTaviOPCConnetionPointEnum::~TTaviOPCConnetionPointEnum() { point_->Release(); }

HRESULT TTaviOPCConnetionPointEnum::QueryInterface(const IID& riid, void** ppv) {
  const HRESULT hr = EnumQueryInterface(riid, opc_ids::IID_IEnumConnectionPoints, "IEnumConnectionPoints",
                                        static_cast<IEnumConnectionPoints*>(this), ppv);
  if (hr == S_OK) AddRef();
  return hr;
}

uint32_t TTaviOPCConnetionPointEnum::AddRef() { return EnumAddRef(ref_count_); }

uint32_t TTaviOPCConnetionPointEnum::Release() {
  const uint32_t left = EnumRelease(ref_count_);
  if (left == 0) delete this;
  return left;
}

HRESULT TTaviOPCConnetionPointEnum::Next(uint32_t cConnections, IConnectionPoint** ppCP, uint32_t* pcFetched) {
  if (ppCP == nullptr) return E_INVALIDARG;
  if (cConnections != 0) ppCP[0] = nullptr;
  if (pcFetched != nullptr) {
    *pcFetched = 0;
  } else if (cConnections > 1) {
    return E_INVALIDARG;
  }
  if (cConnections == 0) return S_OK;
  uint32_t fetched = 0;
  if (position_++ == 0) {
    point_->AddRef();
    ppCP[0] = point_;
    fetched = 1;
  }
  if (pcFetched != nullptr) *pcFetched = fetched;
  return fetched == cConnections ? S_OK : S_FALSE;
}

HRESULT TTaviOPCConnetionPointEnum::Skip(uint32_t cConnections) {
  position_ += cConnections;
  return S_OK;
}

HRESULT TTaviOPCConnetionPointEnum::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT TTaviOPCConnetionPointEnum::Clone(IEnumConnectionPoints** ppEnum) {
  if (ppEnum == nullptr) return E_INVALIDARG;
  *ppEnum = nullptr;
  auto* copy = new (std::nothrow) TTaviOPCConnetionPointEnum(point_, position_);
  if (copy == nullptr) return E_OUTOFMEMORY;
  copy->AddRef();
  *ppEnum = copy;
  return S_OK;
}

}  // namespace opc
