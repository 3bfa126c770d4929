// Browsing of the server object: by position (IOPCBrowseServerAddressSpace)
// and by branch pages with properties (IOPCBrowse).

#include <new>

#include "opc/opc_driver.h"
#include "opc/opc_enum.h"
#include "opc/opc_helpers.h"
#include "opc/opc_server.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

std::u16string Text(const OLECHAR* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

void TraceText(const char* head, const std::u16string& text, const char* tail = ")") {
  if (TraceCalls()) Zantor::DebugOut("SER") << head << text << tail;
}

}  // namespace

// IOPCBrowseServerAddressSpace

HRESULT TTaviOPCServer::QueryOrganization(uint32_t* pNameSpaceType) {
  if (TraceCalls()) Trace("SER", "TTaviOPCServer::QueryOrganization()");
  if (pNameSpaceType == nullptr) return E_INVALIDARG;
  *pNameSpaceType = OPC_NS_HIERARCHIAL;
  return S_OK;
}

HRESULT TTaviOPCServer::ChangeBrowsePosition(uint32_t dwBrowseDirection, const OLECHAR* szString) {
  TTaviOPCBrowsePosition position = GetBrowsePosition();
  const std::u16string text = Text(szString);
  switch (dwBrowseDirection) {
    case OPC_BROWSE_UP:
      if (TraceCalls()) Trace("SER", "TTaviOPCServer::ChangeBrowsePosition(UP)");
      if (!text.empty()) return E_INVALIDARG;
      if (position.empty()) return E_FAIL;
      position.pop_back();
      break;
    case OPC_BROWSE_DOWN:
      TraceText("TTaviOPCServer::ChangeBrowsePosition(DOWN, ", text);
      if (!TTaviOPCDriver::Instance()->BrowseDown(position, text)) return E_FAIL;
      break;
    case OPC_BROWSE_TO:
      TraceText("TTaviOPCServer::ChangeBrowsePosition(TO, ", text);
      if (!TTaviOPCDriver::Instance()->BrowseTo(position, text)) return E_FAIL;
      break;
    default: return E_INVALIDARG;
  }
  SetBrowsePosition(position);
  return S_OK;
}

HRESULT TTaviOPCServer::BrowseOPCItemIDs(uint32_t dwBrowseFilterType, const OLECHAR* szFilterCriteria,
                                         VARTYPE vtDataTypeFilter, uint32_t dwAccessRightsFilter,
                                         IEnumString** ppIEnumString) {
  if (TraceCalls()) Trace("SER", "TTaviOPCServer::BrowseOPCItemIDs()");
  if (ppIEnumString == nullptr) return E_INVALIDARG;
  *ppIEnumString = nullptr;
  if (dwBrowseFilterType < OPC_BRANCH || dwBrowseFilterType > OPC_FLAT) return E_INVALIDARG;
  auto* enumerator = new (std::nothrow) TTaviOPCEnumBrowseOPCItemIDs(
      GetBrowsePosition(), dwBrowseFilterType, szFilterCriteria, vtDataTypeFilter, dwAccessRightsFilter & 3);
  if (enumerator == nullptr) return E_OUTOFMEMORY;
  enumerator->AddRef();
  *ppIEnumString = enumerator;
  return S_OK;
}

HRESULT TTaviOPCServer::GetItemID(OLECHAR* szItemDataID, OLECHAR** szItemID) {
  if (szItemID == nullptr) return E_INVALIDARG;
  *szItemID = nullptr;
  const std::u16string text = Text(szItemDataID);
  TraceText("TTaviOPCServer::GetItemID(", text);
  TTaviOPCBrowsePosition position = GetBrowsePosition();
  Zantor::ReferencePointer<TTaviOPCDriver> driver = TTaviOPCDriver::Instance();
  if (!driver->BrowseDown(position, text)) return E_INVALIDARG;
  OLECHAR* id = OPCStrDup(driver->GetPositionItemID(position));
  if (id == nullptr) return E_OUTOFMEMORY;
  *szItemID = id;
  return S_OK;
}

HRESULT TTaviOPCServer::BrowseAccessPaths(const OLECHAR*, IEnumString**) {
  if (TraceCalls()) Trace("SER", "TTaviOPCServer::BrowseAccessPaths() NOT SUPPORTED!");
  return E_NOTIMPL;
}

// IOPCBrowse

bool TTaviOPCServer::FillItemProperties(const OLECHAR* item_id, const char* method, uint32_t property_count,
                                        const uint32_t* property_ids, bool values, OPCITEMPROPERTIES& out) {
  TTaviOPCItem item(Text(item_id), 0, VT_EMPTY, 0);
  TraceText(method, item.item_id);
  Zantor::ReferencePointer<TTaviOPCDriver> driver = TTaviOPCDriver::Instance();
  const TTaviOPCElementDescriptor* kind = nullptr;
  const HRESULT found = driver->LookUpItem(item, &kind);
  if (Failed(found) || kind == nullptr) {
    if (TraceCalls() && std::string(method) == "TTaviOPCServer::Browse(") {
      Zantor::DebugOut("SER", Zantor::kDebugOutError)
          << method << item.item_id << ")" << CodeSuffix(Failed(found) ? found : E_FAIL);
    }
    out.hrErrorID = Failed(found) ? found : E_FAIL;
    return false;
  }
  std::vector<uint32_t> ids;
  if (property_count != 0) {
    ids.assign(property_ids, property_ids + property_count);
  } else {
    TTaviOPCPropertyQuery::AvailableIDs(kind, item.key.ResourceNumber, ids);
  }
  auto* array = static_cast<OPCITEMPROPERTY*>(OPCAllocZeroed(ids.size() * sizeof(OPCITEMPROPERTY)));
  if (array == nullptr) {
    out.hrErrorID = E_OUTOFMEMORY;
    return false;
  }
  out.hrErrorID = S_OK;
  out.pItemProperties = array;
  out.dwNumProperties = static_cast<uint32_t>(ids.size());
  bool all = true;
  for (size_t i = 0; i < ids.size(); ++i) {
    OPCITEMPROPERTY& property = array[i];
    property.dwPropertyID = ids[i];
    TTaviOPCPropertyQuery query(kind, item, driver->Data());
    if (query.Get(ids[i], values ? &property.vValue : nullptr)) {
      property.hrErrorID = S_OK;
      property.vtDataType = query.DataType();
      property.szDescription = OPCStrDup(query.Description());
    } else {
      property.hrErrorID = OPC_E_INVALID_PID;
      all = false;
    }
  }
  if (!all) out.hrErrorID = S_FALSE;
  return all;
}

HRESULT TTaviOPCServer::GetProperties(uint32_t dwItemCount, OLECHAR** pszItemIDs, int32_t bReturnPropertyValues,
                                      uint32_t dwPropertyCount, uint32_t* pdwPropertyIDs,
                                      OPCITEMPROPERTIES** ppItemProperties) {
  if (ppItemProperties == nullptr) return E_INVALIDARG;
  *ppItemProperties = nullptr;
  if (dwItemCount == 0 || pszItemIDs == nullptr) return E_INVALIDARG;
  if (dwPropertyCount != 0 && pdwPropertyIDs == nullptr) return E_INVALIDARG;
  if (bReturnPropertyValues && !CanRead()) return E_ACCESSDENIED;
  auto* array = static_cast<OPCITEMPROPERTIES*>(OPCAllocZeroed(dwItemCount * sizeof(OPCITEMPROPERTIES)));
  if (array == nullptr) return E_OUTOFMEMORY;
  *ppItemProperties = array;
  HRESULT result = S_OK;
  for (uint32_t i = 0; i < dwItemCount; ++i) {
    if (!FillItemProperties(pszItemIDs[i], "TTaviOPCServer::GetProperties(", dwPropertyCount, pdwPropertyIDs,
                            bReturnPropertyValues != 0, array[i])) {
      result = S_FALSE;
    }
  }
  return result;
}

HRESULT TTaviOPCServer::Browse(OLECHAR* szItemID, OLECHAR** pszContinuationPoint, uint32_t dwMaxElementsReturned,
                               uint32_t dwBrowseFilter, OLECHAR* szElementNameFilter, OLECHAR*,
                               int32_t bReturnAllProperties, int32_t bReturnPropertyValues, uint32_t dwPropertyCount,
                               uint32_t* pdwPropertyIDs, int32_t* pbMoreElements, uint32_t* pdwCount,
                               OPCBROWSEELEMENT** ppBrowseElements) {
  if (ppBrowseElements == nullptr) return E_INVALIDARG;
  *ppBrowseElements = nullptr;
  if (!bReturnAllProperties && (dwPropertyCount == 0 || pdwPropertyIDs == nullptr)) return E_INVALIDARG;
  if (pbMoreElements == nullptr || pdwCount == nullptr || pszContinuationPoint == nullptr) return E_INVALIDARG;
  if (bReturnPropertyValues && !CanRead()) return E_ACCESSDENIED;
  if (bReturnAllProperties) dwPropertyCount = 0;

  TTaviOPCDriver::TTaviOPCBrowseCollection collection;
  collection.item_id = Text(szItemID);
  collection.continuation_point = Text(*pszContinuationPoint);
  collection.name_filter = Text(szElementNameFilter);
  collection.max_elements = dwMaxElementsReturned;
  collection.browse_filter = dwBrowseFilter;
  std::u16string next;
  const HRESULT collected = TTaviOPCDriver::Instance()->CollectBrowseElements(collection, next);
  if (Failed(collected)) return collected;

  const size_t count = collection.elements.size();
  auto* array = static_cast<OPCBROWSEELEMENT*>(OPCAllocZeroed(count * sizeof(OPCBROWSEELEMENT)));
  if (array == nullptr) return E_OUTOFMEMORY;
  OLECHAR* next_point = nullptr;
  if (!next.empty()) {
    next_point = OPCStrDup(next);
    if (next_point == nullptr) {
      CoTaskMemFree(array);
      return E_OUTOFMEMORY;
    }
  }
  *ppBrowseElements = array;
  *pdwCount = static_cast<uint32_t>(count);
  HRESULT result = S_OK;
  for (size_t i = 0; i < count; ++i) {
    const auto& element = collection.elements[i];
    OPCBROWSEELEMENT& out = array[i];
    out.szName = OPCStrDup(element.name);
    out.szItemID = OPCStrDup(element.item_id);
    out.dwFlagValue = (element.branch ? OPC_BROWSE_HASCHILDREN : 0) | (element.item ? OPC_BROWSE_ISITEM : 0);
    if (element.item && !FillItemProperties(out.szItemID, "TTaviOPCServer::Browse(", dwPropertyCount,
                                            pdwPropertyIDs, bReturnPropertyValues != 0, out.ItemProperties)) {
      result = S_FALSE;
    }
  }
  *pszContinuationPoint = next_point;
  *pbMoreElements = next_point != nullptr ? 1 : 0;
  return result;
}

}  // namespace opc
