#include <gtest/gtest.h>

#include "dialogs/common/form_state.h"

namespace {

TEST(FormState, ControlsAreFoundByNameAndKind) {
  TFormState form("TDlg");
  form.Add<TGroupBoxState>("GB_Port");
  auto& edit = form.Add<TEditState>("EdIpHost", "GB_Port");
  form.Add<TButtonState>("BT_Ok");
  EXPECT_EQ(&form.Get<TEditState>("EdIpHost"), &edit);
  EXPECT_EQ(form.Find<TButtonState>("EdIpHost"), nullptr);
  EXPECT_EQ(form.Find<TEditState>("Missing"), nullptr);
  try {
    form.Get<TButtonState>("EdIpHost");
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "EdIpHost is of the kind edit, not button");
  }
  try {
    form.Get<TButtonState>("BT_Cancel");
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "TDlg has no control BT_Cancel");
  }
  EXPECT_THROW(form.Add<TLabelState>("BT_Ok"), std::invalid_argument);
  EXPECT_THROW(form.Add<TLabelState>(""), std::invalid_argument);
}

TEST(FormState, ChildrenKeepTheTabOrder) {
  TFormState form("TDlg");
  form.Add<TLabelState>("L1");
  form.Add<TPageControlState>("PC");
  form.Add<TTabSheetState>("P1", "PC");
  form.Add<TEditState>("E1", "P1");
  form.Add<TTabSheetState>("P2", "PC");
  form.Add<TEditState>("E2", "P1");
  std::vector<std::string> names;
  for (auto* c : form.Children("P1")) names.push_back(c->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"E1", "E2"}));
  EXPECT_EQ(form.Children("").size(), 2u);
  EXPECT_EQ(form.Controls().size(), 6u);
}

TEST(FormState, UsableNeedsTheControlAndEveryContainerVisibleAndEnabled) {
  TFormState form("TDlg");
  auto& page = form.Add<TTabSheetState>("P1");
  auto& group = form.Add<TGroupBoxState>("G1", "P1");
  form.Add<TEditState>("E1", "G1");
  form.Add<TEditState>("Orphan", "NoSuchParent");
  EXPECT_TRUE(form.IsUsable("E1"));
  group.Enabled = false;
  EXPECT_FALSE(form.IsUsable("E1"));
  group.Enabled = true;
  page.Visible = false;
  EXPECT_FALSE(form.IsUsable("E1"));
  EXPECT_FALSE(form.IsUsable("Orphan"));
  EXPECT_FALSE(form.IsUsable("Missing"));
  // Parents that name each other never end the walk.
  page.Visible = true;
  page.Parent = "G1";
  EXPECT_FALSE(form.IsUsable("E1"));
}

TEST(ListViewState, ItemsKeepTheirAddressAcrossDeletesAndSorts) {
  TListViewState list("LV");
  TListItem& c = list.Add();
  c.Caption = "c";
  TListItem& a = list.Add();
  a.Caption = "a";
  TListItem& b = list.Insert(1);
  b.Caption = "b";
  EXPECT_EQ(list.IndexOf(&b), 1);
  list.AlphaSort();
  EXPECT_EQ(list.IndexOf(&a), 0);
  EXPECT_EQ(list.IndexOf(&b), 1);
  EXPECT_EQ(&list.Item(2), &c);
  list.Delete(b);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(c.Caption, "c");
  EXPECT_EQ(list.IndexOf(&c), 1);
}

TEST(ListViewState, TheWalkOfSelectedItemsGoesInListOrder) {
  TListViewState list("LV");
  for (int i = 0; i < 5; ++i) list.Add().Selected = i % 2 == 0;
  EXPECT_EQ(list.SelCount(), 3);
  std::vector<int> walk;
  for (TListItem* i = list.Selected(); i; i = list.NextSelected(i)) walk.push_back(list.IndexOf(i));
  EXPECT_EQ(walk, (std::vector<int>{0, 2, 4}));
  TListItem outside;
  EXPECT_EQ(list.NextSelected(&outside), nullptr);
  list.SelectOnly(&list.Item(3));
  EXPECT_EQ(list.SelCount(), 1);
  EXPECT_TRUE(list.Item(3).Focused);
}

TEST(ListViewState, CustomComparisonSortsStably) {
  TListViewState list("LV");
  for (const char* caption : {"b2", "a1", "b1", "a2"}) list.Add().Caption = caption;
  list.Compare = [](const TListItem& x, const TListItem& y) { return x.Caption[0] - y.Caption[0]; };
  list.AlphaSort();
  std::string order;
  for (int i = 0; i < list.Count(); ++i) order += list.Item(i).Caption + " ";
  EXPECT_EQ(order, "a1 a2 b2 b1 ");
}

TEST(TreeViewState, DeletingANodeMovesTheSelectionToItsParent) {
  TTreeViewState tree("TV");
  TTreeNode& root = tree.Add("Halcyra Parameters");
  TTreeNode& globals = root.Add("Globals");
  TTreeNode& leaf = globals.Add("Internals");
  tree.Selected = &leaf;
  EXPECT_TRUE(tree.Contains(&leaf));
  tree.Delete(globals);
  EXPECT_EQ(tree.Selected, &root);
  EXPECT_EQ(root.Count(), 0);
  tree.Delete(root);
  EXPECT_EQ(tree.Selected, nullptr);
  EXPECT_EQ(tree.Root().Count(), 0);
}

TEST(StringGridState, ResizingKeepsTheCellsThatStay) {
  TStringGridState grid("SG");
  EXPECT_EQ(grid.ColCount(), 5);
  grid.Cell(1, 1) = "kept";
  grid.Cell(4, 4) = "dropped";
  grid.SetSize(2, 3);
  EXPECT_EQ(grid.Cell(1, 1), "kept");
  grid.SetSize(5, 5);
  EXPECT_EQ(grid.Cell(4, 4), "");
  EXPECT_THROW(grid.Cell(5, 0), std::out_of_range);
  grid.SetRowEditor(2, TGridEditor::PickList);
  EXPECT_EQ(grid.RowEditor(2), TGridEditor::PickList);
  EXPECT_EQ(grid.RowEditor(9), TGridEditor::Edit);
}

TEST(StringGridState, InsertedAndDeletedRowsMoveTheRowsAfterThemWithTheirEditors) {
  TStringGridState grid("SG");
  grid.SetSize(2, 3);
  for (int row = 0; row < 3; ++row) grid.Cell(0, row) = std::to_string(row);
  grid.Cell(1, 2) = "two";
  grid.SetRowEditor(2, TGridEditor::PickList);
  grid.InsertRow(1);
  ASSERT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.Cell(0, 0), "0");
  EXPECT_EQ(grid.Cell(0, 1), "");
  EXPECT_EQ(grid.Cell(0, 2), "1");
  EXPECT_EQ(grid.Cell(1, 3), "two");
  EXPECT_EQ(grid.RowEditor(3), TGridEditor::PickList);
  grid.InsertRow(4);  // appended
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.Cell(1, 4), "");
  grid.DeleteRow(2);
  ASSERT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.Cell(0, 2), "2");
  EXPECT_EQ(grid.Cell(1, 2), "two");
  EXPECT_EQ(grid.RowEditor(2), TGridEditor::PickList);
  EXPECT_THROW(grid.InsertRow(5), std::out_of_range);
  EXPECT_THROW(grid.DeleteRow(4), std::out_of_range);
  EXPECT_EQ(grid.RowCount(), 4);
}

TEST(SpinEditState, ValuesStayInsideTheLimitsAndTypedTextKeepsTheLastNumber) {
  TSpinEditState spin("SE");
  spin.MinValue = 1;
  spin.MaxValue = 128;
  spin.SetValue(300);
  EXPECT_EQ(spin.Value, 128);
  EXPECT_EQ(spin.Text, "128");
  spin.UserText("");
  EXPECT_EQ(spin.Value, 128);
  spin.UserText("7");
  EXPECT_EQ(spin.Value, 7);
  spin.UserText("7a");
  EXPECT_EQ(spin.Value, 7);
  EXPECT_EQ(spin.Text, "7a");
}

}  // namespace
