/*
 * Provides an inner object for COM aggregation that offers IUnknown and IMarshal. The inner
 * unknown has its own count and ends its own lifetime, while the embedded IMarshal part sends
 * counts and queries to the outer object. The outer is therefore expected to keep the inner
 * unknown and pass requests for IMarshal to it.
 */
#include <atomic>
#include <new>

#include "compat/com/com.h"
#include "compat/com/com_iids.h"

// The free-threaded marshaler: an object aggregated by its outer unknown. The
// object itself is the non-delegating unknown that owns it.

namespace {

class FreeThreadedMarshaler final : public IUnknown {
 public:
  // The outer pointer is stored without AddRef: the outer owns this object, so a counted pointer
  // back would form a cycle that neither side could end.
  explicit FreeThreadedMarshaler(IUnknown* outer) : marshal_(outer) {}

  HRESULT QueryInterface(const IID& riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid == com_ids::IID_IUnknown) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    if (riid == com_ids::IID_IMarshal) {
      *ppv = static_cast<IMarshal*>(&marshal_);
      // This counts on the outer object, not on count_, so whoever holds the IMarshal pointer
      // keeps the outer alive.
      marshal_.AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return count_.fetch_add(1) + 1; }
  uint32_t Release() override {
    const uint32_t left = count_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Counts and queries go to the outer object.
  struct Marshal final : IMarshal {
    explicit Marshal(IUnknown* outer_unknown) : outer(outer_unknown) {}
    HRESULT QueryInterface(const IID& riid, void** ppv) override { return outer->QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return outer->AddRef(); }
    uint32_t Release() override { return outer->Release(); }
    HRESULT GetUnmarshalClass(const IID&, void*, uint32_t, void*, uint32_t, CLSID*) override { return E_NOTIMPL; }
    HRESULT GetMarshalSizeMax(const IID&, void*, uint32_t, void*, uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT MarshalInterface(void*, const IID&, void*, uint32_t, void*, uint32_t) override { return E_NOTIMPL; }
    HRESULT UnmarshalInterface(void*, const IID&, void**) override { return E_NOTIMPL; }
    HRESULT ReleaseMarshalData(void*) override { return E_NOTIMPL; }
    HRESULT DisconnectObject(uint32_t) override { return E_NOTIMPL; }

    IUnknown* outer;
  };

  // Private, which rules out stack objects and deletes from outside; Release ends the lifetime.
  ~FreeThreadedMarshaler() = default;

  // Starts at 1, the reference handed to the creator.
  std::atomic<uint32_t> count_{1};
  Marshal marshal_;
};

}  // namespace

HALCYRA_COM_API HRESULT CoCreateFreeThreadedMarshaler(IUnknown* outer, IUnknown** inner) {
  if (inner == nullptr) return E_POINTER;
  *inner = nullptr;
  if (outer == nullptr) return E_INVALIDARG;
  auto* marshaler = new (std::nothrow) FreeThreadedMarshaler(outer);
  if (marshaler == nullptr) return E_OUTOFMEMORY;
  *inner = marshaler;
  return S_OK;
}
