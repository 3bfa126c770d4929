// The group page: the panel switch, toggling an entry's group, setting the
// group of the selection from the menu, Select all, the menu's check marks and
// enabling, and where the menu opens.
#include <gtest/gtest.h>

#include "tools/tavitext/groups_frame.h"
#include "tools/tavitext/tests/text_page_fixture.h"

using namespace tavitext;
using namespace tavitext::testing;

namespace {

class GroupPage : public TextPageTest {
 protected:
  GroupPage() { EXPECT_TRUE(Main().Click(TMainForm::kViewItems[kPageGroups])); }

  TListViewState& Groups(int side) { return Main().Form().Get<TListViewState>(TGroupsFrame::Side(side).List); }
  TMenuItemState& Item(const char* name) { return Main().Form().Get<TMenuItemState>(name); }
  bool Second(int side, int index) {
    return Document().List(TGroupsFrame::Side(side).TableKind).Entry(index).Group->SecondGroup;
  }
  std::string GroupCell(int side, int index) { return Groups(side).Item(index).SubItems.at(0); }
  void SelectInputs(const std::vector<int>& indexes) {
    Groups(0).SelectOnly(nullptr);
    for (int index : indexes) ASSERT_TRUE(Main().SelectItem("InputGroupList", index));
  }
  // The menu opens from the list, its Popup event first.
  void OpenMenu(int side) {
    EXPECT_EQ(Main().ContextPopup(TGroupsFrame::Side(side).List, 5, 5), TGroupsFrame::Side(side).Menu);
  }
};

TEST_F(GroupPage, ADoubleClickOnNothingChangesNoEntryButMarksTheSettingsModified) {
  SelectInputs({});
  ASSERT_FALSE(Document().Modified);
  ASSERT_TRUE(Main().DoubleClick("InputGroupList", -1));
  for (int index = 0; index < Groups(0).Count(); ++index) EXPECT_FALSE(Second(0, index)) << index;
  EXPECT_TRUE(Document().Modified);
  // With entries selected only the first one moves, and back again.
  SelectInputs({6, 2});
  ASSERT_TRUE(Main().DoubleClick("InputGroupList", 6));
  EXPECT_TRUE(Second(0, 2));
  EXPECT_EQ(GroupCell(0, 2), "Input group 2");
  EXPECT_FALSE(Second(0, 6));
  ASSERT_TRUE(Main().DoubleClick("InputGroupList", 2));
  EXPECT_FALSE(Second(0, 2));
  EXPECT_EQ(GroupCell(0, 2), "Input group 1");
}

TEST_F(GroupPage, TheSpaceKeyTogglesTheFirstSelectedEntry) {
  SelectInputs({4, 9});
  PressKey("InputGroupList", VirtualKey::Space, ' ');
  EXPECT_TRUE(Second(0, 4));
  EXPECT_FALSE(Second(0, 9));
  EXPECT_TRUE(Document().Modified);
}

TEST_F(GroupPage, MixedGroupsShowNoCheckMarkAndTheMenuSetsEverySelectedEntryInOneUpdate) {
  SelectInputs({4});
  PressKey("InputGroupList", VirtualKey::Space, ' ');
  // Inputs 3 and 5: one in group 1, one in group 2.
  SelectInputs({2, 4});
  OpenMenu(0);
  EXPECT_FALSE(Item("InputGroup1Item").Checked);
  EXPECT_FALSE(Item("InputGroup2Item").Checked);
  EXPECT_TRUE(Item("InputGroup1Item").Enabled);
  const int updates = Groups(0).Updates();
  ASSERT_TRUE(Main().Click("InputGroup2Item"));
  EXPECT_EQ(Groups(0).Updates(), updates + 1);
  for (int index : {2, 4}) {
    EXPECT_TRUE(Second(0, index)) << index;
    EXPECT_EQ(GroupCell(0, index), "Input group 2") << index;
  }
  EXPECT_FALSE(Second(0, 3));
  // Now they share group 2; one entry of group 1 alone checks that item.
  OpenMenu(0);
  EXPECT_FALSE(Item("InputGroup1Item").Checked);
  EXPECT_TRUE(Item("InputGroup2Item").Checked);
  SelectInputs({3});
  OpenMenu(0);
  EXPECT_TRUE(Item("InputGroup1Item").Checked);
  EXPECT_FALSE(Item("InputGroup2Item").Checked);
  // Nothing selected: the group items are disabled, the marks stay.
  SelectInputs({});
  OpenMenu(0);
  EXPECT_FALSE(Item("InputGroup1Item").Enabled);
  EXPECT_FALSE(Item("InputGroup2Item").Enabled);
  EXPECT_TRUE(Item("InputGroup1Item").Checked);
}

TEST_F(GroupPage, SelectAllSelectsEveryEntryAndIsThenDisabled) {
  SelectInputs({1});
  OpenMenu(0);
  EXPECT_TRUE(Item("InputSelectAllItem").Enabled);
  ASSERT_TRUE(Main().Click("InputSelectAllItem"));
  EXPECT_EQ(Groups(0).SelCount(), Groups(0).Count());
  OpenMenu(0);
  EXPECT_FALSE(Item("InputSelectAllItem").Enabled);
  // Select all changes no group.
  EXPECT_FALSE(Document().Modified);
}

TEST_F(GroupPage, TheOutputSideHasItsOwnPanelMenuAndTexts) {
  ASSERT_TRUE(Main().Click("ShowOutputGroups"));
  EXPECT_EQ(Main().Form().Get<TPageControlState>("GroupPanels").ActivePage, 1);
  EXPECT_EQ(Main().Form().ActiveControl, "OutputGroupList");
  Groups(1).SelectOnly(nullptr);
  for (int index : {0, 31}) ASSERT_TRUE(Main().SelectItem("OutputGroupList", index));
  OpenMenu(1);
  EXPECT_TRUE(Item("OutputGroupAItem").Checked);
  ASSERT_TRUE(Main().Click("OutputGroupBItem"));
  EXPECT_TRUE(Second(1, 31));
  EXPECT_EQ(GroupCell(1, 0), "Output group B");
  EXPECT_FALSE(Second(0, 0));
  ASSERT_TRUE(Main().Click("ShowInputGroups"));
  EXPECT_EQ(Main().Form().ActiveControl, "InputGroupList");
}

TEST_F(GroupPage, TheMenuOpensBelowTheEditButtonAndAtTenTenFromTheKeyboard) {
  SelectInputs({0, 1});
  ASSERT_TRUE(Main().Click("InputEditButton"));
  ASSERT_TRUE(Main().Form().PopupRequest.has_value());
  EXPECT_EQ(Main().Form().PopupRequest->Menu, "InputGroupMenu");
  EXPECT_EQ(Main().Form().PopupRequest->Control, "InputEditButton");
  EXPECT_EQ(Main().Form().PopupRequest->X, 0);
  EXPECT_EQ(Main().Form().PopupRequest->Y, Main().Form().Get<TButtonState>("InputEditButton").Bounds.Height);
  EXPECT_EQ(Main().Form().ActiveControl, "InputGroupList");
  // Its Popup event ran: both entries are in group 1.
  EXPECT_TRUE(Item("InputGroup1Item").Checked);
  const struct {
    int Key;
    uint32_t Shift;
  } kKeys[] = {{VirtualKey::F1 + 9, ShiftShift}, {VirtualKey::Return, ShiftNone}, {VirtualKey::F1 + 1, ShiftNone}};
  for (const auto& key : kKeys) {
    Main().Form().PopupRequest.reset();
    int code = key.Key;
    int character = 0;
    Main().Key("InputGroupList", code, character, key.Shift);
    ASSERT_TRUE(Main().Form().PopupRequest.has_value()) << key.Key;
    EXPECT_EQ(Main().Form().PopupRequest->Control, "InputGroupList");
    EXPECT_EQ(Main().Form().PopupRequest->X, 10);
    EXPECT_EQ(Main().Form().PopupRequest->Y, 10);
  }
  // Plain F10 opens nothing.
  Main().Form().PopupRequest.reset();
  PressKey("InputGroupList", VirtualKey::F1 + 9, 0);
  EXPECT_FALSE(Main().Form().PopupRequest.has_value());
}

}  // namespace
