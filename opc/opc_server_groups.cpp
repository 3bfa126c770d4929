// IOPCServer of the server object and its shutdown connection point.

#include <new>
#include <string>

#include "compat/com/com_iids.h"
#include "opc/opc_enum.h"
#include "opc/opc_group_thread.h"
#include "opc/opc_helpers.h"
#include "opc/opc_server.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

void TraceServer(const std::string& text) {
  if (TraceCalls()) Trace("SER", text);
}

// One reference taken, `riid` asked for into `out`, the reference dropped.
template <class Object>
HRESULT HandOut(Object* object, const IID& riid, IUnknown** out) {
  object->AddRef();
  const HRESULT hr = object->QueryInterface(riid, reinterpret_cast<void**>(out));
  object->Release();
  return hr;
}

}  // namespace

HRESULT TTaviOPCServer::AddGroup(const OLECHAR* szName, int32_t bActive, uint32_t dwRequestedUpdateRate,
                                 OPCHANDLE hClientGroup, int32_t* pTimeBias, float*, uint32_t dwLCID,
                                 OPCHANDLE* phServerGroup, uint32_t* pRevisedUpdateRate, const IID& riid,
                                 IUnknown** ppUnk) {
  if (ppUnk == nullptr) return E_INVALIDARG;
  if (TraceCalls()) Zantor::DebugOut("SER") << "TTaviOPCServer::AddGroup(" << (szName != nullptr ? szName : u"") << ")";
  auto* group = new (std::nothrow) TTaviOPCGroup(link_, szName, bActive, dwRequestedUpdateRate, hClientGroup,
                                                 pTimeBias, dwLCID);
  if (group == nullptr) return E_OUTOFMEMORY;
  if (!group->Valid()) {
    group->AddRef();
    group->Release();
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = HandOut(group, riid, ppUnk);
  if (Failed(hr)) {
    if (TraceCalls()) TraceError("SER", "TTaviOPCServer::AddGroup()" + CodeSuffix(hr));
    return hr;
  }
  const uint32_t handle = groups_.AddGroup(group);
  if (handle == 0) {
    if (TraceCalls()) {
      Zantor::DebugOut("SER", Zantor::kDebugOutError) << "Group '" << (szName != nullptr ? szName : u"")
                                                      << "' does already exist!";
    }
    (*ppUnk)->Release();
    *ppUnk = nullptr;
    return OPC_E_DUPLICATENAME;
  }
  if (phServerGroup != nullptr) *phServerGroup = handle;
  if (pRevisedUpdateRate == nullptr) return S_OK;
  *pRevisedUpdateRate = group->GetUpdateRate();
  return *pRevisedUpdateRate != dwRequestedUpdateRate ? OPC_S_UNSUPPORTEDRATE : S_OK;
}

HRESULT TTaviOPCServer::GetGroupByName(const OLECHAR* szName, const IID& riid, IUnknown** ppUnk) {
  if (ppUnk == nullptr) return E_INVALIDARG;
  *ppUnk = nullptr;
  if (szName == nullptr) return E_INVALIDARG;
  if (TraceCalls()) Zantor::DebugOut("SER") << "TTaviOPCServer::GetGroupByName(" << szName << ")";
  TTaviOPCGroup* group = groups_.FindGroupByName(szName, true);
  if (group == nullptr) return E_INVALIDARG;
  const HRESULT hr = group->QueryInterface(riid, reinterpret_cast<void**>(ppUnk));
  group->Release();
  return hr;
}

HRESULT TTaviOPCServer::GetStatus(OPCSERVERSTATUS** ppServerStatus) {
  TraceServer("TTaviOPCServer::GetStatus()");
  if (ppServerStatus == nullptr) return E_INVALIDARG;
  auto* status = static_cast<OPCSERVERSTATUS*>(OPCAllocZeroed(sizeof(OPCSERVERSTATUS)));
  *ppServerStatus = status;
  if (status == nullptr) return E_OUTOFMEMORY;
  status->ftStartTime = start_time_;
  status->ftCurrentTime = CurrentFileTime();
  status->ftLastUpdateTime = GetLastUpdateTime();
  status->dwServerState = 1;
  status->dwGroupCount = groups_.GetGroupCount();
  status->dwBandWidth = 0xFFFFFFFF;
  status->wMajorVersion = 6;
  status->wMinorVersion = 0;
  status->wBuildNumber = 1;
  status->szVendorInfo = OPCStrDup(u"Quandrel HALCYRA OPC server");
  return S_OK;
}

HRESULT TTaviOPCServer::RemoveGroup(OPCHANDLE hServerGroup, int32_t bForce) {
  TraceServer("TTaviOPCServer::RemoveGroup(" + std::to_string(hServerGroup) + ", " + std::to_string(bForce) + ")");
  return groups_.RemoveGroup(hServerGroup, bForce != 0) ? S_OK : E_INVALIDARG;
}

HRESULT TTaviOPCServer::CreateGroupEnumerator(uint32_t dwScope, const IID& riid, IUnknown** ppUnk) {
  TraceServer("TTaviOPCServer::CreateGroupEnumerator()");
  if (ppUnk == nullptr) return E_INVALIDARG;
  *ppUnk = nullptr;
  if (dwScope == OPC_ENUM_PUBLIC_CONNECTIONS || dwScope == OPC_ENUM_PUBLIC) return E_INVALIDARG;
  if (riid == com_ids::IID_IEnumString) {
    auto* enumerator = new (std::nothrow) TTaviOPCEnumGroupString(this, 0);
    if (enumerator == nullptr) return E_OUTOFMEMORY;
    return HandOut(enumerator, riid, ppUnk);
  }
  if (riid == com_ids::IID_IEnumUnknown) {
    auto* enumerator = new (std::nothrow) TTaviOPCEnumGroupUnknown(this, 0);
    if (enumerator == nullptr) return E_OUTOFMEMORY;
    return HandOut(enumerator, riid, ppUnk);
  }
  return E_NOINTERFACE;
}

HRESULT TTaviOPCServer::Advise(IUnknown* pUnkSink, uint32_t* pdwCookie) {
  if (pUnkSink == nullptr || pdwCookie == nullptr) return E_INVALIDARG;
  const HRESULT hr = shutdown_sink_.Advise(pUnkSink, opc_ids::IID_IOPCShutdown,
                                           [] { TraceServer("TTaviOPCServer::Advise()"); });
  if (hr != S_OK) return hr;
  *pdwCookie = kShutdownCookie;
  return S_OK;
}

HRESULT TTaviOPCServer::Unadvise(uint32_t dwCookie) {
  if (dwCookie != kShutdownCookie) return E_INVALIDARG;
  TraceServer("TTaviOPCServer::Unadvise()");
  shutdown_sink_.Clear();
  return S_OK;
}

}  // namespace opc
