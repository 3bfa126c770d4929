// The frame of the setup record exports and the record list exports: the
// result written only when the body ran, false with the last error and the
// result untouched otherwise, in/out ids, callbacks only with both function
// and user value, reset calls, sorting and the fixed lists.
#include "platform/dbi/setup/records_shape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dbi/exports/tests/registry_handles.h"
#include "platform/dbi/registry/registry_error.h"

namespace {

using Zantor::Guid;
using Zantor::TPlxRegNode;

constexpr int32_t kUntouched = 0x5A5A5A5A;

// The calls a GUID callback received: "reset" or the GUID's first byte as a
// number, "N:<byte>".
struct Calls {
  std::vector<std::string> seen;

  static void Record(void* user, const uint8_t* id, void* reserved) {
    auto* calls = static_cast<Calls*>(user);
    EXPECT_EQ(reserved, nullptr);
    calls->seen.push_back(id == nullptr ? "reset" : "N:" + std::to_string(id[0]));
  }
};

Guid GuidStartingWith(uint8_t first) {
  Guid guid;
  guid.data1 = first * 0x01010101u;
  guid.data2 = guid.data3 = static_cast<uint16_t>(first * 0x0101u);
  for (uint8_t& byte : guid.data4) byte = first;
  return guid;
}

class RecordsShapeTest : public RegistryHandlesTest {
 protected:
  void SetUp() override { registry_ = NewRegistry(&setup_); }

  // A sub-node of the node at the path, its GUID starting with the byte.
  TPlxRegNode* Entry(const char* path, const char* name, uint8_t first) {
    const Guid guid = GuidStartingWith(first);
    return setup_->GetNode(path, true)->CreateSubNode(name, &guid);
  }

  SetupPointer setup_;
  uint32_t registry_ = 0;
  int32_t result_ = kUntouched;
  Calls calls_;
};

TEST_F(RecordsShapeTest, TheResultIsWrittenWhenTheBodyRanAndUntouchedWhenItRaised) {
  EXPECT_TRUE(RecordExport("Test_Ok", registry_, &result_, [](CPlxClientSetup&) { return srUserNotFound; }));
  EXPECT_EQ(result_, 5);

  result_ = kUntouched;
  EXPECT_FALSE(RecordExport("Test_Raise", registry_, &result_, [](CPlxClientSetup& setup) {
    setup.GetNode("/A", true)->WriteString("Order", "x");
    setup.GetNode("/A")->ReadInt32("Order");
    return srOk;
  }));
  EXPECT_EQ(result_, kUntouched);
  EXPECT_EQ(LastExportError().message, "Cannot cast a value of ntString to ntInt32 during read.");

  // An unknown handle is an error of the export, not a result.
  EXPECT_FALSE(RecordExport("Test_Handle", 0x7FFF0013, &result_, [](CPlxClientSetup&) { return srOk; }));
  EXPECT_EQ(result_, kUntouched);
  EXPECT_EQ(LastExportError().message, "Invalid handle value");

  // A success clears the set flag; no result pointer is no fault.
  EXPECT_TRUE(RecordExport("Test_NoResult", registry_, nullptr, [](CPlxClientSetup&) { return srOk; }));
  TPlxDBIErrorInfo info{};
  EXPECT_FALSE(PlxDBIGetLastError(&info));
}

TEST_F(RecordsShapeTest, TheBodyRunsUnderTheSetupLock) {
  bool held = false;
  EXPECT_TRUE(RecordExport("Test_Lock", registry_, &result_, [&](CPlxClientSetup& setup) {
    held = setup.SetupLockHeld();
    return srOk;
  }));
  EXPECT_TRUE(held);
  EXPECT_FALSE(setup_->SetupLockHeld());
}

TEST_F(RecordsShapeTest, IdsAreReadAndAnInOutIdIsWrittenBackEvenWhenTheBodyRaises) {
  const Guid wanted = GuidStartingWith(7);
  Guid seen{};
  EXPECT_TRUE(RecordExport("Test_Id", registry_, &result_, [&](CPlxClientSetup&, const ExportCall& call) {
    seen = IdArgument(call, reinterpret_cast<const uint8_t*>(&wanted), "user");
    return srOk;
  }));
  EXPECT_EQ(seen, wanted);

  EXPECT_FALSE(RecordExport("Test_NullId", registry_, &result_, [&](CPlxClientSetup&, const ExportCall& call) {
    IdArgument(call, nullptr, "media channel");
    return srOk;
  }));
  EXPECT_EQ(LastExportError().message, "Command 'Test_NullId' called with invalid parameter 'media channel'.");

  // A new entry's id reaches the caller although the write after it fails.
  Guid caller = NewRecordGuid;
  result_ = kUntouched;
  EXPECT_FALSE(RecordExport("Test_InOut", registry_, &result_, [&](CPlxClientSetup& setup, const ExportCall& call) {
    InOutId id(call, reinterpret_cast<uint8_t*>(&caller), "user");
    TPlxRegNode* entry = setup.OpenRecord(id.Value(), "/System/UserList");
    entry->CreateSubNode("Name");
    entry->WriteString("Name", "x");
    return srOk;
  }));
  EXPECT_EQ(result_, kUntouched);
  ASSERT_NE(caller, NewRecordGuid);
  const TPlxRegNode* made = setup_->FindNode(caller);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Name(), std::string("0000"));
}

TEST_F(RecordsShapeTest, TextsGoOutOnlyWithFunctionAndUserValue) {
  struct Texts {
    std::vector<std::string> narrow;
    std::vector<std::u16string> wide;
  } texts;
  const TPlxDBIStringCallbackA narrow = [](void* user, const char* text, int32_t length) {
    EXPECT_EQ(text[length], '\0');
    static_cast<Texts*>(user)->narrow.emplace_back(text, length);
  };
  const TPlxDBIStringCallbackW wide = [](void* user, const char16_t* text, int32_t length) {
    EXPECT_EQ(text[length], u'\0');
    static_cast<Texts*>(user)->wide.emplace_back(text, length);
  };
  DeliverRecordText(narrow, &texts, std::string_view("ab\0c", 4));
  DeliverRecordText(narrow, nullptr, "lost");
  DeliverRecordText(TPlxDBIStringCallbackA{}, &texts, "lost");
  DeliverRecordText(wide, &texts, u"\u00c4rger");
  DeliverRecordText(wide, nullptr, u"lost");
  EXPECT_EQ(texts.narrow, std::vector<std::string>{std::string("ab\0c", 4)});
  EXPECT_EQ(texts.wide, std::vector<std::u16string>{u"\u00c4rger"});
}

TEST_F(RecordsShapeTest, GuidListWithResetCountsAndCallbackRules) {
  Entry("/L", "B", 2);
  Entry("/L", "A", 1);
  setup_->GetNode("/L/A/Deeper", true);
  setup_->GetNode("/Empty", true);
  const TPlxDBIGuidCallback record = &Calls::Record;

  struct Case {
    const char* path;
    bool reset;
    bool with_user;
    int32_t count;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"/L", true, true, 2, {"reset", "N:1", "N:2"}},
      {"L", false, true, 2, {"N:1", "N:2"}},
      {"/Empty", true, true, 0, {"reset"}},
      {"/Absent", true, true, -1, {}},
      {nullptr, true, true, -1, {}},
      {"/L", true, false, 2, {}},
  };
  for (const Case& k : cases) {
    calls_.seen.clear();
    result_ = kUntouched;
    ASSERT_TRUE(PlxRegistry_GetGUIDList(registry_, record, k.with_user ? &calls_ : nullptr, k.path, k.reset, &result_))
        << (k.path ? k.path : "null");
    EXPECT_EQ(result_, k.count) << (k.path ? k.path : "null");
    EXPECT_EQ(calls_.seen, k.seen) << (k.path ? k.path : "null");
  }
  // The empty path is the root, which holds "/Empty" and "/L"; without a
  // function the count still comes.
  ASSERT_TRUE(PlxRegistry_GetGUIDList(registry_, nullptr, &calls_, "", true, &result_));
  EXPECT_EQ(result_, 2);
  ASSERT_TRUE(PlxRegistry_GetGUIDList(registry_, record, &calls_, "/L/A", false, &result_));
  EXPECT_EQ(result_, 1);
}

TEST_F(RecordsShapeTest, SortedGuidListOrdersByTheValueKeepingTreeOrderForEqualValues) {
  Entry("/L", "A", 1)->WriteInt32("Order", 5);
  Entry("/L", "B", 2)->WriteInt8("Order", 2);
  Entry("/L", "C", 3)->WriteInt64("Order", 5);
  Entry("/L", "D", 4);  // without "Order": left out, not counted
  Entry("/L", "E", 5)->WriteInt16("Order", -1);

  ASSERT_TRUE(PlxRegistry_GetSortedGUIDList(registry_, &Calls::Record, &calls_, "/L", "Order", true, &result_));
  EXPECT_EQ(result_, 4);
  EXPECT_EQ(calls_.seen, (std::vector<std::string>{"reset", "N:5", "N:2", "N:1", "N:3"}));

  calls_.seen.clear();
  ASSERT_TRUE(PlxRegistry_GetSortedGUIDList(registry_, &Calls::Record, &calls_, "/Absent", "Order", true, &result_));
  EXPECT_EQ(result_, -1);
  EXPECT_TRUE(calls_.seen.empty());
  // A null path is the root, whose sub-node holds no "Order".
  ASSERT_TRUE(PlxRegistry_GetSortedGUIDList(registry_, &Calls::Record, &calls_, nullptr, "Order", true, &result_));
  EXPECT_EQ(result_, 0);
  EXPECT_EQ(calls_.seen, std::vector<std::string>{"reset"});

  // A value of another type fails before any call, even the reset.
  setup_->GetNode("/L/D")->WriteString("Order", "1");
  calls_.seen.clear();
  result_ = kUntouched;
  EXPECT_FALSE(PlxRegistry_GetSortedGUIDList(registry_, &Calls::Record, &calls_, "/L", "Order", true, &result_));
  EXPECT_EQ(result_, kUntouched);
  EXPECT_TRUE(calls_.seen.empty());
  const ExportLastError error = LastExportError();
  EXPECT_EQ(error.code, 5);
  EXPECT_EQ(error.message, "Cannot cast a value of ntString to ntInt32 during read.");
}

TEST_F(RecordsShapeTest, FixedListsUseTheirNodeAndOrder) {
  using ListExport = bool (*)(uint32_t, TPlxDBIGuidCallback, void*, int32_t*);
  struct Case {
    const char* name;
    ListExport list;
    const char* path;
    const char* order;  // null: tree order
  };
  const Case cases[] = {
      {"users", PlxRegistry_GetUserAccounts, "/System/UserList", nullptr},
      {"modules", PlxRegistry_GetHardwareModules, "/Hardware/HardwareModules", nullptr},
      {"channels", PlxRegistry_GetMediaChannels, "/System/MediaChannels", "GlobalNumber"},
      {"inputs", PlxRegistry_GetIOInputs, "/System/IO/Inputs", "GlobalNumber"},
      {"outputs", PlxRegistry_GetIOOutputs, "/System/IO/Outputs", "GlobalNumber"},
      {"rules", PlxRegistry_GetBehaviouralRules, "/System/BehaviouralRules", "Order"},
      {"events", PlxRegistry_GetEvents, "/System/Events", "Order"},
  };
  for (const Case& k : cases) {
    // Absent list node: 1, nobody called.
    calls_.seen.clear();
    result_ = kUntouched;
    ASSERT_TRUE(k.list(registry_, &Calls::Record, &calls_, &result_)) << k.name;
    EXPECT_EQ(result_, 1) << k.name;
    EXPECT_TRUE(calls_.seen.empty()) << k.name;

    // Tree order A, B. The list's own value puts B first; the other value
    // would keep A first, so a list by the wrong value or in tree order
    // shows. Tree-order lists get values that would put B first.
    const bool by_order = k.order != nullptr && std::string(k.order) == "Order";
    TPlxRegNode* a = Entry(k.path, "A", 1);
    TPlxRegNode* b = Entry(k.path, "B", 2);
    a->WriteInt32("GlobalNumber", by_order ? 1 : 2);
    b->WriteInt32("GlobalNumber", by_order ? 2 : 1);
    a->WriteInt32("Order", by_order || k.order == nullptr ? 2 : 1);
    b->WriteInt32("Order", by_order || k.order == nullptr ? 1 : 2);
    calls_.seen.clear();
    ASSERT_TRUE(k.list(registry_, &Calls::Record, &calls_, &result_)) << k.name;
    EXPECT_EQ(result_, 0) << k.name;
    const std::vector<std::string> expected =
        k.order == nullptr ? std::vector<std::string>{"reset", "N:1", "N:2"}
                           : std::vector<std::string>{"reset", "N:2", "N:1"};
    EXPECT_EQ(calls_.seen, expected) << k.name;
  }
}

}  // namespace
