// The remote monitor group dialog over a setup of three interfaces: the rows,
// the browser's filter, sorting, removal and every check of OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/list_view_state.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/routing/monitor_group_dialog.h"
#include "setup/routing/monitor_group_outputs.h"
#include "setup/routing/tests/routing_test_setup.h"
#include "setupmodel/video_resource.h"

namespace {

using TScript = std::function<void(TFormPresenter&)>;

// The rows of a list: columns joined by " | ".
std::vector<int32_t> Outputs(const CVR_MonitorGroup& group) {
  // Keeps the stored order, so a comparison with the result also checks which output comes first.
  std::vector<int32_t> out;
  for (int32_t i = 0; i < group.VideoOutputs.Count(); ++i) out.push_back(group.VideoOutputs.GetAt(i));
  return out;
}

// Selects the browser's rows of these global IDs and takes them; none: Cancel.
TScript Take(std::vector<std::string> ids) {
  // The IDs are captured by value because the script runs after this function has returned.
  return [ids](TFormPresenter& browser) {
    if (ids.empty()) {
      browser.Click("BT_Cancel");
      return;
    }
    // An ID that the browser does not list is passed over silently, and OK is still clicked.
    auto& list = browser.Form().Get<TListViewState>("ListView");
    for (int i = 0; i < list.Count(); ++i)
      for (const std::string& id : ids)
        if (list.Item(i).Caption == id) browser.SelectItem("ListView", i);
    browser.Click("BT_Ok");
  };
}

class MonitorGroupDialog : public ::testing::Test, public routing_test::TRoutingTestSetup {
 protected:
  // Runs the dialog over the slot with the script.
  int Edit(CVR_MonitorGroup*& slot, TScript script) {
    // The script is queued before the dialog opens, since the edit call below returns only with
    // the dialog's result. A null slot stands for a new group and is set when OK succeeds.
    m_dialogs.ExpectModal("TVR_DlgMonitorGroup", std::move(script));
    return EditMonitorGroup(nullptr, slot, Groups(), Model().VideoOutputs());
  }
  // The browser's rows as the user sees them, then the rows taken.
  void ExpectBrowser(std::vector<std::string> offered, std::vector<std::string> taken) {
    // Captures copies, as the browser opens later, from inside the dialog's own script. The
    // offered IDs are compared in row order before any row is taken.
    m_dialogs.ExpectModal("TDlgBrowseList", [=](TFormPresenter& browser) {
      EXPECT_EQ(browser.Form().Caption, "Video outputs ");
      std::vector<std::string> ids;
      auto& list = browser.Form().Get<TListViewState>("ListView");
      for (int i = 0; i < list.Count(); ++i) ids.push_back(list.Item(i).Caption);
      EXPECT_EQ(ids, offered);
      Take(taken)(browser);
    });
  }
  void ExpectError(const std::string& text) { m_dialogs.ExpectMessage("TaviSet", text, 1); }

  TScriptedDialogServices m_dialogs;
};

// Output 5 is offered although "Other" lists it: the browser filters by the dialog's rows and
// their interface, and use by another group is a matter for OK.
TEST_F(MonitorGroupDialog, NewGroupTakesOutputsOfTheFirstInterfaceOnlyAndGetsTheNextId) {
  AddGroup(4, "Other", {5});
  CVR_MonitorGroup* slot = nullptr;
  const int result = Edit(slot, [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "Remote monitor group");
    EXPECT_EQ(form.Form().ClientWidth, 390);
    EXPECT_EQ(form.Form().ClientHeight, 277);
    EXPECT_FALSE(form.Form().Get<TEditState>("E_Name").ReadOnly);
    EXPECT_FALSE(form.Form().Get<TButtonState>("Button_Remove").Enabled);
    ExpectBrowser({"1", "2", "3", "4", "5", "6"}, {"3"});
    // With no rows yet there is no interface to keep to, so all six outputs were on offer; taking
    // 3 ties the group to its interface.
    EXPECT_TRUE(form.Execute("Action_Add"));
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"3 | Mon 3 | X"}));
    // Only the rest of interface B now.
    ExpectBrowser({"4"}, {"4"});
    EXPECT_TRUE(form.Click("Button_Add"));
    EXPECT_EQ(form.Form().ActiveControl, "ListView");
    form.Type("E_Name", "Wall");
    form.Type("E_Description", "Control room");
    form.Click("BT_Ok");
  });
  EXPECT_EQ(result, ModalResult::Ok);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(Groups().FindByName("Wall"), slot);
  // The only other group has ID 4, so the new one gets 5.
  EXPECT_EQ(slot->ID, 5);
  EXPECT_EQ(slot->Description, "Control room");
  EXPECT_EQ(Outputs(*slot), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// An existing group may already span interfaces. No single interface can then limit the choice, so
// of outputs 1 to 6 the browser leaves out just the listed 1, 3 and 5.
TEST_F(MonitorGroupDialog, BrowserOffersEveryUnlistedOutputWhenTheFirstTwoExistingLieApart) {
  // 12 no longer exists and is skipped; 3 (B) and 5 (C) decide.
  CVR_MonitorGroup* group = AddGroup(1, "Mixed", {12, 3, 5, 1});
  CVR_MonitorGroup* slot = group;
  Edit(slot, [&](TFormPresenter& form) {
    TResFilter_VRMonitorGroup filter(Model().VideoOutputs(), form.Form().Get<TListViewState>("ListView"));
    EXPECT_EQ(filter.InterfaceValue(), 0);
    ExpectBrowser({"2", "4", "6"}, {});
    form.Execute("Action_Add");
    form.Click("BT_Cancel");
  });
  // Cancel leaves the group as it was, including the ID 12 that has no output behind it.
  EXPECT_EQ(Outputs(*group), (std::vector<int32_t>{12, 3, 5, 1}));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// An interface value of 0 means no restriction, so output 5 passes on an empty list.
TEST_F(MonitorGroupDialog, FilterAcceptsOnlyUnlistedOutputsOfTheInterface) {
  TListViewState list("ListView");
  TResFilter_VRMonitorGroup none(Model().VideoOutputs(), list);
  EXPECT_EQ(none.InterfaceValue(), 0);
  EXPECT_TRUE(none.Accept(*Model().VideoOutputs().Find(5)));
  // An input is no output.
  EXPECT_FALSE(none.Accept(*Model().VideoInputs().Find(7)));

  TListItem& row = list.Add();
  row.Caption = "3";
  // The filter reads the output from the row's data, so a row without data, like the one added
  // next, has no say in the interface.
  row.Data = OutputRowData(3);
  list.Add().Caption = "no data";
  TResFilter_VRMonitorGroup onB(Model().VideoOutputs(), list);
  EXPECT_EQ(onB.InterfaceValue(), 101);
  EXPECT_FALSE(onB.Accept(*Model().VideoOutputs().Find(3)));
  // Output 4 shares interface 101 with the listed 3; 3 itself is refused as already listed and 1
  // as lying on another interface.
  EXPECT_TRUE(onB.Accept(*Model().VideoOutputs().Find(4)));
  EXPECT_FALSE(onB.Accept(*Model().VideoOutputs().Find(1)));
}

TEST_F(MonitorGroupDialog, ExistingGroupKeepsItsIdAndNameAndShowsAMissingOutputWithoutName) {
  CVR_MonitorGroup* group = AddGroup(7, "G7", {3, 12});
  group->Description = "Lobby";
  // A disabled output keeps its name and loses only the X in the last column, whereas the missing
  // 12 has neither.
  Model().VideoOutputs().Find(3)->SetEnabled(false);
  // Both flags are set by hand so that the end of the test can show OK clearing them.
  group->Valid = true;
  group->Active = true;
  CVR_MonitorGroup* slot = group;
  const int result = Edit(slot, [&](TFormPresenter& form) {
    auto& name = form.Form().Get<TEditState>("E_Name");
    EXPECT_EQ(name.Text, "G7");
    EXPECT_TRUE(name.ReadOnly);
    EXPECT_EQ(form.Form().Get<TEditState>("E_Description").Text, "Lobby");
    EXPECT_EQ(ListRows(form), (std::vector<std::string>{"3 | Mon 3 | ", "12 |  | "}));
    // A missing output is accepted while the dialog is open and refused only by OK, which leaves
    // the form showing and moves the focus to the list.
    ExpectError("Video output 12 does not exist!");
    form.Click("BT_Ok");
    EXPECT_TRUE(form.IsShowing());
    EXPECT_EQ(form.Form().ActiveControl, "ListView");
    // Without the missing output it goes through.
    form.SelectItem("ListView", 1);
    m_dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove 12?", ModalResult::Yes);
    EXPECT_TRUE(form.Execute("Action_Remove"));
    form.Form().Get<TEditState>("E_Description").Text = "Hall";
    form.Click("BT_Ok");
  });
  EXPECT_EQ(result, ModalResult::Ok);
  // An existing group is edited in place: same object, same ID, no second entry in the collection.
  EXPECT_EQ(slot, group);
  EXPECT_EQ(Groups().Count(), 1);
  EXPECT_EQ(group->ID, 7);
  EXPECT_EQ(group->Name, "G7");
  EXPECT_EQ(group->Description, "Hall");
  // Saving drops the old flags without working out new ones; they stay false until the routing
  // state is updated again.
  EXPECT_FALSE(group->Valid);
  EXPECT_FALSE(group->Active);
  EXPECT_EQ(Outputs(*group), (std::vector<int32_t>{3}));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// OK stores the outputs in the order of the rows, so sorting the list changes the group itself and
// not just its display.
TEST_F(MonitorGroupDialog, SortingByNameBeforeOkMakesTheFirstNameTheGroupsFirstOutput) {
  CVR_MonitorGroup* group = AddGroup(1, "G", {4, 3});
  CVR_MonitorGroup* slot = group;
  Edit(slot, [&](TFormPresenter& form) {
    // This gives 4, 3, the order the group was created with, so only the second click can prove
    // that the displayed order is saved.
    form.ColumnClick("ListView", 1);  // descending
    EXPECT_EQ(ListRows(form)[0], "4 | Mon 4 | X");
    form.ColumnClick("ListView", 1);  // ascending
    EXPECT_EQ(ListRows(form)[0], "3 | Mon 3 | X");
    form.Click("BT_Ok");
  });
  EXPECT_EQ(Outputs(*group), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(MonitorGroupDialog, ColumnsCompareIdsAsNumbersNamesWithoutCaseAndTheRestAsEqual) {
  CVR_MonitorGroup* slot = nullptr;
  Edit(slot, [&](TFormPresenter& form) {
    auto& dialog = static_cast<TVR_DlgMonitorGroup&>(form);
    // A null output gives a row with an ID but an empty name, as for an output that no longer
    // exists.
    dialog.AddOutputRow(12, nullptr);
    dialog.AddOutputRow(3, Model().VideoOutputs().Find(3));
    CQX_ListView_VRMG_VOs adapter(form, "ListView", "", "");
    auto& list = form.Form().Get<TListViewState>("ListView");
    TListItem& twelve = list.Item(0);
    TListItem& three = list.Item(1);
    EXPECT_GT(adapter.CompareItems(&twelve, &three, 0), 0);  // "12" sorts before "3" as text
    // A row outside the list will do, since the comparison works on the two items it is handed.
    TListItem lower;
    lower.Data = OutputRowData(5);
    lower.SubItems = {"mon 3", ""};
    EXPECT_EQ(adapter.CompareItems(&lower, &three, 1), 0);
    EXPECT_LT(adapter.CompareItems(&twelve, &three, 1), 0);  // the empty name first
    // The rows differ in this column, one with an X and one without, yet count as equal, so
    // sorting by it has nothing to order by.
    EXPECT_EQ(adapter.CompareItems(&twelve, &three, 2), 0);
    // Without data there is no ID to compare, and the result is equal rather than a failure.
    TListItem noData;
    EXPECT_EQ(adapter.CompareItems(&noData, &three, 0), 0);
    form.Click("BT_Cancel");
  });
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// The order is empty name, duplicate name, no outputs, differing interfaces, output in use. Each
// step below mends just the fault reported before it, so the next check is reached.
TEST_F(MonitorGroupDialog, OkRefusesInTheOrderOfItsChecks) {
  CVR_MonitorGroup* g1 = AddGroup(1, "G1", {3});
  // Only a valid group reserves its outputs; without this pass G1 would not block output 3 at the
  // end.
  Groups().UpdateValidity();
  ASSERT_TRUE(g1->Valid);
  CVR_MonitorGroup* slot = nullptr;
  const int result = Edit(slot, [&](TFormPresenter& form) {
    auto& dialog = static_cast<TVR_DlgMonitorGroup&>(form);
    ExpectError("Empty strings are not allowed");
    form.Click("BT_Ok");
    EXPECT_EQ(form.Form().ActiveControl, "E_Name");
    form.Type("E_Name", "G1");
    ExpectError("Unable to assigned double names");
    form.Click("BT_Ok");
    EXPECT_EQ(form.Form().ActiveControl, "E_Name");
    // Names are compared byte by byte: "g1" is free.
    form.Form().Get<TEditState>("E_Name").Text = "g1";
    ExpectError("Remote monitor group is empty!");
    form.Click("BT_Ok");
    // Rows are added directly because the browser would not offer 5 once 4 is listed.
    dialog.AddOutputRow(4, Model().VideoOutputs().Find(4));
    dialog.AddOutputRow(5, Model().VideoOutputs().Find(5));
    ExpectError("Video outputs 4 (Mon 4) and 5 (Mon 5) do not belong to the same interface!");
    form.Click("BT_Ok");
    form.SelectItem("ListView", 1);
    m_dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove 5?", ModalResult::Yes);
    form.Execute("Action_Remove");
    // The rows are now 4 and 3, both on one interface, so the check for other users is the one
    // that refuses.
    dialog.AddOutputRow(3, Model().VideoOutputs().Find(3));
    ExpectError("Video output 3 (Mon 3) is already used by remote monitor group G1!");
    form.Click("BT_Ok");
    EXPECT_EQ(form.Form().ActiveControl, "ListView");
    EXPECT_TRUE(form.IsShowing());
    form.Click("BT_Cancel");
  });
  EXPECT_EQ(result, ModalResult::Cancel);
  EXPECT_EQ(slot, nullptr);
  // Refused attempts leave nothing behind in the collection.
  EXPECT_EQ(Groups().Count(), 1);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// "Broken" lists 3 and 5, which lie on two interfaces, so it is invalid and does not hold output
// 3. Its ID still counts: with 1 and 2 taken, the new group gets 3.
TEST_F(MonitorGroupDialog, AnOutputOfAnInvalidGroupIsFree) {
  AddGroup(1, "Broken", {3, 5});
  AddGroup(2, "Empty", {});
  Groups().UpdateValidity();
  CVR_MonitorGroup* slot = nullptr;
  Edit(slot, [&](TFormPresenter& form) {
    form.Type("E_Name", "New");
    static_cast<TVR_DlgMonitorGroup&>(form).AddOutputRow(3, Model().VideoOutputs().Find(3));
    form.Click("BT_Ok");
  });
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->ID, 3);
  EXPECT_EQ(Groups().Count(), 3);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(MonitorGroupDialog, DoubleClickAddsOnlyWithASelectedRowAndRemoveNeedsASelection) {
  CVR_MonitorGroup* group = AddGroup(1, "G", {3});
  CVR_MonitorGroup* slot = group;
  Edit(slot, [&](TFormPresenter& form) {
    EXPECT_FALSE(form.Form().Get<TActionState>("Action_Remove").Enabled);
    // An index of -1 is a double click beside the rows; no browser is expected here because no row
    // is selected.
    form.DoubleClick("ListView", -1);
    form.SelectItem("ListView", 0);
    EXPECT_TRUE(form.Form().Get<TButtonState>("Button_Remove").Enabled);
    // On a selected row the double click acts as Add, not as an edit of that row, and offers the
    // rest of the interface of output 3.
    ExpectBrowser({"4"}, {});
    form.DoubleClick("ListView", 0);
    // No, then the row stays.
    form.SelectItem("ListView", 0);
    m_dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove 3?", ModalResult::No);
    form.Click("Button_Remove");
    EXPECT_EQ(ListRows(form).size(), 1u);
    form.Click("BT_Cancel");
  });
  EXPECT_EQ(Outputs(*group), (std::vector<int32_t>{3}));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
