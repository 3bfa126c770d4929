/*
 * Drives a category combo and an action list through the model that connects them, and checks
 * which categories are offered, which actions each one lists and which action is selected
 * afterwards. The fixture owns both control states and builds the model on them, while an observer
 * records update brackets and selection changes as strings. Tests fill the categories first; then
 * Show fills the list directly, while Choose goes through the category change, which also picks an
 * action. Fake catalogues are installed before the categories are filled, because their classes
 * become combo items at that moment.
 */
#include "setup/actioneditor/action_list_model.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "setup/actioneditor/action_type_lookups.h"
#include "setup/actioneditor/system_action_types.h"
#include "setup/actioneditor/tests/fake_catalogue.h"

namespace {

using TItems = std::vector<std::pair<std::string, int32_t>>;

// What the dialog sees of the list: update brackets and selection changes.
class TRecordingObserver : public IActionListObserver {
 public:
  explicit TRecordingObserver(const TActionListModel& model) : m_model(model) {}
  // The rebuilding flag is read at the moment of the call, so the recorded text tells whether the
  // bracket lies inside a rebuild of the list.
  void BeginUpdate() override { Events.push_back(m_model.Rebuilding() ? "begin (rebuilding)" : "begin"); }
  void EndUpdate() override { Events.push_back(m_model.Rebuilding() ? "end (rebuilding)" : "end"); }
  void SelectionChanged(TListItem* item) override {
    Events.push_back("selected " + (item ? item->Caption : std::string("none")));
  }
  std::vector<std::string> Events;

 private:
  const TActionListModel& m_model;
};

class ActionListModel : public testing::Test {
 protected:
  ActionListModel() : model(category, actionBox), observer(model) { model.SetObserver(&observer); }

  // Chooses the combo item at the index as the user does.
  void Choose(int index) {
    // CategoryChange works on the category that is selected when it runs, so the combo has to be
    // moved first.
    category.Select(index);
    model.CategoryChange();
  }
  // Gives -1 for an unknown caption. Show asserts on that, while Choose takes the index as it
  // comes.
  int IndexOfCategory(const std::string& caption) const {
    for (size_t i = 0; i < category.Items.size(); ++i)
      if (category.Items[i].Text == caption) return static_cast<int>(i);
    return -1;
  }
  // Fills the list without the selection step of Choose, so nothing is selected afterwards. A
  // failed ASSERT_GE returns from this helper only; the calling test goes on.
  void Show(const std::string& caption) {
    const int index = IndexOfCategory(caption);
    ASSERT_GE(index, 0) << caption;
    category.Select(index);
    model.FillActionBox();
  }
  // Pairs each caption with the type id read back from its item, so one comparison covers order,
  // text and id.
  TItems Items() const {
    TItems items;
    for (int i = 0; i < actionBox.Count(); ++i)
      items.emplace_back(actionBox.Item(i).Caption, TActionListModel::TypeIdOf(actionBox.Item(i)));
    return items;
  }
  // Gives the first item with exactly this caption, or null. The pointer refers to an item of the
  // current fill, so look it up again after a refill.
  TListItem* ItemNamed(const std::string& caption) {
    for (int i = 0; i < actionBox.Count(); ++i)
      if (actionBox.Item(i).Caption == caption) return &actionBox.Item(i);
    return nullptr;
  }
  std::string Selected() const {
    const TListItem* item = model.SelectedAction();
    return item ? item->Caption : "none";
  }

  // The declaration order matters: the model is built on the two controls and the observer on the
  // model, so each has to exist before the next one.
  TComboBoxState category{"Category"};
  TListViewState actionBox{"ActionBox"};
  TActionListModel model;
  TRecordingObserver observer;
};

TEST_F(ActionListModel, TheFixedCategoriesComeFirstInTheirOrder) {
  model.FillCategories();
  // The second value is the Object of the combo item, the number by which the list is filled, and
  // not its position: "Alarm control" stands second but carries 8.
  const std::vector<std::pair<std::string, int64_t>> expected = {
      {"All Halcyra actions", 0}, {"Alarm control", 8},      {"Database", 2},         {"Telemetry control", 3},
      {"Crossbar control", 4},    {"Digital contacts", 5},   {"Video sensor info", 9}, {"Video sensor commands", 10},
      {"System", 1},              {"Time ranges", 6},        {"QUASMERE events", 7},  {"Mirrane", 11},
      {"Plavik", 14},             {"ZRQ", 12},               {"Illuminator", 13},
  };
  ASSERT_EQ(category.Items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(category.Items[i].Text, expected[i].first) << i;
    EXPECT_EQ(category.Items[i].Object, expected[i].second) << i;
  }
  // Filling the combo selects no category; the list stays without one until the user or a test
  // chooses.
  EXPECT_EQ(category.ItemIndex, -1);
  EXPECT_EQ(category.Style, TComboStyle::DropDownList);
}

TEST_F(ActionListModel, AllHalcyraActionsListsTheSystemTypesInTheFixedOrder) {
  // Installed although no foreign action is expected: the list must stay at the 258 system types
  // even when a catalogue offers more.
  const TFakeCatalogue mirrane = MirraneFake();
  model.FillCategories();
  Show("All Halcyra actions");
  TItems expected;
  for (const TSystemActionType& t : SystemActionTypes()) expected.emplace_back(t.Name, t.Id);
  EXPECT_EQ(Items(), expected);
  ASSERT_EQ(actionBox.Count(), 258);
  // The expectation above comes from SystemActionTypes() itself, so these literals tie a few
  // positions to fixed names and ids.
  EXPECT_EQ(Items()[0], (std::pair<std::string, int32_t>{"AckAlarmByInstance", 312}));
  EXPECT_EQ(Items()[4], (std::pair<std::string, int32_t>{"ActionByName", 77}));
  EXPECT_EQ(Selected(), "none");
}

TEST_F(ActionListModel, EachGroupListsItsMembersInTheFixedOrder) {
  model.FillCategories();
  // The order within a group follows the names and not the ids: "MirraneServerConnectionFailed"
  // (452) stands before "MirraneServerDisconnected" (451).
  const std::vector<std::pair<std::string, TItems>> cases = {
      {"Mirrane",
       {{"MirraneServerConnected", 450}, {"MirraneServerConnectionFailed", 452}, {"MirraneServerDisconnected", 451}}},
      {"Plavik",
       {{"PlavikServerConnected", 455}, {"PlavikServerConnectionFailed", 457}, {"PlavikServerDisconnected", 456}}},
      {"Video sensor info",
       {{"QL30PMMode", 625}, {"QL30VMDMode", 626}, {"VSAlarmEnd", 615}, {"VSAlarmExtern", 614},
        {"VSAlarmInField", 613}, {"VSArmed", 621}, {"VSPictureDetect", 618}, {"VSPreAlarm", 617},
        {"VSRecorderEnd", 616}, {"VSSyncSignalDetect", 619}, {"VSVMDMode", 622}, {"VSVMDOutOfOrder", 620}}},
      {"Video sensor commands",
       {{"VSAllTestAlarm", 605}, {"VSAllTimerReset", 607}, {"VSChooseSavedPicture", 610},
        {"VSPictureToCommonOut", 603}, {"VSPictureToOutput", 611}, {"VSRecorderTimerReset", 612},
        {"VSSetAllArmed", 602}, {"VSSetArmed", 601}, {"VSSetDateAndTime", 608}, {"VSSetMode", 609},
        {"VSSetSensorMode", 623}, {"VSSetSensorOutput", 624}, {"VSTestAlarm", 604}, {"VSTimerReset", 606}}},
      {"Database", {{"DataBaseFailure", 5}, {"DataBaseMissing", 4}, {"DataBaseReady", 3}}},
      {"Time ranges", {{"TimeRangeEnded", 301}, {"TimeRangeStarted", 300}}},
  };
  for (const auto& [caption, items] : cases) {
    Show(caption);
    EXPECT_EQ(Items(), items) << caption;
  }
  // The larger groups are checked by size. These eight add up to 221 and the six groups above to
  // 37, together the 258 of the whole list, so an action that moves to another group changes two
  // sizes.
  const std::vector<std::pair<std::string, int>> sizes = {
      {"Alarm control", 28}, {"Telemetry control", 70}, {"Crossbar control", 14}, {"Digital contacts", 5},
      {"System", 48},        {"QUASMERE events", 9},    {"ZRQ", 31},              {"Illuminator", 16},
  };
  for (const auto& [caption, size] : sizes) {
    Show(caption);
    EXPECT_EQ(actionBox.Count(), size) << caption;
    // The size alone would not notice two actions swapped between groups, so each listed id must
    // also look up to the Object of the selected category.
    for (int i = 0; i < actionBox.Count(); ++i)
      EXPECT_EQ(ActionTypeCategory(TActionListModel::TypeIdOf(actionBox.Item(i))),
                category.Items[static_cast<size_t>(category.ItemIndex)].Object);
  }
}

TEST_F(ActionListModel, ForeignClassesFollowTheFixedItems) {
  // The fake registers itself in its constructor. Returned by value it is built directly in this
  // variable, so the registered object is the one that lives until the end of the test.
  const TFakeCatalogue mirrane = MirraneFake();
  const TFakeCatalogue plavik(8192, {{7, u"\u00dcberwachung"}, {2, u"Leer"}}, {{7, 12, u"Zone scharf"}});
  model.FillCategories();
  // 15 fixed items, then two Mirrane classes and two Plavik classes. An Object is the base plus
  // the class code, such as 4096 + 3 = 4099 or 8192 + 7 = 8199.
  ASSERT_EQ(category.Items.size(), 19u);
  EXPECT_EQ(category.Items[15].Text, "MRV: Camera control");
  EXPECT_EQ(category.Items[15].Object, 4099);
  EXPECT_EQ(category.Items[16].Text, "MRV: Events");
  EXPECT_EQ(category.Items[16].Object, 4102);
  // The literal is split because a hex escape swallows all hex digits that follow, and the "b" and
  // "e" of the next letters are hex digits.
  EXPECT_EQ(category.Items[17].Text, "Plavik: \xc3\x9c"
                                     "berwachung");
  EXPECT_EQ(category.Items[17].Object, 8199);
  // Classes keep the order of their catalogue: code 2 comes after code 7 here.
  EXPECT_EQ(category.Items[18].Text, "Plavik: Leer");
  EXPECT_EQ(category.Items[18].Object, 8194);

  Show("MRV: Camera control");
  EXPECT_EQ(Items(), (TItems{{"Viewer connect live", 4121}}));
  Show("MRV: Events");
  EXPECT_EQ(Items(), (TItems{{"Event started", 4155}}));
  Show("Plavik: \xc3\x9c"
       "berwachung");
  EXPECT_EQ(Items(), (TItems{{"Zone scharf", 8204}}));
  // A class without actions is still offered as a category and gives an empty list.
  Show("Plavik: Leer");
  EXPECT_EQ(Items(), TItems{});
}

TEST_F(ActionListModel, OnlyTheMirraneCatalogueGivesSeventeenItems) {
  const TFakeCatalogue mirrane = MirraneFake();
  model.FillCategories();
  // 15 fixed items and the two Mirrane classes; the Plavik slot adds nothing while no catalogue is
  // installed there.
  ASSERT_EQ(category.Items.size(), 17u);
  EXPECT_EQ(category.Items[15].Text, "MRV: Camera control");
  EXPECT_EQ(category.Items[15].Object, 4099);
}

TEST_F(ActionListModel, ForeignActionsKeepTheirCatalogueOrderAndOnlyTheirClass) {
  // "Zoom" before "Aim" is neither name order nor code order. "Other" belongs to class 4 but has
  // the action code 3, so it would slip into "Camera control" if codes were mixed up with class
  // codes.
  const TFakeCatalogue mirrane(4096, {{3, u"Camera control"}, {6, u"Events"}},
                               {{3, 30, u"Zoom"}, {6, 59, u"Event started"}, {3, 25, u"Aim"}, {4, 3, u"Other"}});
  model.FillCategories();
  Show("MRV: Camera control");
  EXPECT_EQ(Items(), (TItems{{"Zoom", 4126}, {"Aim", 4121}}));
}

TEST_F(ActionListModel, ChangingTheCategoryKeepsTheActionOfTheSameCaption) {
  model.FillCategories();
  Show("All Halcyra actions");
  model.SelectAction(ItemNamed("StartAlarm"));
  // Drops the events of the preparation, so that the comparison below sees only those of the
  // category change.
  observer.Events.clear();

  Choose(IndexOfCategory("Alarm control"));
  EXPECT_EQ(Selected(), "StartAlarm");
  const TListItem* selected = model.SelectedAction();
  EXPECT_TRUE(selected->Focused);
  EXPECT_EQ(TActionListModel::TypeIdOf(*selected), 310);
  // The scroll request names the selected item itself, so an action far down in the new list is
  // brought into view.
  EXPECT_EQ(actionBox.ScrollRequest(), selected);
  EXPECT_EQ(actionBox.ScrollHow(), TScrollTo::PartlyVisibleIsEnough);
  // The selection is reported once, after the update has ended. The loss of the old selection
  // during the rebuild is not reported.
  EXPECT_EQ(observer.Events,
            (std::vector<std::string>{"begin (rebuilding)", "end (rebuilding)", "selected StartAlarm"}));

  // "Database" has no "StartAlarm", so the first item is selected instead.
  Choose(IndexOfCategory("Database"));
  EXPECT_EQ(Selected(), "DataBaseFailure");
  EXPECT_EQ(actionBox.Item(0).Caption, "DataBaseFailure");
  EXPECT_EQ(actionBox.SelCount(), 1);
}

TEST_F(ActionListModel, TheRememberedCaptionMatchesWithoutCaseButWhole) {
  model.FillCategories();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"startalarm", "StartAlarm"},
      {"STARTALARM", "StartAlarm"},
      {"StartAlar", "AckAlarmByInstance"},
      {"StartAlarm ", "AckAlarmByInstance"},
  };
  // Each round starts with a refill, which also restores the caption changed in the round before.
  for (const auto& [remembered, expected] : cases) {
    Show("All Halcyra actions");
    TListItem* item = ItemNamed("StartAlarm");
    model.SelectAction(item);
    // The caption is changed after the selection, so the text that counts is the one the item has
    // when the category changes. A shortened name or a trailing space is no match and leads to the
    // first item of the group.
    item->Caption = remembered;
    Choose(IndexOfCategory("Alarm control"));
    EXPECT_EQ(Selected(), expected) << remembered;
  }
}

TEST_F(ActionListModel, ForeignCaptionsMatchByTheirUnicodeCase) {
  // The matching caption is the second action of its class. A failed match would fall back to the
  // first item, so the two outcomes differ.
  const TFakeCatalogue plavik(8192, {{7, u"Zonen"}, {8, u"Melder"}},
                              {{7, 1, u"\u00dcberwachung"}, {8, 2, u"Ausl\u00f6sen"}, {8, 3, u"\u00dcBERWACHUNG"}});
  model.FillCategories();
  Show("Plavik: Zonen");
  model.SelectAction(&actionBox.Item(0));
  Choose(IndexOfCategory("Plavik: Melder"));
  EXPECT_EQ(Selected(), "\xc3\x9c"
                        "BERWACHUNG");
  EXPECT_EQ(TActionListModel::TypeIdOf(*model.SelectedAction()), 8195);
}

TEST_F(ActionListModel, NothingSelectedBeforeSelectsTheFirstItem) {
  model.FillCategories();
  Show("System");
  ASSERT_EQ(Selected(), "none");
  // With no remembered caption the choice falls to the first item, just as with a caption that is
  // not found.
  Choose(IndexOfCategory("Crossbar control"));
  EXPECT_EQ(Selected(), "ClearAlarmFlagVideoInput");
}

TEST_F(ActionListModel, AnEmptyListLeavesNothingSelected) {
  // Class 9 has no actions, so even the fallback to the first item finds nothing to select.
  const TFakeCatalogue mirrane(4096, {{3, u"Camera control"}, {9, u"Unused"}}, {{3, 25, u"Viewer connect live"}});
  model.FillCategories();
  Show("MRV: Camera control");
  model.SelectAction(&actionBox.Item(0));
  observer.Events.clear();
  Choose(IndexOfCategory("MRV: Unused"));
  EXPECT_EQ(actionBox.Count(), 0);
  EXPECT_EQ(Selected(), "none");
  EXPECT_EQ(actionBox.ScrollRequest(), nullptr);
  // Only the brackets arrive, without "selected none". A dialog that shows the selected action has
  // to ask the model for it after such a rebuild.
  EXPECT_EQ(observer.Events, (std::vector<std::string>{"begin (rebuilding)", "end (rebuilding)"}));
}

TEST_F(ActionListModel, RefillingHidesTheLostSelectionFromTheDialog) {
  model.FillCategories();
  Show("Alarm control");
  model.SelectAction(ItemNamed("StartAlarm"));
  EXPECT_EQ(observer.Events.back(), "selected StartAlarm");
  observer.Events.clear();

  // Refilling the same category drops the selection. Only Choose looks for the old caption again.
  model.FillActionBox();
  EXPECT_EQ(observer.Events, (std::vector<std::string>{"begin (rebuilding)", "end (rebuilding)"}));
  // Both the model's flag and the list's update state must be back to idle, or later selection
  // changes would still count as part of a rebuild.
  EXPECT_FALSE(model.Rebuilding());
  EXPECT_FALSE(actionBox.InUpdate());
  EXPECT_EQ(Selected(), "none");
  EXPECT_EQ(actionBox.Count(), 28);
}

TEST_F(ActionListModel, TheListIsAPlainColumnThatNeitherSortsNorEdits) {
  // No test step comes before this: the settings hold as soon as the fixture is built. A list that
  // sorted by itself would break the fixed order the other tests expect.
  ASSERT_EQ(actionBox.Columns.size(), 1u);
  EXPECT_EQ(actionBox.Columns[0].Caption, "Action");
  EXPECT_EQ(actionBox.Columns[0].Width, 170);
  EXPECT_FALSE(actionBox.ShowColumnHeaders);
  EXPECT_TRUE(actionBox.ReadOnly);
  EXPECT_FALSE(actionBox.MultiSelect);
}

TEST_F(ActionListModel, NoSelectedCategoryGivesAnEmptyList) {
  model.FillCategories();
  // The item index is still -1 here. The fill must cope with that, leave the list empty and still
  // end its rebuild.
  model.FillActionBox();
  EXPECT_EQ(actionBox.Count(), 0);
  EXPECT_FALSE(model.Rebuilding());
}

}  // namespace
