#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/base/critical_section.h"
#include "opc/opc_group_interfaces.h"
#include "opc/opc_item.h"

// Connection points: the one-sink holders of the server's shutdown sink and
// a group's data callback, the shared container/point base and its
// enumerator.

namespace opc {

// A client's sink under its own lock.
template <class T>
class TCallbackWrapper {
 public:
  TCallbackWrapper() : lock_(1000) {}
  ~TCallbackWrapper() { Clear(); }

  bool Connected() const { return sink_.load() != nullptr; }
  // One sink per point: CONNECT_E_ADVISELIMIT while one is held; the sink's
  // own QueryInterface decides whether it serves the point. `trace` runs
  // once the sink was obtained.
  template <class Trace>
  HRESULT Advise(IUnknown* unknown, const IID& iid, Trace trace) {
    if (Connected()) return CONNECT_E_ADVISELIMIT;
    void* sink = nullptr;
    const HRESULT hr = unknown->QueryInterface(iid, &sink);
    if (Failed(hr)) return hr;
    if (sink == nullptr) return E_NOINTERFACE;
    trace();
    Zantor::ScopedLock guard(lock_);
    if (T* old = sink_.exchange(static_cast<T*>(sink))) old->Release();
    return S_OK;
  }
  void Clear() {
    Zantor::ScopedLock guard(lock_);
    if (T* old = sink_.exchange(nullptr)) old->Release();
  }

 protected:
  Zantor::CriticalSection lock_;
  std::atomic<T*> sink_{nullptr};
};

class TTaviOPCShutdownCB : public TCallbackWrapper<IOPCShutdown> {
 public:
  // Passes an empty reason to the sink when one is held, then releases it.
  void SendShutdownRequest();
};

class TTaviOPCDataCB : public TCallbackWrapper<IOPCDataCallback> {
 public:
  // Each send runs under the holder's lock and does nothing without a sink.
  void SendOnDataChanged(OPCHANDLE group, uint32_t transaction, const FILETIME& time,
                         const TTaviOPCItemReadRequestList& records);
  void SendOnReadComplete(OPCHANDLE group, uint32_t transaction, const FILETIME& time,
                          const TTaviOPCItemReadRequestList& records);
  void SendOnWriteComplete(OPCHANDLE group, uint32_t transaction, const std::vector<uint32_t>& client_handles);
  void SendOnCancelComplete(OPCHANDLE group, uint32_t transaction);

 private:
  void SendValues(bool read_complete, OPCHANDLE group, uint32_t transaction, const FILETIME& time,
                  const TTaviOPCItemReadRequestList& records);
};

// The container of an object's single connection point, and that point.
class ITaviOPCConnetionPointHandling : public IConnectionPointContainer, public IConnectionPoint {
 public:
  explicit ITaviOPCConnetionPointHandling(const IID& connection_iid) : connection_iid_(connection_iid) {}

  // IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
  HRESULT FindConnectionPoint(const IID& riid, IConnectionPoint** ppCP) override;
  // IConnectionPoint (Advise and Unadvise are the owner's)
  HRESULT GetConnectionInterface(IID* pIID) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
  HRESULT EnumConnections(IEnumConnections** ppEnum) override;

 protected:
  ~ITaviOPCConnetionPointHandling() = default;

 private:
  const IID& connection_iid_;
};

// Walks one connection point; holds a reference to it.
class TTaviOPCConnetionPointEnum final : public IEnumConnectionPoints {
 public:
  TTaviOPCConnetionPointEnum(IConnectionPoint* point, uint32_t position);

  HRESULT QueryInterface(const IID& riid, void** ppv) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT Next(uint32_t cConnections, IConnectionPoint** ppCP, uint32_t* pcFetched) override;
  HRESULT Skip(uint32_t cConnections) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumConnectionPoints** ppEnum) override;

 private:
  ~TTaviOPCConnetionPointEnum();

  IConnectionPoint* point_;
  uint32_t position_;
  std::atomic<int32_t> ref_count_{0};
};

}  // namespace opc
