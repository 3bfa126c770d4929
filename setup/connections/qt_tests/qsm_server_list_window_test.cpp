#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/connections/connection_forms.h"
#include "setup/connections/qsm_server_list_dialog.h"
#include "setup/connections/tests/qsm_test_setup.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"

namespace {

class QsmServerListWindow : public ::testing::Test, public browse_test::TBrowseTestSetup {};

TEST_F(QsmServerListWindow, ShowsServersWithTheirCheckMarkAndTheSelectedServersEventTypes) {
  CQsmIIServer* q1 = connections_test::AddServer(Model(), 1, "Q1", true, "Main matrix");
  connections_test::AddEventType(*q1, 1, "Door", true, "Front door");
  connections_test::AddEventType(*q1, 2, "Alarm", false);
  TFormRegistry forms;
  RegisterConnectionForms(forms);
  forms.CreateAll({kQsmServerListDialogName, "TQsmIIServerDlg", "TQsmIIEventDlg"});
  auto* dialog = forms.FindAs<TQsmIIServerListDlg>(kQsmServerListDialogName);
  ASSERT_NE(dialog, nullptr);

  THostWindow& window = HostWindowOf(*dialog);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(window.windowTitle(), "QUASMERE connections");
  auto* serverBox = window.findChild<QGroupBox*>("M2_GB_Server");
  auto* typeBox = window.findChild<QGroupBox*>("M2_GB_EventTypes");
  ASSERT_NE(serverBox, nullptr);
  ASSERT_NE(typeBox, nullptr);
  EXPECT_EQ(serverBox->title(), "QUASMERE server");
  EXPECT_EQ(typeBox->title(), "QUASMERE event types");
  auto* servers = window.findChild<QTreeWidget*>("M2_LV_Server");
  auto* types = window.findChild<QTreeWidget*>("M2_LV_EventTypes");
  ASSERT_NE(servers, nullptr);
  ASSERT_NE(types, nullptr);
  for (QTreeWidget* list : {servers, types}) {
    EXPECT_EQ(list->headerItem()->text(0), "Name");
    EXPECT_EQ(list->headerItem()->text(1), "Description");
    EXPECT_NEAR(list->columnWidth(0), DesignScaled(*list, 100), 1);  // column edges are scaled
    EXPECT_NEAR(list->columnWidth(1), DesignScaled(*list, 150), 1);  // column edges are scaled
  }
  ASSERT_EQ(servers->topLevelItemCount(), 1);
  EXPECT_EQ(servers->topLevelItem(0)->text(0), "Q1");
  EXPECT_EQ(servers->topLevelItem(0)->text(1), "Main matrix");
  EXPECT_FALSE(servers->topLevelItem(0)->icon(0).isNull());
  EXPECT_TRUE(servers->topLevelItem(0)->isSelected());
  // Sorted by caption: Alarm before Door; the inactive one without its mark.
  ASSERT_EQ(types->topLevelItemCount(), 2);
  EXPECT_EQ(types->topLevelItem(0)->text(0), "Alarm");
  EXPECT_TRUE(types->topLevelItem(0)->icon(0).isNull());
  EXPECT_EQ(types->topLevelItem(1)->text(0), "Door");
  EXPECT_EQ(types->topLevelItem(1)->text(1), "Front door");
  EXPECT_TRUE(types->isEnabled());
  auto* ok = window.findChild<QPushButton*>("M2_BT_Ok");
  auto* cancel = window.findChild<QPushButton*>("M2_BT_Cancel");
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(cancel->text(), "Cancel");
  SaveScreenshot(window, "taviset_qsm_connections.png");
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_EQ(dialog->Form().ModalResult, 2);
}

}  // namespace
