// The I/O client dialog and a data dialog as real windows.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/showing_counter.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/io_client_dialog.h"
#include "setup/devices/resource_data_dialogs.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"
#include "window_support.h"

namespace {

using device_windows::Show;

// Builds a small setup in memory, opens dialogs on it as real windows and checks what they show
// and what clicks and keys leave in the model. The fixture fills the server setup with a client,
// an interface and its video inputs and output, makes that client the current one and then creates
// the forms. A test fetches its form from the registry by name, hands it the resources to edit
// where it needs them, shows it and reaches the widgets by object name. Edit has to come before
// Show, and the model is read after the OK or Cancel click. The two helpers turn a list column or
// the visible labels into string lists, so that whole contents compare at once.
QStringList Column(QTreeWidget* list, int column) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
  return texts;
}

// isVisible is true only once the window itself is on screen, so this has to be called after Show.
// A label on a hidden panel is left out, just as one that does not exist.
QStringList LabelTexts(QWidget& window) {
  QStringList texts;
  for (QLabel* label : window.findChildren<QLabel*>())
    if (label->isVisible()) texts << label->text();
  return texts;
}

class DeviceWindows : public ::testing::Test {
 protected:
  // The client joins the user list before NextFreeID is asked for the interface, so its own id
  // already counts as taken. The checks are EXPECT and not ASSERT because a fatal gtest assertion
  // returns from its function, which does not compile in a constructor.
  DeviceWindows() {
    client = new CTIO_SO_Client(&setup, setup.Users().NextFreeID(), "Io1", "", "");
    EXPECT_TRUE(setup.Users().AddUser(client, true));
    rk = new CBrillaxIIIInterface(client, setup.Users().NextFreeID(), "Rk1", "", "Crossbar");
    // The port number comes back in the client dialog's interface list, where 2 reads "COM2".
    rk->Port().PortNr = 2;
    rk->SetEnabled(true);
    EXPECT_TRUE(AddInterface(client->Interfaces(), rk));
    // Local and global ids both run from 1 to 4 without a gap. The sort check and the spin button
    // test build on exactly these ids, so another camera here changes their expected values.
    for (int i = 1; i <= 4; ++i) {
      EXPECT_TRUE(rk->VideoInputs.Add(new TVideoInput(rk, i, i, "Camera " + std::to_string(i), "", true, false, 0,
                                                      false, 0)));
    }
    EXPECT_TRUE(rk->VideoOutputs.Add(new TVideoOutput(rk, 1, 1, "Monitor 1", "", true)));
    // The client dialog is not handed a client by its tests, so the current one has to be set
    // before that dialog is shown.
    CurrentIOClient() = client;
    RegisterDeviceForms(forms);
    forms.CreateAll();
  }
  // A destructor body runs before the members are destroyed, so the global pointer is cleared
  // while the setup still exists, and the next test does not start with a client that is gone.
  ~DeviceWindows() override { CurrentIOClient() = nullptr; }

  // Members are destroyed in reverse order, so the setup, standing first, outlives the forms that
  // may still point into it.
  CServerSetupObject setup;
  // Plain pointers for the tests' convenience: once added to the setup, neither the client nor the
  // interface is deleted here.
  CTIO_SO_Client* client = nullptr;
  CBrillaxIIIInterface* rk = nullptr;
  TFormRegistry forms;

 private:
  // Although declared last, the services exist before the constructor body runs, and so before
  // CreateAll makes the forms.
  device_windows::TQtServices m_services;
};

TEST_F(DeviceWindows, IOClientDialogShowsTheClientItsInterfacesAndResources) {
  auto& form = *forms.FindAs<TTaviIOClientConfigDlg>(kIOClientDialogName);
  THostWindow& window = Show(form);
  EXPECT_EQ(window.windowTitle(), "Client TaviIO");
  EXPECT_EQ(window.findChild<QGroupBox*>("TC_GB_GeneralParameters")->title(), " Client ");
  const QStringList labels = LabelTexts(window);
  for (const char* text : {"Name:", "Description:", "Interval:", "h", "Video input list:", "Video output list:",
                           "Input contact list:", "Output contact list:"})
    EXPECT_TRUE(labels.contains(text)) << text;
  // LabelTexts returns visible labels only, so this holds for a label that exists but is hidden.
  // The edit that belongs to it is checked through isVisible.
  EXPECT_FALSE(labels.contains("Maximum number of COM-ports:"));
  EXPECT_EQ(window.findChild<QLineEdit*>("TC_E_Name")->text(), "Io1");
  EXPECT_TRUE(window.findChild<QLineEdit*>("TC_E_Name")->isReadOnly());
  EXPECT_FALSE(window.findChild<QLineEdit*>("TC_E_ComPorts")->isVisible());
  EXPECT_EQ(window.findChild<QCheckBox*>("TC_CB_Enabled")->text(), "Active");
  EXPECT_EQ(window.findChild<QCheckBox*>("TC_CB_Virtual")->text(), "Virtual");
  EXPECT_EQ(window.findChild<QCheckBox*>("TC_CB_Synchronisation")->text(), "Synchronization:");
  EXPECT_EQ(window.findChild<QGroupBox*>("GroupBox2")->title(), "Interfaces:");
  auto* interfaces = window.findChild<QTreeWidget*>("TC_LV_InterfaceView");
  ASSERT_NE(interfaces, nullptr);
  EXPECT_EQ(Headers(interfaces), (QStringList{"Name", "Port-Nr"}));
  EXPECT_EQ(Column(interfaces, 0), QStringList{"Rk1"});
  EXPECT_EQ(Column(interfaces, 1), QStringList{"COM2"});
  EXPECT_EQ(window.findChild<QGroupBox*>("GroupBox1")->title(), "Global TaviIO resources");
  // The names come from the dialog's own table, so a list added there is checked here too, and has
  // to have the same two columns.
  for (const char* name : TTaviIOClientConfigDlg::kResourceLists) {
    auto* list = window.findChild<QTreeWidget*>(name);
    ASSERT_NE(list, nullptr) << name;
    EXPECT_EQ(Headers(list), (QStringList{"Global ID", "Name"})) << name;
  }
  auto* cameras = window.findChild<QTreeWidget*>("TC_LV_VideoInputList");
  EXPECT_EQ(Column(cameras, 0), (QStringList{"1", "2", "3", "4"}));
  // A click on the header sorts descending first.
  QTest::mouseClick(cameras->header()->viewport(), Qt::LeftButton, {},
                    QPoint(cameras->header()->sectionViewportPosition(0) + 10, cameras->header()->height() / 2));
  // One click turns the four rows round. The rows stood in ascending order before it, so a first
  // click that sorted ascending would leave them unchanged and fail here.
  EXPECT_EQ(Column(cameras, 0), (QStringList{"4", "3", "2", "1"}));
  SaveScreenshot(window, "taviset_io_client_dialog.png");
  window.findChild<QPushButton*>("TC_BT_Cancel")->click();
  EXPECT_EQ(form.ModalResult(), ModalResult::Cancel);
}

// A double click on an interface opens its dialog once: after its Cancel no
// second one opens (also at the first showing, when its window is made).
TEST_F(DeviceWindows, ADoubleClickOnAnInterfaceOpensItsDialogOnce) {
  auto& form = *forms.FindAs<TTaviIOClientConfigDlg>(kIOClientDialogName);
  THostWindow& window = Show(form);
  auto* interfaces = window.findChild<QTreeWidget*>("TC_LV_InterfaceView");
  ASSERT_NE(interfaces, nullptr);
  // Rk1 is a CBrillaxIIIInterface, so this is the dialog its row opens. The counter exists before
  // the first double click, so the showing that makes the window is counted as well.
  TShowingCounter dialogs("TBrillax3IfDlg");
  ExpectEachDoubleClickShowsOnce(*interfaces, dialogs);
  window.findChild<QPushButton*>("TC_BT_Cancel")->click();
}

TEST_F(DeviceWindows, SpinButtonOfTheGlobalIdStepsOverTakenIds) {
  auto& form = *forms.FindAs<TBrillax3InputDataDlg>("TBrillax3InputDataDlg");
  TRessource* second = setup.VideoInputs().FindByGlobalID(2);
  // A null list means that this one resource is edited alone; the tests for several resources pass
  // a list with selected rows instead.
  form.Edit(second, nullptr);
  THostWindow& window = Show(form);
  EXPECT_EQ(window.windowTitle(), "Video input settings");
  auto* id = window.findChild<QSpinBox*>("B3_SE_GlobalID");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->value(), 2);
  id->stepUp();  // what the up arrow button does
  // Global ids 1 to 4 belong to the fixture's cameras. One step up from 2 therefore passes 3 and 4
  // and lands on 5.
  EXPECT_EQ(id->value(), 5);
  id->setFocus();
  QTest::keyClick(id, Qt::Key_Down);
  // Downwards from 5 the ids 4 and 3 are passed again, but 2 is accepted: the id of the resource
  // being edited does not count as taken for itself.
  EXPECT_EQ(id->value(), 2);
  EXPECT_EQ(window.findChild<QLineEdit*>("B3_E_InterfaceName")->text(), "Rk1");
  EXPECT_EQ(window.findChild<QLineEdit*>("B3_E_InterfaceDescription")->text(), "Crossbar");
  SaveScreenshot(window, "taviset_video_input_data_dialog.png");
  window.findChild<QPushButton*>("PID_BT_Cancel")->click();
  EXPECT_EQ(second->GetGlobalID(), 2);
}

// Two resources edited together, one of them active: a click on the grey
// "Active" box of the video input dialog goes ticked, clear and back to grey,
// of the input contact dialog ticked, clear, ticked. OK with grey keeps each
// flag, OK with ticked sets both.
TEST_F(DeviceWindows, AMixedActiveBoxCyclesThroughGreyForVideoInputsAndLeavesItForContacts) {
  // The fixture has no contacts, so the pair is made here, one active and one not. That difference
  // is what makes the box open grey.
  auto* open = new TInputContact(rk, 1, 21, "Door", "", true, false, false, 0);
  auto* shut = new TInputContact(rk, 2, 22, "Gate", "", false, false, false, 0);
  ASSERT_TRUE(rk->InputContacts.Add(open));
  ASSERT_TRUE(rk->InputContacts.Add(shut));
  TRessource* active = setup.VideoInputs().FindByGlobalID(1);
  TRessource* idle = setup.VideoInputs().FindByGlobalID(2);
  // All the fixture's cameras start active, so one of the pair is switched off to get the same
  // mixed state.
  idle->SetEnabled(false);
  // The clicks array holds the state expected after the first, second and third click, counted
  // from a grey box. A null screenshot means that none is taken.
  const struct {
    const char* dialog;
    const char* box;
    const char* ok;
    TRessource* first;
    TRessource* second;
    Qt::CheckState clicks[3];
    const char* screenshot;
  } cases[] = {
      {"TBrillax3InputDataDlg", "B3_CB_Enabled", "B3I_BT_Ok", active, idle,
       {Qt::Checked, Qt::Unchecked, Qt::PartiallyChecked}, "taviset_video_inputs_multiple_edit_grey.png"},
      {"TPhoenixInputDataDlg", "PID_CB_Enabled", "PID_BT_Ok", open, shut, {Qt::Checked, Qt::Unchecked, Qt::Checked},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    auto& form = *forms.FindAs<TResourceDataDlg>(c.dialog);
    // The list plays the part of the interface dialog's list: Data leads to the resource and
    // Selected puts it into the edit. It lives outside the lambda, so both showings work on the
    // same selection and it outlasts them.
    TListViewState rows("Rows");
    for (TRessource* resource : {c.first, c.second}) {
      TListItem& row = rows.Add();
      row.Data = resource;
      row.Selected = true;
    }
    // Edit is called anew for every showing, which sets the box from the resources again. The
    // lambda expects grey at the start, so the two flags must differ whenever it is called.
    const auto showAndClick = [&](int clicks) {
      form.Edit(c.first, &rows);
      THostWindow& window = Show(form);
      auto* box = window.findChild<QCheckBox*>(c.box);
      EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
      // Taken before the first click, while the box is still grey, and only in the run with three
      // clicks, so the later run does not overwrite it.
      if (c.screenshot && clicks == 3) SaveScreenshot(window, c.screenshot);
      // The click goes to the left end, where the indicator is, because the rest of a wide check
      // box need not react to the mouse.
      const QPoint indicator(6, box->height() / 2);
      for (int i = 0; i < clicks; ++i) {
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator);
        EXPECT_EQ(box->checkState(), c.clicks[i]) << i;
      }
      window.findChild<QPushButton*>(c.ok)->click();
      EXPECT_EQ(form.ModalResult(), ModalResult::Ok);
    };
    showAndClick(3);
    if (c.clicks[2] == Qt::PartiallyChecked) {  // OK with grey: each keeps its flag
      EXPECT_TRUE(c.first->IsEnabled());
      EXPECT_FALSE(c.second->IsEnabled());
    } else {
      EXPECT_TRUE(c.first->IsEnabled() && c.second->IsEnabled());
      // The third click on the contacts' box ended ticked, so OK made both active. Switching one
      // off again restores the mixed pair that the next showing expects.
      c.second->SetEnabled(false);
    }
    // Both cases list ticked as the state after the first click, so from here on they share the
    // same expectations: OK turns the inactive one on.
    showAndClick(1);  // ticked
    EXPECT_TRUE(c.first->IsEnabled());
    EXPECT_TRUE(c.second->IsEnabled());
  }
}

TEST_F(DeviceWindows, MultipleEditShowsStarsInTheGlobalIdAndKeepsTheIds) {
  auto& form = *forms.FindAs<TPhoenixOutputDataDlg>("TPhoenixOutputDataDlg");
  auto* a = new TOutputContact(rk, 1, 11, "Relay 1", "", true, 0, 0, 0);
  auto* b = new TOutputContact(rk, 2, 12, "Relay 2", "", false, 0, 0, 0);
  ASSERT_TRUE(rk->OutputContacts.Add(a));
  ASSERT_TRUE(rk->OutputContacts.Add(b));
  TListViewState rows("Rows");
  rows.Add().Data = a;
  rows.Add().Data = b;
  // Both rows have to be selected, since a row that is merely in the list is not part of the edit.
  rows.Item(0).Selected = rows.Item(1).Selected = true;
  form.Edit(a, &rows);
  THostWindow& window = Show(form);
  EXPECT_EQ(window.windowTitle(), "Output contact settings");
  auto* id = window.findChild<QSpinBox*>("POD_SE_GlobalID");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->text(), "***");
  // Two resources cannot share one global id, so the field is locked as well as starred, while the
  // other fields stay open to a common value.
  EXPECT_FALSE(id->isEnabled());
  EXPECT_EQ(window.findChild<QLineEdit*>("POD_E_Name")->text(), "***");
  EXPECT_EQ(window.findChild<QCheckBox*>("POD_CB_Enabled")->checkState(), Qt::PartiallyChecked);
  SaveScreenshot(window, "taviset_output_contact_multiple_edit.png");
  window.findChild<QPushButton*>("POD_BT_Ok")->click();
  EXPECT_EQ(form.ModalResult(), ModalResult::Ok);
  // OK is pressed while the stars still stand. They mean "leave as it is" and must not reach the
  // model as a name or an id; the grey box likewise leaves one contact active and the other not.
  EXPECT_EQ(a->GetGlobalID(), 11);
  EXPECT_EQ(b->GetGlobalID(), 12);
  EXPECT_EQ(a->GetName(), "Relay 1");
  EXPECT_TRUE(a->IsEnabled());
  EXPECT_FALSE(b->IsEnabled());
}

}  // namespace
