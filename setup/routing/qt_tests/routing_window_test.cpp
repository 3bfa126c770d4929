/*
 * Opens the routing dialog, the video path dialog and the video link dialog in real windows and
 * compares what they show with a small setup built in each test. The first test follows a change
 * from the dialog's working copy into the setup through OK. The second shows one link twice, as a
 * row of the path dialog and in the link dialog, where its input end is not active.
 */
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/routing/routing_dialog.h"
#include "setup/routing/video_link_dialog.h"
#include "setup/routing/video_path_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/video_routing_setup.h"

namespace {

class RoutingWindow : public ::testing::Test, public browse_test::TBrowseTestSetup {};

// Collects the cell texts of one top-level row from left to right, so that a whole row is compared
// at once. The row must exist, because topLevelItem gives null beyond the end; the tests assert
// the row count first.
QStringList Row(QTreeWidget* list, int row) {
  QStringList texts;
  for (int column = 0; column < list->columnCount(); ++column) texts << list->topLevelItem(row)->text(column);
  return texts;
}

// The setup is built to pass the routing rules: link 3->7 runs from Source to Wall, output 3
// belongs to no group, and input 7 lies on the interface of output 5, the only output of the
// group. Group and path therefore both end up as ok.
TEST_F(RoutingWindow, ShowsGroupsAndPathsWithTheirStateAndOkWritesTheCopy) {
  CKC0_SO_Interface* source = AddInterface(100, 9, "Source");
  CKC0_SO_Interface* wall = AddInterface(101, 9, "Wall");
  AddOutput(source, 3, "Out 3");
  AddInput(wall, 7, "Cam 7");
  AddOutput(wall, 5, "Mon 5");
  CVR_SetupObject& routing = Model().VideoRouting;
  auto* group = new CVR_MonitorGroup;
  group->ID = 1;
  group->Name = "G1";
  group->Description = "Control room";
  group->VideoOutputs.Append(5);
  routing.MonitorGroups.Add(group);
  auto* path = new CVR_VideoPath;
  path->ID = 1;
  path->Name = "P1";
  path->IDMG = 1;
  path->VideoLinks.Insert({0, 3, 7});
  routing.VideoPathes.Add(path);

  TVR_Dialog_Main dialog(nullptr, routing, Model().VideoOutputs(), Model().VideoInputs());
  THostWindow& window = HostWindowOf(dialog);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  EXPECT_EQ(window.windowTitle(), "Video routing");
  auto* groupBox = window.findChild<QGroupBox*>("GroupBox_MG");
  auto* pathBox = window.findChild<QGroupBox*>("GroupBox_VP");
  ASSERT_NE(groupBox, nullptr);
  ASSERT_NE(pathBox, nullptr);
  EXPECT_EQ(groupBox->title(), "Remote monitor groups");
  EXPECT_EQ(pathBox->title(), "Video paths");
  auto* groups = window.findChild<QTreeWidget*>("ListView_MG");
  auto* paths = window.findChild<QTreeWidget*>("ListView_VP");
  ASSERT_NE(groups, nullptr);
  ASSERT_NE(paths, nullptr);
  EXPECT_EQ(groups->headerItem()->text(2), "Video outputs");
  EXPECT_EQ(paths->headerItem()->text(3), "Remote group");
  ASSERT_EQ(groups->topLevelItemCount(), 1);
  EXPECT_EQ(Row(groups, 0), (QStringList{"G1", "Control room", "5", "ok"}));
  ASSERT_EQ(paths->topLevelItemCount(), 1);
  EXPECT_EQ(Row(paths, 0), (QStringList{"P1", "", "3->7", "G1", "ok"}));
  // No particular row is asked for at the first fill, so the first one is selected.
  EXPECT_TRUE(groups->topLevelItem(0)->isSelected());
  auto* ok = window.findChild<QPushButton*>("BT_Ok");
  auto* cancel = window.findChild<QPushButton*>("BT_Cancel");
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  EXPECT_EQ(cancel->text(), "Cancel");
  auto* addPath = window.findChild<QPushButton*>("Button_VP_Add");
  ASSERT_NE(addPath, nullptr);
  EXPECT_TRUE(addPath->isEnabled());
  SaveScreenshot(window, "taviset_video_routing.png");
  EXPECT_EQ(ShownFormVerdict("TaviSet.TVR_Dialog_Main", window, "TVR_Dialog_Main"), "");

  // The working copy's objects are not the setup's; OK writes the copy back.
  EXPECT_NE(groups->topLevelItem(0)->text(0).toStdString(), "");
  EXPECT_NE(&dialog.WorkingCopy().MonitorGroups, &routing.MonitorGroups);
  // Changed directly in the copy, without a refill of the list; only the assignment on OK can
  // carry it to routing.
  dialog.WorkingCopy().MonitorGroups.Group(0)->Description = "Hall";
  // Nothing is invalid or inactive, so OK asks no question before it writes the copy back.
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(dialog.ModalResult(), 1);
  ASSERT_EQ(routing.MonitorGroups.Count(), 1);
  EXPECT_EQ(routing.MonitorGroups.Group(0)->Description, "Hall");
  EXPECT_EQ(routing.VideoPathes.Path(0)->VideoLinks.GetAt(0).IDVI, 7);
}

// The output lies on an enabled interface and the input on a disabled one, so the link dialog has
// to warn about the input alone.
TEST_F(RoutingWindow, PathDialogShowsItsLinksAndTheLinkDialogItsInactiveEndInRedBold) {
  CKC0_SO_Interface* source = AddInterface(100, 9, "Source");
  // The last argument disables Wall, and with it input 7, since a resource counts as active only
  // together with its interface.
  CKC0_SO_Interface* wall = AddInterface(101, 9, "Wall", false);
  AddOutput(source, 3, "Out 3");
  AddInput(wall, 7, "Cam 7");
  CVR_SetupObject& routing = Model().VideoRouting;
  auto* path = new CVR_VideoPath;
  path->Name = "P1";
  path->VideoLinks.Insert({0, 3, 7});
  routing.VideoPathes.Add(path);
  CVR_VideoPath* slot = path;

  TVR_DlgVideoPath1 dialog(nullptr, slot, routing, Model().VideoOutputs(), Model().VideoInputs());
  THostWindow& window = HostWindowOf(dialog);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(window.windowTitle(), "Video path");
  auto* links = window.findChild<QTreeWidget*>("ListView");
  ASSERT_NE(links, nullptr);
  ASSERT_EQ(links->topLevelItemCount(), 1);
  EXPECT_EQ(Row(links, 0), (QStringList{"===>", "3", "Out 3", "--->", "7", "Cam 7", "===>"}));
  SaveScreenshot(window, "taviset_video_path.png");
  EXPECT_EQ(ShownFormVerdict("TaviSet.TVR_DlgVideoPath1", window, "TVR_DlgVideoPath1"), "");
  window.close();

  // This is a copy of the record; the dialog does not get the path's own link through it.
  CVR_VideoLink record = path->VideoLinks.GetAt(0);
  TVR_DlgVideoLink1 link(nullptr, path, routing.VideoPathes, record);
  THostWindow& linkWindow = HostWindowOf(link);
  linkWindow.Open();
  linkWindow.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&linkWindow));
  auto* inputWarning = linkWindow.findChild<QLineEdit*>("VI_Edit_NotActive");
  auto* outputWarning = linkWindow.findChild<QLineEdit*>("VO_Edit_NotActive");
  ASSERT_NE(inputWarning, nullptr);
  ASSERT_NE(outputWarning, nullptr);
  // A widget's isVisible is true only while its window is shown too, so these checks need the open
  // window.
  EXPECT_TRUE(inputWarning->isVisible());
  EXPECT_FALSE(outputWarning->isVisible());
  EXPECT_EQ(inputWarning->text(), "IS NOT ACTIVE");
  EXPECT_TRUE(inputWarning->font().bold());
  EXPECT_EQ(inputWarning->palette().color(QPalette::Text), QColor(Qt::red));
  SaveScreenshot(linkWindow, "taviset_video_link.png");
  EXPECT_EQ(ShownFormVerdict("TaviSet.TVR_DlgVideoLink1", linkWindow, "TVR_DlgVideoLink1"), "");
}

}  // namespace
