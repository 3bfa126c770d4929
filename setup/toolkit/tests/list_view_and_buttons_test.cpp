/*
 * Checks the class that ties a list view to its Add, Edit and Remove buttons: enabling by
 * selection, removal with questions, sorting by column and walks over the selection. A
 * TToolkitForm supplies the controls, which CQX_ListViewAndButtons finds by name, so the form has
 * to be filled and outlive the helper. Removal asks through the message dialogs, and their answers
 * are queued beforehand in a TScriptedDialogServices. Afterwards the tests compare the captions
 * left, the buttons offered and the result returned.
 */
#include <gtest/gtest.h>

#include "dialogs/common/scripted_dialog_services.h"
#include "setup/toolkit/list_view_and_buttons.h"
#include "toolkit_test_support.h"

namespace {

const char* kQuestion = "Are you sure you want to remove %s?";

// Builds the expected question independently of the code under test, so a changed wording shows up
// as a script mismatch.
std::string Question(const std::string& name) { return "Are you sure you want to remove " + name + "?"; }

// Returns the captions in list order, which serves both the removal tests and the sort tests.
std::vector<std::string> Captions(TListViewState& list) {
  std::vector<std::string> captions;
  for (int i = 0; i < list.Count(); ++i) captions.push_back(list.Item(i).Caption);
  return captions;
}

// The enabled states at one moment: three buttons, the action that follows Edit, and the second
// remove control.
struct TButtons {
  bool add, edit, remove, configure, second;
};

// Reads the states in the order of the fields of TButtons. The braces fill the structure by
// position, so both orders have to change together.
TButtons Enabled(TToolkitForm& form) {
  auto& f = form.Form();
  return {f.Get<TButtonState>("BT_Add").Enabled, f.Get<TButtonState>("BT_Edit").Enabled,
          f.Get<TButtonState>("BT_Remove").Enabled, f.Get<TActionState>("A_Configure").Enabled,
          f.Get<TActionState>("A_Remove").Enabled};
}

TEST(ListViewAndButtons, TheButtonsFollowTheSelectionAndTheRules) {
  struct Case {
    std::vector<bool> selected;
    // The first flag keeps Edit available for several selected items; the second allows a removal
    // that would empty the list.
    bool multiSelectEdit, mayRemoveLast;
    bool edit, remove;
  };
  const Case cases[] = {
      {{true}, false, false, true, false},            // one item, the last: Remove stays off
      {{true}, false, true, true, true},
      {{true, true}, false, false, false, true},      // two selected: no Edit without MultiSelectEdit
      {{true, true}, true, false, true, true},
      {{false, false}, true, true, false, false},     // nothing selected
  };
  for (const auto& c : cases) {
    TToolkitForm form;
    form.List().Clear();
    for (bool s : c.selected) form.List().Add().Selected = s;
    CQX_ListViewAndButtons list(form, "LV_Interfaces", c.multiSelectEdit, c.mayRemoveLast, "BT_Add", "BT_Edit",
                                "BT_Remove", "", "A_Remove");
    list.UpdateButtons(true);
    const TButtons b = Enabled(form);
    EXPECT_TRUE(b.add);
    EXPECT_EQ(b.edit, c.edit) << c.selected.size() << c.multiSelectEdit;
    EXPECT_EQ(b.configure, c.edit);  // Edit's action follows the button
    EXPECT_EQ(b.remove, c.remove) << c.selected.size() << c.mayRemoveLast;
    // The second remove control needs only a selection and ignores the rule about the last item:
    // in the first case it is on while Remove is off. Comparing with the first item is enough,
    // since in these cases it is selected whenever any item is.
    EXPECT_EQ(b.second, c.selected[0]);
    list.UpdateButtons(false);
    const TButtons off = Enabled(form);
    EXPECT_FALSE(off.add || off.edit || off.remove || off.second);
  }
}

// Being disabled outranks later requests: neither UpdateButtons(true) nor a direct EnableButton
// turns a button on.
TEST(ListViewAndButtons, ADisabledListKeepsEveryButtonDisabled) {
  TToolkitForm form;
  form.Fill({"a", "b"}, {true, false});
  CQX_ListViewAndButtons list(form, "LV_Interfaces", false, true, "BT_Add", "BT_Edit", "BT_Remove");
  list.SetEnabled(false);
  EXPECT_FALSE(list.IsEnabled());
  list.UpdateButtons(true);
  list.EnableButton(&form.Button("BT_Add"), true);
  const TButtons b = Enabled(form);
  EXPECT_FALSE(b.add || b.edit || b.remove);
  EXPECT_TRUE(b.configure);  // the action keeps its state while the list is off
  list.SetEnabled(true);
  // Enabling the list works the button states out again from the selection, without a separate
  // call to UpdateButtons.
  EXPECT_TRUE(Enabled(form).edit);
  list.EnableButton(nullptr, true);
}

// Answering No removes nothing and gives false. Even the third and last question still carries the
// "to all" buttons here, unlike the last one after two Yes answers in the next test.
TEST(ListViewAndButtons, NoToEveryQuestionOffersTheToAllButtonsEachTime) {
  TScriptedDialogServices dialogs;
  TToolkitForm form;
  form.Fill({"Cam 1", "Cam 2", "Cam 3"}, {true, true, true});
  CQX_ListViewAndButtons list(form, "LV_Interfaces", false, true);
  for (const char* name : {"Cam 1", "Cam 2", "Cam 3"}) dialogs.ExpectMessage("TaviSet", Question(name), ModalResult::No);
  EXPECT_FALSE(list.RemoveSelected(nullptr, &form));
  EXPECT_EQ(dialogs.Problems(), "");
  for (const auto& m : dialogs.Messages()) EXPECT_EQ(m.Buttons & ButtonYesToAll, ButtonYesToAll) << m.Text;
  EXPECT_EQ(form.List().Count(), 3);
}

TEST(ListViewAndButtons, TheLastQuestionHasYesAndNoOnlyAfterTwoYes) {
  TScriptedDialogServices dialogs;
  TToolkitForm form;
  // Cam 3 isn't selected, so the questions go from Cam 2 straight to Cam 4.
  form.Fill({"Cam 1", "Cam 2", "Cam 3", "Cam 4"}, {true, true, false, true});
  CQX_ListViewAndButtons list(form, "LV_Interfaces", false, true);
  dialogs.ExpectMessage("TaviSet", Question("Cam 1"), ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet", Question("Cam 2"), ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet", Question("Cam 4"), ModalResult::No);
  std::vector<std::string> asked;
  EXPECT_TRUE(list.RemoveSelected(
      [&](TFormPresenter* f, TListItem& item) {
        EXPECT_EQ(f, &form);
        asked.push_back(item.Caption);
        // The callback has the final word after a Yes: false leaves the item in the list. It isn't
        // called for Cam 4, which was answered with No.
        return item.Caption != "Cam 2";  // the callback keeps Cam 2
      },
      &form));
  EXPECT_EQ(dialogs.Problems(), "");
  ASSERT_EQ(dialogs.Messages().size(), 3u);
  EXPECT_EQ(ButtonNames(dialogs.Messages()[0].Buttons), "Yes, No, Cancel, No to all, Yes to all");
  EXPECT_EQ(ButtonNames(dialogs.Messages()[1].Buttons), "Yes, No, Cancel, No to all, Yes to all");
  EXPECT_EQ(ButtonNames(dialogs.Messages()[2].Buttons), "Yes, No");
  EXPECT_EQ(asked, (std::vector<std::string>{"Cam 1", "Cam 2"}));
  EXPECT_EQ(Captions(form.List()), (std::vector<std::string>{"Cam 2", "Cam 3", "Cam 4"}));
}

// After YesToAll the remaining selected items are handled without questions, but the callback
// still runs for each of them. All three calls must find the list inside an update, and the update
// has to be closed again at the end.
TEST(ListViewAndButtons, YesToAllRemovesTheRestInOneUpdate) {
  TScriptedDialogServices dialogs;
  TToolkitForm form;
  form.Fill({"Cam 1", "Cam 2", "Cam 3"}, {true, true, true});
  CQX_ListViewAndButtons list(form, "LV_Interfaces", false, true);
  dialogs.ExpectMessage("TaviSet", Question("Cam 1"), ModalResult::YesToAll);
  std::vector<bool> inUpdate;
  EXPECT_TRUE(list.RemoveSelected(
      [&](TFormPresenter*, TListItem&) {
        inUpdate.push_back(form.List().InUpdate());
        return true;
      },
      &form));
  EXPECT_EQ(inUpdate, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(form.List().InUpdate());
  EXPECT_EQ(form.List().Count(), 0);
  EXPECT_EQ(dialogs.Messages().size(), 1u);
  // Without a callback the items go straight away.
  form.Fill({"Cam 1", "Cam 2", "Cam 3", "Cam 4"}, {false, true, true, true});
  dialogs.ExpectMessage("TaviSet", Question("Cam 2"), ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet", Question("Cam 3"), ModalResult::YesToAll);
  EXPECT_TRUE(list.RemoveSelected(nullptr, &form));
  EXPECT_EQ(Captions(form.List()), (std::vector<std::string>{"Cam 1"}));
  EXPECT_EQ(dialogs.Problems(), "");
}

// Both answers end the loop at once but leave earlier removals in place. The first run returns
// true because Cam 1 went.
TEST(ListViewAndButtons, CancelAndNoToAllStop) {
  for (int stop : {ModalResult::Cancel, ModalResult::NoToAll}) {
    TScriptedDialogServices dialogs;
    TToolkitForm form;
    form.Fill({"Cam 1", "Cam 2", "Cam 3"}, {true, true, true});
    CQX_ListViewAndButtons list(form, "LV_Interfaces", false, true);
    dialogs.ExpectMessage("TaviSet", Question("Cam 1"), ModalResult::Yes);
    dialogs.ExpectMessage("TaviSet", Question("Cam 2"), stop);
    EXPECT_TRUE(list.RemoveSelected(nullptr, &form));
    EXPECT_EQ(Captions(form.List()), (std::vector<std::string>{"Cam 2", "Cam 3"}));
    EXPECT_EQ(dialogs.Problems(), "");
    // Cam 2 and Cam 3 are still selected. Stopping at the first question removes nothing, hence
    // false.
    dialogs.ExpectMessage("TaviSet", Question("Cam 2"), stop);
    EXPECT_FALSE(list.RemoveSelected(nullptr, &form));
    EXPECT_EQ(dialogs.Problems(), "");
  }
  TToolkitForm empty;
  empty.Fill({"Cam 1"}, {false});
  CQX_ListViewAndButtons none(empty, "LV_Interfaces", false, true);
  // With nothing selected there is no question at all, so no script is needed.
  EXPECT_FALSE(none.RemoveSelected(nullptr, &empty));
}

// Sorts by the column's text: column 0 the caption, others the sub-item.
class TColumnList : public CQX_ListViewAndButtons {
 public:
  using CQX_ListViewAndButtons::CQX_ListViewAndButtons;
  // Leaves column 0 to the base class and compares the first sub-item for any other column. at()
  // throws for an item without sub-items, so each row needs one.
  int CompareItems(const TListItem* a, const TListItem* b, int column) override {
    if (column == 0) return CQX_ListViewAndButtons::CompareItems(a, b, column);
    return a->SubItems.at(0).compare(b->SubItems.at(0));
  }
};

// Each click flips the direction flag kept for that column and sorts by it. As the flags start as
// ascending, the first click on a column sorts descending.
TEST(ListViewAndButtons, ColumnClicksSortAndFlipTheColumnsFlag) {
  TToolkitForm form;
  for (auto [caption, port] : {std::pair{"beta", "3"}, {"Alpha", "1"}, {"gamma", "2"}}) {
    TListItem& item = form.List().Add();
    item.Caption = caption;
    item.SubItems = {port};
  }
  form.List().Item(2).Selected = true;
  TColumnList list(form, "LV_Interfaces", false, true);
  list.BindColumnSort();
  EXPECT_EQ(list.SortColumn, 0);
  EXPECT_EQ(list.ColumnCapacity, 64);
  form.ColumnClick("LV_Interfaces", 0);  // first click: descending
  EXPECT_EQ(Captions(form.List()), (std::vector<std::string>{"gamma", "beta", "Alpha"}));
  // Sorting asks the list to scroll to the selected item, which may have moved out of view.
  EXPECT_EQ(form.List().ScrollRequest(), form.List().Selected());
  form.ColumnClick("LV_Interfaces", 0);
  EXPECT_EQ(Captions(form.List()), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  form.ColumnClick("LV_Interfaces", 1);
  EXPECT_EQ(list.SortColumn, 1);
  // Column 1 has its own flag, so its first click is descending too: ports 3, 2, 1 give beta,
  // gamma, Alpha.
  EXPECT_EQ(Captions(form.List()), (std::vector<std::string>{"beta", "gamma", "Alpha"}));
  const bool before = list.DescendingColumns.Test(0);
  // There are flags for 64 columns. Column 70 lies beyond them and is treated as column 0, whose
  // flag it flips.
  list.ColumnClick(70);
  EXPECT_EQ(list.SortColumn, 0);
  EXPECT_NE(list.DescendingColumns.Test(0), before);
  EXPECT_EQ(Captions(form.List()), (std::vector<std::string>{"gamma", "beta", "Alpha"}));
  EXPECT_EQ(list.DescendingColumns.BitCount(), 64);
  EXPECT_EQ(CQX_ListViewAndButtons::CompareInts(-5, 3), -1);
  EXPECT_EQ(CQX_ListViewAndButtons::CompareInts(3, 3), 0);
  // Subtracting these two values would overflow, so the sign has to come from comparisons.
  EXPECT_EQ(CQX_ListViewAndButtons::CompareInts(INT64_MAX, INT64_MIN), 1);
  // The qualified name calls the base version directly; a missing item compares as equal.
  EXPECT_EQ(list.CQX_ListViewAndButtons::CompareItems(nullptr, &form.List().Item(0), 0), 0);
  EXPECT_TRUE(list.TestValue(0));
  EXPECT_FALSE(list.TestValue(3));
}

TEST(ListViewAndButtons, WalksOfTheSelectionSkipItemsWithoutData) {
  TToolkitForm form;
  int a = 1, c = 3;
  form.Fill({"a", "b", "c", "d"}, {true, true, true, false});
  // Data holds plain pointers to local variables, which must live as long as the items are used.
  // "b" and "d" get none.
  form.List().Item(0).Data = &a;
  form.List().Item(2).Data = &c;
  CQX_ListViewAndButtons list(form, "LV_Interfaces", true, true);
  std::string seen;
  list.ForEachSelected([&](TFormPresenter*, TListItem& item) { seen += item.Caption; }, &form, false);
  list.ForEachSelected([&](TFormPresenter*, TListItem& item) { seen += item.Caption; }, &form, true);
  // The first walk visits all selected items and gives "abc". The second skips those without data
  // and adds "ac".
  EXPECT_EQ(seen, "abcac");
  // A callback that deletes the item it is given.
  list.ForEachSelected([&](TFormPresenter*, TListItem& item) { form.List().Delete(item); }, &form, false);
  EXPECT_EQ(Captions(form.List()), (std::vector<std::string>{"d"}));
  form.Fill({"a", "b", "c"}, {true, true, true});
  form.List().Item(2).Data = &c;
  int wanted = 3;
  // The search hands its user pointer through to the predicate, which compares the numbers behind
  // the pointers. Only "c" has data here, and its 3 matches.
  TListItem* found = list.FindSelected(
      [](void* user, TListItem& item) { return item.Data && *static_cast<int*>(item.Data) == *static_cast<int*>(user); },
      &wanted, true);
  EXPECT_EQ(found, &form.List().Item(2));
  EXPECT_EQ(list.FindSelected(nullptr, &wanted, false), nullptr);
  EXPECT_EQ(list.GetItemText(form.List().Item(0)), "a");
  EXPECT_STREQ(kQuestion, "Are you sure you want to remove %s?");
}

}  // namespace
