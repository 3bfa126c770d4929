// The action selection form over the action library's catalogue (the
// stand-in) with the catalogue texts installed from this program's string
// table, which is the library's: driven as the user and the host drive it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/container_controls.h"
#include "dialogs/common/list_view_state.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "dialogs/common/string_grid_state.h"
#include "dialogs/common/utf_text.h"
#include "dialogs/mirrane/dialog/mrv_actions_dlg.h"
#include "dialogs/mirrane/texts/catalogue_texts.h"
#include "dialogs/mirrane/value_conversions.h"

namespace {

using MrvPLC::EMrvRefusedValue;
using MrvPLC::TMrvActionsDlg;
using MrvPLC::TMrvActionsDlgModel;

// Rows of the AllTypes action in the grid.
constexpr int kInt32Row = 2;
constexpr int kDateTimeRow = 4;
constexpr int kStringRow = 5;
constexpr int kWideStringRow = 6;
constexpr int kBoolRow = 7;
constexpr int kGuidRow = 8;
constexpr int kModeRow = 12;    // enumeration type 10
constexpr int kLetterRow = 13;  // type 19, not an enumeration of the catalogue

// Sets the action count that the library reports, and restores it.
class ReportedActions {
 public:
  explicit ReportedActions(int32_t count) { MrvActTest_SetNumberOfActions(count); }
  ~ReportedActions() { MrvActTest_SetNumberOfActions(-1); }
};

class ActionsDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MrvPLC::InstallCatalogueTexts(); }

  void Make() {
    form = std::make_unique<TMrvActionsDlg>();
    form->Create();
  }
  void Show() {
    if (!form) Make();
    form->BeginShow(true);
  }
  TMrvActionsDlgModel& Model() { return form->Model(); }
  TStringGridState& Grid() { return form->Form().Get<TStringGridState>("VlParameters"); }
  TListViewState& List() { return form->Form().Get<TListViewState>("LvActions"); }
  TComboBoxState& Categories() { return form->Form().Get<TComboBoxState>("CbCategory"); }
  std::string Caption(const char* control) { return form->Form().Get<TGroupBoxState>(control).Caption; }

  int ItemOf(const std::string& caption) {
    for (int i = 0; i < List().Count(); ++i)
      if (List().Item(i).Caption == caption) return i;
    ADD_FAILURE() << "no action " << caption;
    return -1;
  }
  void ChooseAction(const std::string& caption) { ASSERT_TRUE(form->SelectItem("LvActions", ItemOf(caption))); }
  void ChooseCategory(const std::string& text) {
    for (size_t i = 0; i < Categories().Items.size(); ++i)
      if (Categories().Items[i].Text == text) {
        ASSERT_TRUE(form->ChooseItem("CbCategory", static_cast<int>(i)));
        return;
      }
    FAIL() << "no category " << text;
  }
  std::string SelectedName() {
    return Model().selectedAction ? Utf16ToUtf8(Model().selectedAction->names.name) : std::string("(none)");
  }
  // The user edits a value cell and leaves it as the host reports it: the
  // edit ends (LeaveCell) and the current cell moves, unless only is set.
  void Edit(int row, const std::string& text, int toRow, bool validateOnly = false) {
    ASSERT_TRUE(form->SelectCell("VlParameters", 1, row));
    form->LeaveCell("VlParameters", 1, row, text);
    if (!validateOnly) form->SelectCell("VlParameters", 1, toRow);
  }
  MrvPLC::TPlcParameterInfo& Parameter(int row) { return Model().selectedAction->parameters.at(row - 2); }
  std::vector<std::string> PickList(int row) {
    form->PickList("VlParameters", 1, row);
    return Grid().PickList;
  }

  TScriptedDialogServices dialogs;
  std::unique_ptr<TMrvActionsDlg> form;
};

TEST(PickListTypes, AreExactlyTheTypesOfTheEnumerationTable) {
  std::set<int32_t> table;
  for (const auto& row : MrvPLC::EnumValueTextRows()) table.insert(row.type);
  const auto types = MrvPLC::PickListTypes();
  EXPECT_EQ(std::set<int32_t>(types.begin(), types.end()), table);
  EXPECT_EQ(types.size(), 72u);
  EXPECT_TRUE(MrvPLC::IsPickListType(5));
  EXPECT_FALSE(MrvPLC::IsPickListType(19));
}

TEST_F(ActionsDialog, CategoriesAreSortedWithAllActionsWithoutObjectFirstAndSelected) {
  Make();
  const auto& items = Categories().Items;
  ASSERT_EQ(items.size(), Model().classList.classes.size() + 1);
  EXPECT_EQ(Categories().ItemIndex, 0);
  EXPECT_EQ(items[0].Text, "All actions");
  EXPECT_EQ(items[0].Object, 0);
  for (size_t i = 1; i < items.size(); ++i) {
    EXPECT_NE(items[i].Object, 0) << items[i].Text;
    EXPECT_LT(items[i - 1].Text, items[i].Text);
  }
  EXPECT_EQ(form->Form().Caption, "Select Mirrane action");
  EXPECT_TRUE(Model().skipFirstResize);
  EXPECT_FALSE(Model().closing);
  EXPECT_EQ(Model().selectedAction, nullptr);
}

TEST_F(ActionsDialog, OpensOnTheFirstListedActionWithTheCommentRow) {
  Show();
  ASSERT_GT(List().Count(), 0);
  EXPECT_EQ(List().Count(), static_cast<int>(Model().actionList.actions.size()));
  for (int i = 1; i < List().Count(); ++i) EXPECT_LE(List().Item(i - 1).Caption, List().Item(i).Caption);
  ASSERT_NE(List().Selected(), nullptr);
  EXPECT_EQ(List().Selected(), &List().Item(0));
  EXPECT_EQ(Model().selectedAction, List().Item(0).Data);
  EXPECT_EQ(Grid().Cell(0, 1), "comment");
  EXPECT_EQ(Grid().Cell(1, 1), "");
  EXPECT_EQ(Grid().Col, 1);
  EXPECT_EQ(Grid().Row, 1);
  EXPECT_EQ(Caption("GbParameterInfo"), "Parameter info [Comment]:");
  EXPECT_EQ(form->Form().ActiveControl, "LvActions");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsDialog, AllTypesShowsFifteenRowsWithPickListsOnBoolAndTheEnumerationRow) {
  Show();
  ChooseAction("All types");
  EXPECT_EQ(SelectedName(), "AllTypes");
  ASSERT_EQ(Grid().RowCount(), 2 + 15);
  EXPECT_EQ(Grid().Cell(0, 0), "Parameter");
  EXPECT_EQ(Grid().Cell(1, 0), "Value (leave empty for default)");
  EXPECT_EQ(Grid().Cell(0, 1), "comment");
  EXPECT_EQ(Grid().Cell(0, kInt32Row), "Int32 value");
  EXPECT_EQ(Grid().Cell(0, kBoolRow), "Bool value");
  std::vector<int> pickRows;
  for (int row = 1; row < Grid().RowCount(); ++row) {
    if (Grid().RowEditor(row) == TGridEditor::PickList) pickRows.push_back(row);
    EXPECT_EQ(Grid().Cell(1, row), "") << "nothing set, row " << row;
  }
  EXPECT_EQ(pickRows, (std::vector<int>{kBoolRow, kModeRow}));
  EXPECT_EQ(Caption("GbActionDescription"), "Action description [AllTypes]:");
  EXPECT_EQ(form->Form().Get<TLabelState>("LbDescription").Caption, "An action with one parameter of every type.");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsDialog, ACategoryWithoutActionsLeavesNothingSelectedAndOkKeepsTheFormOpen) {
  const ReportedActions onlyRecording(2);
  Show();
  ChooseCategory("Connection actions");
  EXPECT_EQ(List().Count(), 0);
  EXPECT_EQ(Model().selectedAction, nullptr);
  EXPECT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(Caption("GbActionDescription"), "Action description:");
  form->Click("BtnOK");
  EXPECT_EQ(form->ModalResult(), ModalResult::None);
  EXPECT_TRUE(form->IsShowing());
  ChooseCategory("Recording actions");
  EXPECT_NE(Model().selectedAction, nullptr);
  form->Click("BtnOK");
  EXPECT_EQ(form->ModalResult(), ModalResult::Ok);
  EXPECT_FALSE(form->IsShowing());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsDialog, ChangingTheCategoryKeepsTheActionWhenListedElseTakesTheFirst) {
  Show();
  ChooseAction("Stop recording");
  ChooseCategory("Recording actions");
  EXPECT_EQ(SelectedName(), "StopRecording");
  EXPECT_EQ(List().Selected()->Caption, "Stop recording");
  ChooseCategory("Test actions");
  EXPECT_EQ(SelectedName(), "AllTypes");
  EXPECT_EQ(List().Selected(), &List().Item(0));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsDialog, APreselectedActionThatTheCategoryDoesNotListIsReplacedOnActivation) {
  Make();
  form->ChooseItem("CbCategory", 0);
  for (size_t i = 0; i < Categories().Items.size(); ++i)
    if (Categories().Items[i].Text == "Test actions") Categories().Select(static_cast<int>(i));
  Model().selectedAction = Model().actionList.FindByCode(2);
  Show();
  EXPECT_EQ(SelectedName(), "AllTypes");
  EXPECT_EQ(dialogs.Problems(), "");
}

// A case's words as its name: "a Bool name in any case" -> "ABoolNameInAnyCase".
std::string WordsAsName(const char* words) {
  std::string name;
  bool start = true;
  for (const char* c = words; *c; ++c) {
    const bool alnum = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (alnum) name += start && *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c;
    start = !alnum;
  }
  return name;
}

struct CommitCase {
  const char* what;
  int row;
  const char* typed;
  bool validateOnly;
  const char* cell;  // what the cell shows afterwards
  bool set;
};

void PrintTo(const CommitCase& c, std::ostream* out) { *out << c.what; }

class Commits : public ActionsDialog, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(Commits, RowTakesTheTypedText) {
  const CommitCase& c = GetParam();
  Show();
  ChooseAction("All types");
  Edit(c.row, c.typed, c.row == kInt32Row ? kStringRow : kInt32Row, c.validateOnly);
  EXPECT_EQ(Grid().Cell(1, c.row), c.cell);
  EXPECT_EQ(Parameter(c.row).set, c.set);
  EXPECT_EQ(dialogs.Problems(), "");
}

INSTANTIATE_TEST_SUITE_P(
    ValueRows, Commits,
    ::testing::Values(CommitCase{"moving on rewrites the number", kInt32Row, "  42x", false, "42", true},
                      CommitCase{"validation keeps the typed text", kInt32Row, "  42x", true, "  42x", true},
                      CommitCase{"a short date and time is written out", kDateTimeRow, "2018/2/3 4:05 GMT-01:30", false,
                                 "2018/02/03 04:05:00,000 GMT-01:30", true},
                      CommitCase{"a Bool name in any case", kBoolRow, "YES", false, "yes", true},
                      CommitCase{"an enumeration name", kModeRow, "high", false, "high", true}),
    [](const auto& info) { return WordsAsName(info.param.what); });

TEST_F(ActionsDialog, CommittedNumberReachesTheParameter) {
  Show();
  ChooseAction("All types");
  Edit(kInt32Row, "  42x", kStringRow);
  EXPECT_EQ(Parameter(kInt32Row).value.int32Value, 42);
}

TEST_F(ActionsDialog, ClearingACellAndLeavingItClearsTheSetFlag) {
  Show();
  ChooseAction("All types");
  Edit(kInt32Row, "5", kStringRow);
  ASSERT_TRUE(Parameter(kInt32Row).set);
  Edit(kInt32Row, "", kStringRow);
  EXPECT_FALSE(Parameter(kInt32Row).set);
  EXPECT_EQ(Grid().Cell(1, kInt32Row), "");
  EXPECT_EQ(Grid().Row, kStringRow);
}

struct RefusalCase {
  const char* what;
  int row;
  const char* typed;
  const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }

class Refusals : public ActionsDialog, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, AreTheLabelsMessageAndLeaveEverythingAsItWas) {
  const RefusalCase& c = GetParam();
  Show();
  ChooseAction("All types");
  Model().comment = u"kept";
  ASSERT_TRUE(form->SelectCell("VlParameters", 1, c.row));
  ASSERT_TRUE(form->Focus("VlParameters"));
  const bool wasSet = c.row >= 2 && Parameter(c.row).set;
  // Moving to another cell: the move is refused.
  Grid().Cell(1, c.row) = c.typed;
  try {
    form->SelectCell("VlParameters", 1, c.row == kInt32Row ? kStringRow : kInt32Row);
    ADD_FAILURE() << "not refused";
  } catch (const EMrvRefusedValue& refusal) {
    EXPECT_EQ(std::string(refusal.what()), c.message);
  }
  EXPECT_EQ(Grid().Row, c.row);
  EXPECT_EQ(Grid().Cell(1, c.row), c.typed);
  // Validation, as the edit ends or the grid loses the focus: refused too,
  // and the grid keeps the focus.
  EXPECT_THROW(form->LeaveCell("VlParameters", 1, c.row, c.typed), EMrvRefusedValue);
  EXPECT_THROW(form->Focus("BtnOK"), EMrvRefusedValue);
  EXPECT_EQ(form->Form().ActiveControl, "VlParameters");
  EXPECT_EQ(Grid().Cell(1, c.row), c.typed);
  if (c.row == 1)
    EXPECT_EQ(Model().comment, u"kept");
  else
    EXPECT_EQ(Parameter(c.row).set, wasSet);
  EXPECT_EQ(dialogs.Problems(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Refusals,
    ::testing::Values(
        RefusalCase{"a quote in the comment", 1, "a\"b",
                    "Value 'a\"b' is not valid for this field.\n\n\" is not allowed in strings"},
        RefusalCase{"a date without its zone", kDateTimeRow, "2018/02/03",
                    "Value '2018/02/03' is not valid for this field.\n\n"
                    "Use following format \"yyyy/mm/dd hh:mm:ss,uuu BIAS\""},
        RefusalCase{"a Bool that is no name", kBoolRow, "maybe",
                    "Value 'maybe' is not valid for this field.\n\nFollowing values are allowed:\n  no\n  yes\n\n"
                    "Use context menu to present this list"}),
    [](const auto& info) { return WordsAsName(info.param.what); });

TEST_F(ActionsDialog, TheCommentIsTakenWhenLeftAndShownAgain) {
  Show();
  Edit(1, "front door", 2);
  EXPECT_EQ(Model().comment, u"front door");
}

TEST_F(ActionsDialog, PickListsOfEachKindOfRow) {
  Show();
  ChooseAction("All types");
  EXPECT_EQ(PickList(kBoolRow), (std::vector<std::string>{"no", "yes"}));
  EXPECT_EQ(PickList(kModeRow), (std::vector<std::string>{"", "low", "terminated", "high"}));
  EXPECT_EQ(PickList(kGuidRow), (std::vector<std::string>{"00000000-0000-0000-0000-000000000000"}));
  EXPECT_EQ(PickList(kInt32Row), std::vector<std::string>{});
  EXPECT_EQ(PickList(kLetterRow), std::vector<std::string>{});
  EXPECT_EQ(PickList(kStringRow), std::vector<std::string>{});
  Parameter(kStringRow).value.hint = 1;
  EXPECT_EQ(PickList(kStringRow), (std::vector<std::string>{"Sysadmin"}));
  Parameter(kWideStringRow).value.hint = 1;
  EXPECT_EQ(PickList(kWideStringRow), (std::vector<std::string>{"Sysadmin"}));
  EXPECT_EQ(PickList(1), std::vector<std::string>{});
}

TEST_F(ActionsDialog, TheDateTimePickListIsThePresentMoment) {
  Show();
  ChooseAction("All types");
  Zantor::TZantorDateTime before, after;
  before.SetNow();
  const std::vector<std::string> entries = PickList(kDateTimeRow);
  after.SetNow();
  ASSERT_EQ(entries.size(), 1u);
  const Zantor::TZantorDateTime shown = MrvPLC::ParseDateTimeText(Utf8ToUtf16(entries[0]));
  EXPECT_GE(shown.UTCMilliseconds(), before.UTCMilliseconds());
  EXPECT_LE(shown.UTCMilliseconds(), after.UTCMilliseconds());
  EXPECT_NE(entries[0].find(" GMT"), std::string::npos) << entries[0];
}

TEST_F(ActionsDialog, KeyCellsCannotBeSelected) {
  Show();
  ChooseAction("All types");
  EXPECT_FALSE(form->SelectCell("VlParameters", 0, kInt32Row));
  EXPECT_EQ(Grid().Col, 1);
  EXPECT_TRUE(form->SelectCell("VlParameters", 1, kBoolRow));
  EXPECT_EQ(Caption("GbParameterInfo"), "Parameter info [BoolValue]:");
  EXPECT_EQ(form->Form().Get<TLabelState>("LbParamDescription").Caption, "yes or no.");
}

TEST_F(ActionsDialog, Panel3ResizeSkipsTheFirstCallThenFitsTheColumns) {
  Make();
  Grid().ClientWidth = 768;
  Model().Panel3Resize();
  EXPECT_EQ(Grid().ColWidths, (std::vector<int>{150, 233}));
  EXPECT_FALSE(Model().skipFirstResize);
  Model().Panel3Resize();
  EXPECT_EQ(Grid().ColWidths, (std::vector<int>{300, 467}));
  Grid().ClientWidth = 0;
  Model().Panel3Resize();
  EXPECT_EQ(Grid().ColWidths, (std::vector<int>{300, 467})) << "not shown: nothing to fit";
}

TEST_F(ActionsDialog, TheEditButtonSaysNotImplemented) {
  Make();
  dialogs.ExpectMessage("Sorry", "Not implemented yet!", ModalResult::Ok);
  Model().VlParametersEditButtonClick();
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsDialog, WhileClosingTheHandlersDoNothing) {
  Show();
  ChooseAction("All types");
  Model().closing = true;
  ChooseAction("Stop recording");
  EXPECT_EQ(SelectedName(), "AllTypes");
  EXPECT_EQ(Grid().RowCount(), 17);
}

}  // namespace
