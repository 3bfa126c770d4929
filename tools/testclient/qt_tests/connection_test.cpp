// Connecting the test client's window to the server with "Conn" and the
// server's notifications on the window thread, as RealServerConnection.*
// against the server of acceptance.test_testclient_connection_end_to_end
// (HALCYRA_REAL_SERVER set). The test marks each step it reaches with a file
// in HALCYRA_STEP_DIR, so that the script knows when to act.
#include <QApplication>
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

#include "main_window_fixture.h"

namespace {

using Texts = std::vector<std::string>;

constexpr char kDefaultPassword[] = "bravopine";

class RealServerConnection : public TestClientWindow {
 protected:
  void SetUp() override {
    if (!std::getenv("HALCYRA_REAL_SERVER") || !std::getenv("HALCYRA_STEP_DIR"))
      GTEST_SKIP() << "needs the server of acceptance.test_testclient_connection_end_to_end";
    Open();
  }
  bool WaitLogged(const std::string& line, int milliseconds) {
    return QTest::qWaitFor([&] { return Logged(line); }, milliseconds);
  }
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
