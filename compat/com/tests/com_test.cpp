#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "compat/com/com.h"
#include "compat/com/com_iids.h"
#include "compat/registry.h"
#include "compat/tests/temp_dir.h"

namespace {

std::u16string Text(BSTR text) { return text == nullptr ? u"<null>" : std::u16string(text, SysStringLen(text)); }

VARIANT MakeI4(int32_t v) {
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_I4;
  out.lVal = v;
  return out;
}
VARIANT MakeR8(double v, VARTYPE vt = VT_R8) {
  VARIANT out;
  VariantInit(&out);
  out.vt = vt;
  out.dblVal = v;
  return out;
}
VARIANT MakeText(const char16_t* text) {
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_BSTR;
  out.bstrVal = SysAllocString(text);
  return out;
}

TEST(ComMemoryTest, ZeroSizeGivesABlockAndTheNthAllocationFails) {
  void* block = CoTaskMemAlloc(0);
  EXPECT_NE(block, nullptr);
  CoTaskMemFree(block);
  HalcyraComFailAllocation(2);
  void* first = CoTaskMemAlloc(8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(CoTaskMemAlloc(8), nullptr);
  void* third = CoTaskMemAlloc(8);
  EXPECT_NE(third, nullptr);
  CoTaskMemFree(first);
  CoTaskMemFree(third);
}

TEST(ComStringTest, LengthPrefixAndTerminator) {
  BSTR text = SysAllocString(u"ABCD");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 4u);
  EXPECT_EQ(SysStringByteLen(text), 8u);
  uint32_t prefix;
  memcpy(&prefix, reinterpret_cast<uint8_t*>(text) - 4, 4);
  EXPECT_EQ(prefix, 8u);
  EXPECT_EQ(text[4], 0);
  SysFreeString(text);
  BSTR with_zero = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(with_zero), 3u);
  SysFreeString(with_zero);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(ComVariantTest, ChangeTypeTable) {
  struct Case {
    VARIANT source;
    VARTYPE target;
    HRESULT result;
    const char16_t* text;  // the target's value as text, checked through a second conversion
  };
  const Case cases[] = {
      {MakeI4(123), VT_BSTR, S_OK, u"123"},
      {MakeI4(-7), VT_R8, S_OK, u"-7"},
      {MakeI4(70000), VT_I2, DISP_E_OVERFLOW, nullptr},
      {MakeI4(-1), VT_UI4, DISP_E_OVERFLOW, nullptr},
      {MakeI4(65535), VT_UI2, S_OK, u"65535"},
      {MakeI4(2), VT_BOOL, S_OK, u"True"},
      {MakeI4(0), VT_BOOL, S_OK, u"False"},
      {MakeR8(12.3), VT_BSTR, S_OK, u"12.3"},
      {MakeR8(2.5), VT_I4, S_OK, u"2"},
      {MakeR8(3.5), VT_I4, S_OK, u"4"},
      {MakeR8(-2.5), VT_I2, S_OK, u"-2"},
      {MakeR8(1e40), VT_R4, DISP_E_OVERFLOW, nullptr},
      {MakeR8(3e9), VT_I4, DISP_E_OVERFLOW, nullptr},
      {MakeR8(0.0, VT_DATE), VT_BSTR, S_OK, u"1899-12-30"},
      {MakeR8(45000.5, VT_DATE), VT_BSTR, S_OK, u"2023-03-15 12:00:00"},
      {MakeR8(45000.5, VT_DATE), VT_R8, S_OK, u"45000.5"},
      {MakeText(u"ABCD"), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {MakeText(u" 42 "), VT_I4, S_OK, u"42"},
      {MakeText(u"-1.25e2"), VT_R8, S_OK, u"-125"},
      {MakeText(u"12,5"), VT_R8, DISP_E_TYPEMISMATCH, nullptr},
      {MakeText(u""), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {MakeText(u"true"), VT_BOOL, S_OK, u"True"},
      {MakeText(u"2023-03-15 12:00:00"), VT_DATE, S_OK, u"2023-03-15 12:00:00"},
      {MakeText(u"2023-02-30"), VT_DATE, DISP_E_TYPEMISMATCH, nullptr},
      {MakeText(u"ABCD"), VT_BSTR, S_OK, u"ABCD"},
      {MakeR8(1e7, VT_DATE), VT_BSTR, S_OK, nullptr},  // out of range dates still print
  };
  for (const Case& c : cases) {
    VARIANT source = c.source;
    VARIANT dest;
    VariantInit(&dest);
    const HRESULT hr = VariantChangeType(&dest, &source, 0, c.target);
    EXPECT_EQ(hr, c.result) << "source vt " << source.vt << " to " << c.target;
    if (hr == S_OK) {
      EXPECT_EQ(dest.vt, c.target);
      if (c.text != nullptr) {
        VARIANT as_text;
        VariantInit(&as_text);
        ASSERT_EQ(VariantChangeType(&as_text, &dest, 0, VT_BSTR), S_OK);
        EXPECT_EQ(Text(as_text.bstrVal), c.text) << "source vt " << source.vt << " to " << c.target;
        VariantClear(&as_text);
      }
    } else {
      EXPECT_EQ(dest.vt, VT_EMPTY);
    }
    VariantClear(&dest);
    VariantClear(&source);
  }
}

TEST(ComVariantTest, InPlaceConversionFreesTheOldText) {
  VARIANT v = MakeText(u"17");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 17);
  VARIANT bad = MakeText(u"x");
  EXPECT_EQ(VariantChangeType(&bad, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(bad.vt, VT_BSTR);  // a failure leaves the source as it was
  EXPECT_EQ(Text(bad.bstrVal), u"x");
  VariantClear(&bad);
  VARIANT unknown_type = MakeI4(1);
  VARIANT dest;
  VariantInit(&dest);
  EXPECT_EQ(VariantChangeType(&dest, &unknown_type, 0, 16), DISP_E_BADVARTYPE);
}

TEST(ComSafeArrayTest, StringVectorCopyAndBounds) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 3);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->fFeatures & FADF_BSTR, FADF_BSTR);
  EXPECT_EQ(array->cbElements, sizeof(void*));
  const char16_t* texts[] = {u"OPEN", u"CLOSED", u"SABOTAGE"};
  for (int32_t i = 0; i < 3; ++i) {
    BSTR text = SysAllocString(texts[i]);
    EXPECT_EQ(SafeArrayPutElement(array, &i, text), S_OK);
    SysFreeString(text);  // the array keeps its own copy
  }
  int32_t outside = 3;
  EXPECT_EQ(SafeArrayPutElement(array, &outside, nullptr), DISP_E_BADINDEX);
  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(array, &copy), S_OK);
  ASSERT_EQ(SafeArrayDestroy(array), S_OK);
  int32_t lower = -1, upper = -1;
  EXPECT_EQ(SafeArrayGetLBound(copy, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(copy, 1, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 2);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(copy, &vt), S_OK);
  EXPECT_EQ(vt, VT_BSTR);
  for (int32_t i = 0; i < 3; ++i) {
    BSTR text = nullptr;
    EXPECT_EQ(SafeArrayGetElement(copy, &i, &text), S_OK);
    EXPECT_EQ(Text(text), texts[i]);
    SysFreeString(text);
  }
  VARIANT holder;
  VariantInit(&holder);
  holder.vt = VT_ARRAY | VT_BSTR;
  holder.parray = copy;
  EXPECT_EQ(VariantClear(&holder), S_OK);
}

TEST(ComSafeArrayTest, TwoDimensionsIndexLeftmostFirst) {
  SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 0}};
  SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(array, nullptr);
  int32_t upper = 0;
  SafeArrayGetUBound(array, 1, &upper);
  EXPECT_EQ(upper, 2);
  SafeArrayGetUBound(array, 2, &upper);
  EXPECT_EQ(upper, 2);
  int32_t at[2] = {2, 1};
  int32_t value = 99;
  EXPECT_EQ(SafeArrayPutElement(array, at, &value), S_OK);
  EXPECT_EQ(static_cast<int32_t*>(array->pvData)[1 + 1 * 2], 99);
  int32_t bad[2] = {0, 1};
  EXPECT_EQ(SafeArrayPutElement(array, bad, &value), DISP_E_BADINDEX);
  SafeArrayDestroy(array);
}

TEST(ComGuidTest, RegistryForm) {
  const GUID guid{0x5A3D7E40, 0x1C93, 0x4D58, {0xA2, 0xB7, 0x69, 0xF0, 0xC3, 0x1E, 0x8D, 0x25}};
  OLECHAR text[128];
  EXPECT_EQ(StringFromGUID2(guid, text, 128), 39);
  EXPECT_EQ(std::u16string(text), u"{5A3D7E40-1C93-4D58-A2B7-69F0C31E8D25}");
  EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
}

// A counted class factory whose objects are itself.
struct Factory : IClassFactory {
  int count = 0;
  int created = 0;
  HRESULT QueryInterface(const IID& riid, void** ppv) override {
    if (riid == com_ids::IID_IUnknown || riid == com_ids::IID_IClassFactory) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return ++count; }
  uint32_t Release() override { return --count; }
  HRESULT CreateInstance(IUnknown*, const IID& riid, void** ppv) override {
    ++created;
    return QueryInterface(riid, ppv);
  }
  HRESULT LockServer(int32_t) override { return S_OK; }
};

TEST(ComClassTableTest, RegisterCreateRevoke) {
  const CLSID clsid{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, com_ids::IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  Factory factory;
  uint32_t cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(clsid, &factory, CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER, REGCLS_MULTIPLEUSE,
                                  &cookie),
            S_OK);
  EXPECT_NE(cookie, 0u);
  EXPECT_EQ(factory.count, 1);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, com_ids::IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, com_ids::IID_IUnknown, &object), S_OK);
  EXPECT_EQ(object, static_cast<void*>(static_cast<IUnknown*>(&factory)));
  EXPECT_EQ(factory.created, 1);
  EXPECT_EQ(factory.count, 2);  // the table's and the new object's reference
  factory.Release();
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory.count, 0);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, com_ids::IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
}

TEST(ComSecurityTest, BlanketReportsTheThreadsLevel) {
  uint32_t level = 0;
  OLECHAR* principal = reinterpret_cast<OLECHAR*>(1);
  EXPECT_EQ(CoQueryClientBlanket(nullptr, nullptr, &principal, &level, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(level, 6u);
  EXPECT_EQ(principal, nullptr);
  HalcyraComSetCallAuthnLevel(2);
  CoQueryClientBlanket(nullptr, nullptr, nullptr, &level, nullptr, nullptr, nullptr);
  EXPECT_EQ(level, 2u);
  HalcyraComSetCallAuthnLevel(6);
}

TEST(ComMessageTest, TextsByLanguage) {
  OLECHAR* text = nullptr;
  const uint32_t flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  uint32_t length = FormatMessageW(flags, nullptr, 0x80070057, 0x409, reinterpret_cast<OLECHAR*>(&text), 0, nullptr);
  ASSERT_GT(length, 2u);
  EXPECT_EQ(text[length - 2], u'\r');
  EXPECT_EQ(text[length - 1], u'\n');
  LocalFree(text);
  EXPECT_EQ(FormatMessageW(flags, nullptr, 0x57, 0, reinterpret_cast<OLECHAR*>(&text), 0, nullptr), length);
  LocalFree(text);
  EXPECT_EQ(FormatMessageW(flags, nullptr, 0x80070057, 0x407, reinterpret_cast<OLECHAR*>(&text), 0, nullptr), 0u);
  EXPECT_EQ(FormatMessageW(flags, nullptr, 0xC0040007, 0, reinterpret_cast<OLECHAR*>(&text), 0, nullptr), 0u);
  OLECHAR small[4];
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x80004005, 0, small, 4, nullptr), 0u);
}

TEST(ComCategoriesTest, RegistersCategoriesAndImplementations) {
  compat::testing::TempDir temp;
  compat::testing::ScopedEnv env("HALCYRA_REGISTRY", temp / "registry");
  ICatRegister* manager = nullptr;
  ASSERT_EQ(CoCreateInstance(com_ids::CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                             com_ids::IID_ICatRegister, reinterpret_cast<void**>(&manager)),
            S_OK);
  CATEGORYINFO info{};
  info.catid = {0x63D5F432, 0xCFE4, 0x11D1, {0xB2, 0xC8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};
  info.lcid = 0x409;
  const std::u16string description = u"OPC Data Access Servers Version 2.0";
  std::copy(description.begin(), description.end(), info.szDescription);
  ASSERT_EQ(manager->RegisterCategories(1, &info), S_OK);
  const CLSID clsid{0x5A3D7E40, 0x1C93, 0x4D58, {0xA2, 0xB7, 0x69, 0xF0, 0xC3, 0x1E, 0x8D, 0x25}};
  ASSERT_EQ(manager->RegisterClassImplCategories(clsid, 1, &info.catid), S_OK);

  compat::RegistryKey key;
  ASSERT_EQ(compat::RegistryKey::Open(compat::RegistryHive::kClassesRoot,
                                      "Component Categories\\{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}", &key),
            compat::RegistryStatus::kOk);
  std::string text;
  ASSERT_EQ(key.ReadString("409", &text), compat::RegistryStatus::kOk);
  EXPECT_EQ(text, "OPC Data Access Servers Version 2.0");
  const std::string implemented =
      "CLSID\\{5A3D7E40-1C93-4D58-A2B7-69F0C31E8D25}\\Implemented Categories\\{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}";
  EXPECT_EQ(compat::RegistryKey::Open(compat::RegistryHive::kClassesRoot, implemented, &key),
            compat::RegistryStatus::kOk);
  ASSERT_EQ(manager->UnRegisterClassImplCategories(clsid, 1, &info.catid), S_OK);
  EXPECT_EQ(compat::RegistryKey::Open(compat::RegistryHive::kClassesRoot,
                                      "CLSID\\{5A3D7E40-1C93-4D58-A2B7-69F0C31E8D25}\\Implemented Categories", &key),
            compat::RegistryStatus::kNotFound);
  manager->Release();
}

}  // namespace
