// The alarm dialog and the page "Illuminators" on the host, with the forms made
// as the program makes them: the "Alarms" button shows and hides the dialog,
// its grid and groups at their places, and, as RealServerAlarms.* against the
// server of acceptance.test_testclient_alarms_end_to_end (HALCYRA_REAL_SERVER
// set), alarms started and acknowledged on the server and a refresh.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compat/tests/registry_test_support.h"
#include "compat/tests/temp_dir.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_paint_box.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "messages/actions/act_alarms.h"
#include "tools/testclient/alarm/alarm_dialog.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/test_client_forms.h"
#include "action_pages.h"

namespace {

class AlarmWindow : public ::testing::Test {
 protected:
  void Open() {
    EnsureApplication();
    context_.Api = &api_;
    context_.PostToWindowThread = PostToApplication;
    RegisterTestClientForms(forms_, context_);
    forms_.CreateAll(TestClientFormOrder());
    main_ = forms_.FindAs<TForm_TaviAPITestMain>(kMainWindowFormName);
    dialog_ = forms_.FindAs<TAlarmDlg>(kAlarmDialogFormName);
    ASSERT_TRUE(main_ && dialog_);
    window_ = &HostWindowOf(*main_);
    window_->Open();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    Page(kVideoDigIOPage);
  }
  void TearDown() override {
    if (dialog_ && dialog_->IsShowing()) HostWindowOf(*dialog_).close();
    if (window_ && window_->isVisible()) window_->close();
  }
  void Page(int index) {
    window_->findChild<QTabWidget*>("PG_Actions")->setCurrentIndex(index);
    QApplication::processEvents();
  }
  // The dialog shown by the window's "Alarms" button.
  THostWindow& ShowDialog() {
    QTest::mouseClick(window_->findChild<QPushButton*>("BtnShowAlarms"), Qt::LeftButton);
    THostWindow& dialog = HostWindowOf(*dialog_);
    EXPECT_TRUE(dialog.isVisible());
    return dialog;
  }
  QPushButton* DialogButton(const char* name) { return HostWindowOf(*dialog_).findChild<QPushButton*>(name); }
  // Row r of the grid: "instance indicator marks".
  std::string Row(int r) {
    const CAlarmTag& tag = dialog_->Grid()->Row(r);
    std::string marks;
    for (const CAlarmOnMGTag& cell : tag.Cells)
      marks += ".qpx"[static_cast<int>(cell.Mark)];
    const char* indicator = tag.Indicator == TColour::Red     ? "red"
                            : tag.Indicator == TColour::Green ? "green"
                            : tag.Indicator == TColour::Gray  ? "gray"
                                                              : "face";
    return std::to_string(tag.InstanceId) + " " + indicator + " " + marks;
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_{"HALCYRA_REGISTRY", temp_ / "registry"};
  TProcTestClientApi api_;
  TTestClientContext context_;
  TFormRegistry forms_;
  TForm_TaviAPITestMain* main_ = nullptr;
  TAlarmDlg* dialog_ = nullptr;
  THostWindow* window_ = nullptr;
};

// The Qt checks refuse a window whose enabled commands share a short cut.
TEST_F(AlarmWindow, EveryFormOfTheProgramGetsItsWindowWithEachShortCutOnce) {
  ASSERT_TRUE(THostWindow::ChecksShortCuts());
  Open();
  EXPECT_EQ(forms_.Forms().size(), TestClientFormOrder().size());
  for (TFormPresenter* form : forms_.Forms()) EXPECT_NO_THROW(HostWindowOf(*form)) << form->Form().Name();
}

TEST_F(AlarmWindow, TheAlarmsButtonShowsTheDialogWithItsGridAndGroupsAndHidesItAgain) {
  Open();
  EXPECT_FALSE(HostWindowOf(*dialog_).isVisible());  // hidden until the button
  THostWindow& dialog = ShowDialog();
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Alarms");
  EXPECT_EQ(dialog.findChild<QWidget*>("PB_Alarms")->geometry(), DesignScaled(dialog, QRect(0, 0, 407, 396)));
  std::multiset<std::string> buttons;
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) buttons.insert(button->text().toStdString());
  EXPECT_EQ(buttons, (std::multiset<std::string>{"Ack", "Ack", "Ack", "Quit", "Quit", "Quit", "Next", "+", "--", "Show",
                                                 "Start", "Copy", "Move", "...", "..."}));
  EXPECT_EQ(dialog.findChild<QRadioButton*>("RB_Presented")->text(), "Actually presented alarms");
  EXPECT_TRUE(dialog.findChild<QRadioButton*>("RB_Presented")->isChecked());
  EXPECT_EQ(dialog.findChild<QRadioButton*>("RB_MarkedAlarm")->text(), "Alarm marked as actual");
  EXPECT_EQ(DialogButton("ButtonRefresh1")->toolTip(), "Refresh mode 1");
  auto* actual = dialog.findChild<QLabel*>("L_ActualMG");
  EXPECT_EQ(actual->text(), "1");
  EXPECT_EQ(actual->palette().color(QPalette::Window), QColor(0, 0, 0));
  EXPECT_EQ(actual->palette().color(QPalette::WindowText), QColor(0x00, 0xFF, 0x00));
  EXPECT_TRUE(actual->font().bold());
  for (const char* group : {"Monitor group", "Alarm", "Alarm type"}) {
    bool found = false;
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) found = found || box->title() == group;
    EXPECT_TRUE(found) << group;
  }

  // Alarm actions as the window posts them, then a grab.
  for (TaviAPI_Namespace::CTaviMessage* action :
       std::vector<TaviAPI_Namespace::CTaviMessage*>{
           new TaviAPI_Namespace::CActAlarmStarted(0, 101, 5, "Door", 1, ""),
           new TaviAPI_Namespace::CActAlarmDisplayed(1, 101, 5, "Door", true, true),
           new TaviAPI_Namespace::CActAlarmStarted(0, 102, 5, "Door", 2, ""),
           new TaviAPI_Namespace::CActAlarmAcked(0, 102, 5, "Door", 2, ""),
           new TaviAPI_Namespace::CActAlarmCopied(102, 2, 3),
           new TaviAPI_Namespace::CActAlarmStarted(0, 103, 5, "Door", 1, ""),
           new TaviAPI_Namespace::CActAlarmQuitted(0, 103, 5, "Door", 1, ""),
           new TaviAPI_Namespace::CActMonitorGroupStatusChanged(4, false)})
    dialog_->HandleAlarmAction(action);
  dialog_->Refresh();
  QApplication::processEvents();
  const QImage image = dialog.grab().toImage();
  // The grid's design pixels, drawn times the window's scale.
  const auto at = [&](int x, int y) { return DesignScaled(dialog, QPoint(x, y)); };
  EXPECT_EQ(image.pixelColor(at(62 + 16, 30 + 7 + 6)), QColor(0xFF, 0x00, 0x00));  // presented: row 0, group 1
  EXPECT_EQ(image.pixelColor(at(112 + 16, 56 + 7 + 6)), QColor(0x80, 0x80, 0x80));  // queued: row 1, group 2
  EXPECT_EQ(image.pixelColor(at(62, 82 + 7)), QColor(0, 0, 0));                      // removed: its outline
  EXPECT_EQ(image.pixelColor(at(52, 200)), QColor(0, 0, 0));                         // the first separator
  EXPECT_EQ(image.pixelColor(at(200, 30 + 26 * 13)), QColor(0, 0, 0));              // the last row line
  SaveScreenshot(dialog, "testclient_alarms.png");

  QTest::mouseClick(window_->findChild<QPushButton*>("BtnShowAlarms"), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog_->IsShowing());
}

TEST_F(AlarmWindow, TheIlluminatorsPageSetsTheButtonsCaptionFromTheTrackBar) {
  Open();
  Page(kIlluminatorsPage);
  auto* set = window_->findChild<QPushButton*>("BT_IL_SetIntensity");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->text(), "Set to 0 %");
  auto* slider = window_->findChild<QWidget*>("TB_IL_Intensity");
  ASSERT_NE(slider, nullptr);
  slider->setFocus();
  for (int i = 0; i < 30; ++i) QTest::keyClick(slider, Qt::Key_Right);
  EXPECT_EQ(set->text(), "Set to 30 %");
  EXPECT_FALSE(window_->findChild<QWidget*>("CG_IL_Intensity")->isVisible());
  for (const char* caption : {"L 1", "L 0", "K 1", "K 0", "U 1", "U 0", "V 1", "V 0", "X 1", "X 0", "Y 1", "Y 0"}) {
    bool found = false;
    for (QPushButton* button : window_->findChildren<QPushButton*>()) found = found || button->text() == caption;
    EXPECT_TRUE(found) << caption;
  }
  SaveScreenshot(*window_, "testclient_illuminators.png");
}

class RealServerAlarms : public AlarmWindow {
 protected:
  void SetUp() override {
    if (!std::getenv("HALCYRA_REAL_SERVER"))
      GTEST_SKIP() << "needs the server of acceptance.test_testclient_alarms_end_to_end";
    Open();
  }
};

TEST_F(RealServerAlarms, AStartedAlarmIsShownAcknowledgedAndRebuiltByTheRefresh) {
  main_->Form().Get<TEditState>("Ed_Pwd1").Text = "bravopine";
  main_->Refresh();
  QTest::mouseClick(window_->findChild<QPushButton*>("Btn_Connect"), Qt::LeftButton);
  ASSERT_NE(main_->ClientHandle(), 0);
  THostWindow& dialog = ShowDialog();
  dialog_->Form().Get<TSpinEditState>("SE_ActualType").SetValue(5);
  dialog_->Refresh();

  QTest::mouseClick(DialogButton("BtnStartAlarmByType"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog_->Grid()->Row(0).InstanceId != 0; }, 20000));
  const int64_t instance = dialog_->Grid()->Row(0).InstanceId;
  const std::string id = std::to_string(instance);
  EXPECT_EQ(dialog_->Grid()->Row(0).Indicator, TColour::Red);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Row(0) == id + " red p......"; }, 20000)) << Row(0);
  SaveScreenshot(dialog, "testclient_alarms_started.png");

  // "Ack" until the server reports the acknowledgement: right after the
  // presentation the server may not hold the alarm as shown on the group yet.
  int acks = 0;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        QTest::mouseClick(DialogButton("BT_MGAck"), Qt::LeftButton);
        ++acks;
        return QTest::qWaitFor([&] { return Row(0) == id + " green p......"; }, 2000);
      },
      30000))
      << Row(0);
  if (acks > 1) std::cout << "acknowledged after " << acks << " clicks of Ack\n";

  QTest::mouseClick(DialogButton("ButtonRefresh1"), Qt::LeftButton);
  if (Row(0) != id + " green p......") std::cout << main_->Form().Get<TMemoState>("Memo_Log").Text << "\n";
  EXPECT_EQ(Row(0), id + " green p......");
  EXPECT_EQ(Row(1), "0 face .......");
  EXPECT_EQ(dialog_->Grid()->Column(0).HeaderColour, TColour::Red);
  EXPECT_EQ(dialog_->Grid()->Column(1).Number, 2);
  EXPECT_EQ(dialog_->Grid()->Column(1).HeaderColour, TColour::Red);
  EXPECT_EQ(dialog_->Grid()->Column(2).HeaderColour, TColour::Black);
  SaveScreenshot(dialog, "testclient_alarms_refreshed.png");
}

}  // namespace
