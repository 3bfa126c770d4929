#include <gtest/gtest.h>

#include "compat/com/com.h"
#include "compat/com/com_iids.h"

namespace {

// An outer object that aggregates the marshaler and counts what reaches it.
class Outer final : public IUnknown {
 public:
  Outer() { EXPECT_EQ(CoCreateFreeThreadedMarshaler(this, &inner_), S_OK); }
  ~Outer() { inner_->Release(); }

  HRESULT QueryInterface(const IID& riid, void** ppv) override {
    ++queries;
    if (riid == com_ids::IID_IMarshal) return inner_->QueryInterface(riid, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++count; }
  uint32_t Release() override { return --count; }

  IUnknown* inner_ = nullptr;
  uint32_t count = 1;
  int queries = 0;
};

TEST(FreeThreadedMarshaler, AnswersIMarshalThatCountsOnTheOuterObject) {
  Outer outer;
  void* out = reinterpret_cast<void*>(1);
  ASSERT_EQ(outer.inner_->QueryInterface(com_ids::IID_IMarshal, &out), S_OK);
  auto* marshal = static_cast<IMarshal*>(out);
  EXPECT_EQ(outer.count, 2u);
  uint32_t size = 7;
  CLSID clsid{};
  EXPECT_EQ(marshal->GetMarshalSizeMax(com_ids::IID_IUnknown, nullptr, 0, nullptr, 0, &size), E_NOTIMPL);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(marshal->GetUnmarshalClass(com_ids::IID_IUnknown, nullptr, 0, nullptr, 0, &clsid), E_NOTIMPL);
  EXPECT_EQ(marshal->MarshalInterface(nullptr, com_ids::IID_IUnknown, nullptr, 0, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(marshal->UnmarshalInterface(nullptr, com_ids::IID_IUnknown, &out), E_NOTIMPL);
  EXPECT_EQ(marshal->ReleaseMarshalData(nullptr), E_NOTIMPL);
  EXPECT_EQ(marshal->DisconnectObject(0), E_NOTIMPL);

  // Its IUnknown part is the outer object's.
  void* again = nullptr;
  EXPECT_EQ(marshal->QueryInterface(com_ids::IID_IMarshal, &again), S_OK);
  EXPECT_EQ(outer.queries, 1);
  EXPECT_EQ(again, out);
  EXPECT_EQ(marshal->Release(), 2u);
  EXPECT_EQ(marshal->Release(), 1u);
}

TEST(FreeThreadedMarshaler, InnerUnknownHasItsOwnCount) {
  Outer outer;
  void* out = nullptr;
  ASSERT_EQ(outer.inner_->QueryInterface(com_ids::IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, outer.inner_);
  EXPECT_EQ(outer.count, 1u);
  EXPECT_EQ(outer.inner_->Release(), 1u);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(outer.inner_->QueryInterface(com_ids::IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(outer.inner_->QueryInterface(com_ids::IID_IUnknown, nullptr), E_POINTER);
}

TEST(FreeThreadedMarshaler, NullOutPointer) {
  Outer outer;
  EXPECT_EQ(CoCreateFreeThreadedMarshaler(&outer, nullptr), E_POINTER);
}

}  // namespace
