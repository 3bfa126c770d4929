#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "compat/com/com.h"
#include "compat/com/com_iids.h"

// Reference counting and QueryInterface for an implementation class of one
// interface. The count starts at 0; the release that reaches 0 deletes the
// object. No marshaler is aggregated: callers use the object in-process from
// any thread, and IMarshal is not offered.

namespace Zantor {

template <class Impl, class Interface, const IID& kInterfaceId>
class ComWrapper final : public Impl {
 public:
  template <class... Args>
  explicit ComWrapper(Args&&... args) : Impl(std::forward<Args>(args)...) {}

  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == com_ids::IID_IUnknown || iid == kInterfaceId) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return uint32_t(count_.fetch_add(1) + 1); }
  uint32_t Release() override {
    const int32_t left = count_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return uint32_t(left);
  }

 private:
  ~ComWrapper() override = default;
  std::atomic<int32_t> count_{0};
};

}  // namespace Zantor
