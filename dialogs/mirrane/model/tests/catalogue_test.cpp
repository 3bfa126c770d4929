// The catalogue built from the action library (the stand-in): classes,
// actions with their parameters and the comment's names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/mirrane/model/action_class_info.h"
#include "dialogs/mirrane/model/action_info.h"
#include "dialogs/mirrane/model/enum_values_info.h"

namespace {

using MrvPLC::TPlcActionClassInfoList;
using MrvPLC::TPlcActionInfo;
using MrvPLC::TPlcActionInfoList;

std::vector<TMrvActionPlainInfo> LibraryActions() {
  std::vector<TMrvActionPlainInfo> records(static_cast<size_t>(MrvAct_GetNumberOfActions()));
  records.resize(static_cast<size_t>(MrvAct_EnumerateActions(records.data(), static_cast<uint32_t>(records.size()))));
  return records;
}

// Sets the action count that the library reports, and restores it.
class ReportedActions {
 public:
  explicit ReportedActions(int32_t count) { MrvActTest_SetNumberOfActions(count); }
  ~ReportedActions() { MrvActTest_SetNumberOfActions(-1); }
};

TEST(ActionClassList, HoldsTheLibrarysClassesInItsOrderWithTheirTexts) {
  const TPlcActionClassInfoList list;
  std::vector<int32_t> numbers;
  for (const auto& info : list.classes) numbers.push_back(info.number);
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 9}));
  EXPECT_EQ(list.classes[2].names.name, u"CameraControl");
  EXPECT_EQ(list.classes[2].names.displayName, u"Camera control");
  EXPECT_EQ(list.classes[2].names.description, u"Viewers and the heads of cameras.");
}

TEST(ActionInfoList, HoldsEveryActionInTheLibrarysOrder) {
  const TPlcActionInfoList list;
  const std::vector<TMrvActionPlainInfo> records = LibraryActions();
  ASSERT_EQ(list.actions.size(), static_cast<size_t>(MrvAct_GetNumberOfActions()));
  ASSERT_EQ(list.actions.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const TPlcActionInfo& action = list.actions[i];
    EXPECT_EQ(action.code, records[i].ActionCode) << i;
    EXPECT_EQ(action.classNumber, records[i].ClassCode) << i;
    EXPECT_EQ(action.names.displayName, std::u16string(records[i].DisplayNameW)) << i;
    EXPECT_EQ(action.parameters.size(), static_cast<size_t>(MrvAct_GetNumberOfActionParameters(action.code))) << i;
    EXPECT_TRUE(action.comment.empty());
  }
}

TEST(ActionInfoList, UsesOnlyTheRecordsTheEnumerationFilled) {
  {
    const ReportedActions fewer(3);
    const TPlcActionInfoList list;
    ASSERT_EQ(list.actions.size(), 3u);
    EXPECT_EQ(list.actions[0].code, LibraryActions()[0].ActionCode);
  }
  const size_t all = LibraryActions().size();
  const ReportedActions more(static_cast<int32_t>(all) + 50);
  EXPECT_EQ(TPlcActionInfoList().actions.size(), all) << "the zeroed records beyond the count filled are not used";
}

TEST(ActionInfoList, AllTypesHasOneParameterOfEveryTypeNotSetWithItsDefaults) {
  Zantor::TZantorDateTime before;
  before.SetNow();
  const TPlcActionInfoList list;
  Zantor::TZantorDateTime after;
  after.SetNow();

  const TPlcActionInfo* action = list.FindByCode(900);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->classNumber, 9);
  EXPECT_EQ(action->names.name, u"AllTypes");
  std::vector<int32_t> types;
  for (const auto& parameter : action->parameters) {
    types.push_back(parameter.value.type);
    EXPECT_FALSE(parameter.set) << parameter.value.type;
    EXPECT_EQ(parameter.value.int32Value, 0);
    EXPECT_EQ(parameter.value.int64Value, 0);
    EXPECT_EQ(parameter.value.doubleValue, 0);
    EXPECT_TRUE(parameter.value.ansiText.empty());
    EXPECT_TRUE(parameter.value.wideText.empty());
    EXPECT_FALSE(parameter.value.boolValue);
    EXPECT_EQ(parameter.value.enumValue, 0);
    EXPECT_EQ(parameter.value.guid, Zantor::Guid()) << parameter.value.type;
  }
  EXPECT_EQ(types, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 19, 100, 101, 102}));
  EXPECT_EQ(action->parameters[4].names.name, u"WideStringValue");
  EXPECT_EQ(action->parameters[4].names.displayName, u"Wide string");
  EXPECT_EQ(action->parameters[4].names.description, u"A UTF-16 text.");

  const Zantor::TZantorDateTime& moment = action->parameters[2].value.dateTime;
  EXPECT_GE(moment.UTCMilliseconds(), before.UTCMilliseconds());
  EXPECT_LE(moment.UTCMilliseconds(), after.UTCMilliseconds());
  EXPECT_EQ(moment.Bias(), after.Bias()) << "the local zone's bias";
}

TEST(ActionInfoList, TheCommentsNamesComeFromTheLibrarysDescriptionRecord) {
  const TPlcActionInfoList list;
  EXPECT_FALSE(list.descriptionInfo.set);
  EXPECT_EQ(list.descriptionInfo.value.type, 4);
  EXPECT_EQ(list.descriptionInfo.names.name, u"Comment");
  EXPECT_EQ(list.descriptionInfo.names.displayName, u"Comment");
  EXPECT_EQ(list.descriptionInfo.names.description, u"The description of the match template.");
}

TEST(ActionInfoList, FindsTheFirstEntryOfACodeAndNoneForOthers) {
  TPlcActionInfoList list;
  EXPECT_EQ(list.FindByCode(2147483647), nullptr);
  EXPECT_EQ(list.FindByCode(4711), nullptr);
  TPlcActionInfo copy = *list.FindByCode(25);
  copy.names.name = u"Second";
  list.actions.push_back(copy);
  EXPECT_EQ(list.FindByCode(25)->names.name, u"ViewerConnectLive");
  EXPECT_EQ(list.LoadFromMatchAction(nullptr), nullptr);
}

TEST(ActionInfoList, AnActionWithoutParametersHasAnEmptyList) {
  const TPlcActionInfoList list;
  const TPlcActionInfo* lost = list.FindByCode(7);
  ASSERT_NE(lost, nullptr);
  EXPECT_TRUE(lost->parameters.empty());
}

}  // namespace
