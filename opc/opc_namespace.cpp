// The driver's name-space operations: positions, item ids, listings, pages
// and the item gate. Every walk holds the name-space lock; value reads take
// the driver data's lock inside it.

#include "opc/opc_driver.h"
#include "opc/opc_enum.h"
#include "opc/opc_helpers.h"
#include "opc/opc_interfaces.h"

namespace opc {

namespace {

void PositionOf(const TTaviOPCBrowseElement& element, TTaviOPCBrowsePosition& position) {
  SplitItemID(element.ItemID(), position);
}

}  // namespace

TTaviOPCBrowseElement* TTaviOPCDriver::ResolvePosition(const TTaviOPCBrowsePosition& position) {
  Zantor::ScopedLock guard(browse_lock_);
  TTaviOPCBrowseElement* at = &area_.Root();
  for (const std::u16string& name : position) {
    at = at->FindChild(name);
    if (at == nullptr) return nullptr;
  }
  return at;
}

TTaviOPCBrowseElement* TTaviOPCDriver::FindElement(const std::u16string& item_id) {
  Zantor::ScopedLock guard(browse_lock_);
  return area_.Root().FindPath(item_id);
}

bool TTaviOPCDriver::BrowseDown(TTaviOPCBrowsePosition& position, const std::u16string& path) {
  Zantor::ScopedLock guard(browse_lock_);
  TTaviOPCBrowseElement* at = ResolvePosition(position);
  if (at == nullptr) return false;
  at = at->FindPath(path);
  if (at == nullptr) return false;
  PositionOf(*at, position);
  return true;
}

bool TTaviOPCDriver::BrowseTo(TTaviOPCBrowsePosition& position, const std::u16string& item_id) {
  Zantor::ScopedLock guard(browse_lock_);
  TTaviOPCBrowseElement* at = FindElement(item_id);
  if (at == nullptr) return false;
  PositionOf(*at, position);
  return true;
}

std::u16string TTaviOPCDriver::GetPositionItemID(const TTaviOPCBrowsePosition& position) {
  Zantor::ScopedLock guard(browse_lock_);
  TTaviOPCBrowseElement* at = ResolvePosition(position);
  return at != nullptr ? at->ItemID() : std::u16string();
}

void TTaviOPCDriver::FillBrowseItemIDs(std::vector<std::u16string>& out, uint32_t count,
                                       const TTaviOPCEnumBrowseOPCItemIDs* enumerator) {
  out.clear();
  if (enumerator == nullptr) return;
  Zantor::ScopedLock guard(browse_lock_);
  TTaviOPCBrowseElement* at = ResolvePosition(enumerator->BrowsePosition());
  if (at == nullptr || count == 0) return;
  const uint32_t type = enumerator->BrowseType();
  std::vector<TTaviOPCBrowseElement*> candidates;
  if (type == OPC_FLAT) {
    at->CollectDescendants(candidates);
  } else {
    for (TTaviOPCBrowseElement* child : at->Children()) {
      const TTaviOPCElementDescriptor* kind = child->Descriptor();
      if (type == OPC_BRANCH ? kind->branch : kind->item) candidates.push_back(child);
    }
  }
  const std::u16string& filter = enumerator->Filter();
  uint32_t matched = 0;
  for (TTaviOPCBrowseElement* candidate : candidates) {
    const TTaviOPCElementDescriptor* kind = candidate->Descriptor();
    const std::u16string& text = type == OPC_FLAT ? candidate->ItemID() : candidate->Name();
    if (!filter.empty() && !MatchWildcard(text.c_str(), filter.c_str(), false)) continue;
    if (enumerator->TypeFilter() != VT_EMPTY && !CanConvertVarType(enumerator->TypeFilter(), kind->data_type)) {
      continue;
    }
    if (type != OPC_BRANCH && enumerator->AccessFilter() != 0 &&
        (kind->access_rights & enumerator->AccessFilter()) == 0) {
      continue;
    }
    if (matched++ < enumerator->Position()) continue;
    out.push_back(text);
    if (out.size() >= count) break;
  }
}

HRESULT TTaviOPCDriver::LookUpItem(TTaviOPCItem& item, const TTaviOPCElementDescriptor** kind) {
  Zantor::ScopedLock guard(browse_lock_);
  if (kind != nullptr) *kind = nullptr;
  TTaviOPCBrowseElement* element = FindElement(item.item_id);
  if (element == nullptr) return OPC_E_UNKNOWNITEMID;
  const TTaviOPCElementDescriptor* descriptor = element->Descriptor();
  if (!descriptor->item) return OPC_E_INVALIDITEMID;
  if (!CanConvertVarType(item.requested_type, descriptor->data_type)) return OPC_E_BADTYPE;
  const TTaviOPCServerMatchMask key{element->ResourceNumber(), element->Code()};
  TTaviOPCItemValue value;
  if (!data_.QueryValue(key, value)) return OPC_E_INVALIDITEMID;
  item.access_rights = descriptor->access_rights;
  item.key = key;
  item.value = value;
  item.value_time.SetNow();
  if (kind != nullptr) *kind = descriptor;
  return S_OK;
}

bool TTaviOPCDriver::RefreshItem(TTaviOPCItem& item) {
  if (!item.Resolved()) {
    if (Failed(LookUpItem(item, nullptr))) return false;
    return item.Resolved();
  }
  TTaviOPCItemValue value;
  if (!data_.QueryValue(item.key, value)) {
    item.key = TTaviOPCServerMatchMask{0, 0};
    return true;
  }
  if (value == item.value) return false;
  item.value = value;
  item.value_time.SetNow();
  return true;
}

HRESULT TTaviOPCDriver::CollectBrowseElements(TTaviOPCBrowseCollection& collection, std::u16string& next) {
  Zantor::ScopedLock guard(browse_lock_);
  next.clear();
  TTaviOPCBrowseElement* at = FindElement(collection.item_id);
  if (at == nullptr) return OPC_E_UNKNOWNITEMID;
  const auto& children = at->Children();
  size_t start = 0;
  if (!collection.continuation_point.empty()) {
    while (start < children.size() && children[start]->ItemID() != collection.continuation_point) ++start;
    if (start == children.size()) return OPC_E_INVALIDCONTINUATIONPOINT;
  }
  const uint32_t filter = collection.browse_filter;
  const bool items = filter == OPC_BROWSE_FILTER_ALL || filter == OPC_BROWSE_FILTER_ITEMS;
  const bool branches = filter == OPC_BROWSE_FILTER_ALL || filter == OPC_BROWSE_FILTER_BRANCHES;
  for (size_t i = start; i < children.size(); ++i) {
    const TTaviOPCBrowseElement& child = *children[i];
    const TTaviOPCElementDescriptor* kind = child.Descriptor();
    if (!((items && kind->item) || (branches && kind->branch))) continue;
    if (!collection.name_filter.empty() &&
        !MatchWildcard(child.Name().c_str(), collection.name_filter.c_str(), false)) {
      continue;
    }
    if (collection.max_elements != 0 && collection.elements.size() >= collection.max_elements) {
      next = child.ItemID();
      break;
    }
    collection.elements.push_back({child.Name(), child.ItemID(), static_cast<uint8_t>(kind->branch ? 1 : 0),
                                   static_cast<uint8_t>(kind->item ? 1 : 0)});
  }
  return S_OK;
}

}  // namespace opc
