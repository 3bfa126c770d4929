/*
 * Implements the enumerators over a server's groups and a group's items. Constructors take a
 * reference on the server or group and destructors return it, so the source outlives its
 * enumerators. The group enumerators ask the server's group list for entries from their position
 * on; the item enumerator copies the item table and builds attribute records from the copy. Clone
 * goes through one template, and reference counting through the helpers shared with the string
 * enumerators.
 */
#include <new>

#include "compat/com/com_iids.h"
#include "opc/opc_enum.h"
#include "opc/opc_group.h"
#include "opc/opc_helpers.h"
#include "opc/opc_server.h"

namespace opc {

HRESULT ITaviOPCIEnumUnknown::QueryInterface(const IID& riid, void** ppv) {
  const HRESULT hr =
      EnumQueryInterface(riid, com_ids::IID_IEnumUnknown, "IEnumUnknown", static_cast<IEnumUnknown*>(this), ppv);
  if (hr == S_OK) AddRef();
  return hr;
}

uint32_t ITaviOPCIEnumUnknown::AddRef() { return EnumAddRef(ref_count_); }

uint32_t ITaviOPCIEnumUnknown::Release() {
  const uint32_t left = EnumRelease(ref_count_);
  if (left == 0) delete this;
  return left;
}

HRESULT ITaviOPCIEnumUnknown::Skip(uint32_t celt) {
  position_ += celt;
  return S_OK;
}

HRESULT ITaviOPCIEnumUnknown::Reset() {
  position_ = 0;
  return S_OK;
}

namespace {

// Makes a second enumerator over the same source at the same position. The constructor references
// the source, and the AddRef here gives the client its single reference on the copy.
template <class Enumerator, class Interface, class Source>
HRESULT CloneEnumerator(Source* source, uint32_t position, Interface** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  auto* copy = new (std::nothrow) Enumerator(source, position);
  if (copy == nullptr) return E_OUTOFMEMORY;
  copy->AddRef();
  *out = copy;
  return S_OK;
}

}  // namespace

TTaviOPCEnumGroupString::TTaviOPCEnumGroupString(TTaviOPCServer* server, uint32_t position)
    : ITaviOPCIEnumString(position), server_(server) {
  server_->AddRef();
}

TTaviOPCEnumGroupString::~TTaviOPCEnumGroupString() { server_->Release(); }

HRESULT TTaviOPCEnumGroupString::Clone(IEnumString** ppenum) {
  return CloneEnumerator<TTaviOPCEnumGroupString>(server_, position_, ppenum);
}

// Names are read when asked for, so groups added or removed between two calls can shift what the
// position points at.
void TTaviOPCEnumGroupString::FetchStrings(std::vector<std::u16string>& out, uint32_t count) {
  server_->Groups().GetGroupNames(position_, count, out);
}

TTaviOPCEnumGroupUnknown::TTaviOPCEnumGroupUnknown(TTaviOPCServer* server, uint32_t position)
    : ITaviOPCIEnumUnknown(position), server_(server) {
  server_->AddRef();
}

TTaviOPCEnumGroupUnknown::~TTaviOPCEnumGroupUnknown() { server_->Release(); }

HRESULT TTaviOPCEnumGroupUnknown::Next(uint32_t celt, IUnknown** rgelt, uint32_t* pceltFetched) {
  if (rgelt == nullptr) return E_INVALIDARG;
  // Clears the first slot even when the call then fails for a missing count pointer.
  if (celt != 0) rgelt[0] = nullptr;
  if (pceltFetched != nullptr) {
    *pceltFetched = 0;
  } else if (celt > 1) {
    return E_INVALIDARG;
  }
  std::vector<TTaviOPCGroup*> groups;
  if (celt != 0) server_->Groups().GetGroups(position_, celt, groups);
  const auto fetched = static_cast<uint32_t>(groups.size());
  position_ += fetched;
  for (uint32_t i = 0; i < fetched; ++i) rgelt[i] = groups[i]->AsUnknown();
  if (pceltFetched != nullptr) *pceltFetched = fetched;
  // Fewer groups than asked for, none included, gives S_FALSE; asking for 0 gives S_OK.
  return fetched == celt ? S_OK : S_FALSE;
}

HRESULT TTaviOPCEnumGroupUnknown::Clone(IEnumUnknown** ppenum) {
  return CloneEnumerator<TTaviOPCEnumGroupUnknown>(server_, position_, ppenum);
}

TTaviOPCEnumItemAttributes::TTaviOPCEnumItemAttributes(TTaviOPCGroup* group, uint32_t position)
    : group_(group), position_(position) {
  group_->AddRef();
}

TTaviOPCEnumItemAttributes::~TTaviOPCEnumItemAttributes() { group_->Release(); }

HRESULT TTaviOPCEnumItemAttributes::QueryInterface(const IID& riid, void** ppv) {
  const HRESULT hr = EnumQueryInterface(riid, opc_ids::IID_IEnumOPCItemAttributes, "IEnumOPCItemAttributes",
                                        static_cast<IEnumOPCItemAttributes*>(this), ppv);
  if (hr == S_OK) AddRef();
  return hr;
}

uint32_t TTaviOPCEnumItemAttributes::AddRef() { return EnumAddRef(ref_count_); }

uint32_t TTaviOPCEnumItemAttributes::Release() {
  const uint32_t left = EnumRelease(ref_count_);
  if (left == 0) delete this;
  return left;
}

// Hands out one block of records; the client then owns the strings, the EU variants and the block
// itself.
HRESULT TTaviOPCEnumItemAttributes::Next(uint32_t celt, OPCITEMATTRIBUTES** ppItemArray, uint32_t* pceltFetched) {
  if (ppItemArray == nullptr) return E_INVALIDARG;
  *ppItemArray = nullptr;
  if (pceltFetched != nullptr) {
    *pceltFetched = 0;
  } else if (celt > 1) {
    return E_INVALIDARG;
  }
  if (group_ == nullptr) return E_FAIL;
  TTaviOPCItemTable table;
  // Works on a private copy, so the loop below isn't disturbed by later changes to the group's
  // items.
  group_->Core().items.CopyItemTable(table);
  // The test guards the unsigned subtraction: past the end it yields 0 instead of wrapping. With 5
  // items, position 3 and celt 4, n is 2 and the result S_FALSE.
  const uint32_t available = position_ < table.size() ? static_cast<uint32_t>(table.size()) - position_ : 0;
  const uint32_t n = available < celt ? available : celt;
  // Zeroed memory matters for the error path, which frees the strings and clears vEUInfo in a
  // record that may be only partly filled.
  auto* records = static_cast<OPCITEMATTRIBUTES*>(OPCAllocZeroed(n * sizeof(OPCITEMATTRIBUTES)));
  if (records == nullptr) return E_OUTOFMEMORY;
  auto driver = TTaviOPCDriver::Instance();
  auto it = table.begin();
  // An iterator must not move past the end, so the step is limited to the table size.
  std::advance(it, position_ < table.size() ? position_ : table.size());
  for (uint32_t i = 0; i < n; ++i, ++it) {
    const TTaviOPCItem& item = it->second;
    OPCITEMATTRIBUTES& record = records[i];
    record.szAccessPath = OPCStrDup(u"");
    record.szItemID = OPCStrDup(item.item_id);
    if (record.szAccessPath == nullptr || record.szItemID == nullptr) {
      // Includes record i itself, since one of its two strings may have been allocated.
      for (uint32_t j = 0; j <= i; ++j) {
        CoTaskMemFree(records[j].szAccessPath);
        CoTaskMemFree(records[j].szItemID);
        VariantClear(&records[j].vEUInfo);
      }
      CoTaskMemFree(records);
      return E_OUTOFMEMORY;
    }
    record.bActive = item.active;
    record.hClient = item.client_handle;
    record.hServer = item.server_handle;
    record.dwAccessRights = item.access_rights;
    record.vtRequestedDataType = item.requested_type;
    record.vtCanonicalDataType = item.value.CanonicalType();
    // Type and texts are asked for with the same code so that they match; GetEUInfo puts in a
    // separate copy for the client.
    record.dwEUType = static_cast<uint32_t>(driver->Data().GetEUType(item.key.Code));
    driver->Data().GetEUInfo(item.key.Code, &record.vEUInfo);
  }
  // Moves only after the records are complete, so a call that ran out of memory can be repeated
  // from the same place.
  position_ += n;
  *ppItemArray = records;
  if (pceltFetched != nullptr) *pceltFetched = n;
  return n == celt ? S_OK : S_FALSE;
}

HRESULT TTaviOPCEnumItemAttributes::Skip(uint32_t celt) {
  position_ += celt;
  return S_OK;
}

HRESULT TTaviOPCEnumItemAttributes::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT TTaviOPCEnumItemAttributes::Clone(IEnumOPCItemAttributes** ppEnumItemAttributes) {
  return CloneEnumerator<TTaviOPCEnumItemAttributes>(group_, position_, ppEnumItemAttributes);
}

}  // namespace opc
