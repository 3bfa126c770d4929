#pragma once

#include <cstddef>
#include <cstdint>

// The in-process COM layer: the types in their published 64-bit layouts
// (UTF-16 text), the interfaces with their published method order, and the
// C exports of libhalcyra_com.so. One class table and one task allocator per
// process. Activation is in-process only: a class registered for the local
// server context is answered from the class table; nothing is marshalled.

#define HALCYRA_COM_API extern "C" __attribute__((visibility("default")))

using HRESULT = int32_t;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using OLECHAR = char16_t;
using BSTR = char16_t*;
using LCID = uint32_t;
using DATE = double;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using CATID = GUID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

struct FILETIME {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};

// Codes.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
inline constexpr HRESULT CLASS_E_NOTLICENSED = static_cast<HRESULT>(0x80040112);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
inline constexpr HRESULT CO_E_OBJNOTREG = static_cast<HRESULT>(0x800401FB);
inline constexpr HRESULT RPC_E_TOO_LATE = static_cast<HRESULT>(0x80010119);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000D);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);

// Value types.
enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct IUnknown;
struct SAFEARRAY;

struct VARIANT {
  VARTYPE vt;
  uint16_t wReserved1;
  uint16_t wReserved2;
  uint16_t wReserved3;
  union {
    int64_t llVal;
    int32_t lVal;
    uint8_t bVal;
    int16_t iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    SAFEARRAY* parray;
    uint16_t uiVal;
    uint32_t ulVal;
    uint64_t ullVal;
    void* byref;
    struct {
      void* pvRecord;
      void* pRecInfo;
    } brecVal;
  };
};
static_assert(sizeof(VARIANT) == 24 && offsetof(VARIANT, lVal) == 8);

struct SAFEARRAYBOUND {
  uint32_t cElements;
  int32_t lLbound;
};

struct SAFEARRAY {
  uint16_t cDims;
  uint16_t fFeatures;
  uint32_t cbElements;
  uint32_t cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};
static_assert(sizeof(SAFEARRAY) == 32 && offsetof(SAFEARRAY, pvData) == 16);

inline constexpr uint16_t FADF_HAVEVARTYPE = 0x0080;
inline constexpr uint16_t FADF_BSTR = 0x0100;
inline constexpr uint16_t FADF_UNKNOWN = 0x0200;
inline constexpr uint16_t FADF_VARIANT = 0x0800;

// Interfaces: the published method order is the contract.
struct IUnknown {
  virtual HRESULT QueryInterface(const IID& riid, void** ppv) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, const IID& riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(int32_t fLock) = 0;

 protected:
  ~IClassFactory() = default;
};

struct IEnumString : IUnknown {
  virtual HRESULT Next(uint32_t celt, OLECHAR** rgelt, uint32_t* pceltFetched) = 0;
  virtual HRESULT Skip(uint32_t celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumString** ppenum) = 0;

 protected:
  ~IEnumString() = default;
};

struct CATEGORYINFO {
  CATID catid;
  LCID lcid;
  OLECHAR szDescription[128];
};

struct ICatRegister : IUnknown {
  virtual HRESULT RegisterCategories(uint32_t cCategories, CATEGORYINFO* rgCategoryInfo) = 0;
  virtual HRESULT UnRegisterCategories(uint32_t cCategories, CATID* rgcatid) = 0;
  virtual HRESULT RegisterClassImplCategories(const CLSID& rclsid, uint32_t cCategories, CATID* rgcatid) = 0;
  virtual HRESULT UnRegisterClassImplCategories(const CLSID& rclsid, uint32_t cCategories, CATID* rgcatid) = 0;
  virtual HRESULT RegisterClassReqCategories(const CLSID& rclsid, uint32_t cCategories, CATID* rgcatid) = 0;
  virtual HRESULT UnRegisterClassReqCategories(const CLSID& rclsid, uint32_t cCategories, CATID* rgcatid) = 0;

 protected:
  ~ICatRegister() = default;
};

// Marshaling of interface pointers between apartments and processes. The
// stream arguments are IStream pointers, which this layer does not define.
struct IMarshal : IUnknown {
  virtual HRESULT GetUnmarshalClass(const IID& riid, void* pv, uint32_t dwDestContext, void* pvDestContext,
                                    uint32_t mshlflags, CLSID* pCid) = 0;
  virtual HRESULT GetMarshalSizeMax(const IID& riid, void* pv, uint32_t dwDestContext, void* pvDestContext,
                                    uint32_t mshlflags, uint32_t* pSize) = 0;
  virtual HRESULT MarshalInterface(void* pStm, const IID& riid, void* pv, uint32_t dwDestContext,
                                   void* pvDestContext, uint32_t mshlflags) = 0;
  virtual HRESULT UnmarshalInterface(void* pStm, const IID& riid, void** ppv) = 0;
  virtual HRESULT ReleaseMarshalData(void* pStm) = 0;
  virtual HRESULT DisconnectObject(uint32_t dwReserved) = 0;

 protected:
  ~IMarshal() = default;
};

// Class contexts and registration flags.
inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr uint32_t CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr uint32_t REGCLS_SINGLEUSE = 0;
inline constexpr uint32_t REGCLS_MULTIPLEUSE = 1;
inline constexpr uint32_t COINIT_MULTITHREADED = 0;
inline constexpr uint32_t COINIT_SPEED_OVER_MEMORY = 8;
inline constexpr uint32_t RPC_C_AUTHN_LEVEL_NONE = 1;
inline constexpr uint32_t RPC_C_AUTHN_LEVEL_CONNECT = 2;
inline constexpr uint32_t RPC_C_AUTHN_LEVEL_PKT_PRIVACY = 6;
inline constexpr uint32_t RPC_C_IMP_LEVEL_IMPERSONATE = 3;
inline constexpr uint32_t EOAC_NONE = 0;

// FormatMessage flags.
inline constexpr uint32_t FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x100;
inline constexpr uint32_t FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
inline constexpr uint32_t FORMAT_MESSAGE_FROM_HMODULE = 0x800;
inline constexpr uint32_t FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
inline constexpr uint32_t LCID_INSTALLED = 1;

using LOCALE_ENUMPROCA = int32_t (*)(char* locale_text);

// Apartments.
HALCYRA_COM_API HRESULT CoInitializeEx(void* reserved, uint32_t coinit);
HALCYRA_COM_API void CoUninitialize();
// An aggregated marshaler for `outer`: `*inner` answers IID_IUnknown with itself
// (its own count, one reference for the caller) and IID_IMarshal with an
// IMarshal that counts on `outer`. Nothing leaves the process, so its six
// methods answer E_NOTIMPL. A null `inner` gives E_POINTER.
HALCYRA_COM_API HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** inner);

// Task memory. A size of 0 gives a non-null block.
HALCYRA_COM_API void* CoTaskMemAlloc(size_t size);
HALCYRA_COM_API void* CoTaskMemRealloc(void* block, size_t size);
HALCYRA_COM_API void CoTaskMemFree(void* block);

// Strings: a 32-bit byte count before the characters, a terminating zero after them.
HALCYRA_COM_API BSTR SysAllocString(const OLECHAR* text);
HALCYRA_COM_API BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
HALCYRA_COM_API void SysFreeString(BSTR text);
HALCYRA_COM_API uint32_t SysStringLen(BSTR text);
HALCYRA_COM_API uint32_t SysStringByteLen(BSTR text);

// Variants.
HALCYRA_COM_API void VariantInit(VARIANT* value);
HALCYRA_COM_API HRESULT VariantClear(VARIANT* value);
HALCYRA_COM_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// Locale-free: over VT_EMPTY, VT_I2, VT_I4, VT_R4, VT_R8, VT_DATE, VT_BSTR, VT_UI2, VT_UI4 and VT_BOOL.
HALCYRA_COM_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, uint16_t flags, VARTYPE vt);

// Safe arrays.
HALCYRA_COM_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, SAFEARRAYBOUND* bounds);
HALCYRA_COM_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lower_bound, uint32_t count);
HALCYRA_COM_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
HALCYRA_COM_API HRESULT SafeArrayPutElement(SAFEARRAY* array, int32_t* indices, void* value);
HALCYRA_COM_API HRESULT SafeArrayGetElement(SAFEARRAY* array, int32_t* indices, void* value);
HALCYRA_COM_API HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
HALCYRA_COM_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, uint32_t dim, int32_t* bound);
HALCYRA_COM_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, uint32_t dim, int32_t* bound);
HALCYRA_COM_API uint32_t SafeArrayGetDim(SAFEARRAY* array);
HALCYRA_COM_API HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters and a zero; 0 when the buffer is too small.
HALCYRA_COM_API int32_t StringFromGUID2(const GUID& guid, OLECHAR* text, int32_t size);

// The class table.
HALCYRA_COM_API HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* object, uint32_t context, uint32_t flags,
                                              uint32_t* cookie);
HALCYRA_COM_API HRESULT CoRevokeClassObject(uint32_t cookie);
HALCYRA_COM_API HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, void* server_info, const IID& riid,
                                         void** ppv);
HALCYRA_COM_API HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& riid,
                                         void** ppv);

// Security: in-process calls carry the calling thread's authentication level (6 unless a test set it).
HALCYRA_COM_API HRESULT CoInitializeSecurity(void* descriptor, int32_t auth_services, void* auth_list,
                                             void* reserved1, uint32_t authn_level, uint32_t imp_level,
                                             void* auth_list2, uint32_t capabilities, void* reserved3);
HALCYRA_COM_API HRESULT CoQueryClientBlanket(uint32_t* authn_service, uint32_t* authz_service,
                                             OLECHAR** server_principal, uint32_t* authn_level,
                                             uint32_t* imp_level, void** privileges, uint32_t* capabilities);
HALCYRA_COM_API HRESULT CoDisconnectObject(IUnknown* object, uint32_t reserved);

// Messages (our own English texts) and locales.
HALCYRA_COM_API uint32_t FormatMessageW(uint32_t flags, const void* source, uint32_t message_id, uint32_t language,
                                        OLECHAR* buffer, uint32_t size, void* arguments);
HALCYRA_COM_API void* LocalFree(void* block);
HALCYRA_COM_API int32_t EnumSystemLocalesA(LOCALE_ENUMPROCA callback, uint32_t flags);

// Test hooks: the authentication level that this thread's calls report, and
// failing the n-th task allocation from now (0: none fails).
HALCYRA_COM_API void HalcyraComSetCallAuthnLevel(uint32_t level);
HALCYRA_COM_API void HalcyraComFailAllocation(uint32_t nth);

// Facility and code parts.
inline constexpr uint32_t HResultFacility(HRESULT hr) { return (static_cast<uint32_t>(hr) >> 16) & 0x1FFF; }
inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }
