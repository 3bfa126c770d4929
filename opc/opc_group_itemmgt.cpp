// IOPCItemMgt and the refusing IOPCItemDeadbandMgt of a group.

#include <new>
#include <string>

#include "opc/opc_driver.h"
#include "opc/opc_enum.h"
#include "opc/opc_group.h"
#include "opc/opc_helpers.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

void TraceGroup(const std::string& text) {
  if (TraceCalls()) Trace("GRP", text);
}

// Zeroed, so entries start as S_OK. The array passes to the client through ppErrors.
HRESULT* AllocErrors(uint32_t count) { return static_cast<HRESULT*>(OPCAllocZeroed(count * sizeof(HRESULT))); }

// The per-item loop of the setters: `apply(i)` gives item i's result.
template <class Apply>
HRESULT ForEachHandle(uint32_t count, const OPCHANDLE* handles, HRESULT** ppErrors, Apply apply) {
  // `apply` runs only after these checks, so the callers' lambdas may index the handle array
  // freely.
  if (ppErrors == nullptr) return E_INVALIDARG;
  *ppErrors = nullptr;
  if (count == 0 || handles == nullptr) return E_INVALIDARG;
  HRESULT* errors = AllocErrors(count);
  if (errors == nullptr) return E_OUTOFMEMORY;
  *ppErrors = errors;
  HRESULT result = S_OK;
  for (uint32_t i = 0; i < count; ++i) {
    errors[i] = apply(i);
    // A failure does not stop the loop. With an unknown second handle out of three, the first and
    // third are still changed and the call returns S_FALSE. Success codes other than S_OK do not
    // count as failures here.
    if (Failed(errors[i])) result = S_FALSE;
  }
  return result;
}

}  // namespace

// Both calls look each item up with the driver and report its type and access rights; only `add`
// also stores the item and returns a server handle. One unknown item does not keep the others from
// being added.
HRESULT TTaviOPCGroup::AddOrValidate(bool add, uint32_t count, OPCITEMDEF* items, OPCITEMRESULT** ppResults,
                                     HRESULT** ppErrors) {
  if (ppResults == nullptr || ppErrors == nullptr) {
    if (ppResults != nullptr) *ppResults = nullptr;
    if (ppErrors != nullptr) *ppErrors = nullptr;
    return E_INVALIDARG;
  }
  *ppResults = nullptr;
  *ppErrors = nullptr;
  if (count == 0 || items == nullptr) return E_INVALIDARG;
  // Validation changes nothing in the group and is not tied to the read right.
  if (add && !core_->server->MayRead()) return E_ACCESSDENIED;
  auto* results = static_cast<OPCITEMRESULT*>(OPCAllocZeroed(count * sizeof(OPCITEMRESULT)));
  if (results == nullptr) return E_OUTOFMEMORY;
  HRESULT* errors = AllocErrors(count);
  if (errors == nullptr) {
    CoTaskMemFree(results);
    return E_OUTOFMEMORY;
  }
  *ppResults = results;
  *ppErrors = errors;
  const char* method = add ? "TTaviOPCGroup::AddItems(" : "TTaviOPCGroup::ValidateItems(";
  auto driver = TTaviOPCDriver::Instance();
  HRESULT result = S_OK;
  for (uint32_t i = 0; i < count; ++i) {
    const OPCITEMDEF& def = items[i];
    // A null id is replaced first, because a string cannot be built from a null pointer.
    const std::u16string id = def.szItemID != nullptr ? def.szItemID : u"";
    if (TraceCalls()) Zantor::DebugOut("GRP") << method << id << ")";
    TTaviOPCItem item(id, def.bActive, def.vtRequestedDataType, def.hClient);
    errors[i] = driver->LookUpItem(item, nullptr);
    // The result entry of a failed item stays zeroed, and 0 is a server handle that AddItem never
    // issues.
    if (errors[i] != S_OK) {
      result = S_FALSE;
      continue;
    }
    results[i].vtCanonicalDataType = item.value.CanonicalType();
    results[i].dwAccessRights = item.access_rights;
    // AddItem stores a copy, so the local item may end with this pass. When validating, hServer
    // stays 0.
    if (add) results[i].hServer = core_->items.AddItem(item);
  }
  return result;
}

HRESULT TTaviOPCGroup::AddItems(uint32_t dwCount, OPCITEMDEF* pItemArray, OPCITEMRESULT** ppAddResults,
                                HRESULT** ppErrors) {
  return AddOrValidate(true, dwCount, pItemArray, ppAddResults, ppErrors);
}

// The unnamed int32_t argument is ignored.
HRESULT TTaviOPCGroup::ValidateItems(uint32_t dwCount, OPCITEMDEF* pItemArray, int32_t,
                                     OPCITEMRESULT** ppValidationResults, HRESULT** ppErrors) {
  TraceGroup("TTaviOPCGroup::ValidateItems(" + std::to_string(dwCount) + ")");
  return AddOrValidate(false, dwCount, pItemArray, ppValidationResults, ppErrors);
}

// A handle listed twice is removed once: {7, 7} gives S_OK and then OPC_E_INVALIDHANDLE.
HRESULT TTaviOPCGroup::RemoveItems(uint32_t dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) {
  return ForEachHandle(dwCount, phServer, ppErrors, [&](uint32_t i) {
    TraceGroup("TTaviOPCGroup::RemoveItems(" + std::to_string(phServer[i]) + ")");
    return core_->items.RemoveItem(phServer[i]) ? S_OK : OPC_E_INVALIDHANDLE;
  });
}

HRESULT TTaviOPCGroup::SetActiveState(uint32_t dwCount, OPCHANDLE* phServer, int32_t bActive, HRESULT** ppErrors) {
  const HRESULT hr = ForEachHandle(dwCount, phServer, ppErrors, [&](uint32_t i) {
    TraceGroup("TTaviOPCGroup::SetActiveState(" + std::to_string(phServer[i]) + ", " + std::to_string(bActive) +
               ")");
    return core_->items.SetActive(phServer[i], bActive) ? S_OK : OPC_E_INVALIDHANDLE;
  });
  // S_FALSE is a success code too, so the signal is also sent when only some of the handles were
  // known.
  if (Succeeded(hr) && bActive != 0) SignalNewItem();
  return hr;
}

HRESULT TTaviOPCGroup::SetClientHandles(uint32_t dwCount, OPCHANDLE* phServer, OPCHANDLE* phClient,
                                        HRESULT** ppErrors) {
  // ForEachHandle cannot see phClient, so it is checked here. If ppErrors is null as well,
  // ForEachHandle refuses the call before the lambda could read phClient.
  if (ppErrors != nullptr && phClient == nullptr) {
    *ppErrors = nullptr;
    return E_INVALIDARG;
  }
  return ForEachHandle(dwCount, phServer, ppErrors, [&](uint32_t i) {
    TraceGroup("TTaviOPCGroup::SetClientHandles(" + std::to_string(phServer[i]) + ", " +
               std::to_string(phClient[i]) + ")");
    return core_->items.SetClientHandle(phServer[i], phClient[i]) ? S_OK : OPC_E_INVALIDHANDLE;
  });
}

HRESULT TTaviOPCGroup::SetDatatypes(uint32_t dwCount, OPCHANDLE* phServer, VARTYPE* pRequestedDatatypes,
                                    HRESULT** ppErrors) {
  // Same early check as in SetClientHandles, here for the array of types.
  if (ppErrors != nullptr && pRequestedDatatypes == nullptr) {
    *ppErrors = nullptr;
    return E_INVALIDARG;
  }
  return ForEachHandle(dwCount, phServer, ppErrors, [&](uint32_t i) {
    TraceGroup("TTaviOPCGroup::SetDatatypes(" + std::to_string(phServer[i]) + ", " +
               std::to_string(pRequestedDatatypes[i]) + ")");
    // The code is passed on unchanged, since there are two ways to fail: an unknown handle, or a
    // type the item's canonical type cannot be converted to.
    return core_->items.SetRequestedType(phServer[i], pRequestedDatatypes[i]);
  });
}

HRESULT TTaviOPCGroup::CreateEnumerator(const IID& riid, IUnknown** ppUnk) {
  if (TraceCalls()) Trace("SER", "TTaviOPCGroup::CreateEnumerator()");
  if (ppUnk == nullptr) return E_INVALIDARG;
  *ppUnk = nullptr;
  auto* enumerator = new (std::nothrow) TTaviOPCEnumItemAttributes(this, 0);
  if (enumerator == nullptr) return E_OUTOFMEMORY;
  // This reference holds the enumerator while QueryInterface runs. On success the client's pointer
  // has its own reference; on failure the Release below gives up the only one taken here.
  enumerator->AddRef();
  const HRESULT hr = enumerator->QueryInterface(riid, reinterpret_cast<void**>(ppUnk));
  enumerator->Release();
  return hr;
}

// Refuses the call as a whole: the client gets a null error array and no codes per item.
HRESULT TTaviOPCGroup::SetItemDeadband(uint32_t, OPCHANDLE*, float*, HRESULT** ppErrors) {
  if (TraceCalls()) TraceWarning("GRP", "TTaviOPCGroup::SetItemDeadband() NOT SUPPORTED!");
  if (ppErrors == nullptr) return E_INVALIDARG;
  *ppErrors = nullptr;
  return OPC_E_DEADBANDNOTSUPPORTED;
}

// Both out pointers are nulled independently, so the percent array is cleared even when ppErrors
// is missing. If either pointer is null the result is E_INVALIDARG.
HRESULT TTaviOPCGroup::GetItemDeadband(uint32_t, OPCHANDLE*, float** ppPercentDeadband, HRESULT** ppErrors) {
  if (TraceCalls()) TraceWarning("GRP", "TTaviOPCGroup::GetItemDeadband() NOT SUPPORTED!");
  HRESULT result = E_INVALIDARG;
  if (ppPercentDeadband != nullptr) {
    *ppPercentDeadband = nullptr;
    result = OPC_E_DEADBANDNOTSUPPORTED;
  }
  if (ppErrors == nullptr) return E_INVALIDARG;
  *ppErrors = nullptr;
  return result;
}

HRESULT TTaviOPCGroup::ClearItemDeadband(uint32_t, OPCHANDLE*, HRESULT** ppErrors) {
  if (TraceCalls()) TraceWarning("GRP", "TTaviOPCGroup::ClearItemDeadband() NOT SUPPORTED!");
  if (ppErrors == nullptr) return E_INVALIDARG;
  *ppErrors = nullptr;
  return OPC_E_DEADBANDNOTSUPPORTED;
}

}  // namespace opc
