// The action log settings of a setup: the fixed list of catalogue type ids, the
// foreign catalogues' entries, what the "LogData" node may change, and Apply
// onto the class records and the foreign maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/tests/test_support.h"
#include "messages/action_registry.h"
#include "messages/foreign_actions.h"
#include "mrv_actions.h"
#include "setupmodel/log_settings.h"
#include "setupmodel/registry.h"

using TaviAPI_Namespace::TActionLogInfo;

namespace {

// A catalogue of three codes (48-byte records, the code at 4) whose count the
// test sets; records after the third stay zero.
int32_t g_count = 3;
int32_t CountOf() { return g_count; }
int32_t EnumerateThree(void* records, int32_t count) {
  const int32_t codes[] = {1, 25, 240};
  for (int32_t i = 0; i < count && i < 3; ++i) {
    std::memcpy(static_cast<uint8_t*>(records) + i * 48 + 4, &codes[i], 4);
  }
  return count;
}
const TForeignActionCatalogue kThree{CountOf, EnumerateThree, 48, 4};

TQsmRegNode& Entry(TQsmRegNode& logData, const char* id) { return *logData.OpenKey(id, true); }

class LogSettings : public ::testing::Test {
 protected:
  void TearDown() override {
    g_count = 3;
    MrvActTest_SetNumberOfActions(-1);
    for (int32_t i = 0; i < CSetupLogInfoList::kTypeIdCount; ++i)
      TaviAPI_Namespace::SetActionLogInfo(CSetupLogInfoList::kTypeIds[i], TActionLogInfo{true, true, true});
  }
  CSetupLogInfoList list_;
};

TEST_F(LogSettings, WithoutANodeEveryEntryKeepsItsDefaults) {
  list_.ReadFromRegistry(nullptr, &kThree, nullptr);
  ASSERT_EQ(list_.Count(), 222 + 3);
  std::vector<int32_t> ids;
  list_.ForEach([&](CSetupLogInfo* e) {
    ids.push_back(e->TypeID);
    EXPECT_TRUE(e->DB && e->User) << e->TypeID;
    EXPECT_EQ(e->Com, e->TypeID < 4096) << e->TypeID;
  });
  EXPECT_EQ(ids[0], 77);
  EXPECT_EQ(ids[221], 502);
  EXPECT_EQ(std::vector<int32_t>(ids.begin() + 222, ids.end()), (std::vector<int32_t>{4097, 4121, 4336}));
  EXPECT_EQ(list_.Find(50), nullptr) << "StartEvent is not in the list";
}

TEST_F(LogSettings, OnlyBoolValuesOfListedTypesAreRead) {
  TQsmRegNode logData("LogData");
  Entry(logData, "100").WriteBool("DB", false);
  Entry(logData, "401").WriteInt("User", 0);  // an int32: ignored
  Entry(logData, "50").WriteBool("DB", false);
  Entry(logData, "4121").WriteBool("Com", true);
  list_.ReadFromRegistry(&logData, &kThree, nullptr);
  struct Case {
    int32_t id;
    bool db, user, com;
  };
  for (const Case& c : {Case{100, false, true, true}, Case{401, true, true, true}, Case{4121, true, true, true},
                        Case{4097, true, true, false}}) {
    const CSetupLogInfo* e = list_.Find(c.id);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_EQ(e->DB, c.db) << c.id;
    EXPECT_EQ(e->User, c.user) << c.id;
    EXPECT_EQ(e->Com, c.com) << c.id;
  }
  EXPECT_EQ(list_.Find(50), nullptr);

  TQsmRegNode written("LogData");
  list_.WriteToRegistry(&written);
  EXPECT_EQ(written.ChildCount(), 225);
  bool db = true, user = false, com = false;
  const TQsmRegNode* crossSwitch = written.OpenKey("100");
  ASSERT_NE(crossSwitch, nullptr);
  EXPECT_TRUE(crossSwitch->ReadBool("DB", db) && !db);
  EXPECT_TRUE(crossSwitch->ReadBool("User", user) && user);
  EXPECT_TRUE(crossSwitch->ReadBool("Com", com) && com);
  EXPECT_EQ(written.OpenKey("50"), nullptr);
}

TEST_F(LogSettings, ForeignCountsOfZeroOrTenThousandGiveNone) {
  for (int32_t count : {0, -1, 10000, 20000}) {
    g_count = count;
    list_.ReadFromRegistry(nullptr, &kThree, &kThree);
    EXPECT_EQ(list_.Count(), 222) << count;
  }
  g_count = 9999;
  EXPECT_EQ(ForeignActionCodes(&kThree).size(), 9999u);
}

TEST_F(LogSettings, TheRecordingProductsCatalogueGivesItsCodesPlus4096) {
  const std::vector<int32_t> codes = ForeignActionCodes(TaviAPI_Namespace::MrvActionCatalogue());
  ASSERT_EQ(static_cast<int32_t>(codes.size()), MrvAct_GetNumberOfActions());
  list_.ReadFromRegistry(nullptr, TaviAPI_Namespace::MrvActionCatalogue(), nullptr);
  ASSERT_EQ(list_.Count(), 222 + static_cast<int32_t>(codes.size()));
  for (int32_t code : codes) {
    const CSetupLogInfo* e = list_.Find(4096 + code);
    ASSERT_NE(e, nullptr) << code;
    EXPECT_TRUE(e->DB && e->User && !e->Com) << code;
  }
  EXPECT_NE(list_.Find(4096 + 116), nullptr) << "PrePosCallUp is in the catalogue";
  EXPECT_NE(list_.Find(4096 + 900), nullptr) << "and the test action AllTypes";
  EXPECT_EQ(TaviAPI_Namespace::MrvActionCatalogue()->record_size, 80);
  EXPECT_EQ(TaviAPI_Namespace::MrvActionCatalogue()->code_offset, 4);
  for (int32_t count : {0, 10000}) {
    MrvActTest_SetNumberOfActions(count);
    list_.ReadFromRegistry(nullptr, TaviAPI_Namespace::MrvActionCatalogue(), nullptr);
    EXPECT_EQ(list_.Count(), 222) << count;
  }
}

// Records of 80 bytes with the code at 12, of which the call fills only two.
int32_t EnumerateTwoWide(void* records, int32_t count) {
  const int32_t codes[] = {7, 9};
  for (int32_t i = 0; i < count && i < 2; ++i) std::memcpy(static_cast<uint8_t*>(records) + i * 80 + 12, &codes[i], 4);
  return std::min(count, 2);
}

TEST_F(LogSettings, RecordsAreSteppedByTheCataloguesOwnSizeUpToWhatItWrote) {
  const TForeignActionCatalogue wide{CountOf, EnumerateTwoWide, 80, 12};
  EXPECT_EQ(ForeignActionCodes(&wide), (std::vector<int32_t>{7, 9}));
  const TForeignActionCatalogue too_small{CountOf, EnumerateTwoWide, 12, 12};
  EXPECT_TRUE(ForeignActionCodes(&too_small).empty()) << "a code past the record";
  const TForeignActionCatalogue failing{CountOf, [](void*, int32_t) { return 0; }, 48, 4};
  EXPECT_TRUE(ForeignActionCodes(&failing).empty());
}

// In a process of its own: the seeded build of the platform's library as the
// server loads it.
void ReadThePlatformCatalogue() {
  test_support::ScopedEnv env("HALCYRA_LIB_DIR", PLX_SEEDED_LIBRARY_DIR);
  const TForeignActionCatalogue* plx = TaviAPI_Namespace::PlxActionCatalogue();
  if (plx == nullptr) test_support::FinishChild("the platform's catalogue binds");
  if (plx->record_size != 80 || plx->code_offset != 4) test_support::FinishChild("record of 80 bytes, code at 4");
  CSetupLogInfoList list;
  list.ReadFromRegistry(nullptr, nullptr, plx);
  std::vector<int32_t> ids;
  list.ForEach([&](CSetupLogInfo* entry) {
    if (entry->TypeID >= kPlxLogTypeBase) ids.push_back(entry->TypeID);
  });
  std::sort(ids.begin(), ids.end());
  const std::vector<int32_t> expected{9193, 9200, 9246, 9251, 9272, 9299, 9300, 9432};
  if (ids != expected || list.Count() != 222 + 8) {
    std::string seen;
    for (int32_t id : ids) seen += std::to_string(id) + " ";
    test_support::FinishChild("platform type ids: " + seen);
  }
  test_support::FinishChild("");
}

TEST(PlatformCatalogue, OneLogEntryPerActionOfThePlatformsLibrary) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReadThePlatformCatalogue(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LogSettings, ApplySetsClassRecordsAndForeignMaps) {
  TQsmRegNode logData("LogData");
  Entry(logData, "100").WriteBool("DB", false);
  Entry(logData, "4121").WriteBool("User", false);
  list_.ReadFromRegistry(&logData, &kThree, nullptr);
  list_.Apply();
  TActionLogInfo info = TaviAPI_Namespace::GetActionTypeLogInfo(100);
  EXPECT_FALSE(info.DB);
  EXPECT_TRUE(info.User && info.Com);

  const int32_t viewer[] = {12, 3};
  auto* listed = new TaviAPI_Namespace::CActMrvAction("", MrvActTest_Create(25, viewer, 2), true);
  info = listed->GetLogInfo();
  EXPECT_TRUE(info.DB && !info.User && !info.Com);
  listed->Release();
  // A foreign type in no list: DB and User true, Com false.
  const int32_t stop[] = {4};
  auto* unlisted = new TaviAPI_Namespace::CActMrvAction("", MrvActTest_Create(2, stop, 1), true);
  info = unlisted->GetLogInfo();
  EXPECT_TRUE(info.DB && info.User && !info.Com);
  unlisted->Release();
}

}  // namespace
