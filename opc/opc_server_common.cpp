// IOPCCommon of the server object and the process-wide set of locales.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "opc/opc_helpers.h"
#include "opc/opc_server.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

std::string Hex(uint32_t value) { return "0x" + HResultToHex(static_cast<HRESULT>(value)); }

// TAvailableLCID: filled once at library load, read without a lock afterwards.
class TAvailableLCID {
 public:
  TAvailableLCID() {
    ids_.insert(0x800);
    ids_.insert(0x400);
    current_ = this;
    EnumSystemLocalesA(&Add, LCID_INSTALLED);
    current_ = nullptr;
    list_.assign(ids_.begin(), ids_.end());
  }
  const std::vector<LCID>& List() const { return list_; }
  bool Contains(LCID id) const { return ids_.count(id) != 0; }

 private:
  // A signed 32-bit hexadecimal number, clamped on overflow.
  static int32_t Add(char* text) {
    if (current_ == nullptr || text == nullptr) return 1;
    errno = 0;
    long long value = std::strtoll(text, nullptr, 16);
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    current_->ids_.insert(static_cast<LCID>(static_cast<int32_t>(value)));
    return 1;
  }

  static inline TAvailableLCID* current_ = nullptr;
  std::set<LCID> ids_;
  std::vector<LCID> list_;
};

const TAvailableLCID g_available_lcid;

}  // namespace

const std::vector<LCID>& TTaviOPCServer::AvailableLocales() { return g_available_lcid.List(); }

HRESULT TTaviOPCServer::SetLocaleID(LCID dwLcid) {
  if (!g_available_lcid.Contains(dwLcid)) {
    if (TraceCalls()) TraceError("SER", "TTaviOPCServer::SetLocaleID(" + Hex(dwLcid) + ") UNKNOWN LOCALE!");
    return E_INVALIDARG;
  }
  if (TraceCalls()) Trace("SER", "TTaviOPCServer::SetLocaleID(" + Hex(dwLcid) + ")");
  locale_id_ = dwLcid;
  return S_OK;
}

HRESULT TTaviOPCServer::GetLocaleID(LCID* pdwLcid) {
  if (pdwLcid == nullptr) return E_INVALIDARG;
  if (TraceCalls()) Trace("SER", "TTaviOPCServer::GetLocaleID()");
  *pdwLcid = locale_id_;
  return S_OK;
}

HRESULT TTaviOPCServer::QueryAvailableLocaleIDs(uint32_t* pdwCount, LCID** pdwLcid) {
  if (pdwLcid == nullptr) return E_INVALIDARG;
  *pdwLcid = nullptr;
  if (pdwCount == nullptr) return E_INVALIDARG;
  const std::vector<LCID>& ids = g_available_lcid.List();
  auto* array = static_cast<LCID*>(OPCAllocZeroed(ids.size() * sizeof(LCID)));
  if (array == nullptr) return E_OUTOFMEMORY;
  for (size_t i = 0; i < ids.size(); ++i) array[i] = ids[i];
  *pdwLcid = array;
  *pdwCount = static_cast<uint32_t>(ids.size());
  if (TraceCalls()) Trace("SER", "TTaviOPCServer::QueryAvailableLocaleIDs(" + std::to_string(ids.size()) + ")");
  return S_OK;
}

HRESULT TTaviOPCServer::GetErrorString(HRESULT dwError, OLECHAR** ppString) {
  return GetErrorString(dwError, locale_id_.load(), ppString);
}

HRESULT TTaviOPCServer::GetErrorString(HRESULT dwError, LCID dwLocale, OLECHAR** ppString) {
  if (ppString == nullptr) return E_INVALIDARG;
  *ppString = OPCErrorString(dwLocale, dwError);
  if (*ppString == nullptr) {
    if (TraceCalls()) {
      TraceError("SER", "TTaviOPCServer::GetErrorString(" + Hex(static_cast<uint32_t>(dwError)) +
                            ") NO STRING FOUND!");
    }
    return E_FAIL;
  }
  if (TraceCalls()) {
    Zantor::DebugOut("SER") << "TTaviOPCServer::GetErrorString(" << Hex(static_cast<uint32_t>(dwError)) << ", \""
                            << *ppString << "\")";
  }
  return S_OK;
}

HRESULT TTaviOPCServer::SetClientName(const OLECHAR* szName) {
  if (szName == nullptr) return E_INVALIDARG;
  if (TraceCalls()) {
    Zantor::DebugOut("SER") << "TTaviOPCServer::TTaviOPCServer::SetClientName(\"" << szName << "\")";
  }
  std::u16string name(szName);
  Zantor::ScopedLock guard(name_lock_);
  client_name_.swap(name);
  return S_OK;
}

}  // namespace opc
