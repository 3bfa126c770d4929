#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/apidlgs/password_dialog.h"
#include "dialogs/common/host/form_host.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"

namespace {

// Shows the dialog as a connect does and waits until it is the active window.
THostWindow& ShowPrepared(TTaviAPIDlgs_PasswordDialog& dialog, const std::string& user) {
  dialog.Model().Prepare(user);
  THostWindow& window = HostWindowOf(dialog);
  window.Open();
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  return window;
}

TEST(PasswordDialogWindow, OpensCollapsedAndButton1ExpandsItToShowTheSecondUser) {
  TTaviAPIDlgs_PasswordDialog dialog;
  THostWindow& window = ShowPrepared(dialog, "Sysadmin");
  auto* toggle = window.findChild<QPushButton*>("Button1");
  auto* user2 = window.findChild<QLineEdit*>("edUsername2");
  auto* password2 = window.findChild<QLineEdit*>("edPassword2");
  ASSERT_TRUE(toggle && user2 && password2);
  EXPECT_EQ(window.windowTitle(), "Connect...");
  EXPECT_EQ(toggle->text(), "&Expanded >>");
  EXPECT_FALSE(user2->isVisible());
  EXPECT_FALSE(password2->isVisible());
  EXPECT_EQ(window.findChild<QLineEdit*>("edUsername")->text(), "Sysadmin");
  EXPECT_EQ(QApplication::focusWidget(), window.findChild<QLineEdit*>("edPassword"));
  EXPECT_TRUE(window.findChild<QPushButton*>("OKBtn")->isDefault());
  SaveScreenshot(window, "taviapidlgs_password_collapsed.png");
  const int collapsed = window.height();

  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(toggle->text(), "<< &Expanded");
  EXPECT_TRUE(user2->isVisible());
  EXPECT_TRUE(password2->isVisible());
  EXPECT_TRUE(dialog.IsExpanded());
  const int expanded = window.height();
  EXPECT_LT(collapsed, expanded);
  // The model's heights are design pixels, each shown times the window's scale.
  EXPECT_NEAR(expanded - collapsed,
              DesignScaled(window, dialog.Model().FullHeight() - dialog.Model().CollapsedHeight()), 1);
  QTest::keyClicks(password2, "zweites");
  EXPECT_EQ(password2->displayText(), "*******");
  SaveScreenshot(window, "taviapidlgs_password_expanded.png");

  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(window.height(), collapsed);
  EXPECT_FALSE(user2->isVisible());
  window.done(0);
}

TEST(PasswordDialogWindow, TypedPasswordsShowAsStarsAndEnterEndsTheModalShowingWithOk) {
  TTaviAPIDlgs_PasswordDialog dialog;
  dialog.Model().Prepare("");
  THostWindow& window = HostWindowOf(dialog);
  QTimer deadline;  // a failing check must not leave the modal loop running
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &window, [&window] { window.done(-1); });
  deadline.start(20000);
  std::string seen;
  QTimer::singleShot(0, &window, [&] {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* user = window.findChild<QLineEdit*>("edUsername");
    auto* password = window.findChild<QLineEdit*>("edPassword");
    ASSERT_TRUE(user && password);
    EXPECT_EQ(QApplication::focusWidget(), user);
    QTest::keyClicks(user, "Operator");
    QTest::keyClick(user, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), password);
    QTest::keyClicks(password, "geheim");
    seen = password->displayText().toStdString() + " " + std::to_string(password->maxLength());
    QTest::mouseClick(window.findChild<QCheckBox*>("cbSavePwd"), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // the focus is on the check box now
  });
  EXPECT_EQ(ShowFormModal(dialog), ModalResult::Ok);
  EXPECT_EQ(seen, "****** 32");
  EXPECT_FALSE(window.isVisible());
  const TPasswordAnswer answer = dialog.Model().Answer();
  EXPECT_EQ(answer.UserName, "Operator");
  EXPECT_EQ(answer.Password, "geheim");
  EXPECT_TRUE(answer.SavePassword);
  EXPECT_FALSE(answer.Expanded);
}

}  // namespace
