#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_window.h"
#include "setup/actioneditor/act_aux_dlg.h"

namespace {

TEST(ActionEditorWindow, ShowsTheFormWithItsValueControls) {
  TActAuxPresenter dialog;
  dialog.Create();
  THostWindow& window = HostWindowOf(dialog);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  EXPECT_EQ(window.windowTitle(), "Action settings...");
  int values = 0;
  for (QWidget* widget : window.findChildren<QWidget*>())
    if (widget->objectName().startsWith("VA_")) ++values;
  EXPECT_EQ(values, 582);
  auto* category = window.findChild<QComboBox*>("Category");
  ASSERT_NE(category, nullptr);
  EXPECT_EQ(category->currentText(), "All Halcyra actions");
  auto* actions = window.findChild<QTreeWidget*>("ActionBox");
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->topLevelItemCount(), 258);
  auto* parameters = window.findChild<QGroupBox*>("GBPar");
  ASSERT_NE(parameters, nullptr);
  EXPECT_EQ(parameters->title(), "Parameters:");
  for (QWidget* child : parameters->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_FALSE(child->isVisible()) << child->objectName().toStdString();
  EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "Description:");
  EXPECT_EQ(window.findChild<QLabel*>("Label4")->text(), "Caption (required):");
  EXPECT_EQ(window.findChild<QPushButton*>("OkButton")->text(), "Ok");
  EXPECT_EQ(window.findChild<QPushButton*>("Button2")->text(), "Cancel");
  EXPECT_EQ(window.findChild<QPushButton*>("Button1")->text(), "Default");
  EXPECT_FALSE(window.findChild<QPushButton*>("OkButton")->isEnabled());
  QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
  EXPECT_TRUE(window.grab().save(QString(HALCYRA_SCREENSHOT_DIR) + "/taviset_action_editor.png"));

  // A caption typed into the widget enables OK.
  QTest::keyClicks(window.ControlWidget("CommentField"), "x");
  EXPECT_TRUE(window.findChild<QPushButton*>("OkButton")->isEnabled());
  QTest::mouseClick(window.findChild<QPushButton*>("Button2"), Qt::LeftButton);
  EXPECT_EQ(dialog.ModalResult(), 2);
}

}  // namespace
