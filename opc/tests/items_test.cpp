#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opc/opc_command.h"
#include "opc/opc_driver.h"
#include "opc/opc_enum.h"
#include "opc/opc_interfaces.h"

namespace opc {
namespace {

// The driver with cameras 12 and 13, monitor 3, input 7, output 2.
class ItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cameras_ = {Camera(12, "Gate"), Camera(13, "Yard")};
    monitors_ = {TTaviOPCMonitorPlain{3, "Wall", 0x31, 0, 5, 0, 1}};
    inputs_ = {TTaviOPCInputPlain{7, "Door", 0x71, 1, 1}};
    outputs_ = {TTaviOPCInputPlain{2, "Light", 0x21, 0, 1}};
    TTaviOPCSetupPlain setup{};
    setup.CameraCount = 2;
    setup.Cameras = cameras_.data();
    setup.MonitorCount = 1;
    setup.Monitors = monitors_.data();
    setup.InputCount = 1;
    setup.Inputs = inputs_.data();
    setup.OutputCount = 1;
    setup.Outputs = outputs_.data();
    setup.Active = 1;
    driver_->NewSetupData(setup);
  }

  static TTaviOPCCameraPlain Camera(uint32_t number, const char* name) {
    TTaviOPCCameraPlain c{};
    c.Number = number;
    c.Name = name;
    c.Interface = 0x100 + number;
    c.PtzInterface = 0x200 + number;
    c.Position = 4;
    c.Tour = -1;
    c.Connected = 1;
    c.PtzConnected = 1;
    return c;
  }

  std::vector<std::u16string> List(const TTaviOPCBrowsePosition& at, uint32_t type, const char16_t* filter,
                                   VARTYPE vt = VT_EMPTY, uint32_t access = 0, uint32_t count = 100,
                                   uint32_t skip = 0) {
    TTaviOPCEnumBrowseOPCItemIDs enumerator(at, type, filter, vt, access, skip);
    std::vector<std::u16string> out;
    driver_->FillBrowseItemIDs(out, count, &enumerator);
    return out;
  }

  // The process's driver: enumerators walk it.
  Zantor::ReferencePointer<TTaviOPCDriver> driver_ = TTaviOPCDriver::Instance();
  std::vector<TTaviOPCCameraPlain> cameras_;
  std::vector<TTaviOPCMonitorPlain> monitors_;
  std::vector<TTaviOPCInputPlain> inputs_, outputs_;
};

TEST_F(ItemsTest, LookUpItemTable) {
  struct Case {
    const char16_t* id;
    VARTYPE requested;
    HRESULT result;
    uint32_t code;
  } const cases[] = {
      {u"Cameras.Camera 12.State", VT_EMPTY, S_OK, 0x20001},
      {u".Cameras..Camera 12.Position.", VT_BSTR, S_OK, 0x20100},  // numbers convert to text
      {u"Cameras.Camera 12.Name", VT_I4, OPC_E_BADTYPE, 0},
      {u"Cameras", VT_EMPTY, OPC_E_INVALIDITEMID, 0},
      {u"cameras.Camera 12.State", VT_EMPTY, OPC_E_UNKNOWNITEMID, 0},
      {u"", VT_EMPTY, OPC_E_INVALIDITEMID, 0},  // the root
  };
  for (const Case& c : cases) {
    TTaviOPCItem item(c.id, 0, c.requested, 0);
    const TTaviOPCElementDescriptor* kind = &descriptors::kRoot;
    EXPECT_EQ(driver_->LookUpItem(item, &kind), c.result) << std::string(c.id, c.id + 5);
    EXPECT_EQ(item.key.Code, c.code);
    EXPECT_EQ(kind == nullptr, c.result != S_OK);
  }
  TTaviOPCItem item(u"Monitors.Monitor 3.Camera", 0, VT_EMPTY, 0);
  ASSERT_EQ(driver_->LookUpItem(item, nullptr), S_OK);
  EXPECT_EQ(item.access_rights, 3u);
  EXPECT_EQ(item.key.ResourceNumber, 3u);
  EXPECT_EQ(item.value.number, 5);
  EXPECT_EQ(item.value.quality, 0xC0);
  EXPECT_NE(item.value_time.UTCMilliseconds(), 0u);
}

TEST_F(ItemsTest, RefreshItemResolvesFollowsAndForgets) {
  TTaviOPCItem item(u"Inputs.Input 7.State", 1, VT_EMPTY, 9);
  EXPECT_TRUE(driver_->RefreshItem(item));  // resolves
  EXPECT_EQ(item.value.number, 1);
  EXPECT_FALSE(driver_->RefreshItem(item));  // no change
  const int32_t open[2] = {0, 0};
  driver_->NewCommand(TTaviOPCServerMatchMask{7, kCodeInputState}, open);
  EXPECT_TRUE(driver_->RefreshItem(item));
  EXPECT_EQ(item.value.number, 0);
  TTaviOPCSetupPlain empty{};
  empty.Active = 1;
  driver_->NewSetupData(empty);
  EXPECT_TRUE(driver_->RefreshItem(item));  // the input has gone
  EXPECT_FALSE(item.Resolved());
  EXPECT_FALSE(driver_->RefreshItem(item));
  TTaviOPCItem unknown(u"Nope", 1, VT_EMPTY, 9);
  EXPECT_FALSE(driver_->RefreshItem(unknown));
}

TEST_F(ItemsTest, PositionsMoveByNames) {
  TTaviOPCBrowsePosition at;
  EXPECT_TRUE(driver_->BrowseDown(at, u"Cameras.Camera 12"));
  EXPECT_EQ(at, (TTaviOPCBrowsePosition{u"Cameras", u"Camera 12"}));
  EXPECT_TRUE(driver_->BrowseDown(at, u""));
  EXPECT_FALSE(driver_->BrowseDown(at, u"state"));
  EXPECT_EQ(driver_->GetPositionItemID(at), u"Cameras.Camera 12");
  EXPECT_TRUE(driver_->BrowseDown(at, u"State"));  // an item is a place too
  EXPECT_TRUE(List(at, OPC_LEAF, nullptr).empty());
  EXPECT_TRUE(driver_->BrowseTo(at, u""));
  EXPECT_TRUE(at.empty());
  EXPECT_FALSE(driver_->BrowseTo(at, u"Cameras.Camera 99"));
  TTaviOPCBrowsePosition gone{u"Cameras", u"Camera 99"};
  EXPECT_EQ(driver_->GetPositionItemID(gone), u"");
  EXPECT_FALSE(driver_->BrowseDown(gone, u""));
}

TEST_F(ItemsTest, ListingsFilter) {
  const TTaviOPCBrowsePosition root, camera{u"Cameras", u"Camera 12"};
  EXPECT_EQ(List(root, OPC_BRANCH, u"cam*"), std::vector<std::u16string>{u"Cameras"});
  EXPECT_TRUE(List(root, OPC_BRANCH, nullptr, VT_I4).empty());
  EXPECT_EQ(List(root, OPC_BRANCH, nullptr, VT_EMPTY, OPC_WRITEABLE).size(), 5u);  // access ignored
  EXPECT_EQ(List(camera, OPC_LEAF, nullptr, VT_EMPTY, OPC_WRITEABLE),
            (std::vector<std::u16string>{u"VideoSensor", u"Position", u"Tour"}));
  EXPECT_TRUE(List(root, OPC_FLAT, u"State").empty());
  EXPECT_EQ(List(root, OPC_FLAT, u"*.State").size(), 5u);
  EXPECT_EQ(List(root, OPC_FLAT, nullptr, VT_EMPTY, 0, 2, 3),
            (std::vector<std::u16string>{u"Halcyra config.Last setup", u"Cameras"}));
  EXPECT_TRUE(List({u"Nope"}, OPC_FLAT, nullptr).empty());
}

TEST_F(ItemsTest, EnumeratorNextSkipResetClone) {
  auto* enumerator = new TTaviOPCEnumBrowseOPCItemIDs({u"Cameras", u"Camera 12"}, OPC_LEAF, nullptr, VT_EMPTY, 0);
  enumerator->AddRef();
  OLECHAR* strings[8] = {};
  uint32_t fetched = 99;
  EXPECT_EQ(enumerator->Next(2, strings, nullptr), E_INVALIDARG);
  EXPECT_EQ(enumerator->Next(3, nullptr, &fetched), E_INVALIDARG);
  EXPECT_EQ(enumerator->Next(3, strings, &fetched), S_OK);
  EXPECT_EQ(fetched, 3u);
  EXPECT_EQ(std::u16string(strings[2]), u"Contrast");
  for (uint32_t i = 0; i < fetched; ++i) CoTaskMemFree(strings[i]);
  IEnumString* clone = nullptr;
  ASSERT_EQ(enumerator->Clone(&clone), S_OK);
  EXPECT_EQ(enumerator->Next(5, strings, &fetched), S_FALSE);  // four are left
  EXPECT_EQ(fetched, 4u);
  for (uint32_t i = 0; i < fetched; ++i) CoTaskMemFree(strings[i]);
  EXPECT_EQ(clone->Next(1, strings, nullptr), S_OK);
  EXPECT_EQ(std::u16string(strings[0]), u"Sync");
  CoTaskMemFree(strings[0]);
  EXPECT_EQ(clone->Skip(10), S_OK);
  EXPECT_EQ(clone->Next(1, strings, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(strings[0], nullptr);
  EXPECT_EQ(clone->Reset(), S_OK);
  EXPECT_EQ(clone->Next(1, strings, nullptr), S_OK);
  EXPECT_EQ(std::u16string(strings[0]), u"Name");
  CoTaskMemFree(strings[0]);
  void* other = nullptr;
  EXPECT_EQ(clone->QueryInterface(com_ids::IID_IMarshal, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(clone->QueryInterface(com_ids::IID_IEnumString, &other), S_OK);
  EXPECT_EQ(clone->Release(), 1u);
  EXPECT_EQ(clone->Release(), 0u);
  EXPECT_EQ(enumerator->Release(), 0u);
}

TEST_F(ItemsTest, CollectBrowseElementsPages) {
  TTaviOPCDriver::TTaviOPCBrowseCollection page;
  std::u16string next;
  page.item_id = u"Cameras.Camera 12";
  page.browse_filter = OPC_BROWSE_FILTER_ITEMS;
  page.max_elements = 7;
  ASSERT_EQ(driver_->CollectBrowseElements(page, next), S_OK);
  EXPECT_EQ(page.elements.size(), 7u);
  EXPECT_TRUE(next.empty());  // a page that ends at the last child has no more
  page.elements.clear();
  page.max_elements = 2;
  page.continuation_point = u"Cameras.Camera 12.Sync";
  ASSERT_EQ(driver_->CollectBrowseElements(page, next), S_OK);
  EXPECT_EQ(page.elements[0].name, u"Sync");
  EXPECT_EQ(next, u"Cameras.Camera 12.Position");
  page.continuation_point = u"Cameras.Camera 13.Sync";
  EXPECT_EQ(driver_->CollectBrowseElements(page, next), OPC_E_INVALIDCONTINUATIONPOINT);
  for (uint32_t filter : {0u, 4u}) {
    TTaviOPCDriver::TTaviOPCBrowseCollection none;
    none.browse_filter = filter;
    EXPECT_EQ(driver_->CollectBrowseElements(none, next), S_OK);
    EXPECT_TRUE(none.elements.empty());
  }
  TTaviOPCDriver::TTaviOPCBrowseCollection branches;
  branches.browse_filter = OPC_BROWSE_FILTER_BRANCHES;
  branches.item_id = u"Cameras";
  branches.name_filter = u"camera 1#";
  ASSERT_EQ(driver_->CollectBrowseElements(branches, next), S_OK);
  ASSERT_EQ(branches.elements.size(), 2u);
  EXPECT_EQ(branches.elements[1].item_id, u"Cameras.Camera 13");
  EXPECT_EQ(branches.elements[1].branch, 1);
  branches.item_id = u"Nope";
  EXPECT_EQ(driver_->CollectBrowseElements(branches, next), OPC_E_UNKNOWNITEMID);
}

TEST_F(ItemsTest, PropertyQuery) {
  std::vector<uint32_t> ids{42};
  TTaviOPCPropertyQuery::AvailableIDs(&descriptors::kHalcyraVersion, 0, ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 101}));
  TTaviOPCPropertyQuery::AvailableIDs(&descriptors::kCameraState, 5, ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 101, 106, 107, 10000}));

  TTaviOPCItem item(u"Cameras.Camera 12.Position", 0, VT_EMPTY, 0);
  const TTaviOPCElementDescriptor* kind = nullptr;
  ASSERT_EQ(driver_->LookUpItem(item, &kind), S_OK);
  TTaviOPCPropertyQuery query(kind, item, driver_->Data());
  VARIANT v;
  ASSERT_TRUE(query.Get(2, &v));
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 4);
  ASSERT_TRUE(query.Get(6, &v));
  EXPECT_EQ(v.dblVal, 1.0);
  ASSERT_TRUE(query.Get(7, &v));
  EXPECT_EQ(v.lVal, 0);
  ASSERT_TRUE(query.Get(8, &v));
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(query.DataType(), VT_ARRAY | VT_BSTR);
  ASSERT_TRUE(query.Get(10000, &v));
  EXPECT_EQ(v.lVal, 12);
  ASSERT_TRUE(query.Get(101, &v));
  EXPECT_EQ(std::u16string(v.bstrVal), u"Position of the camera");
  VariantClear(&v);
  EXPECT_FALSE(query.Get(9999, &v));

  TTaviOPCItem name(u"Cameras.Camera 12.Name", 0, VT_EMPTY, 0);
  ASSERT_EQ(driver_->LookUpItem(name, &kind), S_OK);
  TTaviOPCPropertyQuery name_query(kind, name, driver_->Data());
  EXPECT_FALSE(name_query.Get(106, nullptr));
  ASSERT_TRUE(name_query.Get(2, &v));
  EXPECT_EQ(std::u16string(v.bstrVal), u"Gate");
  VariantClear(&v);
}

TEST(OPCItemValueTest, ToVariantTable) {
  struct Case {
    TTaviOPCItemValue value;
    HRESULT status_in;
    VARTYPE requested;
    VARTYPE vt;
    HRESULT status_out;
  } const cases[] = {
      {{}, S_OK, VT_EMPTY, VT_I4, S_OK},
      {{}, S_OK, VT_BSTR, VT_BSTR, S_OK},
      {{0, 0xC0, 0, u"Gate"}, S_OK, VT_I4, VT_EMPTY, OPC_E_BADTYPE},
      {{0, 0xC0, 0, u"12"}, S_OK, VT_I4, VT_I4, S_OK},
      {{1, 0xC0, 7, u""}, S_OK, VT_R8, VT_R8, S_OK},
      {{1, 0xC0, 7, u""}, OPC_E_UNKNOWNITEMID, VT_EMPTY, VT_EMPTY, OPC_E_UNKNOWNITEMID},
  };
  for (const Case& c : cases) {
    HRESULT status = c.status_in;
    int32_t failed = 0;
    VARIANT v;
    v.vt = VT_NULL;
    c.value.ToVariant(status, failed, c.requested, &v);
    EXPECT_EQ(v.vt, c.vt);
    EXPECT_EQ(status, c.status_out);
    EXPECT_EQ(failed, c.status_out == OPC_E_BADTYPE ? 1 : 0);
    VariantClear(&v);
  }
}

std::vector<std::vector<uint32_t>> g_writes;
std::vector<std::string> g_texts;
bool g_accept = true;

bool ItemWrite(const OPCUserId* user, const uint32_t* key, const int32_t* value) {
  g_writes.push_back({user->Low, key[0], key[1], static_cast<uint32_t>(value[0]), static_cast<uint32_t>(value[1])});
  return g_accept;
}
bool ActionText(const OPCUserId* user, const char* text) {
  g_texts.push_back(std::to_string(user->Low) + ":" + text);
  return g_accept && *text != 0;
}

TEST(OPCSendCommandTest, CodesConversionsAndRefusals) {
  SetServerCallbacks(OPCServerCallbacks{&ItemWrite, &ActionText, nullptr});
  const OPCUserId user{9, 0};
  auto send = [&](uint32_t number, uint32_t code, VARTYPE vt, int32_t n, const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    if (vt == VT_BSTR) v.bstrVal = SysAllocString(text);
    else v.lVal = n;
    const HRESULT hr = SendCommand(user, TTaviOPCServerMatchMask{number, code}, &v);
    VariantClear(&v);
    return hr;
  };
  for (uint32_t code : {0x20041u, 0x20100u, 0x20200u, 0x40011u, 0x40100u, 0x100001u, 0x200001u}) {
    g_writes.clear();
    EXPECT_EQ(send(4, code, VT_I4, -1, nullptr), S_OK) << code;
    ASSERT_EQ(g_writes.size(), 1u);
    EXPECT_EQ(g_writes[0], (std::vector<uint32_t>{9, 4, code, 0xFFFFFFFFu, 0}));
  }
  g_writes.clear();
  EXPECT_EQ(send(3, 0x40011, VT_BSTR, 0, u"12"), S_OK);
  EXPECT_EQ(g_writes[0][3], 12u);
  EXPECT_EQ(send(12, 0x20001, VT_I4, 1, nullptr), OPC_E_NOTSUPPORTED);  // not writable
  EXPECT_EQ(send(12, 0x20001, VT_BSTR, 0, u"x"), OPC_E_BADTYPE);        // type first
  EXPECT_EQ(g_writes.size(), 1u);
  EXPECT_EQ(SendCommand(user, TTaviOPCServerMatchMask{0, kCodeCommand}, nullptr), E_INVALIDARG);
  EXPECT_EQ(send(0, kCodeCommand, VT_BSTR, 0, u"CrossSwitch(1,2,0)"), S_OK);
  EXPECT_EQ(send(0, kCodeCommand, VT_I4, 42, nullptr), S_OK);  // converted to text
  EXPECT_EQ(send(0, kCodeCommand, VT_BSTR, 0, u""), OPC_E_NOTSUPPORTED);
  EXPECT_EQ(g_texts, (std::vector<std::string>{"9:CrossSwitch(1,2,0)", "9:42", "9:"}));
  g_accept = false;
  EXPECT_EQ(send(1, 0x200001, VT_I4, 1, nullptr), OPC_E_NOTSUPPORTED);
  g_accept = true;
}

}  // namespace
}  // namespace opc
