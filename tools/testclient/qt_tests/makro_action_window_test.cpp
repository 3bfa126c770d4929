// The macro action form on the host: the action text typed into its edit
// enables or disables "&Ok"; a screenshot of the form as the trace page shows it.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/common/host/form_host.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "tools/testclient/macro/makro_action_form.h"

namespace {

// Prepare gives the form a delay and an action text, the opened window is checked for its captions
// and the delay, and then the text is edited key by key with a look at the Ok button after each
// edit. The edits build on each other, so their order matters. The click on Cancel at the end has
// to leave its result in the form.
TEST(MakroActionWindow, TypedTextsSwitchOkAndTheFormShowsItsFields) {
  testclient::TMakroAction form;
  form.Create();
  form.Prepare(1500, "CloseContact(7)");
  THostWindow& window = HostWindowOf(form);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* action = window.findChild<QLineEdit*>("EdAction");
  auto* delay = window.findChild<QSpinBox*>("EdDelay");
  auto* ok = window.findChild<QPushButton*>("BtOkay");
  auto* cancel = window.findChild<QPushButton*>("BtCancel");
  ASSERT_TRUE(action && delay && ok && cancel);
  EXPECT_EQ(window.windowTitle(), "QMakroPlayer action");
  EXPECT_EQ(ok->text(), "&Ok");
  EXPECT_EQ(cancel->text(), "&Cancel");
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(delay->value(), 1500);
  EXPECT_EQ(action->width(), DesignScaled(window, 377));
  EXPECT_TRUE(ok->isEnabled());

  SaveScreenshot(window, "testclient_makro_action.png");

  action->setFocus();
  // End puts the cursor behind the text, so Backspace takes off just the closing parenthesis, and
  // typing it again gives back CloseContact(7).
  QTest::keyClick(action, Qt::Key_End);
  QTest::keyClick(action, Qt::Key_Backspace);
  EXPECT_FALSE(ok->isEnabled()) << "\"CloseContact(7\" is no action";
  QTest::keyClicks(action, ")");
  EXPECT_TRUE(ok->isEnabled());
  // With everything selected, the next key typed replaces the old text instead of adding to it.
  action->selectAll();
  QTest::keyClicks(action, "?GetVideoInput(1)");
  EXPECT_FALSE(ok->isEnabled()) << "a state query";
  action->selectAll();
  QTest::keyClick(action, Qt::Key_Space);
  EXPECT_TRUE(ok->isEnabled()) << "a blank text";
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_EQ(form.Form().ModalResult, ModalResult::Cancel);
  window.done(0);
}

}  // namespace
