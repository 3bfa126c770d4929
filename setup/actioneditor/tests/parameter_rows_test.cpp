// The parameter rows of the action editor: the layout of every system type
// from the generated row table, the labels Special and lblHint, the linked
// name edits and the foreign products' grids instead of the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "dialogs/common/scripted_dialog_services.h"
#include "setup/actioneditor/act_aux_dlg.h"
#include "setup/actioneditor/action_type_rows.h"
#include "setup/actioneditor/browse_kinds.h"
#include "setup/actioneditor/foreign_grid.h"
#include "setup/actioneditor/tests/fake_catalogue.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/events.h"

namespace {

// The types that show the label "Special".
const std::set<int32_t> kSpecialTypes = {50,  51,  52,  66,  67,  68,  69,  84,  92,  93,  111, 113,
                                         310, 311, 312, 313, 314, 315, 316, 317, 318, 320, 321, 322,
                                         331, 332, 333, 334, 341, 342, 344, 345, 402, 411, 412, 601};

// The parameter a value control stands for: its name without "VA_<id>_" and a picker's "_D" or "_T".
std::string ParameterOf(const TValueControlInfo& info) {
  std::string name = info.Name;
  // The search starts at index 3, past the underscore of "VA_", so it finds the one behind the
  // type id however many digits the id has: in "VA_66_To" it stands at index 5, which leaves "To".
  name = name.substr(name.find('_', 3) + 1);
  // "VA_72_DateAndTime_D" has become "DateAndTime_D" by now; dropping two characters makes both
  // pickers of a row yield the same name, "DateAndTime".
  if (info.Kind == TValueKind::Date || info.Kind == TValueKind::Time) name.resize(name.size() - 2);
  return name;
}

MrvPLC::TPlcActionInfo MirraneAction(int32_t code, const char16_t* description) {
  MrvPLC::TPlcActionInfo action;
  action.ActionCode = code;
  action.Names = {u"Mirrane action", u"Mirrane action", description};
  MrvPLC::TPlcParameterInfo parameter;
  parameter.Value.Type = 0;
  parameter.Names = {u"Camera", u"Camera", u""};
  action.Parameters.push_back(parameter);
  return action;
}

// Runs the presenter over a small setup with an added user, an event and hand-made foreign
// catalogues. The Plavik catalogue hands out pointers into plxActions, so that vector is filled
// once in the constructor and must not grow or be replaced afterwards.
class ParameterRows : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  ParameterRows() {
    AddUser(5, "anna");
    auto* event = new CTaviEvent(&Model().ServerInterface(), 9, "Door open", "", true, Model().ServerFactory());
    EXPECT_TRUE(Model().Events().Add(event));
    // Codes 0 and 4095 are the two ends of the Mirrane range: the type id is 4096 plus the code,
    // so they appear as 4096 and 8191, and the next id, 8192, is already Plavik code 0.
    mrvActions = {MirraneAction(0, u"First Mirrane action."), MirraneAction(4095, u"Last Mirrane action.")};
    dialog.MirraneGrid().SetCatalogue(ActionsByCode(mrvActions), &mrvEnums);
    PlxPLC::TPlxPlcActionInfo plavik;
    plavik.ActionCode = 0;
    plavik.Names = {u"Plavik action", u"Plavik action", u"First Plavik action."};
    plxActions = {plavik};
    // The look-up returns the address of the stored entry, and null for a code other than 0. A
    // test compares that address with CurrentPlavikAction(), so handing out a copy would not do.
    dialog.PlavikGrid().SetCatalogue(
        [this](int32_t code) -> PlxPLC::TPlxPlcActionInfo* { return code == 0 ? &plxActions[0] : nullptr; },
        &plxEnums);
    dialog.SetSetup(&Model());
    dialog.Create();
    dialog.NamedActionsAllowed = true;
    dialog.BeginShow(true);
  }
  ~ParameterRows() override {
    // Showing a foreign action leaves a pointer to its catalogue entry outside the fixture, while
    // the entry lives in a member vector. The pointers are cleared here, before the members go and
    // the next test starts.
    CurrentMirraneAction() = nullptr;
    CurrentPlavikAction() = nullptr;
  }

  TFormState& Form() { return dialog.Form(); }
  template <class T = TControlState>
  T& Control(const std::string& name) {
    if constexpr (std::is_same_v<T, TControlState>) {
      TControlState* control = Form().FindControl(name);
      EXPECT_NE(control, nullptr) << name;
      return *control;
    } else {
      return Form().Get<T>(name);
    }
  }
  // Selects the system type in "All Halcyra actions" as the user does.
  void Select(int32_t typeId) {
    TListViewState& list = dialog.ActionList().ActionBox();
    for (int i = 0; i < list.Count(); ++i)
      if (TActionListModel::TypeIdOf(list.Item(i)) == typeId) {
        dialog.SelectItem("ActionBox", i);
        return;
      }
    // FAIL needs a function that returns void and leaves Select alone; the calling test goes on
    // with the selection as it was.
    FAIL() << "type " << typeId << " is not listed";
  }
  // A foreign action's item, as the list holds one.
  void ShowForeign(int32_t typeId) {
    // Data holds the type id itself in pointer form and is not an address to follow: 4096 stands
    // for Mirrane code 0. The item is a member, so it stays valid after the call.
    foreignItem.Data = reinterpret_cast<void*>(static_cast<intptr_t>(typeId));
    dialog.ShowParameterRows(&foreignItem);
  }
  int VisibleRows() {
    int rows = 0;
    for (int n = 1; n <= kParamRowCount; ++n) rows += dialog.CheckBox(n).Visible ? 1 : 0;
    return rows;
  }
  std::vector<std::string> VisibleValueControls() {
    std::vector<std::string> names;
    for (const TValueCell& cell : dialog.Cells())
      if (cell.Control->Visible) names.push_back(cell.Control->Name);
    return names;
  }
  bool Visible(const std::string& name) { return Control(name).Visible; }
  std::string Description() { return Control<TLabelState>("DescriptionField").Caption; }

  TScriptedDialogServices dialogs;
  TActAuxPresenter dialog;
  TListItem foreignItem;
  std::vector<MrvPLC::TPlcActionInfo> mrvActions;
  MrvPLC::TPlcEnumValuesInfo mrvEnums;
  std::vector<PlxPLC::TPlxPlcActionInfo> plxActions;
  PlxPLC::TPlxPlcEnumValuesInfo plxEnums;
};

// Every type shows exactly its own value controls, one row per parameter in
// order, at the rows' geometry, each box checked and labelled with the
// parameter's name and hint, browse rows with their refined kind.
TEST_F(ParameterRows, EveryTypeShowsItsOwnControlsInRowOrder) {
  ASSERT_EQ(dialog.ActionList().ActionBox().Count(), 258);
  int totalRows = 0;
  for (const TSystemActionType& type : SystemActionTypes()) {
    SCOPED_TRACE(type.Name);
    Select(type.Id);
    const TActionTypeRows* rows = FindActionTypeRows(type.Id);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->TypeId, type.Id);
    EXPECT_EQ(rows->ActionCategory, type.ActionCategory);

    // The type's own controls, in the parameters' order, and no other.
    std::vector<const TValueCell*> own;
    // One pass does two jobs: it collects the type's cells in table order and checks the
    // visibility of the others, so a control left over from the type selected before is caught.
    for (const TValueCell& cell : dialog.Cells()) {
      if (cell.Info->TypeId == type.Id) own.push_back(&cell);
      EXPECT_EQ(cell.Control->Visible, cell.Info->TypeId == type.Id) << cell.Control->Name;
    }
    // n counts rows, not controls. A Date cell opens a row and the Time cell after it belongs to
    // the same one, so it is checked at the current n and skipped: for type 72 the date stands at
    // Left 154 and the time at Left 257, both at Top 29.
    int n = 0;
    for (const TValueCell* cell : own) {
      if (cell->Info->Kind == TValueKind::Time) {
        EXPECT_EQ(cell->Control->Bounds, (TBounds{257, 30 * n - 1, 73, 22})) << cell->Control->Name;
        continue;
      }
      ++n;
      SCOPED_TRACE(cell->Control->Name);
      int width = 89;
      const bool text = cell->Info->Kind == TValueKind::Edit;
      // A text usually reaches from 154 to 413, which is also the right edge of a browse button
      // (380 + 33). Type 77 has a text and a button in one row, so its edit ends at 365 and leaves
      // the button free.
      if (text) width = type.Id == 77 ? 211 : 259;
      EXPECT_EQ(cell->Control->Bounds, (TBounds{154, 30 * n - 1, width, 22}));
      TCheckBoxState& box = dialog.CheckBox(n);
      EXPECT_TRUE(box.Visible);
      EXPECT_TRUE(box.Checked());
      EXPECT_EQ(box.Bounds, (TBounds{4, 30 * n, 147, 20}));
      EXPECT_EQ(box.Caption, ParameterOf(*cell->Info));
      EXPECT_EQ(cell->CheckBox, &box);
      ASSERT_LE(n, static_cast<int>(rows->Rows().size()));
      const TParamRowSpec& rowLayout = rows->Rows()[n - 1];
      EXPECT_EQ(rowLayout.ParamName, ParameterOf(*cell->Info));
      EXPECT_EQ(box.Hint, TaviSetString(rowLayout.HintId));
      EXPECT_FALSE(box.Hint.empty());
      // A caption and its hint are neighbours in the string table, as 51622 and 51623 are for
      // AlarmID of type 84.
      EXPECT_EQ(rowLayout.CaptionId + 1, rowLayout.HintId);
      // A base kind of 0 marks a row without a browse button. The name field goes with a button
      // beside a number; a text row with a button does without it.
      const bool browse = rowLayout.BaseBrowseKind != 0;
      EXPECT_EQ(dialog.BrowseButton(n).Visible, browse);
      EXPECT_EQ(dialog.NameField(n).Visible, browse && !text);
      EXPECT_EQ(dialog.BrowseButton(n).Bounds, (TBounds{380, 30 * n - 1, 33, 22}));
      EXPECT_EQ(dialog.NameField(n).Bounds, (TBounds{257, 30 * n - 1, 118, 22}));
      if (browse) {
        EXPECT_EQ(dialog.Row(n).BrowseKind, RefineBrowseKind(rowLayout.BaseBrowseKind, type.ActionCategory));
        EXPECT_EQ(dialog.Row(n).ValueControl, cell->Control);
        EXPECT_FALSE(dialog.BrowseButton(n).Hint.empty());
      }
    }
    // Catches a table row without a control, which the loop over the cells cannot see.
    EXPECT_EQ(n, static_cast<int>(rows->Rows().size()));
    EXPECT_EQ(VisibleRows(), n);
    totalRows += n;
    EXPECT_EQ(Visible("Silent"), kSpecialTypes.count(type.Id) == 1);
    EXPECT_EQ(Visible("lblHint"), type.Id == 212);
    EXPECT_EQ(Description(), TaviSetString(rows->DescriptionId));
    EXPECT_FALSE(Description().empty());
    EXPECT_FALSE(Visible("panMirrane"));
    EXPECT_FALSE(Visible("panPlavik"));
  }
  // The checks above compare the table and the controls with each other; the fixed sum also
  // notices a row that vanished from both.
  EXPECT_EQ(totalRows, 577);
}

TEST_F(ParameterRows, TypesWithoutRowsAndTheirLabels) {
  Select(1);
  EXPECT_EQ(VisibleRows(), 0);
  EXPECT_TRUE(VisibleValueControls().empty());
  EXPECT_EQ(Description(), "This action will be triggered when the system starts");
  EXPECT_FALSE(Visible("Silent"));
  EXPECT_FALSE(Visible("lblHint"));

  // Type 402 has no rows either, yet it shows the label, so the label does not depend on there
  // being rows.
  Select(402);
  EXPECT_EQ(VisibleRows(), 0);
  EXPECT_TRUE(Visible("Silent"));

  Select(212);
  EXPECT_EQ(VisibleRows(), 3);
  EXPECT_TRUE(Visible("lblHint"));
  EXPECT_EQ(Control<TLabelState>("lblHint").Caption, "Works only with Phoenix-Interbus!");
  Select(211);
  EXPECT_FALSE(Visible("lblHint"));
  EXPECT_EQ(VisibleRows(), 1);
}

TEST_F(ParameterRows, TheDataBlockTakesNoRowButKeepsItsStringIds) {
  Select(84);
  EXPECT_EQ(VisibleRows(), 5);
  EXPECT_EQ(dialog.CheckBox(5).Caption, "AlarmID");
  // Each parameter takes two string ids, caption and hint. AlarmID in row 5 has the pair from
  // 51622 on, and the pair before it belongs to MessageInternal, which has no row. String ids can
  // therefore not be worked out from row numbers.
  EXPECT_EQ(TaviSetString(51622), "AlarmID");
  EXPECT_EQ(dialog.CheckBox(5).Hint, TaviSetString(51623));
  EXPECT_EQ(TaviSetString(51620), "MessageInternal");
  EXPECT_TRUE(Visible("VA_84_AlarmID"));
  for (int32_t type : {411, 413, 414, 573}) {
    Select(type);
    EXPECT_EQ(VisibleRows(), 8) << type;
    EXPECT_TRUE(Visible("CB_7") && Visible("CB_8")) << type;
  }
}

TEST_F(ParameterRows, BrowseButtonsAndTheirHints) {
  Select(6);
  EXPECT_EQ(dialog.CheckBox(1).Caption, "UserID");
  EXPECT_EQ(dialog.CheckBox(1).Hint, "ID of the user, only if name is empty.");
  EXPECT_EQ(dialog.BrowseButton(1).Hint, "Select client...");
  EXPECT_EQ(dialog.CheckBox(3).Caption, "ProfileID");
  EXPECT_EQ(dialog.BrowseButton(3).Hint, "Select right profile...");
  EXPECT_FALSE(Visible("BT_2"));

  Select(608);
  EXPECT_EQ(dialog.CheckBox(1).Caption, "ClientID");
  EXPECT_EQ(dialog.BrowseButton(1).Hint, "Select VS interface...");
  EXPECT_EQ(dialog.Row(1).BrowseKind, BrowseKind::VSInterface);

  // Types 572 and 568 both have a parameter VideoInput, without a button in the first and with a
  // PTZ head browser in the second: the browse kind hangs on the type's row, not on the
  // parameter's name.
  Select(572);
  EXPECT_EQ(dialog.CheckBox(4).Caption, "VideoInput");
  EXPECT_TRUE(Visible("VA_572_VideoInput"));
  EXPECT_FALSE(Visible("BT_4"));
  EXPECT_FALSE(Visible("ED_4"));
  Select(568);
  EXPECT_EQ(dialog.CheckBox(2).Caption, "VideoInput");
  EXPECT_TRUE(Visible("BT_2"));
  EXPECT_EQ(dialog.BrowseButton(2).Hint, "Select PTZ head...");

  // The named action: a text edit with its button, no name field.
  Select(77);
  EXPECT_EQ(Control("VA_77_ActionName").Bounds.Width, 211);
  EXPECT_TRUE(Visible("BT_1"));
  EXPECT_FALSE(Visible("ED_1"));
  EXPECT_EQ(dialog.BrowseButton(1).Hint, "Select named action...");
}

TEST_F(ParameterRows, ADateTimeRowShowsBothPickersAndItsBoxDisablesThem) {
  Select(72);
  auto& date = Control<TDateTimePickerState>("VA_72_DateAndTime_D");
  auto& time = Control<TDateTimePickerState>("VA_72_DateAndTime_T");
  EXPECT_TRUE(date.Visible && time.Visible);
  EXPECT_EQ(date.Bounds.Top, time.Bounds.Top);
  EXPECT_LT(date.Bounds.Left + date.Bounds.Width, time.Bounds.Left);
  EXPECT_FALSE(Visible("BT_1"));
  dialog.Click("CB_1");
  EXPECT_FALSE(dialog.CheckBox(1).Checked());
  EXPECT_FALSE(date.Enabled);
  // Shown again, the row is checked and enabled.
  Select(73);
  // Going through type 73 makes the dialog lay out the row of 72 anew; the box cleared by the
  // click must not carry over.
  Select(72);
  EXPECT_TRUE(dialog.CheckBox(1).Checked());
  EXPECT_TRUE(date.Enabled);
}

TEST_F(ParameterRows, LinkedNameEditsReceiveTheLookedUpName) {
  Select(66);
  EXPECT_EQ(dialog.CheckBox(3).Caption, "To");
  // "\b" is a backspace. It removes the character already in the field, so that the number looked
  // up is 5 and not a longer one.
  dialog.Type("VA_66_To", "\b5");
  EXPECT_EQ(dialog.NameField(3).Text, "anna");
  EXPECT_EQ(Control<TEditState>("VA_66_ToName").Text, "anna");
  // With the ToName row unchecked the name edit keeps its text.
  Control<TEditState>("VA_66_ToName").Text = "typed";
  dialog.Click("CB_4");
  // Typing again starts another look-up; without it the unchanged text would prove nothing.
  dialog.Type("VA_66_To", "\b\b5");
  EXPECT_EQ(Control<TEditState>("VA_66_ToName").Text, "typed");

  // Type 68: To has no linked name edit although ToName follows it.
  Select(68);
  dialog.Type("VA_68_To", "\b5");
  EXPECT_EQ(dialog.NameField(3).Text, "anna");
  EXPECT_EQ(Control<TEditState>("VA_68_ToName").Text, "");

  // Type 58: the event type's name lands in row 3, across EventID.
  Select(58);
  EXPECT_EQ(dialog.CheckBox(3).Caption, "EventName");
  dialog.Type("VA_58_EventTypeID", "\b9");
  EXPECT_EQ(dialog.NameField(1).Text, "Door open");
  EXPECT_EQ(Control<TEditState>("VA_58_EventName").Text, "Door open");
}

TEST_F(ParameterRows, ShowingATypeAgainLooksTheNamesUpAndKeepsTheValues) {
  Select(6);
  dialog.Type("VA_6_UserID", "\b5");
  EXPECT_EQ(Control<TEditState>("VA_6_UserName").Text, "anna");
  Select(7);
  Control<TEditState>("VA_6_UserName").Text = "";
  // Both names are wiped while type 7 is on show, so the names that appear for type 6 afterwards
  // must come from a new look-up of the 5 that the spin edit has kept.
  dialog.NameField(1).Text = "";
  Select(6);
  EXPECT_EQ(Control<TSpinEditState>("VA_6_UserID").Text, "5");
  EXPECT_EQ(dialog.NameField(1).Text, "anna");
  EXPECT_EQ(Control<TEditState>("VA_6_UserName").Text, "anna");
}

TEST_F(ParameterRows, ForeignActionsShowTheirGridInsteadOfTheRows) {
  struct TCase {
    int32_t TypeId;
    const char* Panel;
    const char* Description;
  };
  for (const TCase& c : {TCase{4096, "panMirrane", "First Mirrane action."},
                         TCase{8191, "panMirrane", "Last Mirrane action."},
                         TCase{8192, "panPlavik", "First Plavik action."}}) {
    SCOPED_TRACE(c.TypeId);
    // Type 50 leaves the label on show, so that its absence afterwards is the work of
    // ShowParameterRows and not of the starting state.
    Select(50);  // a special type first
    ASSERT_TRUE(Visible("Silent"));
    ShowForeign(c.TypeId);
    EXPECT_TRUE(Visible(c.Panel));
    const bool mirrane = std::string(c.Panel) == "panMirrane";
    EXPECT_TRUE(Visible(mirrane ? "VlMirraneParameters" : "VlPlavikParameters"));
    // The other grid lies on its hidden panel.
    EXPECT_FALSE(Visible(mirrane ? "panPlavik" : "panMirrane"));
    EXPECT_FALSE(Visible("Silent"));
    EXPECT_EQ(VisibleRows(), 0);
    EXPECT_TRUE(VisibleValueControls().empty());
    EXPECT_EQ(Description(), c.Description);
  }
  EXPECT_EQ(CurrentPlavikAction(), &plxActions[0]);

  ShowForeign(4096);
  Select(100);
  EXPECT_FALSE(Visible("panMirrane"));
  EXPECT_EQ(VisibleRows(), 3);
  EXPECT_EQ(dialog.CheckBox(1).Caption, "VideoInput");
  ShowForeign(4096);
  EXPECT_TRUE(Visible("panMirrane"));
  EXPECT_EQ(VisibleRows(), 0);
}

TEST_F(ParameterRows, WithoutItemOrSelectionTheAreaIsEmptyAndTheDescriptionStays) {
  Select(100);
  const std::string description = Description();
  ASSERT_FALSE(description.empty());
  // A null item stands for the selected one, so the selection has to be cleared as well to leave
  // nothing to lay out.
  dialog.ActionList().SelectAction(nullptr);
  dialog.ShowParameterRows(nullptr);
  EXPECT_EQ(VisibleRows(), 0);
  EXPECT_TRUE(VisibleValueControls().empty());
  for (TControlState* control : Form().Children("GBPar")) EXPECT_FALSE(control->Visible) << control->Name;
  EXPECT_EQ(Description(), description);

  // No item given: the selected one is laid out.
  Select(6);
  // Hidden first, so that the four rows counted below come from the call with null.
  dialog.HideAllRows();
  dialog.ShowParameterRows(nullptr);
  EXPECT_EQ(VisibleRows(), 4);
}

TEST_F(ParameterRows, AnIdWithoutEntryShowsNothingMore) {
  Select(402);
  const std::string description = Description();
  // 1000 lies below the foreign ranges, which start at 4096, and has no entry in the row table.
  // Nothing is laid out for it, and the label and description stay as type 402 left them.
  ShowForeign(1000);
  EXPECT_EQ(VisibleRows(), 0);
  EXPECT_TRUE(Visible("Silent"));
  EXPECT_EQ(Description(), description);
  EXPECT_EQ(FindActionTypeRows(1000), nullptr);
  EXPECT_EQ(FindActionTypeRows(-1), nullptr);
}

}  // namespace
