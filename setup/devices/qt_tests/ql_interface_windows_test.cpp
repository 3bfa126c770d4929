// The QL-30 / QL-40 and QLT dialogs as real windows: their captions, the
// columns of their lists and what they leave hidden.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/ql40_interface_dialog.h"
#include "setup/devices/qlt_interface_dialog.h"
#include "setup/devices/qlt_measure_dialogs.h"
#include "setup/devices/threshold_value_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"
#include "window_support.h"

namespace {

using device_windows::Show;
using device_windows::ExpectCaptions;

// Sets up a client with a crossbar and one camera, adds the interface under test and compares the
// dialogs opened on it with the expected texts, list rows and hidden controls. The constructor
// installs the Qt dialog services before the forms are created, and the destructor puts the former
// ones back. Tests call Interface to add a QL or QLT interface next to the crossbar, give the form
// its data through SetInterface, Edit or SetUp, and only then show it. The camera's name "Gate"
// links the parts: it appears in the sensor and threshold lists only if the dialog finds the
// camera behind the stored number.
class QLInterfaceWindows : public ::testing::Test {
 protected:
  // The services are swapped in the initialiser list, so they are in place before the body creates
  // a form. The call returns the services that were active before, kept for the destructor.
  QLInterfaceWindows() : m_former(SetDialogServices(&m_services)) {
    io = new CTIO_SO_Client(&setup, setup.Users().NextFreeID(), "Io1", "", "Hall");
    EXPECT_TRUE(setup.Users().AddUser(io, true));
    CurrentIOClient() = io;
    // Needs the client above, since Interface adds to it. The crossbar is the first interface and
    // gets port 2.
    rk = Interface<CBrillaxIIIInterface>("Rk1");
    // Local id 4 and global id 14 differ on purpose of the checks: the sensor test finds this
    // camera by 14, the threshold tests by 4 on the crossbar.
    auto* cam = new TVideoInput(rk, 4, 14, "Gate", "North", true, false, 0, false, 0);
    EXPECT_TRUE(rk->VideoInputs.Add(cam));
    RegisterDeviceForms(forms);
    forms.CreateAll();
  }
  // The former services return while m_services is still alive, so the global pointer does not
  // refer to a destroyed object at any moment.
  ~QLInterfaceWindows() override {
    CurrentIOClient() = nullptr;
    SetDialogServices(m_former);
  }
  // Makes an interface of type T, adds it to the client and returns it for further set-up. The
  // port is the number of interfaces present plus 2, read before the new one is added: the
  // crossbar gets 0 + 2 = 2, the interface of a test 1 + 2 = 3, so the ports do not clash.
  template <class T>
  T* Interface(const char* name) {
    auto* iface = new T(io, setup.Users().NextFreeID(), name, "", "");
    iface->Port().PortNr = static_cast<uint8_t>(io->Interfaces().Count() + 2);
    EXPECT_TRUE(AddInterface(io->Interfaces(), iface));
    return iface;
  }

  CServerSetupObject setup;
  CTIO_SO_Client* io = nullptr;
  CBrillaxIIIInterface* rk = nullptr;
  TFormRegistry forms;

 private:
  // Has to stay above m_former: members are initialised in the order of their declaration, and the
  // initialiser of m_former already passes on the address of this one.
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

TEST_F(QLInterfaceWindows, QL40DialogShowsTheModelsAndTheSensorColumns) {
  auto* ql = Interface<CQL40Interface>("Ql1");
  auto* sensor = new TVideoSensor(ql, 11, 14, true);
  ASSERT_TRUE(ql->Sensors.AddLink(sensor));
  // The sensor only carries the number 14 until it is attached. The row needs the input itself to
  // show its name.
  sensor->AttachTo(rk->VideoInputs.Find(14));
  auto* form = forms.FindAs<TQL40IfDlg>("TQL40IfDlg");
  ASSERT_NE(form, nullptr);
  form->SetInterface(ql);
  THostWindow& window = Show(*form);
  EXPECT_EQ(window.windowTitle(), "QL-30 / QL-40 settings");
  ExpectCaptions(window, {"QL-30 / QL-40 settings", "QL-30", "QL-40", "Video sensors", "Port parameters", "Add ...",
                          "Remove", "Edit ...", "OK", "Cancel"});
  EXPECT_TRUE(window.findChild<QRadioButton*>("RbQL40")->isChecked());
  // The interface was not given a mode, so this pins down that a new one opens as QL-40 and makes
  // the later change to QL-30 a real one.
  EXPECT_FALSE(window.findChild<QRadioButton*>("RbQL30")->isChecked());
  EXPECT_EQ(Headers(window.findChild<QTreeWidget*>(TQL40IfDlg::kSensorList)),
            (QStringList{"VMD", "Input", "Global ID", "Name", "Description", "React. rescan", "React. setup", "Multi"}));
  auto* list = window.findChild<QTreeWidget*>(TQL40IfDlg::kSensorList);
  // A fatal check, because topLevelItem(0) returns null for an empty list and the next line would
  // follow it.
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // Columns count from 0, so 3 is "Name" in the headers above.
  EXPECT_EQ(list->topLevelItem(0)->text(3), "Gate");
  SaveScreenshot(window, "taviset_ql40_interface_dialog.png");
  auto* ql30 = window.findChild<QRadioButton*>("RbQL30");
  // On the indicator: the button's wide row is not all its hit area.
  QTest::mouseClick(ql30, Qt::LeftButton, {}, QPoint(6, ql30->height() / 2));
  EXPECT_TRUE(ql30->isChecked());
  window.findChild<QPushButton*>("QL_BT_Ok")->click();
  EXPECT_EQ(form->ModalResult(), ModalResult::Ok);
  // Choosing QL-30 and pressing OK stores mode 0 in the interface; the model is read here, not the
  // button.
  EXPECT_EQ(ql->SensorMode, 0);
}

TEST_F(QLInterfaceWindows, ThresholdValueDialogShowsItsFields) {
  auto* qlt = Interface<CQLTInterface>("Qlt1");
  auto* value = new CThresholdValue(qlt, 4, true, 30);
  ASSERT_TRUE(qlt->ThresholdValues.Add(value));
  auto* form = forms.FindAs<TQLTThresholdValueDlg>("TQLTThresholdValueDlg");
  ASSERT_NE(form, nullptr);
  // A threshold value knows its input by local id only, so the crossbar's user id is passed along
  // to say whose input 4 is meant.
  form->Edit(value, rk->GetUserID(), false, nullptr);
  THostWindow& window = Show(*form);
  EXPECT_EQ(window.windowTitle(), "QLT threshold value");
  // Captions are compared as the widgets hold them, including the & with which Qt marks the
  // shortcut letter.
  ExpectCaptions(window, {"Active", "Local ID:", "Name:", "ThresholdValue:", "&OK", "&Cancel"});
  SaveScreenshot(window, "taviset_qlt_threshold_value_dialog.png");
  window.findChild<QPushButton*>("TV_BT_Cancel")->click();
  EXPECT_EQ(form->ModalResult(), ModalResult::Cancel);
}

TEST_F(QLInterfaceWindows, QLTDialogShowsTheCrossbarNormAndThresholdList) {
  auto* qlt = Interface<CQLTInterface>("Qlt1");
  // Set before the dialog opens, because the list finds the name for local input 4 through this
  // crossbar.
  qlt->CrossSwitchID = rk->GetUserID();
  auto* value = new CThresholdValue(qlt, 4, true, 30);
  ASSERT_TRUE(qlt->ThresholdValues.Add(value));
  auto* form = forms.FindAs<TQLTIfDlg>("TQLTIfDlg");
  ASSERT_NE(form, nullptr);
  form->SetInterface(qlt);
  THostWindow& window = Show(*form);
  EXPECT_EQ(window.windowTitle(), "QLT interface settings");
  ExpectCaptions(window, {"QLT interface settings", "Use crossbar:", "Local video output:", "Pre alarm threshold",
                          "Video signal norm", "CCIR", "EIA", "Threshold value list:", "&Add", "&Remove",
                          "&Edit ...", "&Live monitor", "Auto &fetch", "client average", "client minimum", "General",
                          "Port parameters"});
  EXPECT_EQ(Headers(window.findChild<QTreeWidget*>(TQLTIfDlg::kValueList)), (QStringList{"Local ID", "Name", "TV"}));
  auto* list = window.findChild<QTreeWidget*>(TQLTIfDlg::kValueList);
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // The value itself was given no name. "Gate" is that of the crossbar's input 4.
  EXPECT_EQ(list->topLevelItem(0)->text(1), "Gate");
  // Without a connection the measurements stay off.
  EXPECT_FALSE(window.findChild<QPushButton*>("QM_BT_LiveMonitor")->isEnabled());
  SaveScreenshot(window, "taviset_qlt_interface_dialog.png");
  window.findChild<QPushButton*>("QM_BT_Cancel")->click();
  EXPECT_EQ(form->ModalResult(), ModalResult::Cancel);
}

TEST_F(QLInterfaceWindows, LiveMonitorShowsItsCaptionsWithTheProblemLabelsHidden) {
  auto* form = forms.FindAs<TQLTMeasureSingleDlg>("TQLTMeasureSingleDlg");
  ASSERT_NE(form, nullptr);
  int measured = 40;
  // The test answers the monitor's queries itself, so no server is needed. The four figures stay
  // the same while the return value grows by 20 a call: 60, 80, 100 and so on. It is set before
  // SetUp, so that no query can come before it, and captures a local variable, so it must not be
  // called after the test ends.
  form->Query = [&measured](int64_t, int32_t, int32_t, TThresholdInfo& info) {
    info = {30, 50, 130, 12};
    return measured += 20;
  };
  // The arguments are the interface id, the local input id and, last, the threshold of 30. The 7
  // returns in the text "Local video input 7".
  form->SetUp(200, 7, "", 30);
  THostWindow& window = Show(*form);
  // The ticks are called directly, which gives a fixed number of them without waiting for a timer.
  for (int i = 0; i < 20; ++i) form->Tick();
  // Asks for a repaint and lets the event loop carry it out, so that the drawing is up to date
  // when the screenshot is taken.
  window.findChild<QWidget*>("PG")->update();
  QApplication::processEvents();
  EXPECT_EQ(window.windowTitle(), "QLT video input settings");
  ExpectCaptions(window, {"Video input:", "Threshold source:", "Use", "% of", "client average", "client minimum",
                          "live average", "On line since:", "Number of measurements:", "Old threshold:",
                          "New threshold:", "&Apply", "&Close"});
  EXPECT_FALSE(window.findChild<QLabel*>("LbProblems")->isVisible());
  EXPECT_FALSE(window.findChild<QLabel*>("LbNoSync")->isVisible());
  EXPECT_FALSE(window.findChild<QWidget*>("SeUpdate")->isVisible());
  EXPECT_EQ(window.findChild<QLineEdit*>("ED_VideoInput")->text(), "Local video input 7");
  EXPECT_EQ(window.findChild<QLineEdit*>("EdOnLine")->text(), "2 minutes");
  EXPECT_EQ(window.findChild<QLineEdit*>("EdNewValue")->text(), "40");
  SaveScreenshot(window, "taviset_qlt_live_monitor.png");
  window.findChild<QPushButton*>("ButtonClose")->click();
  // The Close button counts as Cancel; only "&Apply" is there to take over the new threshold.
  EXPECT_EQ(form->ModalResult(), ModalResult::Cancel);
}

}  // namespace
