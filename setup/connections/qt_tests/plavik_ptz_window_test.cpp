// The platform's connection list and the virtual PTZ channel table through
// the host: what their windows show, with screenshots, and a channel typed
// twice refused in the real table with its editor kept.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/box_answer.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "dialogs/common/string_grid_state.h"
#include "setup/connections/connection_forms.h"
#include "setup/connections/plavik_connection_dialog.h"
#include "setup/connections/plavik_server_list.h"
#include "setup/connections/virtual_ptz_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/server_setup.h"

namespace {

class PlavikAndPtzWindows : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  PlavikAndPtzWindows() {
    RegisterConnectionForms(forms);
    forms.CreateAll({kPlavikServerListName, kPlavikConnectionDialogName, kVirtualPtzDialogName});
  }
  static THostWindow& OpenActive(TFormPresenter& form) {
    THostWindow& window = HostWindowOf(form);
    window.Open();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }
  TFormRegistry forms;
};

TEST_F(PlavikAndPtzWindows, ThePlavikListShowsThreeColumnsAndItsRow) {
  Model().PlavikServers.Servers = {{"Plavik", "plx1", "admin", "Nstored", false, true, true}};
  auto* dialog = forms.FindAs<TPlavikServerListDlg>(kPlavikServerListName);
  ASSERT_NE(dialog, nullptr);
  THostWindow& window = OpenActive(*dialog);
  EXPECT_EQ(window.windowTitle(), "Plavik connections");
  auto* list = window.findChild<QTreeWidget*>("lvServerList");
  ASSERT_NE(list, nullptr);
  const char* shown[] = {"Alias name", "Server host", "Login user"};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(list->headerItem()->text(c), shown[c]);
    EXPECT_NEAR(list->columnWidth(c), DesignScaled(window, 190), 1) << c;  // column edges are scaled
  }
  for (int c = 3; c < 6; ++c) EXPECT_EQ(list->columnWidth(c), DesignScaled(*list, 0)) << c;
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Plavik");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "plx1");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "admin");
  for (const char* name : {"BtnAdd", "BtnEdit", "BtnRemove", "BtnOk", "BtnCancel"}) {
    auto* button = window.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isVisible()) << name;
  }
  SaveScreenshot(window, "taviset_plavik_connections.png");
  window.close();

  auto* connection = forms.FindAs<TPlavikConnectionDlg>(kPlavikConnectionDialogName);
  ASSERT_NE(connection, nullptr);
  connection->Fill(nullptr, {"plavik"});
  THostWindow& editor = HostWindowOf(*connection);
  editor.Open();
  QApplication::processEvents();
  EXPECT_EQ(editor.windowTitle(), "Plavik connection");
  EXPECT_EQ(editor.findChild<QLineEdit*>("EdAlias")->text(), "Plavik (1)");
  EXPECT_EQ(editor.findChild<QLineEdit*>("EdVerify")->echoMode(), QLineEdit::Password);
  SaveScreenshot(editor, "taviset_plavik_connection.png");
  editor.close();
}

TEST_F(PlavikAndPtzWindows, ThePtzTableShowsTheTextTheTitlesTheRowsAndTheButtons) {
  Model().VirtualPTZ.Channels = {{7, 3}, {2, 5}};
  auto* dialog = forms.Find(kVirtualPtzDialogName);
  ASSERT_NE(dialog, nullptr);
  THostWindow& window = OpenActive(*dialog);
  EXPECT_EQ(window.windowTitle(), "Mirrane/Plavik virtual PTZ channels");
  auto* text = window.findChild<QLabel*>("LbExplanation");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isVisible());
  EXPECT_TRUE(text->wordWrap());
  auto* table = window.findChild<QTableWidget*>("vlZuordnung");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Mirrane/Plavik channel");
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Halcyra video output");
  EXPECT_NEAR(table->columnWidth(0), DesignScaled(window, 150), 1);  // column edges are scaled
  EXPECT_NEAR(table->columnWidth(1), DesignScaled(window, 293), 1);  // column edges are scaled
  EXPECT_TRUE(table->verticalHeader()->isHidden());
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(0, 0)->text(), "2");
  EXPECT_EQ(table->item(0, 1)->text(), "5");
  EXPECT_EQ(table->item(1, 0)->text(), "7");
  EXPECT_EQ(table->item(1, 1)->text(), "3");
  const std::pair<const char*, const char*> buttons[] = {
      {"BtnAdd", "Add entry"}, {"BtnRemove", "Remove entry"}, {"BtnOk", ""}, {"BtnCancel", ""}};
  for (const auto& [name, hint] : buttons) {
    auto* button = window.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isVisible()) << name;
    EXPECT_EQ(button->toolTip(), hint) << name;
  }
  SaveScreenshot(window, "taviset_virtual_ptz.png");

  // The window shrinks down to its smallest size and the table grows with it.
  const QSize smallest = window.minimumSize();
  EXPECT_LE(smallest.width(), DesignScaled(window, 420));
  EXPECT_LE(smallest.height(), DesignScaled(window, 280));
  const int tableHeight = table->height();
  window.resize(window.width() + 100, window.height() + 120);
  QApplication::processEvents();
  EXPECT_GT(table->height(), tableHeight + 100);
  window.close();
}

TEST_F(PlavikAndPtzWindows, AChannelTypedTwiceIsRefusedAndItsEditorStays) {
  Model().VirtualPTZ.Channels = {{7, 3}};
  TQtDialogServices services;
  IDialogServices* former = SetDialogServices(&services);
  auto* dialog = forms.Find(kVirtualPtzDialogName);
  THostWindow& window = OpenActive(*dialog);
  auto* table = window.findChild<QTableWidget*>("vlZuordnung");
  QTest::mouseClick(window.findChild<QPushButton*>("BtnAdd"), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->currentRow(), 1);
  EXPECT_EQ(table->currentColumn(), 0);
  // Add opened the new row's editor and gave the table the focus.
  auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(table->isAncestorOf(line));
  QTest::keyClick(line, Qt::Key_7);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "7");
  {
    TBoxAnswer answer;
    QTest::keyClick(line, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(answer.Text, "Channel 7 is already mapped.");
  }
  EXPECT_EQ(table->currentRow(), 1);
  EXPECT_EQ(table->currentColumn(), 0);
  // The box took the activation; the window gets it back.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* kept = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(table->isAncestorOf(kept));
  EXPECT_EQ(kept->text(), "7");
  // A free channel moves on.
  kept->selectAll();
  QTest::keyClick(kept, Qt::Key_8);
  QTest::keyClick(kept, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(table->currentColumn(), 1);
  EXPECT_EQ(table->item(1, 0)->text(), "8");
  window.close();
  SetDialogServices(former);
}

}  // namespace
