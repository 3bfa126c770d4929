// The TaviTel interface dialog as a real window: its five pages, the columns
// of its four lists, the protocol types, and a protocol chosen with the keys
// taking the port preset along.
#include <QComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/tavitel_interface_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"
#include "window_support.h"

namespace {

using device_windows::Show;

// Builds a small setup around the dialog: an I/O client with one interface that owns the video
// input Gate, and a TaviTel interface with one video link, one key contact and one illuminator.
// Each test then opens the dialog on that TaviTel interface.
class TaviTelWindow : public ::testing::Test {
 protected:
  // The checks in here are EXPECT ones because gtest's ASSERT macros return from the function,
  // which a constructor does not allow. The tests therefore start with their own ASSERT_NE on
  // dialog.
  TaviTelWindow() : m_former(SetDialogServices(&m_services)) {
    io = new CTIO_SO_Client(&setup, setup.Users().NextFreeID(), "Io1", "", "Hall");
    EXPECT_TRUE(setup.Users().AddUser(io, true));
    // Both shared references now point into this fixture, so the destructor has to clear them
    // again.
    CurrentIOClient() = io;
    CurrentSetupReference() = &setup;
    auto* rk = new CBrillaxIIIInterface(io, setup.Users().NextFreeID(), "Rk1", "", "");
    rk->Port().PortNr = 2;
    EXPECT_TRUE(AddInterface(io->Interfaces(), rk));
    EXPECT_TRUE(rk->VideoInputs.Add(new TVideoInput(rk, 1, 1, "Gate", "North gate", true, false, 0, false, 0)));
    tel = new CTaviTelInterface(io, setup.Users().NextFreeID(), "Tel1", "", "Desk keyboard");
    tel->Port().PortNr = 3;
    EXPECT_TRUE(AddInterface(io->Interfaces(), tel));
    // The link carries the same numbers as the input Gate above, and the first test expects Gate's
    // name in the dialog's only input row.
    auto* link = new TVideoInputLink(tel, 1, 1, true, true);
    EXPECT_TRUE(tel->VideoInputLinks.AddLink(link));
    EXPECT_TRUE(tel->Contacts.Add(new TInputContact(tel, 999, 1, "Tel1 F1", "Function key", true, true, true, 0)));
    EXPECT_TRUE(tel->Illuminators.Add(new TIlluminator(tel, 1, 1, "Lamp1", "", true, true)));
    RegisterDeviceForms(forms);
    forms.CreateAll();
    dialog = forms.FindAs<TTaviTelIfDlg>("TTaviTelIfDlg");
    EXPECT_NE(dialog, nullptr);
    dialog->SetInterface(tel);
  }
  // The body runs before the members are destroyed, so the shared references and the former
  // services are put back while setup and m_services still exist.
  ~TaviTelWindow() override {
    CurrentIOClient() = nullptr;
    CurrentSetupReference() = nullptr;
    SetDialogServices(m_former);
  }

  // Members are destroyed in reverse order, so forms goes before the setup that its dialogs refer
  // to.
  CServerSetupObject setup;
  CTIO_SO_Client* io = nullptr;
  CTaviTelInterface* tel = nullptr;
  TFormRegistry forms;
  TTaviTelIfDlg* dialog = nullptr;

 private:
  // Must stay declared ahead of m_former, whose initializer already hands out this object's
  // address: members are built in order of declaration.
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

// Reads a list's column titles from left to right. A list that is not found gives an empty result,
// so the comparison in the test fails with a readable difference instead of a null access.
QStringList Headers(QWidget& window, const char* name) {
  QStringList headers;
  auto* list = window.findChild<QTreeWidget*>(name);
  if (!list) return headers;
  for (int c = 0; c < list->columnCount(); ++c) headers << list->headerItem()->text(c);
  return headers;
}

TEST_F(TaviTelWindow, ShowsFivePagesFourListsAndTheProtocolTypes) {
  ASSERT_NE(dialog, nullptr);
  THostWindow& window = Show(*dialog);
  EXPECT_EQ(window.windowTitle(), "TaviTel interface settings");
  auto* pages = window.findChild<QTabWidget*>("TT_PC_InputOutput");
  ASSERT_NE(pages, nullptr);
  QStringList tabs;
  for (int i = 0; i < pages->count(); ++i) tabs << pages->tabText(i);
  EXPECT_EQ(tabs, (QStringList{"Input mappings", "Output mappings", "MDask F-keys", "Illuminators", "Port parameters"}));

  EXPECT_EQ(Headers(window, "TT_LV_VideoInput"), (QStringList{"Local ID", "Global ID", "Name", "Description", "PTZ head"}));
  EXPECT_EQ(Headers(window, "TT_LV_VideoOutput"), (QStringList{"Local ID", "Global ID", "Name", "Description"}));
  EXPECT_EQ(Headers(window, "TT_LV_InputContact"), (QStringList{"Local ID", "Global ID", "Name", "Description"}));
  EXPECT_EQ(Headers(window, "TT_LV_Illuminator"),
            (QStringList{"Local ID", "Global ID", "Name", "Description", "Aux input"}));
  auto* inputs = window.findChild<QTreeWidget*>("TT_LV_VideoInput");
  ASSERT_NE(inputs, nullptr);
  ASSERT_EQ(inputs->topLevelItemCount(), 1);
  // Column 2 is Name, filled through the link, and column 4 is PTZ head, where an X stands for
  // yes.
  EXPECT_EQ(inputs->topLevelItem(0)->text(2), "Gate");
  EXPECT_EQ(inputs->topLevelItem(0)->text(4), "X");

  auto* protocol = window.findChild<QComboBox*>("TT_CB_ProtocolType");
  ASSERT_NE(protocol, nullptr);
  ASSERT_EQ(protocol->count(), 2);
  EXPECT_EQ(protocol->itemText(0), "Surnil 300");
  EXPECT_EQ(protocol->itemText(1), "MDask/KDT");
  EXPECT_EQ(protocol->currentIndex(), 0);

  // One picture name per page in tab order: index 1 is the output mappings, index 2 the MDask
  // keys.
  const char* shots[] = {"taviset_tavitel_interface_dialog.png", "taviset_tavitel_interface_outputs.png",
                         "taviset_tavitel_interface_keys.png", "taviset_tavitel_interface_illuminators.png",
                         "taviset_tavitel_interface_port.png"};
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    // Runs the event loop briefly so that the newly chosen page is painted before the picture is
    // taken.
    QTest::qWait(10);
    SaveScreenshot(window, shots[i]);
  }
  window.findChild<QPushButton*>("BT_Cancel")->click();
  EXPECT_EQ(dialog->ModalResult(), ModalResult::Cancel);
}

TEST_F(TaviTelWindow, ChoosingMDaskWithTheKeysSwitchesTheSurnilPortPreset) {
  ASSERT_NE(dialog, nullptr);
  TComPortParams& port = tel->Port();
  // These values are set before the window opens and differ from the expected preset, so the
  // checks below can only pass if the protocol change replaces them.
  port.Baud = 1200;
  port.Databits = 7;
  port.Parity = 4;
  THostWindow& window = Show(*dialog);
  auto* protocol = window.findChild<QComboBox*>("TT_CB_ProtocolType");
  ASSERT_NE(protocol, nullptr);
  protocol->setFocus();
  // A closed combo box moves its selection on the Down key, here from index 0 to 1, as it would
  // for a user at the keyboard.
  QTest::keyClick(protocol, Qt::Key_Down);
  EXPECT_EQ(protocol->currentIndex(), 1);
  // The preset shows up in the port fields at once, before OK is pressed.
  EXPECT_EQ(window.findChild<QComboBox*>("SP_CB_Baud")->currentText(), "115200");
  EXPECT_EQ(window.findChild<QComboBox*>("SP_CB_Databits")->currentText(), "8");
  window.findChild<QPushButton*>("BT_Ok")->click();
  EXPECT_EQ(dialog->ModalResult(), ModalResult::Ok);
  // port refers to the interface's own parameters, so these checks see what OK stored: 1200 has
  // become 115200 and parity 4 has become 0.
  EXPECT_EQ(port.Baud, 115200);
  EXPECT_EQ(port.Parity, 0);
  EXPECT_EQ(tel->Protocol, 1);
}

}  // namespace
