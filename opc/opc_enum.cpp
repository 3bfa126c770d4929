/*
 * Carries the shared COM plumbing of the enumerators and the string and browse enumerators built
 * on it. Next asks the derived class for strings through FetchStrings, moves the position by what
 * it got and gives the client copies. The free functions do only tracing, IID matching and
 * counting, so classes on other interfaces can use them too.
 */
#include "opc/opc_enum.h"

#include <new>

#include "compat/com/com_iids.h"
#include "opc/opc_helpers.h"
#include "opc/opc_trace.h"

namespace opc {

void TraceEnum(const std::string& text) {
  if (TraceCalls()) Trace("ENU", text);
}

// Adds no reference itself; the caller must do so on S_OK. Interfaces that MarshalIidName knows
// are refused with a normal trace line, other unknown ones with a warning.
HRESULT EnumQueryInterface(const IID& riid, const IID& own, const char* own_name, void* self, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  const char* name = riid == com_ids::IID_IUnknown ? "IUnknown" : riid == own ? own_name : nullptr;
  if (name != nullptr) {
    TraceEnum(std::string("TTaviOPCEnumerator::QueryInterface(") + name + ")");
    *ppv = self;
    return S_OK;
  }
  *ppv = nullptr;
  if (const char* refused = MarshalIidName(riid)) {
    TraceEnum(std::string("TTaviOPCEnumerator::QueryInterface(") + refused + ")");
    return E_NOINTERFACE;
  }
  if (TraceCalls()) TraceWarning("ENU", "TTaviOPCEnumerator::QueryInterface( " + GuidToAnsiString(riid) + " )");
  return E_NOINTERFACE;
}

HRESULT ITaviOPCIEnumString::QueryInterface(const IID& riid, void** ppv) {
  const HRESULT hr =
      EnumQueryInterface(riid, com_ids::IID_IEnumString, "IEnumString", static_cast<IEnumString*>(this), ppv);
  if (hr == S_OK) AddRef();
  return hr;
}

uint32_t EnumAddRef(std::atomic<int32_t>& count) {
  TraceEnum("TTaviOPCEnumerator::AddRef()");
  return static_cast<uint32_t>(++count);
}

uint32_t EnumRelease(std::atomic<int32_t>& count) {
  TraceEnum("TTaviOPCEnumerator::Release()");
  return static_cast<uint32_t>(--count);
}

uint32_t ITaviOPCIEnumString::AddRef() { return EnumAddRef(ref_count_); }

uint32_t ITaviOPCIEnumString::Release() {
  // The count is kept in a local because the member is gone after the delete.
  const uint32_t left = EnumRelease(ref_count_);
  if (left == 0) delete this;
  return left;
}

HRESULT ITaviOPCIEnumString::Next(uint32_t celt, OLECHAR** rgelt, uint32_t* pceltFetched) {
  if (rgelt == nullptr) return E_INVALIDARG;
  if (celt != 0) rgelt[0] = nullptr;
  // Without a count pointer the client could not tell how many entries came back, so null is
  // accepted only when at most one is asked for.
  if (pceltFetched != nullptr) {
    *pceltFetched = 0;
  } else if (celt > 1) {
    return E_INVALIDARG;
  }
  std::vector<std::u16string> strings;
  if (celt != 0) FetchStrings(strings, celt);
  if (strings.size() > celt) strings.resize(celt);
  const uint32_t fetched = static_cast<uint32_t>(strings.size());
  position_ += fetched;
  for (uint32_t i = 0; i < fetched; ++i) {
    rgelt[i] = OPCStrDup(strings[i]);
    if (rgelt[i] == nullptr) {
      // Frees the strings already placed in the array, so a failed call leaves the client nothing
      // to release.
      for (uint32_t j = 0; j < i; ++j) {
        CoTaskMemFree(rgelt[j]);
        rgelt[j] = nullptr;
      }
      return E_OUTOFMEMORY;
    }
  }
  if (pceltFetched != nullptr) *pceltFetched = fetched;
  // Asking for 10 with 3 left gives 3 strings and S_FALSE; asking for 0 gives S_OK.
  return fetched == celt ? S_OK : S_FALSE;
}

HRESULT ITaviOPCIEnumString::Skip(uint32_t celt) {
  position_ += celt;
  return S_OK;
}

HRESULT ITaviOPCIEnumString::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT TTaviOPCEnumBrowseOPCItemIDs::Clone(IEnumString** ppenum) {
  if (ppenum == nullptr) return E_INVALIDARG;
  *ppenum = nullptr;
  // The copy continues at the current position. Its count starts at 0, so the AddRef below creates
  // the one reference the client gets.
  auto* copy = new (std::nothrow) TTaviOPCEnumBrowseOPCItemIDs(browse_position_, browse_type_, filter_.c_str(),
                                                                type_filter_, access_filter_, position_);
  if (copy == nullptr) return E_OUTOFMEMORY;
  copy->AddRef();
  *ppenum = copy;
  return S_OK;
}

void TTaviOPCEnumBrowseOPCItemIDs::FetchStrings(std::vector<std::u16string>& out, uint32_t count) {
  TTaviOPCDriver::Instance()->FillBrowseItemIDs(out, count, this);
}

}  // namespace opc
