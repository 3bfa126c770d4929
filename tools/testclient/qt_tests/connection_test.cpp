// Connecting the test client's window to the server with "Conn" and the
// server's notifications on the window thread, as RealServerConnection.*
// against the server of acceptance.test_testclient_connection_end_to_end
// (HALCYRA_REAL_SERVER set). The test marks each step it reaches with a file
// in HALCYRA_STEP_DIR, so that the script knows when to act.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "compat/tests/registry_test_support.h"
#include "compat/tests/temp_dir.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/library_application.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/main_window.h"

namespace {

using Texts = std::vector<std::string>;

constexpr size_t kStampLength = 24;
constexpr char kDefaultPassword[] = "bravopine";

class RealServerConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("HALCYRA_REAL_SERVER") || !std::getenv("HALCYRA_STEP_DIR"))
      GTEST_SKIP() << "needs the server of acceptance.test_testclient_connection_end_to_end";
    // The dialog services of the process, as the program's application installs them.
    EnsureApplication();
    context_.Api = &api_;
    context_.PostToWindowThread = PostToApplication;
    form_ = std::make_unique<TForm_TaviAPITestMain>(context_);
    form_->Create();
    window_ = &HostWindowOf(*form_);
    window_->Open();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  }
  void TearDown() override {
    if (window_ && window_->isVisible()) window_->close();
  }
  Texts LogLines() {
    Texts lines;
    const QStringList shown = window_->findChild<QPlainTextEdit*>("Memo_Log")->toPlainText().split('\n');
    for (const QString& line : shown) {
      const std::string text = line.toStdString();
      if (!text.empty()) lines.push_back(text.size() > kStampLength ? text.substr(kStampLength) : text);
    }
    return lines;
  }
  bool Logged(const std::string& line) {
    const Texts lines = LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool WaitLogged(const std::string& line, int milliseconds) {
    return QTest::qWaitFor([&] { return Logged(line); }, milliseconds);
  }
  void Step(const char* name) { std::ofstream(std::string(std::getenv("HALCYRA_STEP_DIR")) + "/" + name) << name; }
  void Click(const char* button) { QTest::mouseClick(window_->findChild<QPushButton*>(button), Qt::LeftButton); }
  void SetPassword(const char* text) {
    form_->Form().Get<TEditState>("Ed_Pwd1").Text = text;
    form_->Refresh();
  }
  TColour Shape() { return form_->Form().Get<TShapeState>("Shape_Connected").Brush; }
  Texts LimeRights() {
    Texts rights;
    for (const auto& control : form_->Form().Controls())
      if (control->Kind == TControlKind::Label && control->Name.rfind("Lab_Right", 0) == 0 &&
          static_cast<const TLabelState&>(*control).Colour == TColour::Lime)
        rights.push_back(control->Hint);
    return rights;
  }
  bool AnyMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) return true;
    return false;
  }
  void Screenshot(const char* name) {
    QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
    EXPECT_TRUE(window_->grab().save(QString(HALCYRA_SCREENSHOT_DIR "/") + name));
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_{"HALCYRA_REGISTRY", temp_ / "registry"};
  TProcTestClientApi api_;
  TTestClientContext context_;
  std::unique_ptr<TForm_TaviAPITestMain> form_;
  THostWindow* window_ = nullptr;
};

TEST_F(RealServerConnection, ConnReceivesTheServersNotificationsUntilThePingFindsTheServerGone) {
  SetPassword("wrong");
  Click("Btn_Connect");
  EXPECT_EQ(Shape(), TColour::Black);
  EXPECT_EQ(form_->ClientHandle(), 0);
  EXPECT_EQ(LimeRights(), Texts{});
  EXPECT_FALSE(AnyMessageBox());

  SetPassword(kDefaultPassword);
  Click("Btn_Connect");
  ASSERT_EQ(Shape(), TColour::Lime);
  ASSERT_NE(form_->ClientHandle(), 0);
  // The administrator holds every right that has a label.
  EXPECT_EQ(LimeRights(), (Texts{"Supervisor", "Setup", "Multi login", "Access database", "Control database",
                                 "DirectAction", "Special actions", "Alarm actions", "Generic 1", "Generic 2",
                                 "Generic 3", "Generic 4", "Generic 5"}));
  Screenshot("testclient_connected.png");
  Step("connected");

  EXPECT_TRUE(WaitLogged("Received     >> CrossSwitch(2,3,0)", 20000));
  Step("received");
  EXPECT_TRUE(WaitLogged("ServerNotify >> Setup modified", 20000));
  EXPECT_EQ(Shape(), TColour::Lime);
  Step("setup");

  const bool disconnected = WaitLogged("ServerNotify >> Disconnected", 30000);
  for (const std::string& line : LogLines()) std::cout << "log: " << line << "\n";
  ASSERT_TRUE(disconnected);
  QElapsedTimer sinceDisconnected;
  sinceDisconnected.start();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Logged("Error        >> PING to server failed!") && Shape() == TColour::Black; }, 2000))
      << sinceDisconnected.elapsed() << " ms";
  EXPECT_EQ(form_->ClientHandle(), 0);
  EXPECT_EQ(LimeRights(), Texts{});
  for (const std::string& line : LogLines()) std::cout << "log: " << line << "\n";
  Screenshot("testclient_server_gone.png");
}

}  // namespace
