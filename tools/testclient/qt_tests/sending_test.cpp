// Typed commands in the test client's window on the host: the command box
// with Enter, the log and its buttons, the page "Global options"; and, as
// RealServer.*, the same against the server that
// acceptance.test_testclient_end_to_end starts (HALCYRA_REAL_SERVER set).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "procapi/exports/tavi_api.h"

namespace {

using Texts = std::vector<std::string>;

constexpr char kSysadminDigest[] = "7f31c0e95b2d8a4617c3e0b9d5a28f14";  // the server's default

// The window of the test client over the real client library, shown and active.
class SendingWindow : public TestClientWindow {
 protected:
  void SetUp() override {
    context_.Pause = [](int) {};
    Open();
  }
  // Types the text into the command box and presses Enter, as a user does.
  void TypeCommand(const std::string& text) {
    auto* box = Child<QComboBox>(*window_, "CB_CommandList");
    ASSERT_NE(box, nullptr);
    box->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == box; }, 5000));
    box->lineEdit()->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, QString::fromStdString(text));
    ASSERT_EQ(box->currentText().toStdString(), text);
    QTest::keyClick(box, Qt::Key_Return);
  }
};

TEST_F(SendingWindow, EnterSendsTheTypedCommandLogsItAndKeepsItInTheHistory) {
  TypeCommand("crossswitch(2,3,0)");
  // No connection: the library refuses, and the log says so.
  EXPECT_EQ(LogLines(), (Texts{"Send         >> CrossSwitch(2,3,0)", "Error        >> Send action!"}));
  auto* box = Child<QComboBox>(*window_, "CB_CommandList");
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(0), "crossswitch(2,3,0)");
  EXPECT_EQ(box->itemText(1), "CrossSwitch(1,1,0)");
  EXPECT_EQ(box->currentIndex(), 0);
  EXPECT_EQ(form_->Form().Get<TLabelState>("Lab_MessagesSent").Caption, "1");
  TypeCommand("Foo(");
  EXPECT_EQ(LogLines().back(), "Error        >> Parse error!");

  auto* log = Child<QPlainTextEdit>(*window_, "Memo_Log");
  EXPECT_TRUE(IsFixedPitch(log->font())) << QFontInfo(log->font()).family().toStdString();
  EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  Screenshot("testclient_log.png");

  // "Log" up: nothing more is logged; "Clear" empties the log.
  auto* logButton = Child<QToolButton>(*window_, "Btn_Log");
  ASSERT_NE(logButton, nullptr);
  EXPECT_TRUE(logButton->isCheckable() && logButton->isChecked());
  QTest::mouseClick(logButton, Qt::LeftButton);
  EXPECT_FALSE(logButton->isChecked());
  const size_t before = LogLines().size();
  TypeCommand("CrossSwitch(1,1,0)");
  EXPECT_EQ(LogLines().size(), before);
  QTest::mouseClick(Child<QPushButton>(*window_, "Btn_ClearLog"), Qt::LeftButton);
  EXPECT_EQ(log->toPlainText(), "");
}

TEST_F(SendingWindow, TheGlobalOptionsPageEnablesTheRecipientControlsWithSendTo) {
  auto* pages = Child<QTabWidget>(*window_, "PG_Actions");
  pages->setCurrentIndex(4);
  ASSERT_EQ(pages->tabText(4), "Global options");
  auto* sendTo = Child<QCheckBox>(*window_, "CB_SendTo");
  auto* byName = Child<QRadioButton>(*window_, "RB_SendTo_Name");
  auto* id = Child<QSpinBox>(*window_, "SE_SendTo");
  auto* name = Child<QLineEdit>(*window_, "ED_SendTo");
  ASSERT_TRUE(sendTo && byName && id && name);
  EXPECT_TRUE(QTest::qWaitFor([&] { return sendTo->isVisible(); }, 5000));
  EXPECT_EQ(sendTo->text(), "send to");
  EXPECT_FALSE(byName->isEnabled());
  EXPECT_FALSE(id->isEnabled());
  EXPECT_TRUE(Child<QCheckBox>(*window_, "CB_ShowStateQueries")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(*window_, "CB_ShowDBQueries")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(*window_, "CB_MacroCycle")->isChecked());
  QTest::mouseClick(sendTo, Qt::LeftButton);
  EXPECT_TRUE(byName->isEnabled());
  EXPECT_TRUE(id->isEnabled());
  EXPECT_FALSE(name->isEnabled());
  QTest::mouseClick(byName, Qt::LeftButton);
  EXPECT_TRUE(name->isEnabled());
  EXPECT_FALSE(id->isEnabled());
  // An enabled edit has the window's colour, a disabled one the buttons'.
  EXPECT_EQ(name->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
  EXPECT_EQ(id->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
  Screenshot("testclient_global_options.png");
}

TEST_F(SendingWindow, RecAndRunRecordAndReplayWithTheLamps) {
  auto* rec = Child<QPushButton>(*window_, "Btn_RecMacro");
  auto* run = Child<QPushButton>(*window_, "Btn_RunMacro");
  ASSERT_TRUE(rec && run);
  QTest::mouseClick(rec, Qt::LeftButton);
  EXPECT_EQ(rec->text(), "Stop");
  EXPECT_FALSE(run->isEnabled());
  TypeCommand("CrossSwitch(4,1,0)");
  QTest::mouseClick(rec, Qt::LeftButton);
  EXPECT_EQ(Child<QLabel>(*window_, "Lab_MacroSize")->text(), "1");
  form_->Form().Get<TSpinEditState>("Spin_CmdDelay").SetValue(10);
  form_->Refresh();
  QTest::mouseClick(run, Qt::LeftButton);
  EXPECT_EQ(run->text(), "Stop");
  // The timer sends the line and the replay ends by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return run->text() == "Run"; }, 10000));
  const Texts lines = LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Texts(lines.end() - 2, lines.end()),
            (Texts{"Send         >> CrossSwitch(4,1,0)", "Error        >> Send action!"}));
  EXPECT_TRUE(rec->isEnabled());
}

// Against the server: a client of the real library connected as the
// system administrator and set into the window.
class RealServer : public SendingWindow {
 protected:
  void SetUp() override {
    if (!std::getenv("HALCYRA_REAL_SERVER")) GTEST_SKIP() << "needs the server of acceptance.test_testclient_end_to_end";
    SendingWindow::SetUp();
    ASSERT_TRUE(TaviAPI_Database_Create(&handle_, "TAVISERVER", "127.0.0.1", "sysadmin", kSysadminDigest, nullptr,
                                        nullptr));
    int32_t result = -1;
    ASSERT_TRUE(TaviAPI_Database_Connect(handle_, &result, nullptr, nullptr));
    ASSERT_EQ(result, 0);
    form_->SetClientHandle(handle_);
  }
  void TearDown() override {
    if (form_) form_->DisconnectFromServer();
    SendingWindow::TearDown();
  }
  int32_t handle_ = 0;
};

TEST_F(RealServer, ATypedCrossSwitchReachesTheServerAndAStateQueryLogsItsAnswer) {
  TypeCommand("CrossSwitch(2,3,0)");
  EXPECT_EQ(LogLines(), Texts{"Send         >> CrossSwitch(2,3,0)"});
  TypeCommand("?GetVideoOutput(3)");
  const Texts lines = LogLines();
  for (const std::string& line : lines) std::cout << "log: " << line << "\n";
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Send         >> ?GetVideoOutput(3)");
  EXPECT_EQ(lines[2].rfind("QueryAnswer  >> !VideoOutputInfo(3,", 0), 0u) << lines[2];
  EXPECT_EQ(form_->LastQueryAnswer, nullptr);  // released after use
  Screenshot("testclient_real_server_log.png");
}

}  // namespace
