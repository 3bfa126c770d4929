// The pages "DB viewer" and "DB filter" of the test client on the generic host:
// the controls at their places, a click into the alarm grid, and, as
// RealServerDatabaseViewer.* against the server of
// acceptance.test_testclient_database_viewer_end_to_end (HALCYRA_REAL_SERVER
// set), a fetch of the logged actions, a row sent again and the export. The
// real-server test marks each step it reaches with a file in HALCYRA_STEP_DIR.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "compat/tests/registry_test_support.h"
#include "compat/tests/temp_dir.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/main_window.h"
#include "main_window_fixture.h"

namespace {


class DatabaseViewerWindow : public TestClientWindow {
 protected:
  void Open() { TestClientWindow::Open(kViewerPage); }
  void ShowPage(int index) {
    window_->findChild<QTabWidget*>("PG_Actions")->setCurrentIndex(index);
    QApplication::processEvents();
  }
  template <typename T>
  T* Widget(const char* name) {
    auto* widget = window_->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QTableWidget* Table(const char* name) { return Widget<QTableWidget>(name); }
  // The centre of a cell of the grid (rows and columns of the grid's model).
  QPoint CellCentre(QTableWidget* table, int col, int row) {
    return table->visualRect(table->model()->index(row - 1, col)).center();
  }
  TFormState& Form() { return form_->Form(); }
};

TEST_F(DatabaseViewerWindow, TheGridsShowTheirHeadersAndAClickIntoTheAlarmsJoinsTheirActions) {
  Open();
  QTableWidget* actions = Table("SG_Actions");
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->columnCount(), 12);
  EXPECT_EQ(actions->horizontalHeaderItem(8)->text().toStdString(), "Action data");
  EXPECT_EQ(Table("SG_Alarms")->horizontalHeaderItem(12)->text().toStdString(), "Monitor group changed");
  EXPECT_EQ(actions->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(Widget<QPushButton>("Btn_ExportAlarms")->toolTip().toStdString(), "Export the table as HTML page");
  EXPECT_EQ(Widget<QCheckBox>("CB_ActionLastToFirst")->isChecked(), true);

  auto& alarms = Form().Get<TStringGridState>("SG_Alarms");
  alarms.SetSize(alarms.ColCount(), 3);
  alarms.Cell(0, 1) = "7";
  alarms.Cell(0, 2) = "9";
  form_->Refresh();
  QTableWidget* table = Table("SG_Alarms");
  // Not joined: a click only selects.
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(table, 2, 2));
  EXPECT_EQ(alarms.Row, 2);
  EXPECT_FALSE(Logged("Send         >> ??CreateActionQuery(9)"));
  QTest::mouseClick(Widget<QCheckBox>("CB_AutoJoinActions"), Qt::LeftButton);
  ASSERT_TRUE(Form().Get<TCheckBoxState>("CB_AutoJoinActions").Checked());
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(table, 3, 1));
  EXPECT_EQ(alarms.Row, 1);
  // Without a connection the query still goes to the send routine, which logs it.
  EXPECT_TRUE(Logged("Send         >> ??CreateActionQuery(7)"));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(table, 0, 2));
  EXPECT_TRUE(Logged("Send         >> ??CreateActionQuery(9)"));

  ShowPage(kFilterPage);
  QWidget* page = Widget<QWidget>("TabSheet6");
  ASSERT_NE(page, nullptr);
  // Every filter control lies inside the page.
  for (const char* name : {"Ed_ActionText_LI", "DT_ActionLocalTime_LE", "Ed_AlarmPK_LE", "RG_QsmII"}) {
    QWidget* control = Widget<QWidget>(name);
    ASSERT_NE(control, nullptr);
    const QRect at(control->mapTo(page, QPoint(0, 0)), control->size());
    EXPECT_TRUE(page->rect().contains(at)) << name;
  }
  EXPECT_EQ(Widget<QCheckBox>("CB_ActionQsmII")->checkState(), Qt::PartiallyChecked);
  Screenshot("testclient_db_filter.png");
}

class RealServerDatabaseViewer : public DatabaseViewerWindow {
 protected:
  void SetUp() override {
    if (!std::getenv("HALCYRA_REAL_SERVER") || !std::getenv("HALCYRA_STEP_DIR"))
      GTEST_SKIP() << "needs the server of acceptance.test_testclient_database_viewer_end_to_end";
    Open();
  }
  std::string StepPath(const char* name) { return std::string(std::getenv("HALCYRA_STEP_DIR")) + "/" + name; }
  bool Reached(const char* name) {
    return QTest::qWaitFor([&] { return QFile::exists(QString::fromStdString(StepPath(name))); }, 60000);
  }
  Texts Column(int col) {
    const auto& grid = Form().Get<TStringGridState>("SG_Actions");
    Texts cells;
    for (int row = 1; row < grid.RowCount(); ++row) cells.push_back(grid.Cell(col, row));
    return cells;
  }
};

TEST_F(RealServerDatabaseViewer, FetchesTheLoggedActionsSendsARowAgainAndExportsThem) {
  Form().Get<TEditState>("Ed_Pwd1").Text = "bravopine";
  form_->Refresh();
  QTest::mouseClick(Widget<QPushButton>("Btn_Connect"), Qt::LeftButton);
  ASSERT_NE(form_->ClientHandle(), 0);
  Step("connected");
  ASSERT_TRUE(Reached("sent"));

  ShowPage(kFilterPage);
  QTest::mouseClick(Widget<QCheckBox>("CB_ActionTypeID_GE"), Qt::LeftButton);
  QTest::mouseClick(Widget<QCheckBox>("CB_ActionTypeID_LE"), Qt::LeftButton);
  Form().Get<TEditState>("Ed_ActionTypeID_GE").Text = "401";
  Form().Get<TEditState>("Ed_ActionTypeID_LE").Text = "401";
  form_->Refresh();
  ShowPage(kViewerPage);
  // The server logs the actions as they come: fetch until all three are there.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        QTest::mouseClick(Widget<QPushButton>("Btn_ActionFetch"), Qt::LeftButton);
        return Column(0).size() == 3 && !Column(0).back().empty();
      },
      20000));
  EXPECT_EQ(Column(3), (Texts{"CustomAction", "CustomAction", "CustomAction"}));
  EXPECT_EQ(Column(8), (Texts{"CustomAction(3,\"three\")", "CustomAction(2,\"two\")", "CustomAction(1,\"one\")"}));
  const Texts keys = Column(0);
  EXPECT_GT(std::stoll(keys[0]), std::stoll(keys[1]));
  EXPECT_GT(std::stoll(keys[1]), std::stoll(keys[2]));
  const Texts lines = LogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("Send         >> ?#TypeID(", 0) == 0 && line.ends_with(",401,401)");
  }));
  Screenshot("testclient_db_viewer.png");

  QTableWidget* table = Table("SG_Actions");
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(table, 3, 2));
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(table, 3, 2));
  EXPECT_TRUE(Logged("Send         >> CustomAction(2,\"two\")"));
  Step("resent");

  const std::string path = temp_ / "actions.html";
  {
    TScriptedDialogServices dialogs;
    dialogs.ExpectSaveFile(path);
    QTest::mouseClick(Widget<QPushButton>("Btn_ExportActions"), Qt::LeftButton);
    EXPECT_EQ(dialogs.OpenedDocuments(), Texts{path});
    EXPECT_EQ(dialogs.Problems(), "");
  }
  std::ifstream page(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(page), std::istreambuf_iterator<char>()};
  size_t rows = 0;
  for (size_t at = text.find("  <tr>\n"); at != std::string::npos; at = text.find("  <tr>\n", at + 1)) ++rows;
  EXPECT_EQ(rows, 4u);
  EXPECT_NE(text.find("<td class=even>CustomAction(3,\"three\")</td>"), std::string::npos);
}

}  // namespace
