#pragma once

#include "compat/com/com.h"

// The class object of the OPC server class: one static object, no counts.

namespace opc {

class TTaviOPCClassFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(const IID& riid, void** ppv) override;
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* pUnkOuter, const IID& riid, void** ppvObject) override;
  HRESULT LockServer(int32_t fLock) override;
};

IClassFactory* OPCClassFactory();

}  // namespace opc
