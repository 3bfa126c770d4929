// The RK4/RK6 and field-bus interface dialogs and the add-component dialog as
// real windows: captions, pages, list columns and the component types.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "setup/devices/brillax3_interface_dialog.h"
#include "setup/devices/client_helpers.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/phoenix_interface_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/phoenix_interface.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"
#include "window_support.h"

namespace {

using device_windows::Show;

// Opens the RK4/RK6 and the Phoenix interface dialogs on prepared interfaces, checks their pages
// and lists, and adds a component through a second, modal dialog. The fixture holds one client
// with both interfaces and makes it current before the forms are created; a test calls
// SetInterface and then Show. A modal dialog blocks the click that opens it, so WhenModal has to
// be armed before that click and works on the dialog from a timer. The RK interface's contact
// matters to the Phoenix test too, because global ids are shared by the client's interfaces.
QStringList Tabs(QTabWidget* pages) {
  QStringList tabs;
  for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
  return tabs;
}

// Clicks the middle of the tab itself, so that the page changes the way it does for a user, with
// the focus change that comes with it. The index counts from 0, and the tab has to be visible to
// have a place to click.
void ClickTab(QTabWidget* pages, int index) {
  QTabBar* bar = pages->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Runs the script on the modal window of that name once it is up and active,
// from a timer while the step that opened it runs its modal loop; Escape
// ends a window the script left open.
void WhenModal(const char* name, std::function<void(QWidget&)> script, int triesLeft = 1000) {
  // Looks again every 10 ms, at most 1000 times after the first, which is about ten seconds. After
  // that it gives up without a failure, so the caller has to keep a flag that shows whether the
  // script ran.
  QTimer::singleShot(10, [name, script = std::move(script), triesLeft]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    // The window has to be active too, not just up, since the script sets the focus and sends
    // keys.
    if (!modal || modal->objectName() != name || !modal->isActiveWindow()) {
      // The script moves on into the next timer, which is why the lambda is mutable. Just one
      // timer is waiting at a time.
      if (triesLeft > 0) WhenModal(name, std::move(script), triesLeft - 1);
      return;
    }
    script(*modal);
    // The window is used again after the script, so it must still exist once closed. If a failed
    // ASSERT ended the script early, the Escape closes the dialog; without it the click that
    // opened it would not return.
    if (modal->isVisible()) QTest::keyClick(modal, Qt::Key_Escape);
  });
}

class ResourceInterfaceWindows : public ::testing::Test {
 protected:
  // Gives the RK interface one camera and one contact, so that its lists have a row to compare,
  // and leaves the Phoenix interface without components, so that those in its test come from the
  // dialog alone.
  ResourceInterfaceWindows() {
    client = new CTIO_SO_Client(&setup, setup.Users().NextFreeID(), "Io1", "", "Hall");
    EXPECT_TRUE(setup.Users().AddUser(client, true));
    rk = new CBrillaxIIIInterface(client, setup.Users().NextFreeID(), "Rk1", "", "Crossbar");
    rk->Port().PortNr = 2;
    rk->SetEnabled(true);
    EXPECT_TRUE(AddInterface(client->Interfaces(), rk));
    EXPECT_TRUE(rk->VideoInputs.Add(new TVideoInput(rk, 1, 1, "Camera 1", "Gate", true, true, 1, true, 0)));
    // This contact holds global id 1, which shifts the ids of the inputs that the Phoenix test
    // adds.
    EXPECT_TRUE(rk->InputContacts.Add(new TInputContact(rk, 1, 1, "Door", "", true, true, false, 3)));
    // The function returns the general interface type. The cast holds because the kind asked for
    // is INTERFACE_PHOENIX, and the two have to be changed together.
    ph = static_cast<CPhoenixInterface*>(CreateNewIOInterface(*client, INTERFACE_PHOENIX, "Ph1"));
    EXPECT_TRUE(AddInterface(client->Interfaces(), ph));
    CurrentIOClient() = client;
    RegisterDeviceForms(forms);
    forms.CreateAll();
  }
  // Clears the current client before the setup that holds it is destroyed with the other members.
  ~ResourceInterfaceWindows() override { CurrentIOClient() = nullptr; }

  CServerSetupObject setup;
  CTIO_SO_Client* client = nullptr;
  CBrillaxIIIInterface* rk = nullptr;
  CPhoenixInterface* ph = nullptr;
  TFormRegistry forms;

 private:
  device_windows::TQtServices m_services;
};

TEST_F(ResourceInterfaceWindows, TheRk4Rk6DialogShowsItsPagesAndListColumns) {
  auto& form = *forms.FindAs<TBrillax3IfDlg>("TBrillax3IfDlg");
  form.SetInterface(rk);
  THostWindow& window = Show(form);
  EXPECT_EQ(window.windowTitle(), "RK4/RK6 interface settings");
  EXPECT_EQ(window.findChild<QGroupBox*>("TC_GB_GeneralParameters")->title(), "RK4/RK6 interface settings");
  auto* pages = window.findChild<QTabWidget*>("B3_PC_InputOutput");
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(Tabs(pages),
            (QStringList{"Video inputs", "Video outputs", "Digital inputs", "Digital outputs", "Port parameters"}));
  // Pairs of list name and headers, in the order of the columns. Lists on pages not yet opened are
  // found as well, because findChild does not ask whether a widget is visible.
  const std::pair<const char*, QStringList> lists[] = {
      {"B3_LV_VideoInput",
       {"Local ID", "Global ID", "Name", "Description", "Default tour", "React. Rescan", "React. Setup",
        "Sync detection"}},
      {"B3_LV_VideoOutput", {"Local ID", "Global ID", "Name", "Description", "Default Cycle"}},
      {"PI_LV_Inputs", {"Local ID", "Global ID", "Name", "Description", "Operation type", "RR", "RS"}},
      {"PI_LV_Outputs", {"Local ID", "Global ID", "Name", "Description"}}};
  for (const auto& [name, headers] : lists) {
    auto* list = window.findChild<QTreeWidget*>(name);
    ASSERT_NE(list, nullptr) << name;
    EXPECT_EQ(Headers(list), headers) << name;
  }
  auto* cameras = window.findChild<QTreeWidget*>("B3_LV_VideoInput");
  ASSERT_EQ(cameras->topLevelItemCount(), 1);
  EXPECT_EQ(cameras->topLevelItem(0)->text(2), "Camera 1");
  // Column 5, counted from 0, is "React. Rescan", and an X stands for a flag that is set.
  EXPECT_EQ(cameras->topLevelItem(0)->text(5), "X");
  EXPECT_TRUE(window.findChild<QPushButton*>("VI_BT_Remove")->isEnabled());
  SaveScreenshot(window, "taviset_rk_interface_dialog.png");
  // The digital inputs' tab: the page change focuses its list.
  ClickTab(pages, 2);
  auto* contacts = window.findChild<QTreeWidget*>("PI_LV_Inputs");
  EXPECT_EQ(contacts->topLevelItem(0)->text(4), "sabotage monitoring");
  EXPECT_TRUE(contacts->hasFocus());
  SaveScreenshot(window, "taviset_rk_interface_dialog_inputs.png");
  // The last of the five pages, "Port parameters", opened for its screenshot.
  ClickTab(pages, 4);
  SaveScreenshot(window, "taviset_rk_interface_dialog_port.png");
  window.findChild<QPushButton*>("B3_BT_Cancel")->click();
  EXPECT_EQ(form.ModalResult(), ModalResult::Cancel);
}

TEST_F(ResourceInterfaceWindows, ThePhoenixDialogAddsAComponentThroughItsComponentDialog) {
  auto& form = *forms.FindAs<TPhoenixIfDlg>("TPhoenixIfDlg");
  form.SetInterface(ph);
  THostWindow& window = Show(form);
  EXPECT_EQ(window.windowTitle(), "Phoenix interface settings");
  EXPECT_EQ(window.findChild<QGroupBox*>("TC_GB_GeneralParameters")->title(), "Phoenix interface settings");
  // The box exists but stays hidden; findChild returns it all the same, so its visibility has to
  // be asked for.
  EXPECT_FALSE(window.findChild<QComboBox*>("PI_CB_ControllerBoard")->isVisible());
  auto* pages = window.findChild<QTabWidget*>("PI_PC_InputOutput");
  ASSERT_NE(pages, nullptr);
  // Unlike the RK4/RK6 dialog, this one has neither video pages nor port parameters.
  EXPECT_EQ(Tabs(pages), (QStringList{"Digital inputs", "Digital outputs"}));
  EXPECT_EQ(Headers(window.findChild<QTreeWidget*>("PI_LV_Inputs")),
            (QStringList{"Local ID", "Global ID", "Name", "Description", "Operation type", "RR", "RS"}));
  EXPECT_EQ(Headers(window.findChild<QTreeWidget*>("PI_LV_Outputs")),
            (QStringList{"Local ID", "Global ID", "Name", "Description"}));

  // Proves that the script really ran: WhenModal gives up silently, and the checks inside it would
  // then simply not take place.
  bool componentSeen = false;
  // Armed before the button is clicked, because that click does not return until the dialog has
  // closed. The captured flag outlives the script for the same reason.
  WhenModal("TAddControllerDlg", [&componentSeen](QWidget& dialog) {
    componentSeen = true;
    EXPECT_EQ(dialog.windowTitle(), "Add component");
    auto* types = dialog.findChild<QComboBox*>("CB_AC_ControllerType");
    // A failure here leaves only the script, not the test. WhenModal then closes the dialog and
    // the test goes on below.
    ASSERT_NE(types, nullptr);
    QStringList texts;
    for (int i = 0; i < types->count(); ++i) texts << types->itemText(i);
    // The order counts as well as the names, since the entry is chosen by key presses: four steps
    // down from the first reach the fifth.
    EXPECT_EQ(texts, (QStringList{"DAVI 32", "DAVI 16", "DAVO 32", "DAVO 16", "DAVIO 16"}));
    types->setFocus();
    // Down four times: "DAVIO 16".
    for (int i = 0; i < 4; ++i) QTest::keyClick(types, Qt::Key_Down);
    EXPECT_EQ(types->currentText(), "DAVIO 16");
    SaveScreenshot(dialog, "taviset_add_component_dialog.png");
    // Ends the dialog's modal loop, which lets the click on the add button return.
    dialog.findChild<QPushButton*>("AC_BT_Ok")->click();
  });
  window.findChild<QPushButton*>("PI_BT_AddController")->click();
  EXPECT_TRUE(componentSeen);
  auto* inputs = window.findChild<QTreeWidget*>("PI_LV_Inputs");
  // DAVIO 16 brings 16 inputs and 16 outputs. The inputs are counted in the list here, the outputs
  // in the model at the end.
  ASSERT_EQ(inputs->topLevelItemCount(), 16);
  // The RK interface holds the input contact with global id 1.
  EXPECT_EQ(inputs->topLevelItem(15)->text(0), "16");
  // Global id 1 is taken, so the new inputs get 2 to 17. Row 15 is the sixteenth: local id 16,
  // global id 17, and the name is made from the global one.
  EXPECT_EQ(inputs->topLevelItem(15)->text(2), "Input17");
  EXPECT_EQ(inputs->topLevelItem(0)->text(4), "trigger");
  SaveScreenshot(window, "taviset_phoenix_interface_dialog.png");
  window.findChild<QPushButton*>("PI_BT_Ok")->click();
  EXPECT_EQ(form.ModalResult(), ModalResult::Ok);
  // Read from the interface after OK: the component has become its first segment, with the 16
  // outputs that belong to it.
  EXPECT_EQ(ph->Segments().Get(ph->Segments().First())->Outputs.Count(), 16);
}

}  // namespace
