// The forms for runs of new resources and the TaviTel resource dialogs as real
// windows: their captions and the captions of their controls.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/resource_add_dialogs.h"
#include "setup/devices/tavitel_resource_dialogs.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/server_setup.h"
#include "window_support.h"

namespace {

using device_windows::Show;

// Opens the forms that add runs of resources and the TaviTel resource dialogs one after another,
// and compares their titles and control captions with a table. The fixture provides a client with
// a TaviTel interface, one contact and one illuminator, and swaps the dialog services for the Qt
// ones while a test runs. Forms that edit an existing resource are given one before the table is
// walked; those that add new resources are shown as created. A second test steps through the local
// ids of the MDask form and follows the name that goes with them.
class ResourceAddWindows : public ::testing::Test {
 protected:
  // The services are installed by the initialiser list, ahead of the body that creates the forms,
  // and the previous ones are kept to be put back.
  ResourceAddWindows() : m_former(SetDialogServices(&m_services)) {
    io = new CTIO_SO_Client(&setup, setup.Users().NextFreeID(), "Io1", "", "Hall");
    EXPECT_TRUE(setup.Users().AddUser(io, true));
    tel = new CTaviTelInterface(io, setup.Users().NextFreeID(), "Tel1", "", "Desk line");
    EXPECT_TRUE(AddInterface(io->Interfaces(), tel));
    // Local id 999 and global id 10. The contact is what the MDask settings dialog edits, and 999
    // is also where the step test starts.
    key = new TInputContact(tel, 999, 10, "Tel", "", true, true, true, 0);
    EXPECT_TRUE(tel->Contacts.Add(key));
    lamp = new TIlluminator(tel, 1, 20, "Lamp1", "", true, false);
    EXPECT_TRUE(tel->Illuminators.Add(lamp));
    CurrentIOClient() = io;
    RegisterDeviceForms(forms);
    forms.CreateAll();
  }
  // Both globals are reset while the setup and the services still exist; the members are destroyed
  // only after this body.
  ~ResourceAddWindows() override {
    CurrentIOClient() = nullptr;
    SetDialogServices(m_former);
  }

  CServerSetupObject setup;
  CTIO_SO_Client* io = nullptr;
  CTaviTelInterface* tel = nullptr;
  TInputContact* key = nullptr;
  TIlluminator* lamp = nullptr;
  TFormRegistry forms;

 private:
  // Declared ahead of m_former, whose initialiser passes on the address of this member and
  // therefore needs it built first.
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

TEST_F(ResourceAddWindows, EveryFormShowsItsCaptionAndItsControlsCaptions) {
  // Captions that the five forms for runs share. The table adds to them the one text that tells
  // such a form apart.
  const QStringList run = {"From:", "Count:", "Prefered Global ID:", "Name as:", "+ Global ID +", "OK", "Cancel"};
  // The captions for the client and interface that the four TaviTel dialogs have in common.
  const QStringList header = {"Client name:", "Client description:", "Interface name:", "Interface description:"};
  // One row a form: its name in the registry, its window title and the captions that have to be
  // visible. The title and the group box inside can differ, so both are listed.
  const struct {
    const char* form;
    const char* caption;
    QStringList controls;
  } cases[] = {
      {"TNewVideoInputDlg", "New video input", run + QStringList{"New video input"}},
      {"TNewVideoOutputDlg", "New video output", run + QStringList{"New video output"}},
      {"TNewInputContactDlg", "New input contact", run + QStringList{"New input contact"}},
      {"TNewOutputContactDlg", "New output contact", run + QStringList{"New output contact"}},
      {"TNewIlluminatorDlg", "New tlluminator", run + QStringList{"New illuminator"}},
      {"TAddVideoSensorDlg", "New video sensor",
       {"New videosensor", "VMD from:", "Count:", "Prefered Global ID:", "Kind:", "OK", "Cancel"}},
      {"TAddMDaskDlg", "New MDask VS",
       {"Keys F1..F4", "Local ID down from:", "Prefered Global ID from:", "Name as:", "+ Fx", "OK", "Cancel"}},
      {"TAddVILDlg", "New video input mappings",
       {"Local ID from:", "Prefered Global ID from:", "Videoinput", "Number of mappings:", "OK", "Cancel"}},
      {"TAddVOLDlg", "New video output mappings",
       {"New video output links", "Local ID from:", "Prefered Global ID from:", "Videooutput", "Number of mappings:",
        "OK", "Cancel"}},
      {"TTaviTelMDaskDlg", "MDask VS settings",
       header + QStringList{"Key", "Active:", "Name:", "Description:", "Local ID:", "Global ID:", "OK", "Cancel"}},
      {"TTaviTelVILDlg", "Video input mapping settings",
       header + QStringList{"Active:", "PTZ:", "Local ID:", "Video input", "Global ID:", "...", "Name:",
                            "Description:", "OK", "Cancel"}},
      {"TTaviTelVOLDlg", "Video output mapping settings",
       header + QStringList{"Active:", "Local ID:", "Video output", "Global ID:", "...", "Name:", "Description:", "OK",
                            "Cancel"}},
      {"TTaviTelILDlg", "Illuminator settings",
       header + QStringList{"Illuminator settings", "Active:", "Aux input:", "Name:", "Description:", "Local ID:",
                            "Global ID:", "OK", "Cancel"}},
  };
  // The TaviTel dialogs show an existing resource, so they get theirs before the loop below opens
  // them by name.
  forms.FindAs<TTaviTelMDaskDlg>("TTaviTelMDaskDlg")->SetUpSingle(key);
  forms.FindAs<TTaviTelILDlg>("TTaviTelILDlg")->Edit(lamp, nullptr);
  // The fixture has no links, so an input link and an output link are added here. Both have to be
  // in the interface before their dialogs are set up with them.
  auto* input = new TVideoInputLink(tel, 3, 1, true, true);
  ASSERT_TRUE(tel->VideoInputLinks.AddLink(input));
  auto* output = new TVideoOutputLink(tel, 4, 1, true);
  ASSERT_TRUE(tel->VideoOutputLinks.AddLink(output));
  forms.FindAs<TTaviTelVILDlg>("TTaviTelVILDlg")->SetUpSingle(input, nullptr);
  forms.FindAs<TTaviTelVOLDlg>("TTaviTelVOLDlg")->SetUpSingle(output, nullptr);
  // All the forms are opened in a single test, and SCOPED_TRACE adds the form's name to a failure,
  // which would otherwise not tell which row it came from.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    // Find returns the common base type, which is enough for Show and lets one loop handle forms
    // of different classes.
    TFormPresenter* form = forms.Find(c.form);
    ASSERT_NE(form, nullptr);
    THostWindow& window = Show(*form);
    EXPECT_EQ(window.windowTitle().toStdString(), c.caption);
    const QStringList shown = Captions(window);
    // Only asks that the listed captions are among those shown. A further caption on the form does
    // not fail the test.
    for (const QString& text : c.controls) EXPECT_TRUE(shown.contains(text)) << text.toStdString();
    // The joined string is a temporary that lives until the end of the whole call, so the pointer
    // from c_str stays valid inside it.
    SaveScreenshot(window, (std::string(c.form) + ".png").c_str());
    // Closed before the next row, so that no two of these windows are open together.
    window.close();
  }
}

TEST_F(ResourceAddWindows, MDaskLocalIdTakesNoTypingAndNamesTheBlock) {
  TFormPresenter& form = *forms.Find("TAddMDaskDlg");
  // Find gives the base type, while SetUp belongs to the form itself. The cast is right only as
  // long as the name above is registered for this class.
  static_cast<TAddMDaskDlg&>(form).SetUp(999, 1, "Tel");
  THostWindow& window = Show(form);
  auto* local = window.findChild<QAbstractSpinBox*>("SE_LocalID");
  auto* name = window.findChild<QLineEdit*>("E_Name");
  ASSERT_NE(local, nullptr);
  ASSERT_NE(name, nullptr);
  local->setFocus();
  QTest::keyClicks(local, "5");
  // The typed 5 is dropped. The ids go in blocks, so a freely typed number could fall between two
  // of them.
  EXPECT_EQ(local->text(), "999");
  local->stepDown();
  // Runs the event loop once, so that work queued by the step is done before the two texts are
  // read.
  QTest::qWait(0);
  // One step covers a block of four ids, one for each of the keys F1 to F4: 999 - 4 = 995.
  EXPECT_EQ(local->text(), "995");
  // The name follows the step without being typed: one block below the start, "Tel" has become
  // "Tel.1".
  EXPECT_EQ(name->text(), "Tel.1");
  window.close();
}

}  // namespace
