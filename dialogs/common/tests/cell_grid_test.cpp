// Cell grids of the form model: their cells, the mouse events with the cell
// under the pointer, the keys that move the focused cell, and refusals.
#include <gtest/gtest.h>

#include <stdexcept>

#include "dialogs/common/form_presenter.h"

namespace {

class TCellsForm : public TFormPresenter {
 public:
  TCellsForm() : TFormPresenter("TCellsForm") {
    auto& cells = Form().Add<TCellGridState>("DG_Cells");
    cells.SetSize(4, 2);
    Form().Add<TEditState>("E_Other");
    for (TEventKind kind : {TEventKind::MouseDown, TEventKind::MouseMove, TEventKind::MouseUp, TEventKind::KeyDown,
                            TEventKind::SelectCell, TEventKind::Exit})
      On("DG_Cells", kind, [this](TFormEvent& e) {
        Log += std::string(EventKindName(e.Kind)) + " " + std::to_string(static_cast<int>(e.Button)) + " " +
               std::to_string(e.Col) + "," + std::to_string(e.Row) + " " + std::to_string(e.X) + "," +
               std::to_string(e.Y) + " " + std::to_string(e.Shift) + (e.Key ? " key " + std::to_string(e.Key) : "") +
               ";";
        if (e.Kind == TEventKind::SelectCell) e.Allow = !(e.Col == 2 && e.Row == 1);
      });
  }
  TCellGridState& Cells() { return Form().Get<TCellGridState>("DG_Cells"); }
  std::string Log;
};

TEST(CellGrid, KeepsColoursAndHintsOfTheCellsThatStayWhenResized) {
  TCellGridState cells("DG");
  cells.SetSize(3, 2);
  cells.CellColour(2, 1) = TColour::Green;
  cells.CellHint(2, 1) = "last";
  cells.CellColour(0, 0) = TColour::Red;
  cells.SetSize(4, 3);
  EXPECT_EQ(cells.CellColour(2, 1), TColour::Green);
  EXPECT_EQ(cells.CellHint(2, 1), "last");
  EXPECT_EQ(cells.CellColour(0, 0), TColour::Red);
  EXPECT_EQ(cells.CellColour(3, 2), TColour::Default);
  cells.SetSize(2, 1);
  EXPECT_EQ(cells.CellColour(0, 0), TColour::Red);
  EXPECT_THROW(cells.CellColour(2, 0), std::out_of_range);
  EXPECT_THROW(cells.CellHint(0, 1), std::out_of_range);
  EXPECT_THROW(cells.SetSize(-1, 1), std::invalid_argument);
}

TEST(CellGrid, MouseEventsCarryTheButtonThePointerCellAndTheShiftState) {
  TCellsForm form;
  ASSERT_TRUE(form.MouseDown("DG_Cells", TMouseButton::Right, {1, 0, 20, 3}, ShiftRightButton));
  ASSERT_TRUE(form.MouseMove("DG_Cells", {-1, 0, -5, 3}, ShiftRightButton | ShiftCtrl));
  ASSERT_TRUE(form.MouseUp("DG_Cells", TMouseButton::Right, {3, -1, 60, 40}));
  EXPECT_EQ(form.Log, "MouseDown 2 1,0 20,3 16;MouseMove 0 -1,0 -5,3 20;MouseUp 2 3,-1 60,40 0;");
  EXPECT_FALSE(form.MouseDown("E_Other", TMouseButton::Left, {0, 0, 0, 0}));
  EXPECT_FALSE(form.MouseDown("DG_None", TMouseButton::Left, {0, 0, 0, 0}));
}

TEST(CellGrid, ADisabledGridTakesNoPressButTheMovesAndTheReleaseOfADragStillReachIt) {
  TCellsForm form;
  form.On("DG_Cells", TEventKind::MouseDown, [&form](TFormEvent&) { form.Cells().Enabled = false; });
  ASSERT_TRUE(form.MouseDown("DG_Cells", TMouseButton::Left, {0, 0, 1, 1}));
  EXPECT_TRUE(form.MouseMove("DG_Cells", {1, 0, 17, 1}));
  EXPECT_TRUE(form.MouseUp("DG_Cells", TMouseButton::Left, {1, 0, 17, 1}));
  EXPECT_EQ(form.Log, "MouseMove 0 1,0 17,1 0;MouseUp 1 1,0 17,1 0;");
  form.Log.clear();
  EXPECT_FALSE(form.MouseDown("DG_Cells", TMouseButton::Left, {0, 0, 1, 1}));
  EXPECT_EQ(form.Log, "");
}

// Each step: the key pressed on the grid, and the focused cell after it.
struct TMoveStep {
  int Key;
  int Col;
  int Row;
};

TEST(CellGrid, ArrowsHomeAndEndMoveTheFocusedCellInsideTheGridAndNeverOntoARefusedCell) {
  TCellsForm form;
  form.Focus("DG_Cells");
  const TMoveStep steps[] = {
      {VirtualKey::Left, 0, 0},   // at the left edge
      {VirtualKey::Up, 0, 0},     // at the top
      {VirtualKey::Right, 1, 0},  {VirtualKey::End, 3, 0},  {VirtualKey::Right, 3, 0},
      {VirtualKey::Down, 3, 1},   {VirtualKey::Down, 3, 1}, {VirtualKey::Left, 3, 1},  // (2, 1) is refused
      {VirtualKey::Home, 0, 1},   {VirtualKey::Up, 0, 0},
  };
  for (const TMoveStep& step : steps) {
    int key = step.Key;
    int character = 0;
    form.Key("DG_Cells", key, character);
    EXPECT_EQ(key, 0) << "the grid takes key " << step.Key;
    EXPECT_EQ(form.Cells().Col, step.Col) << "after key " << step.Key;
    EXPECT_EQ(form.Cells().Row, step.Row) << "after key " << step.Key;
  }
  EXPECT_NE(form.Log.find("SelectCell 0 2,1"), std::string::npos);
}

TEST(CellGrid, AKeyHandlerSeesTheKeyFirstAndMayKeepItFromMovingTheCell) {
  TCellsForm form;
  form.On("DG_Cells", TEventKind::KeyDown, [](TFormEvent& e) {
    if (e.Key == VirtualKey::Right) e.Key = 0;
  });
  int key = VirtualKey::Right;
  int character = 0;
  EXPECT_FALSE(form.Key("DG_Cells", key, character));
  EXPECT_EQ(form.Cells().Col, 0);
  key = VirtualKey::Space;
  character = ' ';
  EXPECT_TRUE(form.Key("DG_Cells", key, character));  // not the grid's: it goes on
  EXPECT_EQ(key, VirtualKey::Space);
}

TEST(CellGrid, SelectCellAndLeavingTheGridReportTheFocusedCell) {
  TCellsForm form;
  form.Focus("DG_Cells");
  EXPECT_TRUE(form.SelectCell("DG_Cells", 3, 1));
  EXPECT_FALSE(form.SelectCell("DG_Cells", 2, 1));  // refused
  EXPECT_FALSE(form.SelectCell("DG_Cells", 4, 0));  // outside
  EXPECT_EQ(form.Cells().Col, 3);
  EXPECT_EQ(form.Cells().Row, 1);
  form.Log.clear();
  form.Focus("E_Other");
  EXPECT_EQ(form.Log, "Exit 0 3,1 -1,-1 0;");
}

}  // namespace
