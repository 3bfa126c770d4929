// IOPCGroupStateMgt2 of a group.

#include <new>
#include <string>

#include "opc/opc_group.h"
#include "opc/opc_group_thread.h"
#include "opc/opc_helpers.h"
#include "opc/opc_server.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

void TraceGroup(const std::string& text) {
  if (TraceCalls()) Trace("GRP", text);
}

// `before` and `after` must have the same type, since T is deduced from both. SetState relies on
// this by passing the result of an atomic exchange next to the new value.
template <class T>
void TraceChange(const char* what, T before, T after) {
  TraceGroup(std::string("TTaviOPCGroup::SetState(") + what + ": " + std::to_string(before) + " -> " +
             std::to_string(after) + ")");
}

}  // namespace

// Each pointer may be null when the client does not want that value. The name comes first because
// its allocation is the only step that can fail: on E_OUTOFMEMORY no other output has been
// written. The name is task memory, which the client has to free.
HRESULT TTaviOPCGroup::GetState(uint32_t* pUpdateRate, int32_t* pActive, OLECHAR** ppName, int32_t* pTimeBias,
                                float* pPercentDeadband, LCID* pLCID, OPCHANDLE* phClientGroup,
                                OPCHANDLE* phServerGroup) {
  TraceGroup("TTaviOPCGroup::GetState()");
  if (ppName != nullptr) {
    *ppName = OPCStrDup(Name());
    if (*ppName == nullptr) return E_OUTOFMEMORY;
  }
  if (pUpdateRate != nullptr) *pUpdateRate = GetUpdateRate();
  if (pActive != nullptr) *pActive = core_->active.load();
  if (pTimeBias != nullptr) *pTimeBias = time_bias_.load();
  // No deadband is kept: the answer is a constant 0, and SetState takes its deadband parameter
  // without a name and ignores it.
  if (pPercentDeadband != nullptr) *pPercentDeadband = 0.0f;
  if (pLCID != nullptr) *pLCID = lcid_.load();
  if (phClientGroup != nullptr) *phClientGroup = core_->client_handle.load();
  if (phServerGroup != nullptr) *phServerGroup = server_handle_.load();
  return S_OK;
}

// A null input pointer leaves that setting as it is, so a client can change one value without
// knowing the others.
HRESULT TTaviOPCGroup::SetState(uint32_t* pRequestedUpdateRate, uint32_t* pRevisedUpdateRate, int32_t* pActive,
                                int32_t* pTimeBias, float*, LCID* pLCID, OPCHANDLE* phClientGroup) {
  if (pRevisedUpdateRate == nullptr) return E_INVALIDARG;
  if (pActive != nullptr) {
    // The exchange stores the new flag and returns the old one in one step, so two simultaneous
    // activations cannot both see the change from 0.
    const int32_t before = core_->active.exchange(*pActive);
    TraceChange("ACTIVE", before, *pActive);
    // Only a change from inactive to active queues a refresh, which sends the client all active
    // items. Setting an active group active again queues nothing. The job carries transaction 0
    // because no client request stands behind it.
    if (before == 0 && *pActive != 0 && core_->jobs.CanQueue(kJobRefresh)) {
      core_->jobs.AddJob(std::unique_ptr<TTaviOPCJob>(new (std::nothrow) TTaviOPCJob(kJobRefresh, 0)));
    }
  }
  HRESULT result = S_OK;
  if (pRequestedUpdateRate != nullptr) {
    TraceGroup("TTaviOPCGroup::SetState(UPDATERATE: " + std::to_string(GetUpdateRate()) + " -> " +
               std::to_string(*pRequestedUpdateRate) + ")");
    *pRevisedUpdateRate = thread_->Timers().SetUpdateRate(*pRequestedUpdateRate);
    // This is a success code, so the remaining settings are still applied. For example, a request
    // of 50 is revised to 0, which turns the timer off and gives OPC_S_UNSUPPORTEDRATE; 500 comes
    // back as 500 with S_OK.
    if (*pRevisedUpdateRate != *pRequestedUpdateRate) result = OPC_S_UNSUPPORTEDRATE;
  }
  if (pTimeBias != nullptr) {
    TraceChange("TIMEBIAS", time_bias_.exchange(*pTimeBias), *pTimeBias);
  }
  if (pLCID != nullptr) {
    TraceChange("LCID", lcid_.exchange(*pLCID), *pLCID);
  }
  if (phClientGroup != nullptr) {
    TraceChange("CLIENT", core_->client_handle.exchange(*phClientGroup), *phClientGroup);
  }
  return result;
}

// A null name counts as empty. The group's present name is accepted without asking the server; any
// other goes through RenameGroup, whose result is returned.
HRESULT TTaviOPCGroup::SetName(const OLECHAR* szName) {
  if (!core_->server->HasServer()) return E_FAIL;
  const std::u16string name = szName != nullptr ? szName : u"";
  const std::u16string old = Name();
  if (name == old) return S_OK;
  if (TraceCalls()) {
    Zantor::DebugOut("GRP") << "TTaviOPCGroup::SetName(\"" << old << "\" -> \"" << name << "\")";
  }
  // The callback tests the pointer again, so the rename does not depend on the earlier HasServer
  // answer still holding.
  return core_->server->With([&](TTaviOPCServer* server) {
    return server != nullptr ? server->Groups().RenameGroup(this, name.c_str()) : E_FAIL;
  });
}

// The copy is built, handed out through `ppUnk`, registered under its name and only then given the
// items. `*ppUnk` is null on each failure after the first check.
HRESULT TTaviOPCGroup::CloneGroup(const OLECHAR* szName, const IID& riid, IUnknown** ppUnk) {
  if (ppUnk == nullptr) return E_INVALIDARG;
  *ppUnk = nullptr;
  if (!core_->server->HasServer()) return E_FAIL;
  const std::u16string name = szName != nullptr ? szName : u"";
  if (TraceCalls()) {
    Zantor::DebugOut("GRP") << "TTaviOPCGroup::CloneGroup(\"" << Name() << "\" as \"" << name << "\")";
  }
  const int32_t bias = time_bias_.load();
  auto* copy = new (std::nothrow) TTaviOPCGroup(core_->server, name.c_str(), 0, GetUpdateRate(),
                                                core_->client_handle.load(), &bias, lcid_.load());
  if (copy == nullptr) return E_OUTOFMEMORY;
  // This reference holds the copy during QueryInterface. After the Release below, the one in
  // `*ppUnk` keeps it alive, so `copy` may be used further only if QueryInterface succeeded.
  copy->AddRef();
  HRESULT hr = copy->Valid() ? copy->QueryInterface(riid, reinterpret_cast<void**>(ppUnk)) : E_OUTOFMEMORY;
  copy->Release();
  if (Failed(hr)) {
    if (TraceCalls()) TraceError("GRP", "TTaviOPCServer::CloneGroup()" + CodeSuffix(hr));
    return hr;
  }
  const uint32_t handle = core_->server->With([copy](TTaviOPCServer* server) {
    return server != nullptr ? server->Groups().AddGroup(copy) : 0u;
  });
  if (handle == 0) {
    if (TraceCalls()) Zantor::DebugOut("GRP", Zantor::kDebugOutError) << "Group '" << name << "' does already exist!";
    (*ppUnk)->Release();
    *ppUnk = nullptr;
    return OPC_E_DUPLICATENAME;
  }
  // Copying waits until the registration has succeeded, so a refused name costs no table copy. The
  // items keep their server handles, and the copied counter makes the clone continue numbering
  // after them.
  TTaviOPCItemManagement::CopyItems(core_->items, copy->core_->items);
  // Enable flag and keep-alive time are not constructor arguments and have to be carried over
  // separately.
  copy->thread_->SetEnable(thread_->Enable());
  copy->thread_->Timers().SetKeepAlive(thread_->Timers().KeepAlive());
  return S_OK;
}

// The same revision applies as for the update rate: 60 becomes 0 and gives OPC_S_UNSUPPORTEDRATE,
// while 0 itself is a valid request that turns keep-alive off with S_OK.
HRESULT TTaviOPCGroup::SetKeepAlive(uint32_t dwKeepAliveTime, uint32_t* pdwRevisedKeepAliveTime) {
  if (pdwRevisedKeepAliveTime == nullptr) return E_INVALIDARG;
  TraceGroup("TTaviOPCGroup::SetKeepAlive(" + std::to_string(dwKeepAliveTime) + ")");
  *pdwRevisedKeepAliveTime = thread_->Timers().SetKeepAlive(dwKeepAliveTime);
  return *pdwRevisedKeepAliveTime == dwKeepAliveTime ? S_OK : OPC_S_UNSUPPORTEDRATE;
}

// Returns the revised period, not the one last requested; 0 means that no keep-alive is sent.
HRESULT TTaviOPCGroup::GetKeepAlive(uint32_t* pdwKeepAliveTime) {
  if (pdwKeepAliveTime == nullptr) return E_INVALIDARG;
  TraceGroup("TTaviOPCGroup::GetKeepAlive()");
  *pdwKeepAliveTime = thread_->Timers().KeepAlive();
  return S_OK;
}

}  // namespace opc
