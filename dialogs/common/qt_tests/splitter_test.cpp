#include <QHeaderView>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/qt_test_main/widget_checks.h"
#include "sample_form.h"

namespace {

// Two panes side by side: a list whose one column fills it, and a grid; the
// panes' sizes as the presenter last heard them.
class TPanesForm : public TFormPresenter {
 public:
  TPanesForm() : TFormPresenter("TPanesForm") {
    Form().ClientWidth = 500;
    Form().ClientHeight = 300;
    auto& panes = Form().Add<TSplitterState>("Panes");
    panes.Sizes = {150, 330};
    panes.MinPaneSize = 50;
    Form().Add<TPanelState>("Left", "Panes");
    auto& list = Form().Add<TListViewState>("List", "Left");
    list.Columns.push_back({"Name", 40, TAlignment::Left, true});
    list.ShowColumnHeaders = false;
    Form().Add<TPanelState>("Right", "Panes");
    auto& grid = Form().Add<TStringGridState>("Grid", "Right");
    grid.SetSize(2, 3);
    grid.FixedCols = 0;
    grid.Editing = true;
    On("Panes", TEventKind::Change, [this](TFormEvent&) {
      ++Changes;
      Sizes = Form().Get<TSplitterState>("Panes").Sizes;
      GridWidth = Form().Get<TStringGridState>("Grid").ClientWidth;
    });
    On("Grid", TEventKind::SelectCell, [](TFormEvent& e) { e.Allow = e.Col != 0; });
  }
  int Changes = 0;
  std::vector<int> Sizes;
  int GridWidth = 0;
};

TEST(Splitter, ShowsThePanesAtTheirSizesAndReportsDragsAndNewSizes) {
  TPanesForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* split = window.findChild<QSplitter*>("Panes");
  ASSERT_NE(split, nullptr);
  ASSERT_EQ(split->count(), 2);
  EXPECT_EQ(split->orientation(), Qt::Horizontal);
  EXPECT_FALSE(split->childrenCollapsible());
  EXPECT_EQ(split->widget(0)->objectName(), "Left");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Changes > 0; }, 20000)) << "the new size is reported";
  const int before = form.Changes;
  // The presenter hears design pixels: the panes' sizes over the window's scale.
  ASSERT_EQ(form.Sizes.size(), 2u);
  EXPECT_NEAR(DesignScaled(*split, form.Sizes[0]), split->sizes()[0], 1);
  EXPECT_NEAR(DesignScaled(*split, form.Sizes[1]), split->sizes()[1], 1);
  auto* table = window.findChild<QTableWidget*>("Grid");
  EXPECT_NEAR(DesignScaled(*table, form.GridWidth), table->viewport()->width(), 1);

  // A drag of the handle far to the left stops at the smallest pane.
  split->handle(1)->setFocus();
  QWidget* handle = split->handle(1);
  const QPoint from = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, from);
  QTest::mouseMove(handle, from - QPoint(400, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(400, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.Changes > before; }, 20000));
  EXPECT_EQ(split->sizes()[0], DesignScaled(*split, 50));
  EXPECT_EQ(form.Sizes[0], 50);

  // The presenter's sizes go to the panes.
  form.Form().Get<TSplitterState>("Panes").Sizes = {200, form.Sizes[0] + form.Sizes[1] - 200};
  form.Refresh();
  EXPECT_EQ(split->sizes()[0], DesignScaled(*split, 200));

  // The list's column fills it; the grid edits only the cell the presenter allowed.
  auto* tree = window.findChild<QTreeWidget*>("List");
  EXPECT_EQ(tree->columnWidth(0), tree->viewport()->width());
  table->setFocus();
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
  EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "no editor on a refused cell";
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 1)).center());
  EXPECT_EQ(table->currentIndex(), table->model()->index(1, 1));
  QTest::keyClick(table, 'x');
  EXPECT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "the editor of an allowed one";
}

}  // namespace
