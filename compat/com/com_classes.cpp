/*
 * Keeps the process's table of registered class objects and answers activation calls from it.
 * CoCreateInstance goes through CoGetClassObject, which picks either the built-in categories
 * manager or a table entry, and then to the factory's CreateInstance. The table and the cookie
 * counter share one mutex, and revoking needs the cookie that registration handed out. The
 * categories manager writes its data to the registry, with GuidText and Utf8 turning GUIDs and
 * UTF-16 descriptions into key names and values. The security calls stand apart: they rest on one
 * process-wide flag and one per-thread level.
 */
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "compat/com/com.h"
#include "compat/com/com_iids.h"
#include "compat/registry.h"

// The process's class table, security answers, GUID texts and the component
// categories manager (HKEY_CLASSES_ROOT through the registry layer).

namespace {

// An entry owns one reference on object, taken at registration and given back on revocation.
// Entries may repeat a clsid; a lookup takes the earliest one whose context matches.
struct ClassEntry {
  CLSID clsid;
  IUnknown* object;
  uint32_t context;
  uint32_t cookie;
};

// Guards both g_table and g_next_cookie. It is not recursive, so a call that may run an object's
// destructor has to wait until it is unlocked.
std::mutex g_table_lock;
std::vector<ClassEntry> g_table;
uint32_t g_next_cookie = 1;
std::atomic<bool> g_security_set{false};
thread_local uint32_t t_authn_level = RPC_C_AUTHN_LEVEL_PKT_PRIVACY;

std::string GuidText(const GUID& guid) {
  // Braces, dashes and 32 hexadecimal digits make 38 characters; with the zero that is 39, so 40
  // bytes hold the text.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

std::string Utf8(const OLECHAR* text) {
  std::string out;
  for (size_t i = 0; text[i] != 0; ++i) {
    uint32_t c = text[i];
    // A high surrogate is joined with the low one after it. Looking at text[i + 1] stays inside
    // the string because text[i] is not the terminator. For example, D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

HRESULT RegistryResult(compat::RegistryStatus status) {
  return status == compat::RegistryStatus::kOk ? S_OK : E_FAIL;
}

// Deletes "<key>\<sub>" and then <key> when nothing is left in it.
void DeleteKeyAndEmptyParent(const std::string& parent, const std::string& sub) {
  compat::RegistryKey::DeleteTree(compat::RegistryHive::kClassesRoot, parent + "\\" + sub);
  compat::RegistryKey key;
  if (compat::RegistryKey::Open(compat::RegistryHive::kClassesRoot, parent, &key) != compat::RegistryStatus::kOk) return;
  std::vector<std::string> keys;
  std::vector<compat::RegistryValue> values;
  // The parent goes only if both lists could be read and are empty. After a failed enumeration its
  // contents are unknown, so it is kept.
  if (key.EnumSubKeys(&keys) == compat::RegistryStatus::kOk && keys.empty() &&
      key.EnumValues(&values) == compat::RegistryStatus::kOk && values.empty()) {
    compat::RegistryKey::DeleteTree(compat::RegistryHive::kClassesRoot, parent);
  }
}

// The standard component categories manager; one static object, no count.
class CategoriesManager final : public ICatRegister, public IClassFactory {
 public:
  // Pointers are handed out without counting, as the object is static. IUnknown is answered
  // through the ICatRegister base: the class has two IUnknown bases, and COM identity needs one
  // fixed pointer.
  HRESULT QueryInterface(const IID& riid, void** ppv) override {
    if (ppv == nullptr) return E_INVALIDARG;
    if (riid == com_ids::IID_IUnknown || riid == com_ids::IID_ICatRegister) {
      *ppv = static_cast<ICatRegister*>(this);
      return S_OK;
    }
    if (riid == com_ids::IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

  // The manager is its own factory: a "new" instance is the same static object, so callers share
  // it.
  HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** ppv) override {
    if (ppv == nullptr) return E_INVALIDARG;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return QueryInterface(riid, ppv);
  }
  HRESULT LockServer(int32_t) override { return S_OK; }

  HRESULT RegisterCategories(uint32_t count, CATEGORYINFO* infos) override {
    if (count != 0 && infos == nullptr) return E_INVALIDARG;
    HRESULT result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
      compat::RegistryKey key;
      char lcid[16];
      // The locale id in plain hexadecimal names the value, so 0x0409 is stored under "409".
      std::snprintf(lcid, sizeof lcid, "%x", infos[i].lcid);
      OLECHAR description[129];
      // The buffer is one unit longer than the text, so a description that fills all 128 units
      // still ends in a zero for Utf8 to stop at.
      for (int c = 0; c < 128; ++c) description[c] = infos[i].szDescription[c];
      description[128] = 0;
      HRESULT hr = RegistryResult(compat::RegistryKey::Create(
          compat::RegistryHive::kClassesRoot, "Component Categories\\" + GuidText(infos[i].catid), &key));
      if (hr == S_OK) hr = RegistryResult(key.WriteString(lcid, Utf8(description)));
      // A failure does not stop the loop: the remaining categories are still written, and the last
      // failing result is returned.
      if (Failed(hr)) result = hr;
    }
    return result;
  }
  HRESULT UnRegisterCategories(uint32_t count, CATID* ids) override {
    if (count != 0 && ids == nullptr) return E_INVALIDARG;
    for (uint32_t i = 0; i < count; ++i) {
      compat::RegistryKey::DeleteTree(compat::RegistryHive::kClassesRoot, "Component Categories\\" + GuidText(ids[i]));
    }
    return S_OK;
  }
  HRESULT RegisterClassImplCategories(const CLSID& clsid, uint32_t count, CATID* ids) override {
    return RegisterClassCategories(clsid, "Implemented Categories", count, ids);
  }
  HRESULT UnRegisterClassImplCategories(const CLSID& clsid, uint32_t count, CATID* ids) override {
    return UnregisterClassCategories(clsid, "Implemented Categories", count, ids);
  }
  HRESULT RegisterClassReqCategories(const CLSID& clsid, uint32_t count, CATID* ids) override {
    return RegisterClassCategories(clsid, "Required Categories", count, ids);
  }
  HRESULT UnRegisterClassReqCategories(const CLSID& clsid, uint32_t count, CATID* ids) override {
    return UnregisterClassCategories(clsid, "Required Categories", count, ids);
  }

 private:
  // The key itself is the record and no value is written, for example "CLSID\{class}\Implemented
  // Categories\{category}". Later ids are still tried after one fails.
  static HRESULT RegisterClassCategories(const CLSID& clsid, const char* kind, uint32_t count, CATID* ids) {
    if (count != 0 && ids == nullptr) return E_INVALIDARG;
    HRESULT result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
      compat::RegistryKey key;
      const HRESULT hr = RegistryResult(compat::RegistryKey::Create(
          compat::RegistryHive::kClassesRoot, "CLSID\\" + GuidText(clsid) + "\\" + kind + "\\" + GuidText(ids[i]),
          &key));
      if (Failed(hr)) result = hr;
    }
    return result;
  }
  static HRESULT UnregisterClassCategories(const CLSID& clsid, const char* kind, uint32_t count, CATID* ids) {
    if (count != 0 && ids == nullptr) return E_INVALIDARG;
    const std::string parent = "CLSID\\" + GuidText(clsid) + "\\" + kind;
    for (uint32_t i = 0; i < count; ++i) DeleteKeyAndEmptyParent(parent, GuidText(ids[i]));
    return S_OK;
  }
};

CategoriesManager g_categories_manager;

}  // namespace

// The result counts the terminator, so success returns 39. With a null buffer or a size below 39
// it returns 0 and writes nothing.
HALCYRA_COM_API int32_t StringFromGUID2(const GUID& guid, OLECHAR* text, int32_t size) {
  const std::string narrow = GuidText(guid);
  if (text == nullptr || size < static_cast<int32_t>(narrow.size()) + 1) return 0;
  for (size_t i = 0; i < narrow.size(); ++i) text[i] = static_cast<OLECHAR>(narrow[i]);
  text[narrow.size()] = 0;
  return static_cast<int32_t>(narrow.size()) + 1;
}

HALCYRA_COM_API HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* object, uint32_t context, uint32_t,
                                              uint32_t* cookie) {
  if (object == nullptr || cookie == nullptr) return E_INVALIDARG;
  *cookie = 0;
  // This is the table's own reference, taken before the lock so that the object's code does not
  // run under it.
  object->AddRef();
  std::lock_guard<std::mutex> guard(g_table_lock);
  const uint32_t value = g_next_cookie++;
  g_table.push_back(ClassEntry{clsid, object, context, value});
  *cookie = value;
  return S_OK;
}

HALCYRA_COM_API HRESULT CoRevokeClassObject(uint32_t cookie) {
  IUnknown* object = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_table_lock);
    for (auto it = g_table.begin(); it != g_table.end(); ++it) {
      if (it->cookie == cookie) {
        object = it->object;
        g_table.erase(it);
        break;
      }
    }
  }
  if (object == nullptr) return CO_E_OBJNOTREG;
  // Released after unlocking: this may be the last reference, and a destructor that calls back
  // into these functions would otherwise meet a mutex its own thread holds.
  object->Release();
  return S_OK;
}

HALCYRA_COM_API HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, void*, const IID& riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  *ppv = nullptr;
  IUnknown* object = nullptr;
  if (clsid == com_ids::CLSID_StdComponentCategoriesMgr && (context & CLSCTX_INPROC_SERVER) != 0) {
    // The cast names one of the two IUnknown bases. No AddRef is needed to balance the Release
    // below, as this object's count is fixed.
    object = static_cast<IClassFactory*>(&g_categories_manager);
  } else {
    std::lock_guard<std::mutex> guard(g_table_lock);
    for (const ClassEntry& entry : g_table) {
      if (entry.clsid == clsid && (entry.context & context) != 0) {
        object = entry.object;
        // Taken under the lock; otherwise another thread could revoke the entry and drop the last
        // reference before the query below.
        object->AddRef();
        break;
      }
    }
    if (object == nullptr) return REGDB_E_CLASSNOTREG;
  }
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

HALCYRA_COM_API HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& riid,
                                         void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, com_ids::IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (Failed(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

HALCYRA_COM_API HRESULT CoInitializeSecurity(void*, int32_t, void*, void*, uint32_t, uint32_t, void*, uint32_t,
                                             void*) {
  // exchange sets the flag and returns its old value in one atomic step, so among competing
  // threads exactly one gets S_OK.
  return g_security_set.exchange(true) ? RPC_E_TOO_LATE : S_OK;
}

HALCYRA_COM_API void HalcyraComSetCallAuthnLevel(uint32_t level) { t_authn_level = level; }

// Each output is optional. The authentication level is the one last set on the calling thread
// through HalcyraComSetCallAuthnLevel, or its initial value; the other answers are constants.
HALCYRA_COM_API HRESULT CoQueryClientBlanket(uint32_t* authn_service, uint32_t* authz_service,
                                             OLECHAR** server_principal, uint32_t* authn_level,
                                             uint32_t* imp_level, void** privileges, uint32_t* capabilities) {
  if (authn_service != nullptr) *authn_service = 10;  // the default authentication service
  if (authz_service != nullptr) *authz_service = 0;
  if (server_principal != nullptr) *server_principal = nullptr;
  if (authn_level != nullptr) *authn_level = t_authn_level;
  if (imp_level != nullptr) *imp_level = RPC_C_IMP_LEVEL_IMPERSONATE;
  if (privileges != nullptr) *privileges = nullptr;
  if (capabilities != nullptr) *capabilities = EOAC_NONE;
  return S_OK;
}

HALCYRA_COM_API HRESULT CoDisconnectObject(IUnknown* object, uint32_t) {
  // No proxies exist in-process: nothing holds the object on a client's behalf.
  return object == nullptr ? E_INVALIDARG : S_OK;
}
