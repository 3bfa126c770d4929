// The foreign-action grids of the action editor over hand-made catalogues: the
// fill, the cell commit rules, the context menus and the refusal messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/common/scripted_dialog_services.h"
#include "setup/actioneditor/act_aux_dlg.h"
#include "setup/actioneditor/foreign_grid.h"
#include "setup/actioneditor/tests/fake_catalogue.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/server_setup.h"

namespace {

// The display text goes into the first two name fields alike, so these tests do not tell which of
// the two is shown.
TCatalogueNames Names(const char16_t* display, const char16_t* description = u"") {
  return {display, display, description};
}

// Serves both products, as their parameter infos share the members Value and Names. HasValue is
// not touched.
template <class Info>
Info Parameter(int32_t type, const char16_t* display) {
  Info info;
  info.Value.Type = type;
  info.Names = Names(display);
  return info;
}

// One parameter of each type, as the recording product's "All types" action has them.
MrvPLC::TPlcActionInfo AllTypes() {
  // The order of the parameters decides the grid rows: below the header (row 0) and the alias (row
  // 1), parameter i stands in row i + 2. Type numbers do not follow the rows throughout: "Letter"
  // has type 19 but stands in row 13.
  MrvPLC::TPlcActionInfo action;
  action.ActionCode = 9000;
  action.Names = Names(u"All types", u"One parameter of every type.");
  const std::pair<int32_t, const char16_t*> parameters[] = {
      {0, u"Int32"},    {1, u"Int64"},           {2, u"Date and time"}, {3, u"String"},     {4, u"Wide string"},
      {5, u"Bool"},     {6, u"GUID"},            {7, u"Event type"},    {8, u"Media channel"}, {9, u"Resource"},
      {10, u"Mode"},    {19, u"Letter"},         {100, u"Double"},      {101, u"Int16x4"},  {102, u"Entry list"}};
  for (const auto& [type, display] : parameters)
    action.Parameters.push_back(Parameter<MrvPLC::TPlcParameterInfo>(type, display));
  return action;
}

// The names are those the fixture gives to type 10, in the order of their values from -1 to 2. The
// message is compared as a whole, so a changed name or line break fails the test.
const char* const kAbcRefused =
    "value 'abc' is not valid\n\nAllowed values are:\n  Unknown\n  Off\n  On\n  Auto\n\n"
    "Use context menu to see allowed values";

// Position in AllTypes() plus 2: "Mode" is the eleventh parameter, index 10, and so stands in row
// 12.
constexpr int kInt32Row = 2;
constexpr int kDateRow = 4;
constexpr int kGuidRow = 8;
constexpr int kModeRow = 12;

// Builds the whole dialog over two small catalogues, one for each product's grid, so that the
// tests act through the dialog's selection, focus, menu and click calls. Parameter values live in
// the catalogue vectors of the fixture, where the tests can read what a commit has stored.
class ForeignGrid : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  // The 0 given to setenv keeps a value that the environment already has. The catalogues and the
  // setup are handed over before the dialog is created and shown.
  ForeignGrid() {
    // The date-time and GUID texts come from the platform's conversions library.
    setenv("HALCYRA_LIB_DIR", PLX_DLGS_LIBRARY_DIR, 0);
    // The aliases and current actions are global, so what one test leaves behind would show up in
    // the next.
    MirraneAlias().clear();
    PlavikAlias().clear();
    CurrentMirraneAction() = nullptr;
    CurrentPlavikAction() = nullptr;
    // The key is the parameter type and the value: type 10 is "Mode" and type 5 is "Bool" in
    // AllTypes().
    mrvEnums.Values.clear();
    mrvEnums.Values[{10, -1}] = Names(u"Unknown");
    mrvEnums.Values[{10, 0}] = Names(u"Off");
    mrvEnums.Values[{10, 1}] = Names(u"On");
    mrvEnums.Values[{10, 2}] = Names(u"Auto");
    mrvEnums.Values[{5, 0}] = Names(u"False");
    mrvEnums.Values[{5, 1}] = Names(u"True");
    mrvActions = {AllTypes()};
    MrvPLC::TPlcActionInfo other;
    other.ActionCode = 25;
    other.Names = Names(u"Viewer connect live", u"Shows a camera.");
    other.Parameters.push_back(Parameter<MrvPLC::TPlcParameterInfo>(0, u"Camera"));
    mrvActions.push_back(other);
    // The look-up keeps a reference to mrvActions and hands out pointers to its elements. Adding
    // an action after a grid was filled could move them and leave the current action dangling.
    dialog.MirraneGrid().SetCatalogue(ActionsByCode(mrvActions), &mrvEnums);

    plxEnums.Values.clear();
    plxEnums.Values[{12, 0}] = Names(u"Low");
    plxEnums.Values[{12, 1}] = Names(u"High");
    PlxPLC::TPlxPlcActionInfo plavik;
    plavik.ActionCode = 7;
    plavik.Names = Names(u"Set level", u"Sets a level at a moment.");
    plavik.Parameters.push_back(Parameter<PlxPLC::TPlxPlcParameterInfo>(12, u"Level"));
    plavik.Parameters.push_back(Parameter<PlxPLC::TPlxPlcParameterInfo>(2, u"At"));
    plavik.Parameters.push_back(Parameter<PlxPLC::TPlxPlcParameterInfo>(6, u"Device"));
    plxActions = {plavik};
    // Finds the single Plavik action by its code and gives null for any other, just as
    // ActionsByCode does.
    dialog.PlavikGrid().SetCatalogue(
        [this](int32_t code) -> PlxPLC::TPlxPlcActionInfo* {
          return code == 7 ? &plxActions[0] : nullptr;
        },
        &plxEnums);

    dialog.SetSetup(&Model());
    dialog.Create();
    dialog.BeginShow(true);
  }
  // The globals point into the vectors of this fixture, which are destroyed right after this body.
  ~ForeignGrid() override {
    CurrentMirraneAction() = nullptr;
    CurrentPlavikAction() = nullptr;
  }

  TStringGridState& Grid() { return dialog.MirraneGrid().Grid(); }
  const char* GridName() { return TMirraneGridTraits::Grid; }
  std::string Description() { return dialog.Form().Get<TLabelState>("DescriptionField").Caption; }
  // Only for rows 2 to 16 of the "All types" action, whichever action the grid shows at the
  // moment.
  MrvPLC::TPlcParameterInfo& Param(int row) { return mrvActions[0].Parameters[size_t(row - 2)]; }
  // The user types into the value cell of the row (the cell editor is always shown).
  void Type(int row, const std::string& text) {
    // Only the current row has the cell editor. The text goes into the cell alone; it is committed
    // by the next cell change, by leaving the grid or by filling it again.
    ASSERT_TRUE(row == Grid().Row);
    Grid().Cell(1, row) = text;
  }
  // As the selection of the action in the list does.
  void FillAllTypes() {
    // Filling is done on the visible grid, with the code that AllTypes() gives its action.
    dialog.MirraneGrid().SetVisible(true);
    dialog.MirraneGrid().FillParameterGrid(9000);
  }
  std::vector<std::string> OpenMenu(int x = 10, int y = 10) {
    // Drops the request of an earlier menu; otherwise a menu that does not open could not be told
    // from the last one that did.
    dialog.Form().PopupRequest.reset();
    dialog.ContextPopup(GridName(), x, y, Grid().Col, Grid().Row);
    if (!dialog.Form().PopupRequest) return {};
    return dialog.MirraneGrid().MenuCaptions();
  }
  void ClickItem(const std::string& caption) {
    const std::vector<std::string> captions = dialog.MirraneGrid().MenuCaptions();
    for (size_t i = 0; i < captions.size(); ++i) {
      if (captions[i] != caption) continue;
      // The first item has a name of its own and the others count from 0, with the separator as
      // item 0. In the "Mode" menu "On" is at index 4 and so is clicked as
      // EnumValueMirraneMenuItem3.
      std::string name = i == 0 ? "DefaultMirrane1" : "EnumValueMirraneMenuItem" + std::to_string(i - 1);
      ASSERT_TRUE(dialog.Click(name)) << name;
      return;
    }
    FAIL() << "no item " << caption;
  }

  // A test announces each message with ExpectMessage before the step that raises it, and checks at
  // the end that Problems() is empty.
  TScriptedDialogServices dialogs;
  MrvPLC::TPlcEnumValuesInfo mrvEnums;
  std::vector<MrvPLC::TPlcActionInfo> mrvActions;
  PlxPLC::TPlxPlcEnumValuesInfo plxEnums;
  std::vector<PlxPLC::TPlxPlcActionInfo> plxActions;
  // Declared last and so destroyed first, while the catalogues its grids refer to still exist.
  TActAuxPresenter dialog;
};

TEST(ForeignGridCodes, EnumerationCodeSetsOfBothProducts) {
  // The number of parameter types for which each product offers value names; adding or losing a
  // type in one of the sets shows here.
  EXPECT_EQ(CodeCount(TMirraneGridTraits::NameCodes()), 72);
  EXPECT_EQ(CodeCount(TPlavikGridTraits::NameCodes()), 71);
  PlxPLC::TPlxPlcParameterVariant flagged;
  flagged.Type = 0;
  EXPECT_FALSE(TPlavikGridTraits::OffersNames(flagged));
  // For Plavik the mark on the parameter is enough: the same type 0 offers names as soon as it is
  // set.
  flagged.IsEnumeration = true;
  EXPECT_TRUE(TPlavikGridTraits::OffersNames(flagged));
}

TEST_F(ForeignGrid, FillShowsHeaderAliasRowAndParameterValues) {
  MirraneAlias() = "Lager";
  // Set before the fill, which copies the stored values into the cells.
  Param(kInt32Row).HasValue = true;
  Param(kInt32Row).Value.Int32Value = 42;
  FillAllTypes();
  // Header, alias row and 15 parameters.
  ASSERT_EQ(Grid().RowCount(), 17);
  EXPECT_EQ(Grid().Cell(0, 0), "Parameter");
  EXPECT_EQ(Grid().Cell(1, 0), "Value (leave empty for default)");
  EXPECT_EQ(Grid().Cell(0, 1), "Mirrane alias");
  EXPECT_EQ(Grid().Cell(1, 1), "Lager");
  EXPECT_EQ(Grid().Cell(0, kInt32Row), "Int32");
  EXPECT_EQ(Grid().Cell(1, kInt32Row), "42");
  EXPECT_EQ(Grid().Cell(0, 16), "Entry list");
  // Parameters without HasValue show an empty cell and not the zero they may hold.
  for (int row = 3; row < 17; ++row) EXPECT_EQ(Grid().Cell(1, row), "") << row;
  EXPECT_EQ(Description(), "One parameter of every type.");
  EXPECT_EQ(CurrentMirraneAction(), &mrvActions[0]);
}

TEST_F(ForeignGrid, UnknownCodeLeavesTwoRowsNoMenuAndNoCommit) {
  FillAllTypes();
  // Filled after a known action, so that rows, description and current action of that one must
  // really be cleared.
  dialog.MirraneGrid().FillParameterGrid(4242);
  EXPECT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(CurrentMirraneAction(), nullptr);
  EXPECT_EQ(Description(), "");
  EXPECT_TRUE(OpenMenu().empty());
  // The alias row would refuse a double quote. That leaving the grid brings no message and leaves
  // the alias alone shows that nothing is committed without an action.
  Grid().Cell(1, 1) = "x\"y";
  dialog.Focus("CommentField");
  EXPECT_EQ(MirraneAlias(), "");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ForeignGrid, RefusedEnumerationNameListsAllowedNamesAndKeepsTheCell) {
  FillAllTypes();
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kModeRow));
  Type(kModeRow, "abc");
  dialogs.ExpectMessage("", kAbcRefused, ModalResult::Ok);
  // The move commits the old cell first; a refused value stops the move, and the typed text stays
  // for correction.
  EXPECT_FALSE(dialog.SelectCell(GridName(), 1, kModeRow + 1));
  EXPECT_EQ(Grid().Row, kModeRow);
  EXPECT_EQ(Grid().Cell(1, kModeRow), "abc");
  EXPECT_FALSE(Param(kModeRow).HasValue);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ForeignGrid, NameInOtherCaseIsRewrittenOnCellChangeButKeptOnLeavingTheGrid) {
  FillAllTypes();
  // The grid needs the focus first, as the second half of the test commits by moving the focus
  // away.
  dialog.Focus(GridName());
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kModeRow));
  Type(kModeRow, "auto");
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kModeRow + 1));
  EXPECT_TRUE(Param(kModeRow).HasValue);
  EXPECT_EQ(Param(kModeRow).Value.EnumValue, 2);
  // A commit by cell change writes the catalogue's spelling back into the cell.
  EXPECT_EQ(Grid().Cell(1, kModeRow), "Auto");

  // Reset, so that HasValue below can only come from the second commit.
  Param(kModeRow).HasValue = false;
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kModeRow));
  Type(kModeRow, "auto");
  // Leaving the grid stores the same value 2 but does not touch the typed text.
  ASSERT_TRUE(dialog.Focus("CommentField"));
  EXPECT_TRUE(Param(kModeRow).HasValue);
  EXPECT_EQ(Param(kModeRow).Value.EnumValue, 2);
  EXPECT_EQ(Grid().Cell(1, kModeRow), "auto");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ForeignGrid, RefusalOnLeavingTheGridKeepsTheFocus) {
  FillAllTypes();
  dialog.Focus(GridName());
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kModeRow));
  Type(kModeRow, "abc");
  dialogs.ExpectMessage("", kAbcRefused, ModalResult::Ok);
  // The refused value also stops the focus change, so the user stays in the grid with the wrong
  // text.
  EXPECT_FALSE(dialog.Focus("CommentField"));
  EXPECT_EQ(dialog.Form().ActiveControl, GridName());
  EXPECT_FALSE(Param(kModeRow).HasValue);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ForeignGrid, AliasRowRefusesDoubleQuotesAndDefaultWaitsForTheCommit) {
  MirraneAlias() = "Lager";
  FillAllTypes();
  Type(1, "a\"b");
  // The alias is free text, so the message has no list of allowed names.
  dialogs.ExpectMessage("", "value 'a\"b' is not valid\n\n", ModalResult::Ok);
  EXPECT_FALSE(dialog.SelectCell(GridName(), 1, kInt32Row));
  EXPECT_EQ(MirraneAlias(), "Lager");
  EXPECT_EQ(dialogs.Problems(), "");

  // The refused text has to be replaced first, as it would block the next cell change again.
  Type(1, "Lager");
  EXPECT_EQ(OpenMenu().front(), "Default");
  ClickItem("Default");
  // On the alias row "Default" only empties the cell. The alias itself changes when the row is
  // left, two lines below.
  EXPECT_EQ(Grid().Cell(1, 1), "");
  EXPECT_EQ(MirraneAlias(), "Lager");
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kInt32Row));
  EXPECT_EQ(MirraneAlias(), "");
}

TEST_F(ForeignGrid, EmptiedValueCellClearsHasValue) {
  Param(kInt32Row).HasValue = true;
  Param(kInt32Row).Value.Int32Value = 5;
  FillAllTypes();
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kInt32Row));
  // An empty cell means the default: the commit takes HasValue away instead of storing a zero.
  Type(kInt32Row, "");
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kInt32Row + 1));
  EXPECT_FALSE(Param(kInt32Row).HasValue);
}

TEST_F(ForeignGrid, AliasMenuListsConnectionAliasesInListOrder) {
  FillAllTypes();
  // With no connections in the setup the menu has just its two fixed entries.
  EXPECT_EQ(OpenMenu(), (std::vector<std::string>{"Default", "-"}));
  for (const char* alias : {"MIRRANE", "Lager"}) {
    TTaviMrvServerSetupEntry entry;
    entry.Alias = alias;
    Model().MrvServers.Servers.push_back(entry);
  }
  // The grid was not filled again, so the menu reads the aliases each time it opens. They keep the
  // order of the list and are not sorted.
  EXPECT_EQ(OpenMenu(), (std::vector<std::string>{"Default", "-", "MIRRANE", "Lager"}));
  ClickItem("Lager");
  EXPECT_EQ(Grid().Cell(1, 1), "Lager");
  // No setup loaded: only the fixed items.
  dialog.SetSetup(nullptr);
  // The loaded setup is also reachable through this global reference, so the test clears both.
  CurrentSetupReference() = nullptr;
  EXPECT_EQ(OpenMenu(), (std::vector<std::string>{"Default", "-"}));
}

TEST_F(ForeignGrid, ValueMenusByType) {
  FillAllTypes();
  // Row 7 is "Bool", whose names come from the entries for type 5. A plain number such as "Int32"
  // has nothing to offer and opens no menu.
  struct Case {
    int Row;
    std::vector<std::string> Captions;  // empty: no menu opens
  } cases[] = {
      {kInt32Row, {}},
      {kDateRow, {"Default", "-", "current time"}},
      {kGuidRow, {"Default", "-", "null GUID"}},
      {kModeRow, {"Default", "-", "Unknown", "Off", "On", "Auto"}},
      {7, {"Default", "-", "False", "True"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(dialog.SelectCell(GridName(), 1, c.Row));
    EXPECT_EQ(OpenMenu(), c.Captions) << c.Row;
  }
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kModeRow));
  // The items clicked next are those of the menu opened last, so it has to be opened for this row
  // first.
  OpenMenu();
  ClickItem("On");
  // Unlike on the alias row, choosing a value stores it at once, without a cell change.
  EXPECT_TRUE(Param(kModeRow).HasValue);
  EXPECT_EQ(Param(kModeRow).Value.EnumValue, 1);
  EXPECT_EQ(Grid().Cell(1, kModeRow), "On");
  OpenMenu();
  ClickItem("Default");
  EXPECT_FALSE(Param(kModeRow).HasValue);
  EXPECT_EQ(Grid().Cell(1, kModeRow), "");
}

TEST_F(ForeignGrid, KeyboardMenuOpensRightOfTheValueCellsLeftEdgeAtItsMiddle) {
  FillAllTypes();
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kModeRow));
  // Coordinates of -1 stand for a menu opened by the keyboard, where no mouse position exists.
  dialog.ContextPopup(GridName(), -1, -1, 1, kModeRow);
  ASSERT_TRUE(dialog.Form().PopupRequest);
  EXPECT_EQ(dialog.Form().PopupRequest->Menu, "EnumValueMirraneMenu");
  // The left edge of the value column plus 30.
  EXPECT_EQ(dialog.Form().PopupRequest->X, kGridFirstColWidth + kGridLineWidth + 30);
  // Twelve rows with their lines lie above the cell, and half a row height leads to its middle.
  EXPECT_EQ(dialog.Form().PopupRequest->Y, kModeRow * (kGridRowHeight + kGridLineWidth) + kGridRowHeight / 2);
  // The cell as the host shows it, when it tells it.
  Grid().ContextCell = TBounds{151, 230, 252, 20};
  dialog.ContextPopup(GridName(), -1, -1, 1, kModeRow);
  // The cell given by the host replaces the computed one: 151 + 30 = 181 across and 230 + 20 / 2 =
  // 240 down.
  EXPECT_EQ(dialog.Form().PopupRequest->X, 181);
  EXPECT_EQ(dialog.Form().PopupRequest->Y, 240);
  // A real mouse position is used as it is, even when the host has told the cell.
  dialog.ContextPopup(GridName(), 77, 88, 1, kModeRow);
  EXPECT_EQ(dialog.Form().PopupRequest->X, 77);
  EXPECT_EQ(dialog.Form().PopupRequest->Y, 88);
}

TEST_F(ForeignGrid, CurrentTimeAndNullGuidItems) {
  FillAllTypes();
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kDateRow));
  OpenMenu();
  // The stored time is unknown in advance, so it is enclosed by one reading before the click and
  // one after it.
  Zantor::TZantorDateTime before;
  before.SetNow();
  ClickItem("current time");
  Zantor::TZantorDateTime after;
  after.SetNow();
  ASSERT_TRUE(Param(kDateRow).HasValue);
  EXPECT_GE(Param(kDateRow).Value.DateTimeValue.UTCMilliseconds(), before.UTCMilliseconds());
  EXPECT_LE(Param(kDateRow).Value.DateTimeValue.UTCMilliseconds(), after.UTCMilliseconds());
  EXPECT_NE(Grid().Cell(1, kDateRow), "");

  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kGuidRow));
  // Filled with a pattern first, because a GUID that is already zero would hide a menu item that
  // writes nothing.
  std::memset(&Param(kGuidRow).Value.GuidValue, 0x5a, sizeof(TPlxGuid));
  OpenMenu();
  ClickItem("null GUID");
  ASSERT_TRUE(Param(kGuidRow).HasValue);
  const TPlxGuid null{};
  EXPECT_EQ(std::memcmp(&Param(kGuidRow).Value.GuidValue, &null, sizeof null), 0);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ForeignGrid, ColumnZeroIsNeverSelected) {
  FillAllTypes();
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kModeRow));
  // Column 0 holds the parameter names. The refusal keeps the row as well, although another one
  // was asked for.
  EXPECT_FALSE(dialog.SelectCell(GridName(), 0, kInt32Row));
  EXPECT_EQ(Grid().Col, 1);
  EXPECT_EQ(Grid().Row, kModeRow);
}

TEST_F(ForeignGrid, AliasSurvivesSwitchingActionsAndValuesComeBack) {
  FillAllTypes();
  Type(1, "Lager");
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kInt32Row));
  Type(kInt32Row, "17");
  // Filling for another action commits the open cell first, so the 17 is stored without a cell
  // change.
  dialog.MirraneGrid().FillParameterGrid(25);
  // Header, alias row and the one parameter "Camera".
  EXPECT_EQ(Grid().RowCount(), 3);
  EXPECT_EQ(Grid().Cell(1, 1), "Lager");
  EXPECT_EQ(Description(), "Shows a camera.");
  FillAllTypes();
  EXPECT_EQ(MirraneAlias(), "Lager");
  EXPECT_EQ(Grid().Cell(1, 1), "Lager");
  // The value comes back from the parameter in the catalogue, where the commit put it; the grid
  // keeps nothing of its own between actions.
  EXPECT_EQ(Grid().Cell(1, kInt32Row), "17");
  EXPECT_TRUE(Param(kInt32Row).HasValue);
}

TEST_F(ForeignGrid, RefusalDuringTheClearKeepsTheShownAction) {
  FillAllTypes();
  ASSERT_TRUE(dialog.SelectCell(GridName(), 1, kModeRow));
  Type(kModeRow, "abc");
  dialogs.ExpectMessage("", kAbcRefused, ModalResult::Ok);
  // The commit at the start of the fill is refused, so the switch is given up: rows and current
  // action stay those of "All types".
  dialog.MirraneGrid().FillParameterGrid(25);
  EXPECT_EQ(Grid().RowCount(), 17);
  EXPECT_EQ(CurrentMirraneAction(), &mrvActions[0]);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(ForeignGrid, PlavikGridWithEnumerationDateAndGuid) {
  dialog.PlavikGrid().SetVisible(true);
  dialog.PlavikGrid().FillParameterGrid(7);
  TStringGridState& grid = dialog.PlavikGrid().Grid();
  // Header, alias row and three parameters, which makes "Level" row 2, "At" row 3 and "Device" row
  // 4.
  ASSERT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.Cell(0, 1), "Plavik alias");
  EXPECT_EQ(grid.Cell(0, 2), "Level");
  ASSERT_TRUE(dialog.SelectCell(TPlavikGridTraits::Grid, 1, 2));
  grid.Cell(1, 2) = "HIGH";
  ASSERT_TRUE(dialog.SelectCell(TPlavikGridTraits::Grid, 1, 3));
  EXPECT_EQ(grid.Cell(1, 2), "High");
  // The name "High" belongs to value 1 of type 12. The Plavik grid stores it in Int32Value, where
  // the Mirrane grid uses EnumValue.
  EXPECT_EQ(plxActions[0].Parameters[0].Value.Int32Value, 1);
  dialog.ContextPopup(TPlavikGridTraits::Grid, 5, 5, 1, 3);
  EXPECT_EQ(dialog.PlavikGrid().MenuCaptions(), (std::vector<std::string>{"Default", "-", "current time"}));
  grid.Cell(1, 3) = "no date";
  dialogs.ExpectMessage("", "value 'no date' is not valid\n\n", ModalResult::Ok);
  // A date has no allowed names to list, so the message ends after the value. The refused move
  // leaves the parameter without a value.
  EXPECT_FALSE(dialog.SelectCell(TPlavikGridTraits::Grid, 1, 4));
  EXPECT_FALSE(plxActions[0].Parameters[1].HasValue);
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace
