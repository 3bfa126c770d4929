/*
 * Opens the save question in its host window, finds the widgets by object name, clicks them with
 * QTest and reads the outcome back from the dialog object. The two tests differ in the first
 * constructor argument: with true the server is preset and can be chosen, with false the file is
 * preset and the server button is disabled. Both end with a click on a button and a check of the
 * modal result it leaves.
 */
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/toolkit/save_question.h"

namespace {

THostWindow& Show(TTQX_DlgSaveSO& question) {
  THostWindow& window = HostWindowOf(question);
  window.Open();
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  return window;
}

// Compares the visible text of the buttons inside RG_SaveInto, a group box that must exist;
// without a match the answer is null.
QRadioButton* Choice(QWidget& window, const char* text) {
  for (QRadioButton* button : window.findChild<QGroupBox*>("RG_SaveInto")->findChildren<QRadioButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

TEST(SaveQuestionWindow, ConnectedToTheServerItOffersTheServerAndNoAnswers7) {
  TTQX_DlgSaveSO question(true, true);
  THostWindow& window = Show(question);
  EXPECT_EQ(window.windowTitle(), "TaviSet");
  EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "Setup was changed");
  EXPECT_EQ(window.findChild<QLabel*>("Label2")->text(), "Do you want to save it?");
  // ASSERT ends the test on a missing button, because the lines below dereference what Choice
  // returns.
  ASSERT_NE(Choice(window, "Server"), nullptr);
  ASSERT_NE(Choice(window, "File"), nullptr);
  EXPECT_TRUE(Choice(window, "Server")->isChecked());
  EXPECT_TRUE(Choice(window, "Server")->isEnabled());
  EXPECT_TRUE(window.findChild<QPushButton*>("BT_Yes")->isDefault());
  SaveScreenshot(window, "taviset_save_question.png");
  EXPECT_EQ(ShownFormVerdict(window), "");

  // The file chosen instead, then No.
  QTest::mouseClick(Choice(window, "File"), Qt::LeftButton);
  EXPECT_FALSE(question.ServerChosen());
  QTest::mouseClick(window.findChild<QPushButton*>("BT_No"), Qt::LeftButton);
  EXPECT_EQ(question.ModalResult(), 7);
}

TEST(SaveQuestionWindow, WithoutConnectionTheChoiceIsTheFileAndCannotChange) {
  TTQX_DlgSaveSO question(false, true);
  THostWindow& window = Show(question);
  EXPECT_TRUE(Choice(window, "File")->isChecked());
  EXPECT_FALSE(Choice(window, "Server")->isEnabled());
  SaveScreenshot(window, "taviset_save_question_offline.png");
  QTest::mouseClick(window.findChild<QPushButton*>("BT_Cancel"), Qt::LeftButton);
  EXPECT_EQ(question.ModalResult(), 2);
}

}  // namespace
