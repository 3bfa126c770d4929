#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/connections/connection_forms.h"
#include "setup/connections/mrv_connection_dialog.h"
#include "setup/connections/mrv_server_list.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/server_setup.h"

namespace {

class MrvServerListWindow : public ::testing::Test, public browse_test::TBrowseTestSetup {};

TEST_F(MrvServerListWindow, ShowsThePagesTheVisibleColumnsAConnectionAndTheButtons) {
  TTaviMrvServerSetupEntry entry;
  entry.Alias = "MIRRANE";
  entry.Host = "localhost";
  entry.User = "admin";
  Model().MrvServers.Servers = {entry};
  TFormRegistry forms;
  RegisterConnectionForms(forms);
  forms.CreateAll({kMrvServerListName, kMrvConnectionDialogName});
  auto* dialog = forms.FindAs<TMrvServerList>(kMrvServerListName);
  ASSERT_NE(dialog, nullptr);

  THostWindow& window = HostWindowOf(*dialog);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(window.windowTitle(), "Mirrane connections");
  auto* pages = window.findChild<QTabWidget*>("PageControl");
  ASSERT_NE(pages, nullptr);
  QStringList tabs;
  for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
  EXPECT_EQ(tabs, (QStringList{"Connections", "Dial-up", "CPA", "IP-Cam Failover"}));
  auto* list = window.findChild<QTreeWidget*>("lvServerList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->headerItem()->text(0), "Alias name");
  EXPECT_EQ(list->headerItem()->text(1), "Server host");
  EXPECT_EQ(list->headerItem()->text(2), "Login user");
  EXPECT_EQ(list->columnWidth(3), DesignScaled(*list, 0));
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "MIRRANE");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "localhost");
  for (const char* name : {"BtnAdd", "BtnEdit", "BtnRemove", "BtnOk", "BtnCancel"}) {
    auto* button = window.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isVisible()) << name;
  }
  SaveScreenshot(window, "taviset_mrv_connections.png");
  pages->setCurrentIndex(2);
  QApplication::processEvents();
  SaveScreenshot(window, "taviset_mrv_connections_cpa.png");
  EXPECT_FALSE(window.findChild<QPushButton*>("BtnAdd")->isVisible()) << "the list buttons belong to the first page";
  window.close();

  // The connection dialog of a new connection: its row of 24 hour cells.
  auto* connection = forms.FindAs<TMrvConnectionDlg>(kMrvConnectionDialogName);
  ASSERT_NE(connection, nullptr);
  connection->Fill(nullptr, {"mirrane"});
  THostWindow& editor = HostWindowOf(*connection);
  editor.Open();
  QApplication::processEvents();
  EXPECT_EQ(editor.windowTitle(), "Mirrane connection");
  SaveScreenshot(editor, "taviset_mrv_connection.png");
  editor.close();
}

}  // namespace
