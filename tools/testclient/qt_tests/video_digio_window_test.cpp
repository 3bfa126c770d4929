// The page "Video/DigIO" of the test client's window on the host: labels at
// their places, mouse clicks and presses on them, and, as RealServerVideoDigIO.*
// against the server of acceptance.test_testclient_video_digio_end_to_end
// (HALCYRA_REAL_SERVER set), the board following the server. The real-server
// test marks each step it reaches with a file in HALCYRA_STEP_DIR.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "dialogs/common/qt_test_main/widget_checks.h"

namespace {

const QColor kLime(0x00, 0xFF, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kSilver(0xC0, 0xC0, 0xC0);

class VideoDigIOWindow : public TestClientWindow {
 protected:
  void Open() { TestClientWindow::Open(kVideoDigIOPage); }
  QLabel* Label(const char* name) {
    auto* label = window_->findChild<QLabel*>(name);
    EXPECT_NE(label, nullptr) << name;
    return label;
  }
  // A right click as the window system delivers it: the press, the context
  // request at the press, the release.
  void RightClick(QLabel* label) {
    const QPoint at(4, 4);
    QTest::mousePress(label, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, label->mapToGlobal(at));
    QApplication::sendEvent(label, &request);
    QTest::mouseRelease(label, Qt::RightButton, Qt::NoModifier, at);
  }
  std::string Text(const char* name) { return Label(name)->text().toStdString(); }
  QColor Ground(const char* name) { return Label(name)->palette().color(QPalette::Window); }
  QColor Ink(const char* name) { return Label(name)->palette().color(QPalette::WindowText); }
};

TEST_F(VideoDigIOWindow, TheLabelsSitAtTheirPlacesAndAnswerTheMouse) {
  Open();
  QWidget* page = window_->findChild<QWidget*>("TabSheet_VideoDigIO");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Label("Out_01_A")->mapTo(page, QPoint(0, 0)), DesignScaled(*page, QPoint(77, 34)));
  EXPECT_EQ(Label("PI_16_B")->mapTo(page, QPoint(0, 0)), DesignScaled(*page, QPoint(77 + 32 * 15, 330)));
  EXPECT_EQ(Label("StateBit_02_A_6")->geometry(), DesignScaled(*page, QRect(77 + 32 + 24, 115, 2, 6)));
  EXPECT_EQ(Label("Out_01_A")->size(), DesignScaled(*page, QSize(28, 13)));
  EXPECT_EQ(Text("Out_16_B"), "32");
  EXPECT_EQ(Ground("Out_16_B"), kSilver);
  EXPECT_EQ(Text("Vin_03_A"), "-");
  EXPECT_EQ(Ground("Vin_03_A"), kBlack);
  EXPECT_EQ(Ink("Vin_03_A"), kLime);
  EXPECT_EQ(Label("T01A")->toolTip().toStdString(),
            "Actual preset position. BP = Base position. Red indicates telemetry activity.");
  for (const char* caption : {"Digital output state", "Digital input state", "StartOutp", "StartInp", "Act Out",
                              "Act Inp", "QL40", "States", "Pos", "Outp"}) {
    bool found = false;
    for (QLabel* label : page->findChildren<QLabel*>()) found = found || label->text() == caption;
    EXPECT_TRUE(found) << caption;
  }
  EXPECT_EQ(window_->findChild<QPushButton*>("Btn_RefreshState")->text(), "Refresh");
  EXPECT_EQ(window_->findChild<QPushButton*>("BtnShowAlarms")->text(), "Alarms");
  Screenshot("testclient_video_digio.png");

  QTest::mouseClick(Label("Out_12_A"), Qt::LeftButton);
  EXPECT_EQ(Text("Lab_ActOut"), "12");
  // Without a connection the action still goes to the send routine, which logs it.
  RightClick(Label("In_03_A"));
  EXPECT_TRUE(Logged("Send         >> CrossSwitch(3,12,0)"));
  QTest::mouseClick(Label("In_05_B"), Qt::LeftButton);
  EXPECT_EQ(Text("Lab_ActInp"), "21");

  QTest::mousePress(Label("Lab_PanRight"), Qt::LeftButton);
  EXPECT_TRUE(Logged("Send         >> PanRight(21,0)"));
  EXPECT_EQ(Ground("Lab_PanRight"), kRed);
  QTest::mouseRelease(Label("Lab_PanRight"), Qt::LeftButton);
  EXPECT_TRUE(Logged("Send         >> PanStop(21)"));
  EXPECT_EQ(Ground("Lab_PanRight"), kBlack);
  QTest::mouseClick(Label("Lab_Preset3"), Qt::LeftButton);
  EXPECT_TRUE(Logged("Send         >> PrePosCallUp(21,3)"));
}

class RealServerVideoDigIO : public VideoDigIOWindow {
 protected:
  void SetUp() override {
    if (!std::getenv("HALCYRA_REAL_SERVER") || !std::getenv("HALCYRA_STEP_DIR"))
      GTEST_SKIP() << "needs the server of acceptance.test_testclient_video_digio_end_to_end";
    Open();
  }
  void Refresh() { QTest::mouseClick(window_->findChild<QPushButton*>("Btn_RefreshState"), Qt::LeftButton); }
  // Clicks "Refresh" until the condition holds or the time is over.
  bool RefreshUntil(const std::function<bool()>& condition, int milliseconds) {
    return QTest::qWaitFor(
        [&] {
          Refresh();
          return condition();
        },
        milliseconds);
  }
};

TEST_F(RealServerVideoDigIO, TheBoardShowsTheServersSwitchesAndContacts) {
  form_->Form().Get<TEditState>("Ed_Pwd1").Text = "bravopine";
  form_->Refresh();
  QTest::mouseClick(window_->findChild<QPushButton*>("Btn_Connect"), Qt::LeftButton);
  ASSERT_NE(form_->ClientHandle(), 0);
  // The connect repainted the board from the server: outputs 1 to 4 exist.
  EXPECT_EQ(Ground("Out_01_A"), kLime);
  EXPECT_EQ(Ground("Out_04_A"), kLime);
  EXPECT_EQ(Ground("Out_05_A"), kSilver);
  EXPECT_EQ(Ground("In_02_A"), kLime);
  Step("connected");

  // The Python peer's CrossSwitch(2,3,0), as received.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Text("Vin_03_A") == "2"; }, 20000));
  EXPECT_EQ(Ground("Vin_03_A"), kBlack);
  EXPECT_EQ(Ink("Vin_03_A"), kLime);
  EXPECT_EQ(Ground("Out_03_A"), kLime);
  // The same from the queries.
  Refresh();
  EXPECT_EQ(Text("Vin_03_A"), "2");
  EXPECT_EQ(Ground("Out_03_A"), kLime);
  EXPECT_EQ(Text("Vin_02_A"), "-");
  Screenshot("testclient_video_digio_switched.png");

  RightClick(Label("Out_03_A"));
  EXPECT_TRUE(Logged("Send         >> ClearVideoOutput(3)"));
  EXPECT_TRUE(RefreshUntil([&] { return Text("Vin_03_A") == "-"; }, 15000));

  EXPECT_NE(Ground("PO_01_A"), kRed);
  QTest::mouseClick(Label("PO_01_A"), Qt::LeftButton);
  EXPECT_TRUE(Logged("Send         >> CloseContact(1)"));
  EXPECT_TRUE(RefreshUntil([&] { return Ground("PO_01_A") == kRed; }, 15000));
  for (const std::string& line : LogLines())
    if (line.rfind("Error", 0) == 0 || line.find("Contact") != std::string::npos) std::cout << "log: " << line << "\n";
  Screenshot("testclient_video_digio_contact.png");
  Step("done");
}

}  // namespace
