// Items of the server object by id: their properties (IOPCItemProperties)
// and direct reads and writes (IOPCItemIO).

#include "opc/opc_command.h"
#include "opc/opc_driver.h"
#include "opc/opc_helpers.h"
#include "opc/opc_server.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

// A null id becomes an empty string, since building a u16string from a null pointer is undefined.
// A null entry in a client's id array therefore fails or passes in the lookup like any other id.
std::u16string Text(const OLECHAR* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// Resolves one id for the property calls.
HRESULT ResolveForProperties(const OLECHAR* id, TTaviOPCItem& item, const TTaviOPCElementDescriptor*& kind) {
  item = TTaviOPCItem(Text(id), 0, VT_EMPTY, 0);
  const HRESULT hr = TTaviOPCDriver::Instance()->LookUpItem(item, &kind);
  if (Failed(hr)) return hr;
  // A lookup can succeed and still leave kind null. Turning that into E_FAIL lets the callers use
  // kind without a test of their own once this returns success.
  return kind == nullptr ? E_FAIL : S_OK;
}

// The method text brings its own opening bracket, so "TTaviOPCServer::LookupItemIDs(" and the id
// Gate give "TTaviOPCServer::LookupItemIDs(Gate)".
void TraceItem(const char* method, const std::u16string& id) {
  if (TraceCalls()) Zantor::DebugOut("SER") << method << id << ")";
}

}  // namespace

// IOPCItemProperties

HRESULT TTaviOPCServer::QueryAvailableProperties(OLECHAR* szItemID, uint32_t* pdwCount, uint32_t** ppPropertyIDs,
                                                 OLECHAR*** ppDescriptions, VARTYPE** ppvtDataTypes) {
  // The three array pointers are checked and set to null before any other test, so a client that
  // gets an error finds nothing to free. The count is written only on success.
  if (ppPropertyIDs == nullptr || ppDescriptions == nullptr || ppvtDataTypes == nullptr) return E_INVALIDARG;
  *ppPropertyIDs = nullptr;
  *ppDescriptions = nullptr;
  *ppvtDataTypes = nullptr;
  if (pdwCount == nullptr) return E_INVALIDARG;
  TTaviOPCItem item;
  const TTaviOPCElementDescriptor* kind = nullptr;
  const HRESULT found = ResolveForProperties(szItemID, item, kind);
  if (Failed(found)) return found;
  std::vector<uint32_t> ids;
  TTaviOPCPropertyQuery::AvailableIDs(kind, item.key.ResourceNumber, ids);
  const size_t n = ids.size();
  // The arrays come from the COM task allocator because the client owns them after a successful
  // return and frees them itself, together with each description string.
  auto* id_array = static_cast<uint32_t*>(OPCAllocZeroed(n * sizeof(uint32_t)));
  auto* texts = static_cast<OLECHAR**>(OPCAllocZeroed(n * sizeof(OLECHAR*)));
  auto* types = static_cast<VARTYPE*>(OPCAllocZeroed(n * sizeof(VARTYPE)));
  if (id_array == nullptr || texts == nullptr || types == nullptr) {
    // CoTaskMemFree accepts null, so whichever of the three allocations failed, all can be
    // released without separate tests.
    CoTaskMemFree(id_array);
    CoTaskMemFree(texts);
    CoTaskMemFree(types);
    return E_OUTOFMEMORY;
  }
  TraceItem("TTaviOPCServer::QueryAvailableProperties(", item.item_id);
  *ppPropertyIDs = id_array;
  *ppDescriptions = texts;
  *ppvtDataTypes = types;
  Zantor::ReferencePointer<TTaviOPCDriver> driver = TTaviOPCDriver::Instance();
  for (size_t i = 0; i < n; ++i) {
    TTaviOPCPropertyQuery query(kind, item, driver->Data());
    // A null variant asks for the description and type without a value. Get must run before
    // Description and DataType, which report on the property it selected. Its result can be
    // ignored because the ids come from AvailableIDs.
    query.Get(ids[i], nullptr);
    id_array[i] = ids[i];
    texts[i] = OPCStrDup(query.Description());
    types[i] = query.DataType();
  }
  *pdwCount = static_cast<uint32_t>(n);
  return S_OK;
}

HRESULT TTaviOPCServer::GetItemProperties(OLECHAR* szItemID, uint32_t dwCount, uint32_t* pdwPropertyIDs,
                                          VARIANT** ppvData, HRESULT** ppErrors) {
  if (ppvData == nullptr || ppErrors == nullptr) return E_INVALIDARG;
  *ppvData = nullptr;
  *ppErrors = nullptr;
  if (dwCount == 0 || pdwPropertyIDs == nullptr) return E_INVALIDARG;
  TTaviOPCItem item;
  const TTaviOPCElementDescriptor* kind = nullptr;
  const HRESULT found = ResolveForProperties(szItemID, item, kind);
  if (Failed(found)) return found;
  // Read access is tested after the id is resolved, so a client without access still gets the
  // lookup's error for an unknown id. Read below tests in the opposite order.
  if (!CanRead()) return E_ACCESSDENIED;
  auto* data = static_cast<VARIANT*>(OPCAllocZeroed(dwCount * sizeof(VARIANT)));
  auto* errors = static_cast<HRESULT*>(OPCAllocZeroed(dwCount * sizeof(HRESULT)));
  if (data == nullptr || errors == nullptr) {
    CoTaskMemFree(data);
    CoTaskMemFree(errors);
    return E_OUTOFMEMORY;
  }
  TraceItem("TTaviOPCServer::GetItemProperties(", item.item_id);
  *ppvData = data;
  *ppErrors = errors;
  Zantor::ReferencePointer<TTaviOPCDriver> driver = TTaviOPCDriver::Instance();
  HRESULT result = S_OK;
  // Each property is answered on its own. With two ids of which only the second is unknown, the
  // errors are S_OK and OPC_E_INVALID_PID, and the call returns S_FALSE while the first value
  // stays valid.
  for (uint32_t i = 0; i < dwCount; ++i) {
    TTaviOPCPropertyQuery query(kind, item, driver->Data());
    VariantInit(&data[i]);
    if (query.Get(pdwPropertyIDs[i], &data[i])) {
      errors[i] = S_OK;
    } else {
      errors[i] = OPC_E_INVALID_PID;
      result = S_FALSE;
    }
  }
  return result;
}

// No property leads to an item of its own here. The id array goes back with null entries, a known
// property gets E_FAIL and an unknown one OPC_E_INVALID_PID. As dwCount is at least one, the call
// returns S_FALSE whenever it gets as far as the loop. No value is handed out, so CanRead is not
// asked.
HRESULT TTaviOPCServer::LookupItemIDs(OLECHAR* szItemID, uint32_t dwCount, uint32_t* pdwPropertyIDs,
                                      OLECHAR*** ppszNewItemIDs, HRESULT** ppErrors) {
  if (ppszNewItemIDs == nullptr || ppErrors == nullptr) return E_INVALIDARG;
  *ppszNewItemIDs = nullptr;
  *ppErrors = nullptr;
  if (dwCount == 0 || pdwPropertyIDs == nullptr) return E_INVALIDARG;
  TTaviOPCItem item;
  const TTaviOPCElementDescriptor* kind = nullptr;
  const HRESULT found = ResolveForProperties(szItemID, item, kind);
  if (Failed(found)) return found;
  auto* ids = static_cast<OLECHAR**>(OPCAllocZeroed(dwCount * sizeof(OLECHAR*)));
  auto* errors = static_cast<HRESULT*>(OPCAllocZeroed(dwCount * sizeof(HRESULT)));
  if (ids == nullptr || errors == nullptr) {
    CoTaskMemFree(ids);
    CoTaskMemFree(errors);
    return E_OUTOFMEMORY;
  }
  TraceItem("TTaviOPCServer::LookupItemIDs(", item.item_id);
  *ppszNewItemIDs = ids;
  *ppErrors = errors;
  Zantor::ReferencePointer<TTaviOPCDriver> driver = TTaviOPCDriver::Instance();
  for (uint32_t i = 0; i < dwCount; ++i) {
    TTaviOPCPropertyQuery query(kind, item, driver->Data());
    errors[i] = query.Get(pdwPropertyIDs[i], nullptr) ? E_FAIL : OPC_E_INVALID_PID;
  }
  return S_FALSE;
}

// IOPCItemIO

HRESULT TTaviOPCServer::Read(uint32_t dwCount, const OLECHAR** pszItemIDs, uint32_t*, VARIANT** ppvValues,
                             uint16_t** ppwQualities, FILETIME** ppftTimeStamps, HRESULT** ppErrors) {
  if (ppErrors == nullptr || ppvValues == nullptr) return E_INVALIDARG;
  *ppErrors = nullptr;
  *ppvValues = nullptr;
  if (ppwQualities != nullptr) *ppwQualities = nullptr;
  if (ppftTimeStamps != nullptr) *ppftTimeStamps = nullptr;
  if (dwCount == 0 || pszItemIDs == nullptr) return E_INVALIDARG;
  if (!CanRead()) return E_ACCESSDENIED;
  auto* errors = static_cast<HRESULT*>(OPCAllocZeroed(dwCount * sizeof(HRESULT)));
  auto* values = static_cast<VARIANT*>(OPCAllocZeroed(dwCount * sizeof(VARIANT)));
  uint16_t* qualities =
      ppwQualities != nullptr ? static_cast<uint16_t*>(OPCAllocZeroed(dwCount * sizeof(uint16_t))) : nullptr;
  FILETIME* times =
      ppftTimeStamps != nullptr ? static_cast<FILETIME*>(OPCAllocZeroed(dwCount * sizeof(FILETIME))) : nullptr;
  // A missing optional array counts as a failed allocation only when the client asked for it.
  if (errors == nullptr || values == nullptr || (ppwQualities != nullptr && qualities == nullptr) ||
      (ppftTimeStamps != nullptr && times == nullptr)) {
    CoTaskMemFree(errors);
    CoTaskMemFree(values);
    CoTaskMemFree(qualities);
    CoTaskMemFree(times);
    return E_OUTOFMEMORY;
  }
  if (TraceCalls()) Trace("I/O", "TTaviOPCServer::Read(" + std::to_string(dwCount) + ")");
  Zantor::TZantorDateTime now;
  now.SetNow();
  // FILETIME counts units of 100 nanoseconds, so milliseconds are multiplied by 10000: 5 ms become
  // 50000 units. The 64-bit result is then split into its low and high halves.
  const uint64_t stamp = now.UTCMilliseconds() * 10000u;
  const FILETIME call_time{static_cast<uint32_t>(stamp), static_cast<uint32_t>(stamp >> 32)};
  *ppErrors = errors;
  *ppvValues = values;
  if (qualities != nullptr) *ppwQualities = qualities;
  if (times != nullptr) *ppftTimeStamps = times;
  Zantor::ReferencePointer<TTaviOPCDriver> driver = TTaviOPCDriver::Instance();
  HRESULT result = S_OK;
  for (uint32_t i = 0; i < dwCount; ++i) {
    TTaviOPCItem item(Text(pszItemIDs[i]), 0, VT_EMPTY, 0);
    HRESULT error = driver->LookUpItem(item, nullptr);
    // The access rights are filled in by the lookup, so they mean something only after it
    // succeeded.
    if (Succeeded(error) && (item.access_rights & OPC_READABLE) == 0) error = OPC_E_BADRIGHTS;
    if (Failed(error)) {
      errors[i] = error;
      result = S_FALSE;
      // A failed item keeps the zeros from the allocation: an empty VARIANT, quality 0 and a zero
      // time. The items after it are still read.
      continue;
    }
    errors[i] = S_OK;
    if (qualities != nullptr) qualities[i] = item.value.quality;
    // Items read in one call share one time stamp, that of the call, not the time at which each
    // value last changed.
    if (times != nullptr) times[i] = call_time;
    int32_t failed = 0;
    item.value.ToVariant(errors[i], failed, VT_EMPTY, &values[i]);
  }
  return result;
}

// Tests that concern the whole call come first, so a refusal there means that nothing was sent.
// After that each item succeeds or fails alone.
HRESULT TTaviOPCServer::WriteVQT(uint32_t dwCount, const OLECHAR** pszItemIDs, OPCITEMVQT* pItemVQT,
                                 HRESULT** ppErrors) {
  if (ppErrors == nullptr) return E_INVALIDARG;
  *ppErrors = nullptr;
  if (dwCount == 0 || pszItemIDs == nullptr || pItemVQT == nullptr) return E_INVALIDARG;
  // The sender is read once: a logoff during the call cannot mix senders.
  const uint64_t user = user_id_.load();
  if (!MayWrite(user)) return E_ACCESSDENIED;
  // This pass runs before the first send. If only the last of three entries carries a quality or
  // time stamp, the first two are not written either.
  for (uint32_t i = 0; i < dwCount; ++i) {
    if (pItemVQT[i].bQualitySpecified || pItemVQT[i].bTimeStampSpecified) {
      if (TraceCalls()) TraceWarning("I/O", "TTaviOPCServer::WriteVQT() DOES NOT SUPPORT QT VALUES");
      return OPC_E_NOTSUPPORTED;
    }
  }
  auto* errors = static_cast<HRESULT*>(OPCAllocZeroed(dwCount * sizeof(HRESULT)));
  if (errors == nullptr) return E_OUTOFMEMORY;
  if (TraceCalls()) Trace("I/O", "TTaviOPCServer::WriteVQT(" + std::to_string(dwCount) + ")");
  *ppErrors = errors;
  const OPCUserId sender = ToUserId(user);
  Zantor::ReferencePointer<TTaviOPCDriver> driver = TTaviOPCDriver::Instance();
  HRESULT result = S_OK;
  for (uint32_t i = 0; i < dwCount; ++i) {
    TTaviOPCItem item(Text(pszItemIDs[i]), 0, VT_EMPTY, 0);
    HRESULT error = driver->LookUpItem(item, nullptr);
    if (Succeeded(error) && (item.access_rights & OPC_WRITEABLE) == 0) error = OPC_E_BADRIGHTS;
    // An empty value sends no command, and the item keeps the lookup's result. It can thus be used
    // to test whether an id exists and is writeable.
    if (Succeeded(error) && pItemVQT[i].vDataValue.vt != VT_EMPTY) {
      error = SendCommand(sender, item.key, &pItemVQT[i].vDataValue);
    }
    errors[i] = error;
    // The comparison is with S_OK, not with Failed, so a success code other than S_OK from
    // SendCommand also makes the call return S_FALSE.
    if (error != S_OK) result = S_FALSE;
  }
  return result;
}

}  // namespace opc
