// The action filter lists of the three products: their items from the message
// model and the two catalogue libraries, the select buttons, the check marks
// in the registry and their effect on the log.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "compat/outside/MrvActions/mrv_actions.h"
#include "messages/action_registry.h"
#include "notification_support.h"
#include "platform/actions/include/plx_actions.h"
#include "tools/testclient/action_filter_lists.h"

namespace testclient_test {
namespace {

// A catalogue source of the test's own: two actions of one name.
class TTwinCatalogues : public IActionCatalogues {
 public:
  std::vector<TCatalogueAction> RecordingProductActions() override { return {{"Twin", 1}, {"Twin", 2}, {"Solo", 3}}; }
  std::vector<TCatalogueAction> PlatformActions() override { return {}; }
};

class FilterListTest : public NotificationTest {
 protected:
  TListViewState& List(const char* name) { return Form().Get<TListViewState>(name); }
  TActionFilterLists& Lists() { return window_->FilterLists(); }
  // The items' captions, codes and marks.
  static std::vector<std::tuple<std::string, intptr_t, bool>> Items(const TListViewState& list) {
    std::vector<std::tuple<std::string, intptr_t, bool>> items;
    for (int i = 0; i < list.Count(); ++i)
      items.emplace_back(list.Item(i).Caption, reinterpret_cast<intptr_t>(list.Item(i).Data), list.Item(i).Checked);
    return items;
  }
};

TEST_F(FilterListTest, TheListsHoldEveryNamedSystemTypeAndTheCataloguesActionsChecked) {
  std::set<intptr_t> expected;
  for (int32_t id = 1; id <= 999; ++id)
    if (const auto* type = TaviAPI_Namespace::FindActionType(id); type && type->Name && type->Name[1] != '-')
      expected.insert(id);
  const TListViewState& system = List("LvFilterHalcyra");
  std::set<intptr_t> listed;
  for (const auto& [caption, id, checked] : Items(system)) {
    listed.insert(id);
    EXPECT_TRUE(checked) << caption;
    EXPECT_EQ(caption, ActionNameOfType(static_cast<int32_t>(id)));
  }
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(system.Count(), static_cast<int>(expected.size()));
  EXPECT_TRUE(system.CheckBoxes);
  ASSERT_EQ(system.Columns.size(), 1u);
  EXPECT_EQ(system.Columns[0].Caption, "Action");
  EXPECT_EQ(system.Columns[0].Width, 550);
  for (const char* name : {"LvFilterHalcyra", "LvFilterMirrane", "LvFilterPlavik"}) {
    const TListViewState& list = List(name);
    for (int i = 1; i < list.Count(); ++i) EXPECT_LE(list.Item(i - 1).Caption, list.Item(i).Caption) << name;
  }

  ASSERT_EQ(List("LvFilterMirrane").Count(), MrvAct_GetNumberOfActions());
  ASSERT_EQ(List("LvFilterPlavik").Count(), PlxAct_GetNumberOfActions());
  TPlxActionPlainInfo record{};
  const TListItem& plavik = List("LvFilterPlavik").Item(0);
  ASSERT_TRUE(PlxAct_GetActionInfo(&record, static_cast<int32_t>(reinterpret_cast<intptr_t>(plavik.Data))));
  EXPECT_EQ(plavik.Caption, record.NameA);
  EXPECT_TRUE(plavik.Checked);
}

struct TNameCase {
  int32_t Id;
  const char* Name;
};

void PrintTo(const TNameCase& c, std::ostream* out) { *out << c.Id << " " << c.Name; }

class ActionNames : public ::testing::TestWithParam<TNameCase> {};

TEST_P(ActionNames, OfTheGeneratedTypesAndTheForeignRanges) {
  EXPECT_EQ(ActionNameOfType(GetParam().Id), GetParam().Name);
}

INSTANTIATE_TEST_SUITE_P(, ActionNames,
                         ::testing::Values(TNameCase{100, "CrossSwitch"}, TNameCase{401, "CustomAction"},
                                           TNameCase{0, "-UnknownAction-"}, TNameCase{998, "-UnknownAction-"},
                                           TNameCase{4095, "-UnknownAction-"}, TNameCase{4096, "MrvAction"},
                                           TNameCase{8191, "MrvAction"}, TNameCase{8192, "PlavikAction"},
                                           TNameCase{100000, "PlavikAction"}),
                         [](const auto& info) { return "Type" + std::to_string(info.param.Id); });

TEST_F(FilterListTest, UnselectAllSilencesTheLogButNotThePanels) {
  window_->Click("BtnHalcyraUnselectAll");
  for (const auto& item : Items(List("LvFilterHalcyra"))) EXPECT_FALSE(std::get<2>(item));
  EXPECT_TRUE(std::get<2>(Items(List("LvFilterMirrane")).front()));
  const size_t before = Lines().size();
  Receive("CrossSwitch(3,6,0)");
  EXPECT_EQ(Lines().size(), before);
  EXPECT_EQ(targets_.Calls, (Texts{"ShowCrossSwitch(3,6,false)", "RecordReceivedAction(CrossSwitch)"}));
  window_->Click("BtnHalcyraSelectAll");
  Receive("CrossSwitch(3,7,0)");
  EXPECT_EQ(Lines().back(), Received(TextForm("CrossSwitch(3,7,0)")));
}

TEST_F(FilterListTest, StoredMarksComeBackAndItemsWithoutAValueStayChecked) {
  const std::string path = std::string(kCurrentKey) + "\\FilterHalcyra";
  ASSERT_EQ(Key(path).WriteDword("crossswitch", 0), compat::RegistryStatus::kOk);  // names compare without case
  ASSERT_EQ(Key(path).WriteString("ClearVideoOutput", "0"), compat::RegistryStatus::kOk);  // not a boolean
  Lists().LoadAllFilterChecks();
  auto checked = [&](const char* caption) {
    for (const auto& [name, id, on] : Items(List("LvFilterHalcyra")))
      if (name == caption) return on;
    ADD_FAILURE() << caption;
    return false;
  };
  EXPECT_FALSE(checked("CrossSwitch"));
  EXPECT_TRUE(checked("ClearVideoOutput"));
  EXPECT_TRUE(checked("CustomAction"));

  // A save writes every mark; the next window loads them.
  window_->Click("BtnPlavikUnselectAll");
  Lists().SaveAllFilterChecks();
  uint32_t value = 1;
  ASSERT_EQ(Key(path).ReadDword("CustomAction", &value), compat::RegistryStatus::kOk);
  EXPECT_EQ(value, 1u);
  auto next = Window();
  next->FilterLists().LoadAllFilterChecks();
  const auto& plavik = next->Form().Get<TListViewState>("LvFilterPlavik");
  ASSERT_GT(plavik.Count(), 0);
  EXPECT_FALSE(plavik.Item(plavik.Count() - 1).Checked);
  EXPECT_TRUE(next->Form().Get<TListViewState>("LvFilterMirrane").Item(0).Checked);
}

TEST_F(FilterListTest, ItemsOfOneCaptionShareOneStoredValue) {
  TTwinCatalogues twins;
  TListViewState& list = List("LvFilterMirrane");
  list.Clear();
  List("LvFilterHalcyra").Clear();
  List("LvFilterPlavik").Clear();
  Lists().FillActionFilterLists(&twins);
  ASSERT_EQ(Items(list), (std::vector<std::tuple<std::string, intptr_t, bool>>{
                             {"Solo", 3, true}, {"Twin", 1, true}, {"Twin", 2, true}}));
  const std::string path = std::string(kCurrentKey) + "\\FilterMirrane";
  ASSERT_EQ(Key(path).WriteDword("Twin", 0), compat::RegistryStatus::kOk);
  Lists().LoadFilterChecks(list, "\\FilterMirrane");
  EXPECT_EQ(Items(list), (std::vector<std::tuple<std::string, intptr_t, bool>>{
                             {"Solo", 3, true}, {"Twin", 1, false}, {"Twin", 2, false}}));
  list.Item(1).Checked = true;
  list.Item(2).Checked = true;
  Lists().SaveFilterChecks(list, "\\FilterMirrane");
  EXPECT_EQ(Values(path), "Twin=4:1\nSolo=4:1\n");
}

}  // namespace
}  // namespace testclient_test
