/*
 * Drives the monitor group dialog through a real window: it builds a setup with one group of two
 * outputs, opens the dialog, compares its controls with the setup, then sorts by clicking and
 * confirms with OK. The window has to be active before the clicks, and the last checks read the
 * group itself to see what OK stored.
 */
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/routing/monitor_group_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/video_routing_setup.h"

namespace {

class MonitorGroupWindow : public ::testing::Test, public browse_test::TBrowseTestSetup {};

TEST_F(MonitorGroupWindow, ShowsTheGroupAndSortsItsOutputsByNameBeforeOk) {
  CKC0_SO_Interface* matrix = AddInterface(100, 9, "Matrix");
  AddOutput(matrix, 3, "Mon 3");
  // The names run against the IDs, Lobby (4) before Mon 3 (3), so an order by name can be told
  // from the order by ID.
  AddOutput(matrix, 4, "Lobby");
  CVR_ListOfMGs& groups = Model().VideoRouting.MonitorGroups;
  auto* group = new CVR_MonitorGroup;
  group->ID = 1;
  group->Name = "G1";
  group->Description = "Control room";
  group->VideoOutputs.Append(3);
  group->VideoOutputs.Append(4);
  groups.Add(group);
  // The dialog gets its own pointer variable; the checks after OK go through group and so expect
  // the result in the same object.
  CVR_MonitorGroup* slot = group;

  TVR_DlgMonitorGroup dialog(nullptr, slot, groups, Model().VideoOutputs());
  THostWindow& window = HostWindowOf(dialog);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  EXPECT_EQ(window.windowTitle(), "Remote monitor group");
  auto* name = window.findChild<QLineEdit*>("E_Name");
  auto* description = window.findChild<QLineEdit*>("E_Description");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(name->text(), "G1");
  EXPECT_TRUE(name->isReadOnly());
  EXPECT_EQ(description->text(), "Control room");
  auto* list = window.findChild<QTreeWidget*>("ListView");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->columnCount(), 3);
  EXPECT_EQ(list->headerItem()->text(0), "ID");
  EXPECT_EQ(list->headerItem()->text(1), "Name");
  EXPECT_EQ(list->headerItem()->text(2), "Active");
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "Mon 3");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "X");
  for (const char* button : {"Button_Add", "Button_Remove", "BT_Ok", "BT_Cancel"})
    EXPECT_NE(window.findChild<QPushButton*>(button), nullptr) << button;
  SaveScreenshot(window, "taviset_remote_monitor_group.png");
  EXPECT_EQ(ShownFormVerdict("TaviSet.TVR_DlgMonitorGroup", window, "TVR_DlgMonitorGroup"), "");

  // The first click on "Name" sorts descending, the second ascending; OK
  // stores the outputs in the order shown.
  QHeaderView* header = list->header();
  // The middle of the Name header in viewport coordinates: the column's left edge plus half its
  // width, at half the header's height.
  const QPoint nameColumn(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, nameColumn);
  // Descending order puts Mon 3 first, as it was before the click; Lobby moves to the top with the
  // second click.
  EXPECT_EQ(list->topLevelItem(0)->text(1), "Mon 3");
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, nameColumn);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "Lobby");
  QTest::mouseClick(window.findChild<QPushButton*>("BT_Ok"), Qt::LeftButton);
  EXPECT_EQ(dialog.ModalResult(), 1);
  ASSERT_EQ(group->VideoOutputs.Count(), 2);
  // The group was built as 3, 4 and now holds 4, 3, which is Lobby before Mon 3.
  EXPECT_EQ(group->VideoOutputs.GetAt(0), 4);
  EXPECT_EQ(group->VideoOutputs.GetAt(1), 3);
}

}  // namespace
