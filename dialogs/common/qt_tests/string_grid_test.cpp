#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "dialogs/common/qt_test_main/widget_checks.h"
#include "sample_form.h"

namespace {

// A parameter grid: a header row and column, two editable columns, a
// pick-list editor in the last row, and a cell (2, 2) the presenter refuses.
class TGridForm : public TFormPresenter {
 public:
  TGridForm() : TFormPresenter("TGridForm") {
    auto& grid = Form().Add<TStringGridState>("SG_Params");
    grid.SetSize(3, 4);
    grid.Editing = true;
    grid.Cell(1, 0) = "Name";
    grid.Cell(2, 0) = "Value";
    for (int row = 1; row < 4; ++row) grid.Cell(0, row) = std::to_string(row);
    grid.SetRowEditor(3, TGridEditor::PickList);
    grid.ColWidths = {30, 150, 252};
    Form().Add<TEditState>("E_Other");
    On("SG_Params", TEventKind::SelectCell, [](TFormEvent& e) { e.Allow = !(e.Col == 2 && e.Row == 2); });
    On("SG_Params", TEventKind::LeaveCell,
       [this](TFormEvent& e) { Log += "leave " + Cell(e) + "=" + e.Text + ";"; });
    On("SG_Params", TEventKind::Exit, [this](TFormEvent& e) { Log += "exit " + Cell(e) + "=" + e.Text + ";"; });
    On("SG_Params", TEventKind::PickList, [this](TFormEvent& e) {
      Log += "pick " + Cell(e) + ";";
      Form().Get<TStringGridState>("SG_Params").PickList = {"Alpha", "Beta"};
    });
  }
  static std::string Cell(const TFormEvent& e) { return std::to_string(e.Col) + "," + std::to_string(e.Row); }
  std::string Log;
};

void Type(const char* text) {
  for (const char* c = text; *c; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
}

void ClickCell(QTableWidget* table, int row, int column) {
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, column)).center());
}

TEST(StringGrid, ARefusedCellKeepsTheFocusAndLeavingACellReportsItsEditedText) {
  TGridForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto& grid = form.Form().Get<TStringGridState>("SG_Params");
  auto* table = window.findChild<QTableWidget*>("SG_Params");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->columnCount(), 2);
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Value");
  EXPECT_EQ(table->verticalHeaderItem(2)->text(), "3");
  EXPECT_NEAR(table->columnWidth(1), DesignScaled(*table, 252), 1);  // column edges are scaled
  table->setFocus();
  EXPECT_EQ(table->currentRow(), 0);
  EXPECT_EQ(table->currentColumn(), 0);

  Type("abc");  // the first key opens the cell's editor
  ClickCell(table, 1, 1);  // (2, 2): refused
  EXPECT_EQ(form.Log, "leave 1,1=abc;");
  EXPECT_EQ(grid.Col, 1);
  EXPECT_EQ(grid.Row, 1);
  EXPECT_EQ(table->currentRow(), 0);
  EXPECT_EQ(table->currentColumn(), 0);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_TRUE(table->isAncestorOf(QApplication::focusWidget()));  // still in the cell's editor
  EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), "abc");

  ClickCell(table, 0, 1);  // (2, 1)
  EXPECT_EQ(form.Log, "leave 1,1=abc;leave 1,1=abc;");
  EXPECT_EQ(grid.Col, 2);
  EXPECT_EQ(grid.Row, 1);
  EXPECT_EQ(grid.Cell(1, 1), "abc");
  EXPECT_EQ(table->item(0, 0)->text(), "abc");
  EXPECT_EQ(table->currentColumn(), 1);

  // The keyboard moves the same way: down from (2, 1) is refused.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(grid.Row, 1);
  EXPECT_EQ(form.Log, "leave 1,1=abc;leave 1,1=abc;leave 2,1=;");

  // The pick-list row asks for its items when its editor opens.
  ClickCell(table, 2, 0);
  form.Log.clear();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
  EXPECT_EQ(form.Log, "pick 1,3;");
  auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget()->parentWidget());
  if (!combo) combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1), "Beta");
  combo->setEditText("Beta");

  // Leaving the grid reports the current cell with what was typed into it.
  window.ControlWidget("E_Other")->setFocus();
  EXPECT_EQ(form.Log, "pick 1,3;exit 1,3=Beta;");
  EXPECT_EQ(grid.Cell(1, 3), "Beta");
  EXPECT_EQ(form.Form().ActiveControl, "E_Other");
  window.done(0);
}

}  // namespace
