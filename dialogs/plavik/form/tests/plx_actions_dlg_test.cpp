// The platform action selection form over the real action library with the
// catalogue texts installed from this program's string table, which is the
// library's: driven as the user and the host drive it. Each case runs in a
// process of its own and starts from the settings at load.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/command_controls.h"
#include "dialogs/common/container_controls.h"
#include "dialogs/common/list_view_state.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "dialogs/common/string_grid_state.h"
#include "dialogs/common/utf_text.h"
#include "dialogs/plavik/form/plx_actions_dlg.h"
#include "dialogs/plavik/model/dialog_settings.h"
#include "dialogs/plavik/model/tests/installed_catalogue.h"
#include "framework/base/string_icless.h"

namespace PlxPLC {
namespace {

using Names = std::vector<std::string>;

// The catalogue name is turned into UTF-8 and compared exactly, case included, so "user1" would
// not match "User1"; an empty list answers false.
bool OneOf(const std::u16string& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (Utf16ToUtf8(name) == n) return true;
  return false;
}

// Fixture that owns the scripted dialog services and at most one form of its own. The form stays
// null until Show, ShowWithParameter or the case itself makes it, and the accessors below
// dereference it unchecked, so they may only be used after that. The helpers act through the
// presenter's calls (SelectItem, Click, Change, SelectCell, LeaveCell), so the form's handlers run
// as they do for a user.
class ActionsForm : public testing::InstalledCatalogue {
 protected:
  // Cases that set no priority level count on the level 5 this restores, and on both generic
  // groups being off.
  void SetUp() override { DialogSettings().Reset(); }

  // Creates the form without showing it, so that a case can look at the state before the first
  // showing or change the model first. The caller owns the result, which lets a case hold a second
  // form beside the fixture's.
  std::unique_ptr<TPlxActionsDlg> Make() {
    auto made = std::make_unique<TPlxActionsDlg>();
    made->Create();
    return made;
  }
  // An existing form is shown again rather than replaced; a case that closes the form and calls
  // this once more therefore tests a second showing of the same object.
  void Show() {
    if (!form) form = Make();
    form->BeginShow(true);
  }
  TPlxActionsDlgModel& Model() { return form->Model(); }
  TStringGridState& Grid() { return form->Form().Get<TStringGridState>("VlParameters"); }
  TListViewState& List() { return form->Form().Get<TListViewState>("LvActions"); }
  TComboBoxState& Categories() { return form->Form().Get<TComboBoxState>("CbCategory"); }
  std::string Caption(const char* control) { return form->Form().Get<TGroupBoxState>(control).Caption; }
  bool Shows(const char* control) { return form->Form().Control(control).Visible; }

  // The search goes by address, so the action must come from this form's own actionList; the same
  // action taken from another form's catalogue would not be found.
  bool Listed(const TPlavikPlcActionInfo* action) { return List().FindData(action) != nullptr; }
  // A failed ASSERT here leaves only this helper, not the test that called it, so the case goes on
  // to its own checks. The same holds for the other helpers that assert.
  void Choose(const TPlavikPlcActionInfo* action) {
    TListItem* item = List().FindData(action);
    ASSERT_NE(item, nullptr) << Utf16ToUtf8(action->Names.Name);
    ASSERT_TRUE(form->SelectItem("LvActions", List().IndexOf(item)));
  }
  void ChooseCategory(int32_t classCode) {
    for (size_t i = 0; i < Categories().Items.size(); ++i) {
      // Object carries the address of the class entry as a number. It is 0 for "All actions",
      // hence the null check before the class code is read.
      const auto* entry = reinterpret_cast<const TPlavikPlcActionClassInfo*>(Categories().Items[i].Object);
      if (entry != nullptr && entry->ClassCode == classCode) {
        ASSERT_TRUE(form->ChooseItem("CbCategory", static_cast<int>(i)));
        return;
      }
    }
    FAIL() << "no category of class " << classCode;
  }
  // The first action of the catalogue offered at the level that has a
  // parameter of the type offered at the level too; its row.
  TPlavikPlcActionInfo* ActionWith(int32_t type, int* row) {
    const int32_t level = DialogSettings().PriorityLevel();
    for (TPlavikPlcActionInfo& action : Model().actionList) {
      if (action.Priority > level) continue;
      // Rows 0 and 1 are the titles and the comment. With own parameters of priorities 3, 9 and 5
      // at level 5, the first gets row 2, the second gets none and the third gets row 3.
      int shown = 2;
      for (const TPlavikPlcParameterInfo& parameter : action.Parameters) {
        if (parameter.Value.Priority > level) continue;
        // An integer with an EnumType is not taken as a match for pvtInt32, but it still has a row
        // and is counted below.
        if (parameter.Value.Type == type && (type != pvtInt32 || parameter.Value.EnumType == 0)) {
          *row = shown;
          return &action;
        }
        ++shown;
      }
    }
    ADD_FAILURE() << "no action with a parameter of type " << type;
    return nullptr;
  }
  // Opens the form on ActionWith(type); answers the row (0 for none).
  int ShowWithParameter(int32_t type) {
    // The form must exist before the search, because the action has to be one of its own catalogue
    // entries.
    form = Make();
    int row = 0;
    TPlavikPlcActionInfo* action = ActionWith(type, &row);
    if (action == nullptr) return 0;
    // Setting the selection before the showing makes the form open on this action instead of the
    // first one listed; the check after Show confirms that it was kept.
    Model().selectedAction = action;
    Show();
    EXPECT_EQ(Model().selectedAction, action);
    return row;
  }
  // The keys of the parameter rows (2 onwards), as catalogue names.
  Names RowNames() {
    Names names;
    for (const TPlavikPlcParameterInfo* parameter : Model().shownParameters)
      names.push_back(Utf16ToUtf8(parameter->Names.Name));
    EXPECT_EQ(Grid().RowCount(), 2 + static_cast<int>(names.size()));
    for (size_t i = 0; i < Model().shownParameters.size(); ++i)
      EXPECT_EQ(Grid().Cell(0, static_cast<int>(i) + 2), Utf16ToUtf8(Model().shownParameters[i]->Names.PlainName));
    return names;
  }
  // What the rows should be: the enabled generic parameters, then the
  // action's own, each up to the level, in catalogue order.
  Names ExpectedRows(const TPlavikPlcActionInfo& action, bool audit, bool centerPlc) {
    const int32_t level = DialogSettings().PriorityLevel();
    Names names;
    for (const TPlavikPlcParameterInfo& parameter : Model().genericParameters.Parameters) {
      // A generic parameter belongs to a group by its name; one named in neither list is never
      // expected, whatever the flags.
      const bool enabled =
          (audit && OneOf(parameter.Names.Name, {"ClientAccount", "ClientHost", "ClientType", "User1", "User2"})) ||
          (centerPlc && OneOf(parameter.Names.Name, {"PLCServer", "TargetPLCServer"}));
      if (enabled && parameter.Value.Priority <= level) names.push_back(Utf16ToUtf8(parameter.Names.Name));
    }
    for (const TPlavikPlcParameterInfo& parameter : action.Parameters)
      if (parameter.Value.Priority <= level) names.push_back(Utf16ToUtf8(parameter.Names.Name));
    return names;
  }
  // Each call toggles the mode, so a second call hides the advanced controls again.
  void Advanced() { ASSERT_TRUE(form->Execute("ActAdvancedOptions")); }
  // The user clicks the box into the state.
  void Check(const char* box, bool on) {
    // A click only flips the box. If it were already in the wanted state the click would turn it
    // the other way, so the starting state is checked first.
    ASSERT_NE(form->Form().Get<TCheckBoxState>(box).Checked(), on);
    ASSERT_TRUE(form->Click(box));
    ASSERT_EQ(form->Form().Get<TCheckBoxState>(box).Checked(), on);
  }
  void MoveTrackBar(int position) {
    // Change passes only the control's name, so the new position has to be in the state before the
    // handler reads it.
    form->Form().Get<TTrackBarState>("TbPriority").Position = position;
    ASSERT_TRUE(form->Change("TbPriority"));
  }
  // The user edits a value cell and leaves it as the host reports it: the
  // edit ends (LeaveCell) and the current cell moves, unless validateOnly.
  void Edit(int row, const std::string& text, int toRow, bool validateOnly = false) {
    // The cell must be current before it is left; the result also shows that the grid accepts the
    // move to it.
    ASSERT_TRUE(form->SelectCell("VlParameters", 1, row));
    form->LeaveCell("VlParameters", 1, row, text);
    // With validateOnly the current cell stays where it is, so a case can see what ending the edit
    // does on its own, apart from what moving off the cell adds.
    if (!validateOnly) form->SelectCell("VlParameters", 1, toRow);
  }
  // Puts the text straight into the cell and then moves away, so the refusal comes from the cell
  // move and not from LeaveCell. Returns the message, or an empty string after a recorded failure.
  // Any other exception type passes through to the test.
  std::string Refusal(int row, const std::string& text) {
    EXPECT_TRUE(form->SelectCell("VlParameters", 1, row));
    Grid().Cell(1, row) = text;
    try {
      // The target has to be another row: row 1 is left for row 2, every other row for row 1.
      // Testing the comment row therefore needs an action with at least one shown parameter.
      form->SelectCell("VlParameters", 1, row == 1 ? 2 : 1);
    } catch (const EPlxRefusedValue& refusal) {
      EXPECT_EQ(Grid().Row, row) << "the grid stays on the cell";
      EXPECT_EQ(Grid().Cell(1, row), text);
      return refusal.what();
    }
    ADD_FAILURE() << "not refused: " << text;
    return {};
  }

  // Declared before the form, so it is constructed first and destroyed after it.
  TScriptedDialogServices dialogs;
  std::unique_ptr<TPlxActionsDlg> form;
};

TEST_F(ActionsForm, CategoriesAreSortedWithAllActionsWithoutObjectFirstAndSelected) {
  form = Make();
  const auto& items = Categories().Items;
  // One entry more than there are classes: the additional one is "All actions".
  ASSERT_EQ(items.size(), Model().classList.size() + 1);
  EXPECT_EQ(Categories().ItemIndex, 0);
  EXPECT_EQ(items[0].Text, "All actions");
  EXPECT_EQ(items[0].Object, 0);
  for (size_t i = 1; i < items.size(); ++i) {
    const auto* entry = reinterpret_cast<const TPlavikPlcActionClassInfo*>(items[i].Object);
    ASSERT_NE(entry, nullptr) << items[i].Text;
    EXPECT_EQ(items[i].Text, Utf16ToUtf8(entry->Names.PlainName));
    // The comparison is strict, so two categories whose names differ only in case would fail here.
    // The first round also checks that "All actions" sorts before the first class.
    EXPECT_LT(Zantor::CompareTextICase(Utf8ToUtf16(items[i - 1].Text), Utf8ToUtf16(items[i].Text)), 0);
  }
  const TFormState& f = form->Form();
  EXPECT_EQ(f.Caption, "Select PLX action");
  EXPECT_EQ(f.ClientWidth, 592);
  EXPECT_EQ(f.ClientHeight, 466);
  EXPECT_EQ(f.MinClientWidth, 300);
  EXPECT_EQ(f.MinClientHeight, 300);
  EXPECT_EQ(f.Get<TActionState>("ActAdvancedOptions").ShortCut, "Ctrl+Alt+E");
  EXPECT_FALSE(f.Get<TActionState>("ActAdvancedOptions").Checked);
  const auto& priority = f.Get<TTrackBarState>("TbPriority");
  EXPECT_EQ(priority.Min, 0);
  EXPECT_EQ(priority.Max, 10);
  EXPECT_EQ(f.Get<TCheckBoxState>("CbGenericAudit").Caption, "Audit");
  EXPECT_EQ(f.Get<TCheckBoxState>("CbGenericCenterPLC").Caption, "Center PLC");
  EXPECT_EQ(f.Get<TLabelState>("LbStrNullGuid").Caption, "null GUID");
  EXPECT_EQ(f.Get<TLabelState>("LbStrCurrentTime").Caption, "current time");
  // State after creation and before any showing: no action is selected and no parameter has a row
  // yet.
  EXPECT_TRUE(Model().skipFirstResize);
  EXPECT_FALSE(Model().updating);
  EXPECT_EQ(Model().selectedAction, nullptr);
  EXPECT_TRUE(Model().shownParameters.empty());
}

TEST_F(ActionsForm, OpensOnTheFirstListedActionWithTheCommentRowAndTheSettingsInTheControls) {
  // Both values differ from those at load, so the checks below can only pass if the showing copies
  // the settings into the controls.
  DialogSettings().SetAudit(true);
  DialogSettings().SetPriorityLevel(7);
  form = Make();
  // Set before the showing, which is what has to bring it into row 1.
  Model().comment = u"front door";
  Show();
  ASSERT_GT(List().Count(), 0);
  // Equal captions may stand side by side here, unlike the category names, since two actions can
  // share a plain name.
  for (int i = 1; i < List().Count(); ++i)
    EXPECT_LE(Zantor::CompareTextICase(Utf8ToUtf16(List().Item(i - 1).Caption), Utf8ToUtf16(List().Item(i).Caption)),
              0);
  EXPECT_EQ(List().Selected(), &List().Item(0));
  EXPECT_EQ(Model().selectedAction, List().Item(0).Data);
  EXPECT_EQ(Grid().Cell(0, 1), "comment");
  EXPECT_EQ(Grid().Cell(1, 1), "front door");
  EXPECT_EQ(Grid().Col, 1);
  EXPECT_EQ(Grid().Row, 1);
  EXPECT_EQ(Caption("GbParameterInfo"), "Parameter info [Comment]:");
  EXPECT_EQ(Caption("GbActionDescription"),
            "Action description [" + Utf16ToUtf8(Model().selectedAction->Names.Name) + "]:");
  EXPECT_EQ(form->Form().ActiveControl, "LvActions");
  EXPECT_TRUE(form->Form().Get<TCheckBoxState>("CbGenericAudit").Checked());
  EXPECT_FALSE(form->Form().Get<TCheckBoxState>("CbGenericCenterPLC").Checked());
  EXPECT_EQ(form->Form().Get<TTrackBarState>("TbPriority").Position, 7);
  EXPECT_EQ(form->Form().Get<TTrackBarState>("TbPriority").Hint, "7");
  // The three controls hold the loaded settings even while they are hidden.
  for (const char* control : {"CbGenericAudit", "CbGenericCenterPLC", "TbPriority"})
    EXPECT_FALSE(Shows(control)) << control;
  // Audit is on from the settings, so its parameters must have rows although nobody has clicked
  // the box.
  EXPECT_EQ(RowNames(), ExpectedRows(*Model().selectedAction, true, false));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsForm, AnActionAboveTheLevelIsListedOnceTheTrackBarReachesItsPriority) {
  form = Make();
  const TPlavikPlcActionInfo* above = nullptr;
  // 5 is the level after SetUp, so the action found here must be missing from the list at first.
  for (const TPlavikPlcActionInfo& action : Model().actionList)
    if (action.Priority > 5) {
      above = &action;
      break;
    }
  ASSERT_NE(above, nullptr) << "the catalogue has no action above priority 5";
  Show();
  EXPECT_FALSE(Listed(above));
  for (int i = 0; i < List().Count(); ++i)
    EXPECT_LE(static_cast<const TPlavikPlcActionInfo*>(List().Item(i).Data)->Priority, 5);
  Advanced();
  // The level is inclusive: for an action of priority 8, moving to 8 is enough to list it.
  MoveTrackBar(above->Priority);
  EXPECT_TRUE(Listed(above));
  EXPECT_EQ(DialogSettings().PriorityLevel(), above->Priority);
  EXPECT_EQ(form->Form().Get<TTrackBarState>("TbPriority").Hint, std::to_string(above->Priority));
  // Cancel does not take the level back. The track bar stored it when it moved, so the second form
  // below opens with it.
  form->Click("BtnCancel");

  auto second = Make();
  second->BeginShow(true);
  EXPECT_EQ(second->Form().Get<TTrackBarState>("TbPriority").Position, above->Priority);
  // The second form has its own catalogue, so the action is looked up by its code there; the
  // address from the first form would match nothing.
  EXPECT_NE(second->Form().Get<TListViewState>("LvActions").FindData(
                second->Model().actionList.FindByActionCode(above->ActionCode)),
            nullptr);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsForm, CtrlAltEShowsAndHidesTheAdvancedControlsAndLeavesTheSettings) {
  DialogSettings().SetAudit(true);
  DialogSettings().SetCenterPlc(true);
  DialogSettings().SetPriorityLevel(3);
  Show();
  const char* controls[] = {"CbGenericAudit", "CbGenericCenterPLC", "TbPriority"};
  // Show, hide, show: the settings must survive both directions, and the mode ends switched on for
  // the new showing below.
  for (const bool shown : {true, false, true}) {
    Advanced();
    EXPECT_EQ(form->Form().Get<TActionState>("ActAdvancedOptions").Checked, shown);
    for (const char* control : controls) EXPECT_EQ(Shows(control), shown) << control;
    EXPECT_TRUE(DialogSettings().Audit());
    EXPECT_TRUE(DialogSettings().CenterPlc());
    EXPECT_EQ(DialogSettings().PriorityLevel(), 3);
  }
  // A new showing keeps the mode.
  form->Click("BtnCancel");
  Show();
  for (const char* control : controls) EXPECT_TRUE(Shows(control)) << control;
}

// Runs the same clicks at a level that hides some generic parameters and at the top level.
class GenericRows : public ActionsForm, public ::testing::WithParamInterface<int> {};

TEST_P(GenericRows, AuditAndCenterPlcAddTheirParametersBeforeTheActionsOwn) {
  DialogSettings().SetPriorityLevel(GetParam());
  Show();
  Advanced();
  ASSERT_NE(Model().selectedAction, nullptr);
  const TPlavikPlcActionInfo& action = *Model().selectedAction;
  // Rows with both groups off; the case ends by checking that clearing both boxes brings back
  // exactly this list.
  const Names own = RowNames();
  EXPECT_EQ(own, ExpectedRows(action, false, false));

  Check("CbGenericAudit", true);
  EXPECT_TRUE(DialogSettings().Audit()) << "stored at the click";
  const Names audit = RowNames();
  EXPECT_EQ(audit, ExpectedRows(action, true, false));
  EXPECT_GT(audit.size(), own.size());
  // The rows added by Audit must form the front of the list. If there were 3 own rows and 8 after
  // the click, the first 8 - 3 = 5 would have to be Audit names.
  for (size_t i = 0; i < audit.size() - own.size(); ++i)
    EXPECT_TRUE(OneOf(Utf8ToUtf16(audit[i]), {"ClientAccount", "ClientHost", "ClientType", "User1", "User2"}));

  Check("CbGenericCenterPLC", true);
  EXPECT_TRUE(DialogSettings().CenterPlc());
  EXPECT_EQ(RowNames(), ExpectedRows(action, true, true));

  Check("CbGenericAudit", false);
  EXPECT_FALSE(DialogSettings().Audit());
  const Names center = RowNames();
  EXPECT_EQ(center, ExpectedRows(action, false, true));
  EXPECT_EQ(center.front(), "PLCServer");
  // At level 5 the expected count is 0 and at level 10 it is 1: an enabled group still shows only
  // the parameters within the level.
  EXPECT_EQ(std::count(center.begin(), center.end(), "TargetPLCServer"), GetParam() >= 8 ? 1 : 0);

  Check("CbGenericCenterPLC", false);
  EXPECT_EQ(RowNames(), own);
  EXPECT_EQ(dialogs.Problems(), "");
}

// The suffix makes the cases end in PriorityLevel5 and PriorityLevel10; GoogleTest accepts only
// letters, digits and underscores in such a name.
INSTANTIATE_TEST_SUITE_P(Levels, GenericRows, ::testing::Values(5, 10),
                         [](const auto& info) { return "PriorityLevel" + std::to_string(info.param); });

TEST_F(ActionsForm, AtLevelZeroNothingIsListedOnlyTheCommentRowRemainsAndOkKeepsTheFormOpen) {
  DialogSettings().SetPriorityLevel(0);
  Show();
  EXPECT_EQ(List().Count(), 0);
  EXPECT_EQ(Model().selectedAction, nullptr);
  // The titles and the comment row; without an action there is no parameter row.
  EXPECT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(Grid().Cell(0, 1), "comment");
  EXPECT_EQ(Caption("GbActionDescription"), "Action description:");
  form->Click("BtnOK");
  // OK leaves the modal result at None while no action is selected, and that keeps the form open.
  EXPECT_EQ(form->ModalResult(), ModalResult::None);
  EXPECT_TRUE(form->IsShowing());
  Advanced();
  // Raising the level fills the list and selects an action without a click in it, after which the
  // same button closes the form.
  MoveTrackBar(5);
  ASSERT_NE(Model().selectedAction, nullptr);
  form->Click("BtnOK");
  EXPECT_EQ(form->ModalResult(), ModalResult::Ok);
  EXPECT_FALSE(form->IsShowing());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsForm, ChangingTheCategoryKeepsTheActionWhenListedElseTakesTheFirst) {
  Show();
  // An action that is not the first of the whole list, and a class of another action.
  auto* kept = static_cast<TPlavikPlcActionInfo*>(List().Item(List().Count() - 1).Data);
  const auto* first = static_cast<const TPlavikPlcActionInfo*>(List().Item(0).Data);
  // Needed for the second half: if both actions had the same class, the last category change would
  // still list the kept action and the fall back to the first one would not be tested.
  ASSERT_NE(kept->ClassCode, first->ClassCode);
  Choose(kept);
  // The action is listed in its own category, so the selection must stay on it although the list
  // is rebuilt.
  ChooseCategory(kept->ClassCode);
  EXPECT_EQ(Model().selectedAction, kept);
  EXPECT_EQ(List().Selected()->Data, kept);
  for (int i = 0; i < List().Count(); ++i)
    EXPECT_EQ(static_cast<const TPlavikPlcActionInfo*>(List().Item(i).Data)->ClassCode, kept->ClassCode);
  // The kept action is not in this category, so the first entry takes over in both the list and
  // the model.
  ChooseCategory(first->ClassCode);
  ASSERT_GT(List().Count(), 0);
  EXPECT_EQ(Model().selectedAction, List().Item(0).Data);
  EXPECT_EQ(List().Selected(), &List().Item(0));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsForm, ClearingACellAndLeavingItClearsAssignedAndTheCellStaysEmpty) {
  const int row = ShowWithParameter(pvtWideString);
  ASSERT_GT(row, 0);
  // A value is assigned first, so that clearing the cell has something to undo. Grid row r belongs
  // to shownParameters[r - 2], because two fixed rows come before it.
  Edit(row, "gate", 1);
  ASSERT_TRUE(Model().shownParameters[row - 2]->Assigned);
  EXPECT_EQ(Model().shownParameters[row - 2]->Value.StringValue, u"gate");
  Edit(row, "", 1);
  EXPECT_FALSE(Model().shownParameters[row - 2]->Assigned);
  EXPECT_EQ(Grid().Cell(1, row), "");
  // The grid did move to the comment row, so an empty text counts as no value and is not refused.
  EXPECT_EQ(Grid().Row, 1);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsForm, ACommentWithADoubleQuoteIsRefusedAndTheCommentStays) {
  Show();
  // An accepted comment goes in first, to show that the refused one does not overwrite it.
  Edit(1, "kept", 2);
  ASSERT_EQ(Model().comment, u"kept");
  EXPECT_EQ(Refusal(1, "a\"b"), "Value 'a\"b' is not valid for this field.\n\n\" is not allowed in strings");
  EXPECT_EQ(Model().comment, u"kept");
  // Validation refuses it too and the grid keeps the focus.
  EXPECT_THROW(form->LeaveCell("VlParameters", 1, 1, "a\"b"), EPlxRefusedValue);
  EXPECT_EQ(form->Form().ActiveControl, "VlParameters");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsForm, ANameThatIsNoBoolTextIsRefusedWithTheListOfBoolTexts) {
  const int row = ShowWithParameter(pvtBool);
  ASSERT_GT(row, 0);
  EXPECT_EQ(Grid().RowEditor(row), TGridEditor::PickList);
  // Put together as the form does it: the refused text, then each allowed text on a line of its
  // own indented by two spaces, a blank line and the closing hint.
  std::string expected = "Value 'maybe' is not valid for this field.\n\nFollowing values are allowed:\n";
  const std::vector<std::u16string> texts = Model().enumValues.PlainNames(1);
  ASSERT_EQ(texts.size(), 2u);
  for (const std::u16string& text : texts) expected += "  " + Utf16ToUtf8(text) + "\n";
  expected += "\nUse context menu to present this list";
  EXPECT_EQ(Refusal(row, "maybe"), expected);
  EXPECT_FALSE(Model().shownParameters[row - 2]->Assigned);
  // The pick list must offer the same texts, in the same order, as the message names.
  form->PickList("VlParameters", 1, row);
  EXPECT_EQ(Grid().PickList, (Names{Utf16ToUtf8(texts[0]), Utf16ToUtf8(texts[1])}));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsForm, AValueMovedOffIsNormalisedOneValidatedOnlyKeepsTheTypedText) {
  const int row = ShowWithParameter(pvtBool);
  ASSERT_GT(row, 0);
  TPlavikPlcActionInfo* action = Model().selectedAction;
  // Validation alone already stores the value, whatever the case of the typed text, but leaves the
  // cell as typed.
  Edit(row, "YES", 1, true);
  EXPECT_EQ(Grid().Cell(1, row), "YES");
  EXPECT_TRUE(Model().shownParameters[row - 2]->Assigned);
  EXPECT_TRUE(Model().shownParameters[row - 2]->Value.BoolValue);
  // Moving off the cell rewrites it from the stored value, so the typed "NO" becomes the
  // catalogue's "no".
  Edit(row, "NO", 1);
  EXPECT_EQ(Grid().Cell(1, row), "no");
  EXPECT_FALSE(Model().shownParameters[row - 2]->Value.BoolValue);
  // Shown again from the value.
  Choose(action);
  EXPECT_EQ(Grid().Cell(1, row), "no");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsForm, AnotherFaultInACommitIsWrittenToStandardErrorAndShowsNothing) {
  Show();
  // The probe runs first inside CommitRow, so the fault strikes before the row's text is taken;
  // that is why the comment is still empty below.
  Model().commitProbe = [](int) { throw std::runtime_error("probe fault"); };
  ::testing::internal::CaptureStderr();
  // Only the end of the edit is driven, without a move to another row, and the captured output
  // must hold exactly one line.
  Edit(1, "front", 2, true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "EXCEPTION: probe fault\n");
  EXPECT_EQ(Model().comment, u"");
  // Something not derived from std::exception has no message, so the output shows "..." in its
  // place.
  Model().commitProbe = [](int) { throw 7; };
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(Model().CommitRow(1, false));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "EXCEPTION: ...\n");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsForm, Panel3ResizeSkipsTheFirstCallThenFitsTheColumns) {
  form = Make();
  // The width is set before the first call, so unchanged columns after it show that the call was
  // skipped and not that there was no width to fit.
  Grid().ClientWidth = 734;
  Model().Panel3Resize();
  EXPECT_EQ(Grid().ColWidths, (std::vector<int>{150, 217}));
  EXPECT_FALSE(Model().skipFirstResize);
  Model().Panel3Resize();
  // The second call does the fitting: 300 + 433 = 733, one less than the client width of 734.
  EXPECT_EQ(Grid().ColWidths, (std::vector<int>{300, 433}));
}

TEST_F(ActionsForm, KeyCellsCannotBeSelectedAndAValueCellShowsItsParameter) {
  const int row = ShowWithParameter(pvtBool);
  ASSERT_GT(row, 0);
  // The refused move leaves the current cell in the value column.
  EXPECT_FALSE(form->SelectCell("VlParameters", 0, row));
  EXPECT_EQ(Grid().Col, 1);
  EXPECT_TRUE(form->SelectCell("VlParameters", 1, row));
  const TPlavikPlcParameterInfo& parameter = *Model().shownParameters[row - 2];
  // The caption takes the catalogue name, while the key cell of the same row shows the plain name.
  EXPECT_EQ(Caption("GbParameterInfo"), "Parameter info [" + Utf16ToUtf8(parameter.Names.Name) + "]:");
  EXPECT_EQ(form->Form().Get<TLabelState>("LbParamDescription").Caption, Utf16ToUtf8(parameter.Names.Description));
}

TEST_F(ActionsForm, TheEditButtonSaysNotImplemented) {
  form = Make();
  // The expected box and its answer have to be scripted before the call that shows it.
  dialogs.ExpectMessage("Sorry", "Not implemented yet!", ModalResult::Ok);
  Model().VlParametersEditButtonClick();
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ActionsForm, WhileUpdatingTheHandlersDoNothing) {
  Show();
  Advanced();
  TPlavikPlcActionInfo* before = Model().selectedAction;
  const int rows = Grid().RowCount();
  // Set by hand in place of the form's own loading. The list, the box and the track bar themselves
  // still change, since the helpers assert that, but nothing may reach the model, the grid or the
  // settings.
  Model().updating = true;
  Choose(static_cast<TPlavikPlcActionInfo*>(List().Item(1).Data));
  Check("CbGenericAudit", true);
  MoveTrackBar(10);
  EXPECT_EQ(Model().selectedAction, before);
  EXPECT_EQ(Grid().RowCount(), rows);
  EXPECT_FALSE(DialogSettings().Audit());
  // Still the level from SetUp, although the track bar now stands at 10.
  EXPECT_EQ(DialogSettings().PriorityLevel(), 5);
}

}  // namespace
}  // namespace PlxPLC
