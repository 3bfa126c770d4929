// The I/O client dialog over a client built here: what it loads and writes,
// adding, editing, removing, activating interfaces, and the resource lists.
#include "setup/devices/io_client_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "dialogs/common/form_registry.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/interface_dialog.h"
#include "setup/devices/new_entry_dialog.h"
#include "setup/devices/serial_interface_dialog.h"

namespace device_test {
namespace {

// Drives the I/O client dialog through its form controls, with every modal dialog and message box
// answered from a script. A test first puts interfaces and resources into the setup, then opens
// the dialog, which loads its lists from the current client. Answers must be queued before the
// click or key that raises them, in the order they will appear. The checks then compare the list
// rows on the form with the objects in the setup, since an action has to keep both in step.
class IOClientDialog : public testing::Test {
 protected:
  void SetUp() override {
    RegisterDeviceForms(forms);
  }
  // An empty problem text is required after each test, so a mismatch with the script fails the
  // test even when its own checks pass.
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  // Returns while the dialog is still showing, so the test can go on working its controls.
  // Whatever the lists should show has to be in the setup before this call; a resource added later
  // appears after the next opening.
  TTaviIOClientConfigDlg& Open() {
    forms.CreateAll();
    auto* dialog = forms.FindAs<TTaviIOClientConfigDlg>(kIOClientDialogName);
    dialog->BeginShow(true);
    EXPECT_TRUE(dialog->IsShowing());
    return *dialog;
  }
  // The reference is to the live list state, so a test can fetch it once and still see rows that
  // are added, removed or sorted afterwards.
  static TListViewState& List(TTaviIOClientConfigDlg& d, const char* name) { return d.Form().Get<TListViewState>(name); }
  static std::vector<std::string> Captions(const TListViewState& list) {
    std::vector<std::string> captions;
    for (int i = 0; i < list.Count(); ++i) captions.push_back(list.Item(i).Caption);
    return captions;
  }
  // Key may change the key and character it is given. Here it changes only the local copies, so a
  // test that wants to see a swallowed character calls Key itself.
  static void Press(TTaviIOClientConfigDlg& d, const char* control, int key, int character = 0) {
    d.Focus(control);
    d.Key(control, key, character);
  }
  // The new-entry dialog answered with the type and the name.
  void ExpectNewInterface(int32_t type, std::string name) {
    // The type and name are captured by value because the answer runs later, when the dialog
    // opens, and this function has returned by then.
    dialogs.ExpectModal("TTQX_DlgNewUser", [type, name](TFormPresenter& form) {
      auto& entry = static_cast<TTQX_DlgNewUser&>(form);
      const auto& types = entry.Form().Get<TComboBoxState>("CB");
      for (size_t i = 0; i < types.Items.size(); ++i) {
        // The entry is found by the type number stored with it, not by its position, as the order
        // of the types can change with the last one chosen.
        if (types.Items[i].Object == type) entry.ChooseItem("CB", static_cast<int>(i));
      }
      entry.Type("Edit_Name", name);
      entry.Click("ButtonOk");
    });
  }
  void ExpectRemoveQuestion(int answer) {
    dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove this interface?", answer);
  }

  // The fixture's constructor makes its client the current one, which is how the dialog finds it.
  // Members are destroyed in reverse order, so the forms go before the setup whose interfaces they
  // may still point to.
  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  TFormRegistry forms;
};

TEST_F(IOClientDialog, ClientWithoutInterfacesShowsEmptyListsAndNoSelection) {
  TTaviIOClientConfigDlg& d = Open();
  EXPECT_EQ(d.Form().Caption, "Client TaviIO");
  // With no interface to select, the focus starts on the check box; with at least one, it starts
  // on the interface list.
  EXPECT_EQ(d.Form().ActiveControl, "TC_CB_Enabled");
  EXPECT_EQ(List(d, "TC_LV_InterfaceView").Count(), 0);
  for (const char* name : TTaviIOClientConfigDlg::kResourceLists) EXPECT_EQ(List(d, name).Count(), 0) << name;
  EXPECT_EQ(List(d, "TC_LV_InterfaceView").Selected(), nullptr);
  // Remove and Edit need a selected interface, and the popup menu items follow the same rule as
  // the buttons. Add needs none.
  EXPECT_FALSE(d.Form().Get<TButtonState>("TC_BT_Remove").Enabled);
  EXPECT_FALSE(d.Form().Get<TButtonState>("TC_BT_Edit").Enabled);
  EXPECT_FALSE(d.Form().Get<TMenuItemState>("TC_PU_RemoveInterface").Enabled);
  EXPECT_FALSE(d.Form().Get<TMenuItemState>("TC_PU_EditInterface").Enabled);
  EXPECT_TRUE(d.Form().Get<TButtonState>("TC_BT_Add").Enabled);
  EXPECT_FALSE(dialogs.BusyCursor());
  d.Click("TC_BT_Cancel");
}

TEST_F(IOClientDialog, OkWritesTheClientsOwnValuesButNeverNameOrPortCount) {
  s.client->Synchronisation = true;
  s.client->Intervall = 24;
  // Clears the flag that building the client may have left, so that the check at the end shows it
  // was set by Ok.
  s.client->SetModified(false);
  TTaviIOClientConfigDlg& d = Open();
  TFormState& f = d.Form();
  EXPECT_EQ(f.Get<TEditState>("TC_E_Name").Text, "Io1");
  EXPECT_TRUE(f.Get<TEditState>("TC_E_Name").ReadOnly);
  EXPECT_FALSE(f.Get<TEditState>("TC_E_ComPorts").Visible);
  EXPECT_EQ(f.Get<TEditState>("TC_E_ComPorts").Text, "128");
  EXPECT_EQ(f.Get<TSpinEditState>("TC_SE_Intervall").Value, 24);
  EXPECT_TRUE(f.Get<TSpinEditState>("TC_SE_Intervall").Enabled);
  // The value is set while the field is still enabled. Clearing the synchronisation box then
  // disables the field, but Ok still writes the 12.
  d.Form().Get<TSpinEditState>("TC_SE_Intervall").SetValue(12);
  d.Click("TC_CB_Synchronisation");
  EXPECT_FALSE(f.Get<TSpinEditState>("TC_SE_Intervall").Enabled);
  // Puts the caret behind the four letters of "Hall", so the typed text is appended to give "Hall
  // north".
  f.Get<TEditState>("TC_E_Description").SelStart = 4;
  d.Type("TC_E_Description", " north");
  d.Click("TC_CB_Enabled");
  d.Click("TC_CB_Virtual");
  // The fields the dialog never writes, changed behind its back.
  f.Get<TEditState>("TC_E_Name").Text = "Renamed";
  f.Get<TEditState>("TC_E_ComPorts").Text = "7";
  d.Click("TC_BT_Ok");
  EXPECT_FALSE(d.IsShowing());
  EXPECT_EQ(d.ModalResult(), ModalResult::Ok);
  // The name and the port count keep the client's values although both edit fields now hold
  // something else.
  EXPECT_EQ(s.client->GetName(), "Io1");
  EXPECT_EQ(s.client->MaxComPorts, 128);
  EXPECT_EQ(s.client->GetDescription(), "Hall north");
  EXPECT_FALSE(s.client->IsEnabled());
  EXPECT_TRUE(s.client->IsVirtual());
  EXPECT_FALSE(s.client->Synchronisation);
  EXPECT_EQ(s.client->Intervall, 12);
  EXPECT_TRUE(s.client->Changed);
  EXPECT_TRUE(s.client->IsModified());
  // The checksum must match the new values, so writing them has to bring it up to date as well.
  EXPECT_TRUE(s.client->VerifyChecksum());
}

TEST_F(IOClientDialog, EnterInAGeneralFieldConfirmsAndPortCountTakesDigitsOnly) {
  TTaviIOClientConfigDlg& d = Open();
  int key = 0;
  int character = 'x';
  d.Focus("TC_E_ComPorts");
  // A letter is swallowed by setting the character to 0, which is seen here because the variable
  // is passed by reference.
  d.Key("TC_E_ComPorts", key, character);
  EXPECT_EQ(character, 0);
  d.Form().Get<TEditState>("TC_E_Description").SelStart = 4;
  d.Type("TC_E_Description", "!");
  Press(d, "TC_E_Description", VirtualKey::Return, KeyChar::Return);
  EXPECT_FALSE(d.IsShowing());
  EXPECT_EQ(d.ModalResult(), ModalResult::Ok);
  EXPECT_EQ(s.client->GetDescription(), "Hall!");
  // One beep in total for the refused letter, the typed text and the Enter key.
  EXPECT_EQ(dialogs.Beeps(), 1);
}

TEST_F(IOClientDialog, SecondPhoenixIsRefusedAndChangesNothing) {
  s.Interface<CPhoenixInterface>("Bus");
  TTaviIOClientConfigDlg& d = Open();
  // The refusal comes only after the new-entry dialog is confirmed, so that dialog is scripted
  // first and the message second.
  ExpectNewInterface(INTERFACE_PHOENIX, "Bus2");
  dialogs.ExpectMessage("TaviSet", "Only one Phoenix interface is allowed for TaviIO-client.", ModalResult::Ok);
  d.Click("TC_BT_Add");
  EXPECT_EQ(s.client->Interfaces().Count(), 1);
  // The refused interface must reach neither the client's list nor the setup's users, where its
  // name would otherwise be found.
  EXPECT_EQ(s.setup.Users().FindByName("Bus2"), nullptr);
  EXPECT_EQ(Captions(List(d, "TC_LV_InterfaceView")), std::vector<std::string>{"Bus"});
  // The chosen type is offered first next time.
  EXPECT_EQ(d.LastInterfaceType, INTERFACE_PHOENIX);
  d.Click("TC_BT_Cancel");
}

TEST_F(IOClientDialog, AddingListsTheNewInterfaceSelectedWithItsPort) {
  s.Interface<CTaviComInterface>("Com1", 1);
  TTaviIOClientConfigDlg& d = Open();
  ExpectNewInterface(INTERFACE_HVX, "Hvx");
  d.Click("TC_BT_Add");
  auto& list = List(d, "TC_LV_InterfaceView");
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"Com1", "Hvx"}));
  ASSERT_NE(list.Selected(), nullptr);
  EXPECT_EQ(list.Selected()->Caption, "Hvx");
  // Com1 is enabled on port 1, so the new interface is given the next free port and the row shows
  // COM2.
  EXPECT_EQ(list.Selected()->SubItems, std::vector<std::string>{"COM2"});
  // State 0 marks an enabled interface and -1 a disabled one.
  EXPECT_EQ(list.Selected()->StateIndex, 0);
  EXPECT_TRUE(d.Form().Get<TButtonState>("TC_BT_Remove").Enabled);
  EXPECT_NE(s.setup.Users().FindByName("Hvx"), nullptr);
  d.Click("TC_BT_Cancel");
}

TEST_F(IOClientDialog, ActivatingOnAPortInUseKeepsTheInterfaceInactive) {
  s.Interface<CTaviComInterface>("First", 3, true);
  // Second shares port 3 with the enabled First, while Third has port 4 to itself. Only the
  // activation of Second can therefore meet a conflict.
  auto* second = s.Interface<CTaviHVXInterface>("Second", 3, false);
  auto* third = s.Interface<CRAWDeviceInterface>("Third", 4, false);
  TTaviIOClientConfigDlg& d = Open();
  auto& list = List(d, "TC_LV_InterfaceView");
  d.SelectItem("TC_LV_InterfaceView", 1);
  dialogs.ExpectMessage("TaviSet",
                        "The specified port is already in use. Please choose another port or deactivate the interface.",
                        ModalResult::Ok);
  d.Click("Activate1");
  EXPECT_FALSE(second->IsEnabled());
  // After the refusal the row and the object must agree that the interface is still inactive.
  EXPECT_EQ(list.Item(1).StateIndex, -1);
  d.SelectItem("TC_LV_InterfaceView", 2);
  d.Click("Activate1");
  EXPECT_TRUE(third->IsEnabled());
  EXPECT_EQ(list.Item(2).StateIndex, 0);
  d.Click("Deactivate1");
  EXPECT_FALSE(third->IsEnabled());
  EXPECT_EQ(list.Item(2).StateIndex, -1);
  d.Click("TC_BT_Cancel");
}

TEST_F(IOClientDialog, RemovalByType) {
  auto* old = s.Interface<CBrillaxIIInterface>("Old", 1);
  s.Interface<CTaviComInterface>("Com", 2);
  auto* rk = s.Interface<CBrillaxIIIInterface>("Rk", 5);
  s.Camera(rk, 1, 1, "Cam");
  TTaviIOClientConfigDlg& d = Open();
  auto& list = List(d, "TC_LV_InterfaceView");
  // Type 8 cannot be removed.
  d.SelectItem("TC_LV_InterfaceView", 0);
  ExpectRemoveQuestion(ModalResult::Yes);
  // The question is asked before the type is looked at, so Yes is answered first and the message
  // follows. The interface stays in the client.
  dialogs.ExpectMessage("TaviSet", "Not implemented", ModalResult::Ok);
  d.Click("TC_BT_Remove");
  EXPECT_EQ(s.client->Interfaces().FindByName("Old"), old);
  // No keeps any interface.
  d.SelectItem("TC_LV_InterfaceView", 1);
  ExpectRemoveQuestion(ModalResult::No);
  d.Click("TC_BT_Remove");
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"Old", "Com", "Rk"}));
  // A plain interface leaves the client and the setup's users.
  d.SelectItem("TC_LV_InterfaceView", 1);
  ExpectRemoveQuestion(ModalResult::Yes);
  // Removes through the popup menu item, which asks the same question as the button.
  d.Click("TC_PU_RemoveInterface");
  EXPECT_EQ(s.client->Interfaces().FindByName("Com"), nullptr);
  EXPECT_EQ(s.setup.Users().FindByName("Com"), nullptr);
  // A Brillax III goes with its resources, through the checks.
  ASSERT_EQ(List(d, "TC_LV_VideoInputList").Count(), 1);
  // The Brillax III has moved up to row 1 now that Com is gone.
  d.SelectItem("TC_LV_InterfaceView", 1);
  ExpectRemoveQuestion(ModalResult::Yes);
  d.Click("TC_BT_Remove");
  EXPECT_EQ(Captions(list), std::vector<std::string>{"Old"});
  // The camera has to leave the setup's global list together with its interface, and the resource
  // list on the form has to follow.
  EXPECT_EQ(s.setup.VideoInputs().Count(), 0);
  EXPECT_EQ(List(d, "TC_LV_VideoInputList").Count(), 0);
  EXPECT_EQ(dialogs.BusyCursor(), false);
  d.Click("TC_BT_Cancel");
}

TEST_F(IOClientDialog, KeysAndDoubleClicksOfTheInterfaceList) {
  auto* com = s.Interface<CTaviComInterface>("Com", 1);
  s.Interface<CFrenzoInterface>("Frz", 2);
  TTaviIOClientConfigDlg& d = Open();
  auto& list = List(d, "TC_LV_InterfaceView");
  EXPECT_EQ(d.Form().ActiveControl, "TC_LV_InterfaceView");
  ASSERT_EQ(list.Selected(), &list.Item(0));
  // Enter edits in the dialog of the type; a type without one shows nothing.
  dialogs.ExpectModal("TTaviComIfDlg", ModalResult::Cancel);
  Press(d, "TC_LV_InterfaceView", VirtualKey::Return, KeyChar::Return);
  // The form keeps the interface it was opened for after Cancel, which shows that the selected one
  // was passed to it.
  EXPECT_EQ(forms.FindAs<TSerialInterfaceDlg>("TTaviComIfDlg")->Interface(), com);
  d.SelectItem("TC_LV_InterfaceView", 1);
  // No modal answer is queued for this double click, since nothing may open for this type.
  d.DoubleClick("TC_LV_InterfaceView", 1);
  // Insert adds.
  ExpectNewInterface(INTERFACE_RAW, "Raw");
  Press(d, "TC_LV_InterfaceView", VirtualKey::Insert);
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"Com", "Frz", "Raw"}));
  // A double click on empty space adds.
  ExpectNewInterface(INTERFACE_TAVICOM, "Com2");
  // Row -1 stands for a double click that hits no item.
  d.DoubleClick("TC_LV_InterfaceView", -1);
  EXPECT_EQ(list.Count(), 4);
  // Delete removes the selected one.
  EXPECT_EQ(list.Selected()->Caption, "Com2");
  ExpectRemoveQuestion(ModalResult::Yes);
  Press(d, "TC_LV_InterfaceView", VirtualKey::Delete);
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"Com", "Frz", "Raw"}));
  d.Click("TC_BT_Cancel");
}

TEST_F(IOClientDialog, ResourcesOfAnotherClientAreNeverListed) {
  auto* rk = s.Interface<CBrillaxIIIInterface>("Rk", 1);
  CTIO_SO_Client* other = s.Client("Io2");
  auto* foreign = s.Interface<CBrillaxIIIInterface>("Rk2", 1, true, other);
  s.Camera(rk, 1, 1, "Mine");
  s.Camera(foreign, 1, 2, "Theirs");
  s.Monitor(foreign, 1, 3, "Their monitor");
  s.Input(rk, 1, 4, "Door");
  s.Output(foreign, 1, 5, "Their relay");
  TTaviIOClientConfigDlg& d = Open();
  // The caption of a resource row is the global id and the name is its sub item. The input contact
  // below shows this best: its local id is 1 and its global id 4, and the row reads 4.
  EXPECT_EQ(Captions(List(d, "TC_LV_VideoInputList")), std::vector<std::string>{"1"});
  EXPECT_EQ(List(d, "TC_LV_VideoInputList").Item(0).SubItems, std::vector<std::string>{"Mine"});
  EXPECT_EQ(List(d, "TC_LV_VideoOutputList").Count(), 0);
  EXPECT_EQ(Captions(List(d, "TC_LV_InputContactList")), std::vector<std::string>{"4"});
  EXPECT_EQ(List(d, "TC_LV_OutputContactList").Count(), 0);
  EXPECT_EQ(Captions(List(d, "TC_LV_InterfaceView")), std::vector<std::string>{"Rk"});
  d.Click("TC_BT_Cancel");
}

TEST_F(IOClientDialog, ColumnSortStartsDescendingAndAnEditedResourceSortsByIdAgain) {
  auto* rk = s.Interface<CBrillaxIIIInterface>("Rk", 1);
  s.Camera(rk, 1, 1, "Zed");
  s.Camera(rk, 2, 2, "Abe");
  TVideoInput* max = s.Camera(rk, 3, 3, "Max");
  TTaviIOClientConfigDlg& d = Open();
  auto& cameras = List(d, "TC_LV_VideoInputList");
  EXPECT_EQ(Captions(cameras), (std::vector<std::string>{"1", "2", "3"}));
  // The list starts ascending and each header click flips its direction, whichever column is
  // clicked. The first click gives descending ids, and the second, on the names, is ascending
  // again.
  d.ColumnClick("TC_LV_VideoInputList", 0);
  EXPECT_EQ(Captions(cameras), (std::vector<std::string>{"3", "2", "1"}));
  d.ColumnClick("TC_LV_VideoInputList", 1);
  EXPECT_EQ(Captions(cameras), (std::vector<std::string>{"2", "3", "1"}));  // Abe, Max, Zed
  // The edited camera gets a new id; the list goes back to ids, still ascending.
  d.SelectItem("TC_LV_VideoInputList", 1);
  ASSERT_EQ(cameras.Selected()->Data, max);
  dialogs.ExpectModal("TBrillax3InputDataDlg", [](TFormPresenter& form) {
    form.Form().Get<TSpinEditState>("B3_SE_GlobalID").SetValue(7);
    form.Form().Get<TEditState>("B3_E_Name").Text = "Moe";
    // The camera was created enabled, so this click disables it, and its row loses the state mark.
    form.Click("B3_CB_Enabled");
    form.Click("B3I_BT_Ok");
  });
  d.DoubleClick("TC_LV_VideoInputList", 1);
  // Id 3 has become 7. By name the order would be Abe, Moe, Zed, or 2, 7, 1, so this order shows
  // that the list is sorted by id again.
  EXPECT_EQ(Captions(cameras), (std::vector<std::string>{"1", "2", "7"}));
  EXPECT_EQ(cameras.Item(2).SubItems, std::vector<std::string>{"Moe"});
  EXPECT_EQ(cameras.Item(2).StateIndex, -1);
  EXPECT_EQ(d.SortColumns[0], 0);
  // Enter in the output contact list opens its dialog.
  s.Output(rk, 1, 9, "Relay");
  d.Click("TC_BT_Cancel");
  TTaviIOClientConfigDlg& again = Open();
  // The directions stay from the last opening; a fresh click flips them.
  EXPECT_TRUE(again.SortAscending[0]);
  again.SelectItem("TC_LV_OutputContactList", 0);
  dialogs.ExpectModal("TPhoenixOutputDataDlg", [](TFormPresenter& form) { form.Click("POD_BT_Cancel"); });
  Press(again, "TC_LV_OutputContactList", VirtualKey::Return, KeyChar::Return);
  again.Click("TC_BT_Cancel");
}

}  // namespace
}  // namespace device_test
