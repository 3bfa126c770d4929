#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "dialogs/plavik/model/catalogue_text_ids.h"
#include "dialogs/plavik/model/enum_text_ids.h"

namespace PlxPLC {
namespace {

TEST(CatalogueTextIds, ActionsOwnBlocksOfTwentyIds) {
  EXPECT_EQ(ActionTextId(1001), 32020u);  // its description at 32021
  EXPECT_EQ(ParameterTextId(1001, 0), 32022u);
  EXPECT_EQ(ParameterTextId(1001, 8), 32038u);
  EXPECT_EQ(ParameterTextId(1001, 9), 32040u);  // the pair of action 1002
  EXPECT_EQ(ActionTextId(1002), 32040u);
  EXPECT_EQ(ParameterTextId(0, 0), 31502u);  // generic parameters
  EXPECT_EQ(ParameterTextId(0, 9), 31520u);
  EXPECT_EQ(ActionTextId(1000), 52000u);  // c is the code itself up to 1000
  EXPECT_EQ(ActionTextId(2140), 54800u);
  EXPECT_EQ(ActionClassTextId(0), 31400u);
  EXPECT_EQ(ActionClassTextId(22), 31444u);
  EXPECT_EQ(EventFieldTextId(0), 30010u);
  EXPECT_EQ(EventFieldTextId(19), 30048u);
}

TEST(CatalogueTextIds, CodesBeyondTheRulesGiveNoText) {
  EXPECT_EQ(ActionTextId(INT32_MAX), kNoCatalogueTextId);
  EXPECT_EQ(ActionTextId(-5000), kNoCatalogueTextId);
  EXPECT_EQ(ActionClassTextId(-20000), kNoCatalogueTextId);
  EXPECT_EQ(ParameterTextId(INT32_MIN, 3), kNoCatalogueTextId);
  EXPECT_EQ(ParameterTextId(0, UINT32_MAX), kNoCatalogueTextId);
  // Extension actions may have small codes: they share the blocks of 1000 + c.
  EXPECT_EQ(ActionTextId(1), ActionTextId(1001));
}

TEST(EnumTextIds, LooksUpTypeAndValue) {
  struct Case {
    int32_t type, value;
    uint32_t id;
  };
  const Case cases[] = {
      {1, 1, 30003},        {1, 0, 30004},       {4096, 0, 30100},      {4103, 9, 30174},
      {4110, 80, 30277},    {4185, 2289, 31158}, {4134, 15, 30385},     {4193, 5, 30445},
      {4103, 5, 31999},     {1, 2, 31999},       {4096, 3, 31999},      {0, 0, 31999},  // 0 ends the table
      {4105, 0, 31999},
  };
  for (const Case& c : cases) EXPECT_EQ(EnumTextId(c.type, c.value), c.id) << c.type << ", " << c.value;
}

TEST(EnumTextIds, GivesEachValueOfTheTableItsOwnId) {
  std::set<uint32_t> ids;
  size_t rows = 0;
  for (const TEnumTextId* row = EnumTextIds; row->EnumType != 0; ++row, ++rows) {
    EXPECT_TRUE(ids.insert(row->Id).second) << row->Id;
    EXPECT_EQ(EnumTextId(row->EnumType, row->Value), row->Id);
  }
  EXPECT_EQ(rows, 573u);
  EXPECT_EQ(*ids.begin(), 30003u);
  EXPECT_EQ(*ids.rbegin(), 31158u);
}

}  // namespace
}  // namespace PlxPLC
