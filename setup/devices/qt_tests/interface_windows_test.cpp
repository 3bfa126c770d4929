// The keyboard client dialogs and the plain serial interface dialogs as real
// windows: their captions and the captions of their controls.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/interfaces_dialog.h"
#include "setup/devices/keyboard_client_dialog.h"
#include "setup/devices/keyboard_interface_dialog.h"
#include "setup/devices/serial_interface_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_resource.h"
#include "window_support.h"

namespace {

using device_windows::Show;
using device_windows::ExpectCaptions;

// The captions of the port controls.
const std::initializer_list<const char*> kPortCaptions = {
    "COM port", "TCP/IP redirector", "Port number:", "IP address:", "IP port:", "Baud:",
    "Data bits:", "Parity:", "Stop bits:", "Handshake:"};

// Builds a keyboard client with two interfaces, an I/O client without any, and the registered
// device forms. The dialog services and the current I/O client are global, so the destructor puts
// back the former services and clears the client for the next test.
class InterfaceWindows : public ::testing::Test {
 protected:
  InterfaceWindows() : m_former(SetDialogServices(&m_services)) {
    desk = new CTK_SO_Client(&setup, setup.Users().NextFreeID(), "Desk1", "", "Front desk");
    EXPECT_TRUE(setup.Users().AddUser(desk, true));
    // The two interfaces differ on purpose: port 3 and enabled against port 0 and disabled. The
    // list test needs the port 0 for its blank column, and the test of several interfaces needs
    // the mixed enabled state.
    kbd = Keyboard<CTK_SO_KDT>("Kbd1", 3, true);
    Keyboard<CTK_SO_Pawline>("Pw1", 0, false);
    io = new CTIO_SO_Client(&setup, setup.Users().NextFreeID(), "Io1", "", "Hall");
    EXPECT_TRUE(setup.Users().AddUser(io, true));
    CurrentIOClient() = io;
    RegisterDeviceForms(forms);
    forms.CreateAll();
  }
  ~InterfaceWindows() override {
    CurrentIOClient() = nullptr;
    SetDialogServices(m_former);
  }
  // Needs desk to be set, and appends to its interfaces, so the order of the calls decides the row
  // order in the list. The port is narrowed to eight bits and must stay below 256.
  template <class T>
  T* Keyboard(const char* name, int port, bool enabled) {
    auto* iface = new T(desk, setup.Users().NextFreeID(), name, "", "");
    iface->Port().PortNr = static_cast<uint8_t>(port);
    iface->SetEnabled(enabled);
    EXPECT_TRUE(AddInterface(desk->Interfaces(), iface));
    return iface;
  }
  // Works like Keyboard but adds to the I/O client, with port 2 for each interface.
  template <class T>
  T* Serial(const char* name) {
    auto* iface = new T(io, setup.Users().NextFreeID(), name, "", "");
    iface->Port().PortNr = 2;
    EXPECT_TRUE(AddInterface(io->Interfaces(), iface));
    return iface;
  }
  // The dialog comes from forms, where the constructor had it created, so it knows no interface of
  // the test until SetInterface; call this before Show.
  TSerialInterfaceDlg& SerialDialog(const char* name, CKC0_SO_Interface* iface) {
    auto* dialog = forms.FindAs<TSerialInterfaceDlg>(name);
    EXPECT_NE(dialog, nullptr);
    dialog->SetInterface(iface);
    return *dialog;
  }

  CServerSetupObject setup;
  CTK_SO_Client* desk = nullptr;
  CTK_SO_KDT* kbd = nullptr;
  CTIO_SO_Client* io = nullptr;
  TFormRegistry forms;

 private:
  // Must stay declared before m_former, whose initializer installs this object as the dialog
  // services; members are constructed in the order of declaration.
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

TEST_F(InterfaceWindows, KeyboardClientDialogListsItsInterfaces) {
  TCTK_SO_DlgClient form(*desk);
  THostWindow& window = Show(form);
  EXPECT_EQ(window.windowTitle(), "Client TaviKey: Desk1");
  ExpectCaptions(window, {"Active:", "Description:", "Interfaces:", "Add", "Edit", "Remove", "OK", "Cancel"});
  auto* list = window.findChild<QTreeWidget*>("LV_Interface");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Headers(list), (QStringList{"Type", "Name", "Port-Nr", "Description"}));
  // Ends the test on a wrong count, since the lines below dereference both rows.
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "KDT");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "3");
  // Pw1 has port 0, which the list shows as a blank cell and not as "0".
  EXPECT_EQ(list->topLevelItem(1)->text(2), "");
  EXPECT_EQ(window.findChild<QLineEdit*>("E_Description")->text(), "Front desk");
  SaveScreenshot(window, "taviset_keyboard_client_dialog.png");
  EXPECT_EQ(ShownFormVerdict(window), "");
  window.findChild<QPushButton*>("BT_Cancel")->click();
  EXPECT_EQ(form.ModalResult(), ModalResult::Cancel);
}

// Uses the enabled KDT interface from the fixture. The blank at the start of " Port parameters" is
// part of the expected caption.
TEST_F(InterfaceWindows, KeyboardInterfaceDialogShowsItsPortGroupWithoutEcho) {
  TTK_SO_DlgInterface form(*kbd);
  THostWindow& window = Show(form);
  EXPECT_EQ(window.windowTitle(), "Client Desk1 / Interface KDT: Kbd1");
  ExpectCaptions(window, {"Active:", "Description:", "Right profile:", "...", " Port parameters", "OK", "Cancel"});
  ExpectCaptions(window, kPortCaptions);
  // findChild also finds hidden widgets, so null proves that the echo box was not created at all,
  // unlike in the serial dialogs, which show "Echo:".
  EXPECT_EQ(window.findChild<QCheckBox*>("SP_CB_Echo"), nullptr);
  EXPECT_EQ(window.findChild<QLineEdit*>("EdIpHost")->text(), "localhost");
  SaveScreenshot(window, "taviset_keyboard_interface_dialog.png");
  EXPECT_EQ(ShownFormVerdict(window), "");
  window.findChild<QPushButton*>("BT_Cancel")->click();
}

// Feeds the dialog from a list state without a window: each row carries its interface in Data and
// is selected. Stars stand in the description box when several interfaces are edited together.
TEST_F(InterfaceWindows, DialogOfSeveralInterfacesShowsStarsAndAGreyBox) {
  TListViewState rows("Rows");
  for (int32_t i = 0; i < desk->Interfaces().Count(); ++i) {
    TListItem& row = rows.Add();
    row.Data = desk->Interfaces().InterfaceAt(i);
    row.Selected = true;
  }
  TQX_SO_DlgInterfaces form(&rows, "Desk1");
  THostWindow& window = Show(form);
  EXPECT_EQ(window.windowTitle(), "Client Desk1 / Interfaces");
  ExpectCaptions(window, {"Active:", "Description:", "OK", "Cancel"});
  EXPECT_EQ(window.findChild<QLineEdit*>("E_Description")->text(), "***");
  // One interface is enabled and the other is not, so the box can show neither state.
  EXPECT_EQ(window.findChild<QCheckBox*>("CB_Enabled")->checkState(), Qt::PartiallyChecked);
  SaveScreenshot(window, "taviset_keyboard_interfaces_dialog.png");
  EXPECT_EQ(ShownFormVerdict(window), "");
  // OK with the grey box untouched must leave each interface as it was: the first still enabled,
  // the second still disabled.
  window.findChild<QPushButton*>("BT_Ok")->click();
  EXPECT_TRUE(desk->Interfaces().InterfaceAt(0)->IsEnabled());
  EXPECT_FALSE(desk->Interfaces().InterfaceAt(1)->IsEnabled());
}

TEST_F(InterfaceWindows, SerialInterfaceDialogsShowTheirPages) {
  struct Case {
    const char* form;
    const char* title;
    // The list only refers to its strings' array, which lives as long as cases because Case is an
    // aggregate filled by braces. Passing the list through a constructor would leave it dangling.
    std::initializer_list<const char*> own;
    const char* cancel;
    const char* screenshot;
  };
  const Case cases[] = {
      {"TTaviComIfDlg", "TaviCom interface settings",
       {"Timeout", "Timeout interval:", "ms", "Right profile:", "..."}, "TC_BT_Cancel",
       "taviset_tavicom_interface_dialog.png"},
      {"TTaviHVXIfDlg", "TaviHVX interface settings", {"Right profile:", "..."}, "TH_BT_Cancel",
       "taviset_hvx_interface_dialog.png"},
      {"TRAWIfDlg", "RAW Device interface settings", {"Preamble:", "Postamble:", "Checksum"}, "RD_BT_Cancel",
       "taviset_raw_interface_dialog.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    CKC0_SO_Interface* iface = nullptr;
    // Compares pointers, not text, which works because c refers to an element of cases. A new case
    // needs its own branch here, or it would be given a RAW device interface.
    if (c.form == cases[0].form) iface = Serial<CTaviComInterface>("Com1");
    else if (c.form == cases[1].form) iface = Serial<CTaviHVXInterface>("Hvx1");
    else iface = Serial<CRAWDeviceInterface>("Raw1");
    TSerialInterfaceDlg& form = SerialDialog(c.form, iface);
    THostWindow& window = Show(form);
    EXPECT_EQ(window.windowTitle(), c.title);
    // The title is expected twice, as the window title above and as a caption inside the window.
    ExpectCaptions(window, {c.title, "Client name:", "Description:", "Active", "Name:", "General", "Port parameters",
                            "Echo:", "OK", "Cancel"});
    ExpectCaptions(window, c.own);
    ExpectCaptions(window, kPortCaptions);
    SaveScreenshot(window, c.screenshot);
    auto* pages = window.findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    // Turns to the second page, the port parameters, for a second picture.
    pages->setCurrentIndex(1);
    // The name is derived from the first picture's, with "_port" put before ".png". The temporary
    // byte array lives until the call returns, so constData() stays valid for it.
    SaveScreenshot(window, (QString(c.screenshot).replace(".png", "_port.png")).toUtf8().constData());
    window.findChild<QPushButton*>(c.cancel)->click();
    EXPECT_EQ(form.ModalResult(), ModalResult::Cancel);
  }
}

// The name is shown but cannot be edited, and the Tab key must pass over it. The description field
// is checked as the counterpart that does take the focus.
TEST_F(InterfaceWindows, RawDeviceNameTakesNoFocusFromTheTabKey) {
  TSerialInterfaceDlg& form = SerialDialog("TRAWIfDlg", Serial<CRAWDeviceInterface>("Raw1"));
  THostWindow& window = Show(form);
  auto* name = window.findChild<QLineEdit*>("RD_E_Name");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "Raw1");
  EXPECT_TRUE(name->isReadOnly());
  // focusPolicy() is a set of flags in which Qt::TabFocus is one bit, so it is masked and not
  // compared for equality; StrongFocus, for example, contains it too.
  EXPECT_FALSE(name->focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(window.findChild<QLineEdit*>("RD_E_Description")->focusPolicy() & Qt::TabFocus);
  EXPECT_EQ(window.findChild<QLineEdit*>("RD_E_Preamble")->maxLength(), 16);
  window.findChild<QPushButton*>("RD_BT_Cancel")->click();
}

}  // namespace
