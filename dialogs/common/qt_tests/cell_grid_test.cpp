// The host's cell grid: painting and erasing by mouse drags that reach the
// grid the way the window system routes them (the QWindow input of QTest),
// the mouse capture the presenter holds, keys, per-cell hints and a grab.
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_cell_grid.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "sample_form.h"

namespace {

// Twelve columns of two rows: the left button paints cells green, the right
// one erases, Space toggles the focused cell; the grid holds the mouse from
// the press to the release (or longer, with HoldCapture).
class TPaintForm : public TFormPresenter {
 public:
  TPaintForm() : TFormPresenter("TPaintForm") {
    Form().Caption = "Cells";
    Form().ClientWidth = 320;
    auto& cells = Form().Add<TCellGridState>("DG_Paint");
    cells.SetSize(12, 2);
    cells.CellWidth = 10;
    cells.CellHeight = 14;
    cells.ColumnMarks = {{0, "0"}, {4, "4"}, {8, "8"}, {12, "12"}};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 12; ++c) cells.CellHint(c, r) = "cell " + std::to_string(c) + "," + std::to_string(r);
    Form().Add<TEditState>("E_Other");
    On("DG_Paint", TEventKind::MouseDown, [this](TFormEvent& e) {
      Log += "down " + Where(e) + ";";
      if (e.Button != TMouseButton::Left && e.Button != TMouseButton::Right) return;
      m_painting = e.Button == TMouseButton::Left;
      m_erasing = !m_painting;
      Cells().MouseCapture = true;
      Apply(e);
    });
    On("DG_Paint", TEventKind::MouseMove, [this](TFormEvent& e) {
      Log += "move " + Where(e) + ";";
      Apply(e);
    });
    On("DG_Paint", TEventKind::MouseUp, [this](TFormEvent& e) {
      Log += "up " + Where(e) + ";";
      m_painting = m_erasing = false;
      if (!HoldCapture) Cells().MouseCapture = false;
      HoldCapture = false;
    });
    On("DG_Paint", TEventKind::KeyDown, [this](TFormEvent& e) {
      if (e.Key != VirtualKey::Space) return;
      TColour& colour = Cells().CellColour(Cells().Col, Cells().Row);
      colour = colour == TColour::Green ? TColour::Default : TColour::Green;
    });
  }
  TCellGridState& Cells() { return Form().Get<TCellGridState>("DG_Paint"); }
  bool Painted(int col, int row) { return Cells().CellColour(col, row) == TColour::Green; }

  std::string Log;
  bool HoldCapture = false;

 private:
  static std::string Where(const TFormEvent& e) {
    return std::to_string(static_cast<int>(e.Button)) + " " + std::to_string(e.Col) + "," + std::to_string(e.Row);
  }
  void Apply(const TFormEvent& e) {
    if ((!m_painting && !m_erasing) || !Cells().Contains(e.Col, e.Row)) return;
    Cells().CellColour(e.Col, e.Row) = m_painting ? TColour::Green : TColour::Default;
  }
  bool m_painting = false;
  bool m_erasing = false;
};

struct TGridFixture {
  TPaintForm form;
  THostWindow& window = HostWindowOf(form);
  THostCellGrid* grid = nullptr;
  QLineEdit* other = nullptr;

  void Show() {
    ShowActive(window);
    grid = window.findChild<THostCellGrid*>("DG_Paint");
    other = window.findChild<QLineEdit*>("E_Other");
    ASSERT_TRUE(grid && other);
    ASSERT_GT(Other().x(), grid->mapTo(&window, grid->rect().topRight()).x());
  }
  // Window points of a cell's centre and of the edit below the grid, right of its columns.
  QPoint Cell(int col, int row) const { return grid->mapTo(&window, grid->CellRect(col, row).center()); }
  QPoint Other() const { return other->mapTo(&window, QPoint(other->width() - 10, other->height() / 2)); }
  QWindow* Screen() const { return window.windowHandle(); }
};

TEST(HostCellGrid, DragsPaintAndEraseOneCellPerMouseEventAndTheCaptureKeepsTheDragOutsideTheGrid) {
  TGridFixture f;
  f.Show();
  EXPECT_EQ(f.grid->sizeHint().height(), f.grid->CellRect(0, 1).bottom() + 2);

  QTest::mousePress(f.Screen(), Qt::LeftButton, {}, f.Cell(1, 0));
  EXPECT_EQ(QWidget::mouseGrabber(), f.grid);
  EXPECT_TRUE(f.form.Cells().MouseCapture);
  EXPECT_EQ(f.form.Form().ActiveControl, "DG_Paint");  // a click gives the grid the focus
  QTest::mouseMove(f.Screen(), f.Cell(2, 0));
  QTest::mouseMove(f.Screen(), f.Cell(5, 0));  // 3 and 4 are jumped over
  QTest::mouseMove(f.Screen(), f.Other());     // outside: no cell
  QTest::mouseRelease(f.Screen(), Qt::LeftButton, {}, f.Other());
  EXPECT_EQ(f.form.Log, "down 1 1,0;move 0 2,0;move 0 5,0;move 0 -1,-1;up 1 -1,-1;");
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_FALSE(f.form.Cells().MouseCapture);
  for (int c = 0; c < 12; ++c) EXPECT_EQ(f.form.Painted(c, 0), c == 1 || c == 2 || c == 5) << "column " << c;

  // Without a button held and without capture, moves are not reported.
  f.form.Log.clear();
  QTest::mouseMove(f.Screen(), f.Cell(7, 1));
  EXPECT_EQ(f.form.Log, "");

  QTest::mousePress(f.Screen(), Qt::RightButton, {}, f.Cell(5, 0));
  QTest::mouseMove(f.Screen(), f.Cell(2, 0));
  QTest::mouseRelease(f.Screen(), Qt::RightButton, {}, f.Cell(2, 0));
  QTest::mouseClick(f.Screen(), Qt::MiddleButton, {}, f.Cell(8, 1));
  EXPECT_EQ(f.form.Log, "down 2 5,0;move 0 2,0;up 2 2,0;down 3 8,1;up 3 8,1;");
  EXPECT_TRUE(f.form.Painted(1, 0));
  EXPECT_FALSE(f.form.Painted(2, 0));
  EXPECT_FALSE(f.form.Painted(5, 0));

  // What the grid shows: green where painted, the background elsewhere.
  const QImage image = f.grid->grab().toImage();
  EXPECT_EQ(image.pixelColor(f.grid->CellRect(1, 0).center()), QColor(0x00, 0x80, 0x00));
  EXPECT_EQ(image.pixelColor(f.grid->CellRect(2, 0).center()), f.grid->palette().color(QPalette::Base));
  f.window.done(0);
}

TEST(HostCellGrid, ACaptureTheUpLeavesHeldGetsTheMovesAndTheNextPressAnywhereInTheWindow) {
  TGridFixture f;
  f.Show();
  f.form.HoldCapture = true;
  QTest::mouseClick(f.Screen(), Qt::LeftButton, {}, f.Cell(0, 0));
  EXPECT_EQ(QWidget::mouseGrabber(), f.grid);
  QTest::mouseMove(f.Screen(), f.Other());
  QTest::mouseClick(f.Screen(), Qt::LeftButton, {}, f.Other());
  EXPECT_EQ(f.form.Log, "down 1 0,0;up 1 0,0;move 0 -1,-1;down 1 -1,-1;up 1 -1,-1;");
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_FALSE(f.other->hasFocus());
  f.window.done(0);
}

TEST(HostCellGrid, KeysMoveTheFocusedCellAndReachThePresenterAndEachCellHasItsHint) {
  TGridFixture f;
  f.Show();
  f.grid->setFocus();
  ASSERT_EQ(f.form.Form().ActiveControl, "DG_Paint");
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Space})
    QTest::keyClick(QApplication::focusWidget(), key);
  EXPECT_EQ(f.form.Cells().Col, 2);
  EXPECT_EQ(f.form.Cells().Row, 1);
  EXPECT_TRUE(f.form.Painted(2, 1));
  EXPECT_TRUE(f.grid->hasFocus());  // the arrows stayed in the grid
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  EXPECT_EQ(f.form.Cells().Col, 11);

  SaveScreenshot(f.window, "cell_grid.png");

  const QPoint at = f.grid->CellRect(3, 0).center();
  QHelpEvent help(QEvent::ToolTip, at, f.grid->mapToGlobal(at));
  QApplication::sendEvent(f.grid, &help);
  EXPECT_EQ(QToolTip::text(), "cell 3,0");
  QToolTip::hideText();
  f.window.done(0);
}

}  // namespace
