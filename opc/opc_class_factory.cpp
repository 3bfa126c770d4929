#include "opc/opc_class_factory.h"

#include <new>
#include <string>

#include "compat/com/com_iids.h"
#include "opc/opc_driver.h"
#include "opc/opc_helpers.h"
#include "opc/opc_server.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {
TTaviOPCClassFactory g_factory;
}

IClassFactory* OPCClassFactory() { return &g_factory; }

HRESULT TTaviOPCClassFactory::QueryInterface(const IID& riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  if (riid == com_ids::IID_IUnknown || riid == com_ids::IID_IClassFactory) {
    if (TraceCalls()) {
      Trace("FTY", riid == com_ids::IID_IUnknown ? "TTaviOPCClassFactory::QueryInterface(IUnknown)"
                                                 : "TTaviOPCClassFactory::QueryInterface(IClassFactory)");
    }
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  if (TraceCalls()) {
    const char* name = riid == com_ids::IID_IMarshal              ? "IMarshal"
                       : riid == com_ids::IID_IStdMarshalInfo     ? "IStdMarshalInfo"
                       : riid == com_ids::IID_IExternalConnection ? "IExternalConnection"
                       : riid == com_ids::IID_ICallFactory        ? "ICallFactory"
                                                                  : nullptr;
    if (name != nullptr) {
      Trace("FTY", std::string("TTaviOPCClassFactory::QueryInterface(") + name + ")");
    } else {
      TraceWarning("FTY", "TTaviOPCClassFactory::QueryInterface( " + GuidToAnsiString(riid) + " )");
    }
  }
  return E_NOINTERFACE;
}

HRESULT TTaviOPCClassFactory::CreateInstance(IUnknown* pUnkOuter, const IID& riid, void** ppvObject) {
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  if (ppvObject == nullptr) return E_INVALIDARG;
  *ppvObject = nullptr;
  if (TTaviOPCDriver::Instance()->Data().Active() == 0) return CLASS_E_NOTLICENSED;
  if (TraceCalls()) Trace("FTY", "TTaviOPCClassFactory::CreateInstance()");
  TTaviOPCServer* server = new (std::nothrow) TTaviOPCServer;
  if (server == nullptr) return E_OUTOFMEMORY;
  server->AddRef();
  const HRESULT hr = server->QueryInterface(riid, ppvObject);
  server->Release();
  return hr;
}

HRESULT TTaviOPCClassFactory::LockServer(int32_t fLock) {
  if (TraceCalls()) Trace("FTY", "TTaviOPCClassFactory::LockServer(" + std::to_string(fLock) + ")");
  return S_OK;
}

}  // namespace opc
