#include "dialogs/plavik/model/action_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/plavik/model/tests/installed_catalogue.h"

namespace PlxPLC {
namespace {

using testing::SameGuid;

class ActionInfoList : public testing::InstalledCatalogue {};

std::vector<TPlavikActionPlainInfo> LibraryActions() {
  std::vector<TPlavikActionPlainInfo> records(static_cast<size_t>(Plavik_Action_GetNumberOfActions()));
  records.resize(static_cast<size_t>(
      Plavik_Action_EnumerateActions(records.data(), static_cast<int32_t>(records.size()))));
  return records;
}

TEST_F(ActionInfoList, ClassZeroHoldsEveryActionInLibraryOrder) {
  const TPlavikPlcActionInfoList list(0);
  ASSERT_EQ(list.size(), 383u);
  const std::vector<int32_t> first = {1021, 1022, 1023, 1299, 1298};
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(list[i].ActionCode, first[i]) << i;
  const std::vector<TPlavikActionPlainInfo> records = LibraryActions();
  ASSERT_EQ(records.size(), list.size());
  bool has_class_zero = false;
  for (size_t i = 0; i < records.size(); ++i) {
    const TPlavikPlcActionInfo& action = list[i];
    EXPECT_EQ(action.ActionCode, records[i].ActionCode);
    EXPECT_EQ(action.ClassCode, records[i].ClassCode);
    EXPECT_EQ(action.Priority, records[i].Priority);
    EXPECT_EQ(action.Flags, records[i].Flags);
    EXPECT_EQ(action.Names.Name, records[i].NameW);
    EXPECT_EQ(action.Names.PlainName, records[i].DisplayNameW);
    EXPECT_EQ(action.Names.Description, records[i].DescriptionW);
    EXPECT_EQ(action.MatchDescription, u"");
    EXPECT_EQ(action.Parameters.size(), static_cast<size_t>(records[i].ParameterCount)) << action.ActionCode;
    has_class_zero = has_class_zero || action.ClassCode == 0;
  }
  EXPECT_TRUE(has_class_zero) << "the actions of class 0 are among them";
}

TEST_F(ActionInfoList, AClassCodeTakesOnlyThatClassAndAnUnknownOneNone) {
  const TPlavikPlcActionInfoList cameras(3);
  size_t expected = 0;
  for (const auto& record : LibraryActions()) expected += record.ClassCode == 3 ? 1 : 0;
  EXPECT_EQ(cameras.size(), expected);
  EXPECT_EQ(cameras.size(), 69u);
  for (const auto& action : cameras) EXPECT_EQ(action.ClassCode, 3);
  ASSERT_NE(cameras.FindByActionCode(1107), nullptr);

  TPlavikPlcActionInfoList none(4711);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.DescriptionInfo.Names.Name, u"Comment");
  EXPECT_EQ(none.DescriptionInfo.Names.PlainName, u"comment");
  EXPECT_EQ(none.DescriptionInfo.Value.Type, pvtWideString);
  EXPECT_FALSE(none.DescriptionInfo.Assigned);
  EXPECT_EQ(none.FindByActionCode(1107), nullptr);
}

TEST_F(ActionInfoList, TheParametersOfAnActionInLibraryOrderWithTheirDescriptors) {
  TPlavikPlcActionInfoList list(0);
  const TPlavikPlcActionInfo* zoom = list.FindByActionCode(1107);
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->Names.Name, u"ZoomIn");
  ASSERT_EQ(zoom->Parameters.size(), 2u);
  const TPlavikPlcParameterInfo& camera = zoom->Parameters[0];
  EXPECT_EQ(camera.Names.Name, u"Camera");
  EXPECT_EQ(camera.Value.Type, pvtMediaChannel);
  EXPECT_EQ(camera.Value.View, 8);
  EXPECT_EQ(camera.Value.Priority, 5);
  EXPECT_EQ(camera.Value.EnumType, 0);
  TPlavikParameterPlainInfo record{};
  ASSERT_TRUE(Plavik_Action_GetActionParameterInfo(&record, 1107, 0));
  EXPECT_EQ(camera.Value.DbFieldMask, record.EventFields);
  EXPECT_NE(camera.Value.DbFieldMask, 0);
  EXPECT_EQ(camera.Names.PlainName, record.DisplayNameW);
  EXPECT_EQ(camera.Names.Description, record.DescriptionW);
  EXPECT_EQ(zoom->Parameters[1].Names.Name, u"Speed");
  EXPECT_EQ(zoom->Parameters[1].Value.Type, pvtInt32);
}

TEST_F(ActionInfoList, TheGenericParametersLeaveOutTheComment) {
  const TPlavikPlcGenericParameterInfo generic;
  std::vector<std::u16string> names;
  for (const auto& parameter : generic.Parameters) names.push_back(parameter.Names.Name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"ClientAccount", u"ClientHost", u"User1", u"User2", u"ClientType",
                                                 u"PLCServer", u"TargetPLCServer", u"SpecialService",
                                                 u"GeneralProcessingTimeStamp"}));
  ASSERT_EQ(Plavik_Action_GetNumberOfActionParameters(0), 10);
}

// Every fresh parameter: not assigned, DateTime the build moment, GUID and
// Resource the null GUID, the rest 0, false or empty.
void ExpectFresh(const TPlavikPlcParameterInfo& parameter, uint64_t before, uint64_t after) {
  SCOPED_TRACE(std::string(parameter.Names.Name.begin(), parameter.Names.Name.end()));
  const TPlavikPlcParameterVariant& value = parameter.Value;
  EXPECT_FALSE(parameter.Assigned);
  EXPECT_EQ(value.IntValue, 0);
  EXPECT_EQ(value.Int64Value, 0);
  EXPECT_EQ(value.DoubleValue, 0);
  EXPECT_EQ(value.StringValue, u"");
  EXPECT_FALSE(value.BoolValue);
  EXPECT_TRUE(SameGuid(value.GuidValue, TPlxGuid{}));
  if (value.Type == pvtDateTime) {
    EXPECT_LE(before, value.DateTimeValue.UTCMilliseconds());
    EXPECT_LE(value.DateTimeValue.UTCMilliseconds(), after);
  } else {
    EXPECT_EQ(value.DateTimeValue.UTCMilliseconds(), 0u);
    EXPECT_EQ(value.DateTimeValue.Bias(), 0);
  }
}

TEST_F(ActionInfoList, FreshParametersHoldTheirDefaults) {
  Zantor::TZantorDateTime before;
  before.SetNow();
  const TPlavikPlcActionInfoList list(0);
  const TPlavikPlcGenericParameterInfo generic;
  Zantor::TZantorDateTime after;
  after.SetNow();
  std::vector<int32_t> types_seen(13);
  for (const auto& action : list) {
    for (const auto& parameter : action.Parameters) {
      ExpectFresh(parameter, before.UTCMilliseconds(), after.UTCMilliseconds());
      if (parameter.Value.Type >= 0 && parameter.Value.Type < 13) ++types_seen[static_cast<size_t>(parameter.Value.Type)];
    }
  }
  for (const auto& parameter : generic.Parameters) {
    ExpectFresh(parameter, before.UTCMilliseconds(), after.UTCMilliseconds());
  }
  ExpectFresh(list.DescriptionInfo, before.UTCMilliseconds(), after.UTCMilliseconds());
  for (int32_t type : {pvtDateTime, pvtGuid, pvtResource}) EXPECT_GT(types_seen[static_cast<size_t>(type)], 0) << type;
  EXPECT_EQ(generic.Parameters.back().Value.Type, pvtDateTime);
  EXPECT_EQ(generic.Parameters.back().Value.DateTimeValue.Bias(), after.Bias());
}

TEST_F(ActionInfoList, TwoListsBuiltOneAfterTheOtherAreIndependent) {
  TPlavikPlcActionInfoList first(0);
  TPlavikPlcActionInfoList second(0);
  ASSERT_EQ(first.size(), second.size());
  TPlavikPlcActionInfo* zoom = first.FindByActionCode(1107);
  ASSERT_NE(zoom, nullptr);
  zoom->Parameters[1].Assigned = true;
  zoom->Parameters[1].Value.IntValue = 5;
  zoom->Parameters[0].Value.StringValue = u"Gate camera";
  zoom->MatchDescription = u"gate";
  first.DescriptionInfo.Names.PlainName = u"changed";
  const TPlavikPlcActionInfo* other = second.FindByActionCode(1107);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->Parameters[1].Assigned);
  EXPECT_EQ(other->Parameters[1].Value.IntValue, 0);
  EXPECT_EQ(other->Parameters[0].Value.StringValue, u"");
  EXPECT_EQ(other->MatchDescription, u"");
  EXPECT_EQ(second.DescriptionInfo.Names.PlainName, u"comment");
  TPlavikPlcActionInfoList third(0);
  EXPECT_FALSE(third.FindByActionCode(1107)->Parameters[1].Assigned) << "nothing lives in the library";
}

}  // namespace
}  // namespace PlxPLC
