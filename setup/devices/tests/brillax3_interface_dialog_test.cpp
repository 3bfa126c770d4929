// The RK4/RK6 interface dialog over a client built in the test: its own
// fields, the sync failure detection, the port checks of OK, and the four
// resource lists with their ranges, edits, activation and removals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"
#include "dialogs/common/form_registry.h"
#include "setup/devices/brillax3_interface_dialog.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/io_client_dialog.h"
#include "setup/toolkit/current_setup.h"

namespace device_test {
namespace {

using K = TBrillax3IfDlg;
// The three arrays run in step and are indexed by the kind constants of the dialog, which also
// serve as page numbers. A new or moved kind has to change in each array at the same position, or
// a test would click the Add button of one list and look at another.
constexpr const char* kLists[] = {"B3_LV_VideoInput", "B3_LV_VideoOutput", "PI_LV_Inputs", "PI_LV_Outputs"};
constexpr const char* kAdd[] = {"VI_BT_Add", "VO_BT_Add", "PI_BT_Add", "PO_BT_Add"};
constexpr const char* kNewDialogs[] = {"TNewVideoInputDlg", "TNewVideoOutputDlg", "TNewInputContactDlg",
                                       "TNewOutputContactDlg"};

// Gives each test a fresh setup with two interfaces, Rk1 and Rk2, and the registered forms. Most
// tests open Rk1, while Rk2 supplies what it can collide with: a port, a global id or a name.
class Brillax3Dialog : public testing::Test {
 protected:
  // The setup becomes the current one before the forms are created. The second argument of
  // Interface is the port number, so Rk1 starts on 2 and Rk2 on 3 without a conflict.
  Brillax3Dialog() {
    CurrentSetupReference() = &s.setup;
    RegisterDeviceForms(forms);
    forms.CreateAll();
    rk = s.Interface<CBrillaxIIIInterface>("Rk1", 2);
    other = s.Interface<CBrillaxIIIInterface>("Rk2", 3);
  }
  // The reference points into the member s, which is destroyed right after this body, so it is
  // cleared first and no dangling pointer is left for the next test.
  ~Brillax3Dialog() override { CurrentSetupReference() = nullptr; }
  // Runs before the destructor, while forms and setup still exist. Any text the scripted services
  // report fails the test, even if its own checks passed.
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  // Sets the interface before showing, as the dialog fills its fields from it. BeginShow returns
  // with the dialog still open, so the test goes on to drive the controls itself. The registry
  // keeps the form, so the reference stays usable after the dialog closes.
  TBrillax3IfDlg& Open(CBrillaxIIIInterface* iface) {
    auto* dialog = forms.FindAs<TBrillax3IfDlg>("TBrillax3IfDlg");
    EXPECT_NE(dialog, nullptr);
    dialog->SetInterface(iface);
    dialog->BeginShow(true);
    return *dialog;
  }
  static TListViewState& List(TBrillax3IfDlg& d, int kind) { return d.Form().Get<TListViewState>(kLists[kind]); }
  // Setting ActivePage is followed by an explicit Change, which runs the dialog's page handler;
  // that handler moves the focus and updates the buttons.
  static void ShowPage(TBrillax3IfDlg& d, int page) {
    d.Form().Get<TPageControlState>(K::kPages).ActivePage = page;
    d.Change(K::kPages);
  }
  // The new-resource dialog answered with From, Count, the global id and the name (OK), or cancelled.
  void ExpectRange(int kind, int from, int count, int globalId = 0, const char* name = nullptr, bool ok = true) {
    // Queues the answer, so it has to be called before the click or key that opens the dialog. The
    // lambda runs after this method has returned and therefore captures by value. A globalId of 0
    // or a null name leaves the dialog's own proposal in place. The video output form has button
    // names of its own.
    dialogs.ExpectModal(kNewDialogs[kind], [=](TFormPresenter& form) {
      TFormState& f = form.Form();
      f.Get<TSpinEditState>("From").SetValue(from);
      f.Get<TSpinEditState>("Count").SetValue(count);
      if (globalId) f.Get<TSpinEditState>("PGlobalID").SetValue(globalId);
      if (name) f.Get<TEditState>("Name1").Text = name;
      form.Click(ok ? (kind == K::VideoOutputs ? "NU_BT_Ok" : "NVI_BT_Ok")
                    : (kind == K::VideoOutputs ? "NU_BT_Cancel" : "NVI_BT_Cancel"));
    });
  }
  // Reads the list under its lock and follows Next until the index turns negative. The ids come
  // back in list order, so the comparisons in the tests check the order too.
  static std::vector<int32_t> LocalIds(TRessourceList& list) {
    std::vector<int32_t> ids;
    TRessourceListLock lock(list);
    for (int32_t i = list.First(); i >= 0; i = list.Next(i)) ids.push_back(list.At(i)->GetLocalID());
    return ids;
  }
  // Focuses the list first, because Remove and Edit need both the focus and a selection.
  // SelectItem adds to the selection, so the loop ends with the whole list selected.
  static void SelectAll(TBrillax3IfDlg& d, int kind) {
    d.Focus(kLists[kind]);
    for (int i = 0; i < List(d, kind).Count(); ++i) d.SelectItem(kLists[kind], i);
  }

  // Members are destroyed in reverse order: the forms go first, then the scripted services, and
  // the setup they work on last.
  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  TFormRegistry forms;
  CBrillaxIIIInterface* rk = nullptr;
  CBrillaxIIIInterface* other = nullptr;
};

TEST_F(Brillax3Dialog, NewInterfaceHasSyncDetectionOffAndOkWithTheBoxClearStoresNoChannel) {
  TBrillax3IfDlg& d = Open(rk);
  // A reference to the live form state, not a copy, so the checks after each click see the current
  // values.
  const TFormState& f = d.Form();
  EXPECT_EQ(f.Caption, "RK4/RK6 interface settings");
  EXPECT_EQ(f.Get<TEditState>("B3_E_ClientName").Text, "Io1");
  EXPECT_EQ(f.Get<TEditState>("B3_E_ClientDescription").Text, "Hall");
  EXPECT_EQ(f.Get<TEditState>("B3_E_Name").Text, "Rk1");
  EXPECT_FALSE(f.Get<TCheckBoxState>("B3_CB_SyncDetection").Checked());
  // The interface holds no channel, yet the field shows 1, the value offered once the box is
  // ticked. The cleared box, not the field, says that detection is off.
  EXPECT_EQ(f.Get<TSpinEditState>("B3_SE_SyncChannel").Value, 1);
  EXPECT_EQ(f.Get<TSpinEditState>("B3_SE_PollingIntervall").Value, 100);
  // The labels are checked along with the fields, since the whole group follows the box.
  for (const char* name : {"B3_SE_SyncChannel", "Label2", "B3_SE_PollingIntervall", "Label5", "Label6"})
    EXPECT_FALSE(f.FindControl(name)->Enabled) << name;
  // The box ticked, a channel chosen, the box cleared again: no channel is stored.
  d.Click("B3_CB_SyncDetection");
  EXPECT_TRUE(f.Get<TSpinEditState>("B3_SE_SyncChannel").Enabled);
  d.Form().Get<TSpinEditState>("B3_SE_SyncChannel").SetValue(7);
  d.Click("B3_CB_SyncDetection");
  EXPECT_FALSE(f.Get<TSpinEditState>("B3_SE_SyncChannel").Enabled);
  // Written behind the open dialog's back. The 0 read after OK therefore proves that OK stores it,
  // and not just that the old 0 was left alone.
  rk->SyncOutputNumber = 9;
  d.Click("B3_BT_Ok");
  EXPECT_FALSE(d.IsShowing());
  EXPECT_EQ(rk->SyncOutputNumber, 0);
  EXPECT_EQ(rk->SyncTestTime, 100);
}

TEST_F(Brillax3Dialog, SyncChannelAndIntervalAreLoadedAndStoredWithTheBoxTicked) {
  // A channel other than 0 is what makes the box come up ticked; there is no separate flag set
  // here.
  rk->SyncOutputNumber = 12;
  rk->SyncTestTime = 700;
  TBrillax3IfDlg& d = Open(rk);
  const TFormState& f = d.Form();
  EXPECT_TRUE(f.Get<TCheckBoxState>("B3_CB_SyncDetection").Checked());
  EXPECT_EQ(f.Get<TSpinEditState>("B3_SE_SyncChannel").Value, 12);
  EXPECT_EQ(f.Get<TSpinEditState>("B3_SE_PollingIntervall").Value, 700);
  EXPECT_EQ(f.Get<TSpinEditState>("B3_SE_PollingIntervall").Increment, 100);
  EXPECT_EQ(f.Get<TSpinEditState>("B3_SE_SyncChannel").MaxValue, 4096);
  d.Form().Get<TSpinEditState>("B3_SE_SyncChannel").SetValue(40);
  // One press upwards adds the increment of 100, so the loaded 700 is stored as 800.
  d.SpinButton("B3_SE_PollingIntervall", true);
  d.Form().Get<TEditState>("B3_E_Description").Text = "Matrix";
  d.Click("B3_BT_Ok");
  EXPECT_EQ(rk->SyncOutputNumber, 40);
  EXPECT_EQ(rk->SyncTestTime, 800);
  EXPECT_EQ(rk->GetDescription(), "Matrix");
}

// Changes a text and ticks the box, then checks that neither reaches the interface: the fields
// live in the form until OK writes them.
TEST_F(Brillax3Dialog, CancelLeavesTheInterfaceFieldsAsTheyWere) {
  TBrillax3IfDlg& d = Open(rk);
  d.Form().Get<TEditState>("B3_E_Description").Text = "changed";
  d.Click("B3_CB_SyncDetection");
  d.Click("B3_BT_Cancel");
  EXPECT_FALSE(d.IsShowing());
  EXPECT_EQ(rk->GetDescription(), "Rk1 text");
  EXPECT_EQ(rk->SyncOutputNumber, 0);
}

TEST_F(Brillax3Dialog, DeactivatingTheInterfaceSkipsThePortConflictTest) {
  // Rk2 is active on COM port 3.
  rk->Port().PortNr = 3;
  TBrillax3IfDlg& d = Open(rk);
  // Queued for the first OK only. The second OK must pass without a message, as an unexpected one
  // would show up in TearDown.
  dialogs.ExpectMessage("TaviSet",
                        "The specified port is already in use. Please choose another port or deactivate the interface.",
                        ModalResult::Ok);
  d.Click("B3_BT_Ok");
  EXPECT_TRUE(d.IsShowing());
  EXPECT_EQ(d.Form().Get<TPageControlState>(K::kPages).ActivePage, K::kPortPage);
  EXPECT_EQ(d.Form().ActiveControl, "SP_SE_PortNumber");
  EXPECT_TRUE(rk->IsEnabled());
  // Clears the active box and leaves the port at 3. OK now accepts the same number that it refused
  // before and stores it, because an inactive interface does not compete for the port.
  d.Click("B3_CB_Enabled");
  d.Click("B3_BT_Ok");
  EXPECT_FALSE(d.IsShowing());
  EXPECT_FALSE(rk->IsEnabled());
  EXPECT_EQ(rk->Port().PortNr, 3);
}

TEST_F(Brillax3Dialog, BadPortInputKeepsTheDialogOpenOnThePortPage) {
  TBrillax3IfDlg& d = Open(rk);
  d.Click("RbSerialIp");
  // A host of blanks counts as empty, so OK is refused and the focus goes to the host field.
  d.Form().Get<TEditState>("EdIpHost").Text = "  ";
  d.Click("B3_BT_Ok");
  EXPECT_TRUE(d.IsShowing());
  EXPECT_EQ(d.Form().Get<TPageControlState>(K::kPages).ActivePage, K::kPortPage);
  EXPECT_EQ(d.Form().ActiveControl, "EdIpHost");
  d.Form().Get<TEditState>("EdIpHost").Text = "matrix";
  d.Click("RbSerialCom");
  // The host is good by now and the connection is back on COM, so the baud text alone is what OK
  // refuses.
  d.Form().Get<TComboBoxState>("SP_CB_Baud").Text = "99";
  // Leaves the port page on purpose. Otherwise the check that OK brings it back to the front would
  // hold without the dialog doing anything.
  ShowPage(d, 0);
  d.Click("B3_BT_Ok");
  EXPECT_TRUE(d.IsShowing());
  EXPECT_EQ(d.Form().Get<TPageControlState>(K::kPages).ActivePage, K::kPortPage);
  EXPECT_EQ(d.Form().ActiveControl, "SP_CB_Baud");
  // A refused OK has written nothing: the interface still has its old baud rate, not 99.
  EXPECT_EQ(rk->Port().Baud, 115200);
  d.Form().Get<TComboBoxState>("SP_CB_Baud").Text = "38400";
  // Enter in the baud box confirms.
  int key = VirtualKey::Return;
  int character = KeyChar::Return;
  d.Key("SP_CB_Baud", key, character);
  EXPECT_FALSE(d.IsShowing());
  // The type is 0 for the COM choice. The host typed earlier is stored as well, although the
  // connection does not use it.
  EXPECT_EQ(rk->Port().ConnectionType, 0);
  EXPECT_EQ(rk->Port().IpHost, "matrix");
  EXPECT_EQ(rk->Port().Baud, 38400);
}

TEST_F(Brillax3Dialog, ListsShowTheirResourcesWithFlagsAsX) {
  CCameraTour* tour = s.Tour(3, "Round");
  TVideoInput* cam = s.Camera(rk, 1, 11, "Cam11");
  cam->SetDefaultTour(tour);
  cam->SetReactionSetup(false);
  TVideoOutput* mon = s.Monitor(rk, 2, 12, "Mon12");
  mon->SetEnabled(false);
  s.Input(rk, 3, 13, "In13", true, false, 1);
  s.Output(rk, 4, 14, "Out14");
  TBrillax3IfDlg& d = Open(rk);
  const TListViewState& inputs = List(d, K::VideoInputs);
  ASSERT_EQ(inputs.Count(), 1);
  // The first column is the item's caption, so 8 columns go with 7 subitems and Columns[4] heads
  // SubItems[3], here the tour "Round".
  EXPECT_EQ(inputs.Columns.size(), 8u);
  EXPECT_EQ(inputs.Columns[4].Caption, "Default tour");
  EXPECT_EQ(inputs.Item(0).Caption, "1");
  EXPECT_EQ(inputs.Item(0).SubItems, (std::vector<std::string>{"11", "Cam11", "", "Round", "X", "", ""}));
  EXPECT_TRUE(inputs.Item(0).Checked);
  // The state index follows the active flag: 0 for an active resource and -1 for an inactive one,
  // as with the monitor below.
  EXPECT_EQ(inputs.Item(0).StateIndex, 0);
  const TListViewState& outputs = List(d, K::VideoOutputs);
  ASSERT_EQ(outputs.Count(), 1);
  EXPECT_EQ(outputs.Item(0).SubItems, (std::vector<std::string>{"12", "Mon12", "", ""}));
  EXPECT_FALSE(outputs.Item(0).Checked);
  EXPECT_EQ(outputs.Item(0).StateIndex, -1);
  EXPECT_EQ(List(d, K::DigitalInputs).Item(0).SubItems,
            (std::vector<std::string>{"13", "In13", "", "normaly close", "", "X"}));
  EXPECT_EQ(List(d, K::DigitalOutputs).Item(0).SubItems, (std::vector<std::string>{"14", "Out14", ""}));
  // Each list selects its first item; page 0 has the focus on its list.
  EXPECT_TRUE(inputs.Item(0).Selected);
  EXPECT_EQ(d.Form().ActiveControl, "B3_LV_VideoInput");
  d.Click("B3_BT_Cancel");
}

TEST_F(Brillax3Dialog, RangeCountsLocalIdsSoPresentOnesAreSkipped) {
  s.Camera(rk, 1, 1, "Cam1");
  s.Camera(rk, 2, 2, "Cam2");
  TBrillax3IfDlg& d = Open(rk);
  dialogs.ExpectModal(kNewDialogs[0], [](TFormPresenter& form) {
    // The proposal: From 1, Count 1, the next global id and the default name.
    const TFormState& f = form.Form();
    EXPECT_EQ(f.Get<TSpinEditState>("From").Value, 1);
    EXPECT_EQ(f.Get<TSpinEditState>("Count").Value, 1);
    // The ids 1 and 2 are in use, so the proposal is the highest plus one, 3.
    EXPECT_EQ(f.Get<TSpinEditState>("PGlobalID").Value, 3);
    EXPECT_EQ(f.Get<TEditState>("Name1").Text, "Video input");
    EXPECT_EQ(f.Get<TEditState>("Name2").Text, "");
    form.Form().Get<TSpinEditState>("Count").SetValue(3);
    form.Click("NVI_BT_Ok");
  });
  d.Click("VI_BT_Add");
  // From 1 with Count 3 covers the local ids 1, 2 and 3. The first two exist and are skipped, so
  // one input is made, not three new ones after the last.
  EXPECT_EQ(LocalIds(rk->VideoInputs), (std::vector<int32_t>{1, 2, 3}));
  auto* made = static_cast<TVideoInput*>(rk->VideoInputs.FindByLocalID(rk->GetUserID(), 3));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetGlobalID(), 3);
  EXPECT_EQ(made->GetName(), "Video input3");
  EXPECT_EQ(made->GetDescription(), "Video input3");
  EXPECT_TRUE(made->IsEnabled());
  EXPECT_TRUE(made->GetPictureDetection());
  EXPECT_EQ(made->GetSignalType(), 1);
  EXPECT_TRUE(made->GetSyncDetection());
  EXPECT_EQ(made->GetThresholdValue(), 0);
  EXPECT_TRUE(made->GetReactionRescann());
  EXPECT_TRUE(made->GetReactionSetup());
  EXPECT_EQ(made->GetStartupState(), 1);
  // The same object has to be in the interface's list and in the global list of the setup.
  EXPECT_EQ(s.setup.VideoInputs().FindByGlobalID(3), made);
  // The new resource is selected and focused in the refilled list.
  const TListViewState& list = List(d, K::VideoInputs);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_TRUE(list.Item(2).Selected && list.Item(2).Focused);
  EXPECT_EQ(d.Form().ActiveControl, "B3_LV_VideoInput");
}

TEST_F(Brillax3Dialog, GlobalIdMovesOnPastIdsAndNamesInUse) {
  s.Camera(other, 1, 5, "Other5");
  TBrillax3IfDlg& d = Open(rk);
  // Asks for global id 5, which an input of the other interface holds. Global ids are shared
  // between interfaces, so the new input gets 6 while its local id stays 1.
  ExpectRange(K::VideoInputs, 1, 1, 5);
  d.Click("VI_BT_Add");
  auto* six = rk->VideoInputs.FindByLocalID(rk->GetUserID(), 1);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(six->GetGlobalID(), 6);
  // The number in the name is the global id, not the local one, which is 1 here.
  EXPECT_EQ(six->GetName(), "Video input6");

  // Another interface's video input takes the name "Video input9".
  s.Camera(other, 2, 20, "Video input9");
  // Global id 9 is free, but the name it would give, "Video input9", is not. Id and name move on
  // together to 10.
  ExpectRange(K::VideoInputs, 2, 1, 9);
  d.Click("VI_BT_Add");
  auto* ten = rk->VideoInputs.FindByLocalID(rk->GetUserID(), 2);
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->GetGlobalID(), 10);
  EXPECT_EQ(ten->GetName(), "Video input10");
}

TEST_F(Brillax3Dialog, NameTakenByAnotherResourceMovesToTheNextNumber) {
  s.Camera(other, 1, 5, "Other5");
  // Puts both obstacles in a row: 5 fails on the id, 6 on the name held by the input with id 30,
  // and 7 is the first number free of both.
  s.Camera(other, 2, 30, "Video input6");
  TBrillax3IfDlg& d = Open(rk);
  ExpectRange(K::VideoInputs, 1, 1, 5);
  d.Click("VI_BT_Add");
  auto* made = rk->VideoInputs.FindByLocalID(rk->GetUserID(), 1);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetGlobalID(), 7);
  EXPECT_EQ(made->GetName(), "Video input7");
}

// Covers the three kinds besides video inputs and the start values that each one gets. It goes
// through the pages in one showing, so additions on one page must not disturb the next.
TEST_F(Brillax3Dialog, NewContactsTakeTheirKindsFieldValues) {
  TBrillax3IfDlg& d = Open(rk);
  ShowPage(d, K::DigitalInputs);
  ExpectRange(K::DigitalInputs, 1, 2);
  d.Click("PI_BT_Add");
  ASSERT_EQ(rk->InputContacts.Count(), 2);
  for (int32_t local : {1, 2}) {
    auto* contact = static_cast<TInputContact*>(rk->InputContacts.FindByLocalID(rk->GetUserID(), local));
    ASSERT_NE(contact, nullptr);
    // Operation type 3 is the one the list shows as "sabotage monitoring" below.
    EXPECT_EQ(contact->GetOperationType(), 3);
    EXPECT_TRUE(contact->IsEnabled() && contact->GetReactionRescann() && contact->GetReactionSetup());
  }
  EXPECT_EQ(List(d, K::DigitalInputs).Item(0).SubItems[3], "sabotage monitoring");
  EXPECT_EQ(List(d, K::DigitalInputs).Item(0).SubItems[1], "Digital input1");

  ShowPage(d, K::DigitalOutputs);
  // From 4 sets the local id only. The global id is 1 although the digital inputs already have a
  // 1, since each kind counts its own, and the name follows it: "Digital output1".
  ExpectRange(K::DigitalOutputs, 4, 1);
  d.Click("PO_BT_Add");
  auto* output = static_cast<TOutputContact*>(rk->OutputContacts.FindByLocalID(rk->GetUserID(), 4));
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->GetBlinkOnTime(), 1000);
  EXPECT_EQ(output->GetBlinkPeriod(), 2000);
  EXPECT_EQ(output->GetStartState(), 1);
  EXPECT_EQ(output->GetName(), "Digital output1");
  EXPECT_EQ(s.setup.OutputContacts().FindByGlobalID(1), output);

  ShowPage(d, K::VideoOutputs);
  ExpectRange(K::VideoOutputs, 1, 1);
  d.Click("VO_BT_Add");
  auto* monitor = static_cast<TVideoOutput*>(rk->VideoOutputs.FindByLocalID(rk->GetUserID(), 1));
  ASSERT_NE(monitor, nullptr);
  // Receives the cycle by reference. The result is what counts: false means that a new output has
  // no default cycle.
  CMonitorCycle* cycle = nullptr;
  EXPECT_TRUE(monitor->IsEnabled());
  EXPECT_FALSE(monitor->GetDefaultCycle(cycle));
  EXPECT_EQ(monitor->GetName(), "Video output1");
}

TEST_F(Brillax3Dialog, LocalIdsAboveTheFromBoxMaximumAreNotUsed) {
  TBrillax3IfDlg& d = Open(rk);
  ShowPage(d, K::VideoOutputs);
  // From 1023 with Count 5 would reach 1027. The ids stop at 1024, so two outputs are made and the
  // rest of the count is dropped without a message.
  ExpectRange(K::VideoOutputs, 1023, 5);
  d.Click("VO_BT_Add");
  EXPECT_EQ(LocalIds(rk->VideoOutputs), (std::vector<int32_t>{1023, 1024}));
}

TEST_F(Brillax3Dialog, CancelledRangeAddsNothing) {
  TBrillax3IfDlg& d = Open(rk);
  // The count of 4 is entered before Cancel, so an empty list afterwards shows that the entries
  // were ignored.
  ExpectRange(K::VideoInputs, 1, 4, 0, nullptr, false);
  d.Click("VI_BT_Add");
  EXPECT_EQ(rk->VideoInputs.Count(), 0);
  EXPECT_EQ(d.Form().ActiveControl, "B3_LV_VideoInput");
}

TEST_F(Brillax3Dialog, RemoveAndEditNeedTheFocusedListAndASelection) {
  s.Camera(rk, 1, 1, "Cam1");
  TBrillax3IfDlg& d = Open(rk);
  const TFormState& f = d.Form();
  // Page 0 focused its list with the first item selected.
  EXPECT_TRUE(f.Get<TButtonState>("VI_BT_Remove").Enabled);
  EXPECT_TRUE(f.Get<TButtonState>("VI_BT_Edit").Enabled);
  EXPECT_FALSE(f.Get<TButtonState>("VO_BT_Remove").Enabled);
  // The false takes the item out of the selection. The list keeps the focus, so this shows that
  // focus alone does not enable the buttons.
  d.SelectItem("B3_LV_VideoInput", 0, false);
  EXPECT_FALSE(f.Get<TButtonState>("VI_BT_Remove").Enabled);
  d.SelectItem("B3_LV_VideoInput", 0);
  // Takes the focus away and gives it back. The selection survives this, and the buttons come on
  // again without a new click on the item.
  d.Focus("B3_E_Description");
  d.Focus("B3_LV_VideoInput");
  EXPECT_TRUE(f.Get<TButtonState>("VI_BT_Edit").Enabled);
  // An empty page focuses the active box; its buttons stay off, Add is on.
  ShowPage(d, K::VideoOutputs);
  EXPECT_EQ(f.ActiveControl, "B3_CB_Enabled");
  EXPECT_FALSE(f.Get<TButtonState>("VO_BT_Remove").Enabled);
  EXPECT_FALSE(f.Get<TButtonState>("VI_BT_Remove").Enabled);
  EXPECT_TRUE(f.Get<TButtonState>("VO_BT_Add").Enabled);
  // The port page has no list to focus, so the active box takes the focus as it does on an empty
  // page.
  ShowPage(d, K::kPortPage);
  EXPECT_EQ(f.ActiveControl, "B3_CB_Enabled");
}

TEST_F(Brillax3Dialog, ListKeysAndDoubleClicksAddEditAndRemove) {
  s.Camera(rk, 1, 1, "Cam1");
  TBrillax3IfDlg& d = Open(rk);
  // Local id 2 is next to Cam1's 1. The new input gets global id 2 as well, hence the name "Video
  // input2" that the edit dialog shows.
  ExpectRange(K::VideoInputs, 2, 1);
  int key = VirtualKey::Insert;
  int character = 0;
  d.Key("B3_LV_VideoInput", key, character);
  EXPECT_EQ(rk->VideoInputs.Count(), 2);
  // Enter edits the selection (the new one) in the data dialog.
  dialogs.ExpectModal("TBrillax3InputDataDlg", [](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Get<TEditState>("B3_E_Name").Text, "Video input2");
    form.Form().Get<TEditState>("B3_E_Name").Text = "Gate";
    form.Click("B3I_BT_Ok");
  });
  key = VirtualKey::Return;
  character = KeyChar::Return;
  d.Key("B3_LV_VideoInput", key, character);
  // The edit must show in the list at once, without closing the interface dialog.
  EXPECT_EQ(List(d, K::VideoInputs).Item(1).SubItems[1], "Gate");
  // A double click on empty space with nothing selected adds.
  for (int i = 0; i < 2; ++i) d.SelectItem("B3_LV_VideoInput", i, false);
  // Answered with Cancel, so the list keeps its two items for the steps that follow.
  ExpectRange(K::VideoInputs, 3, 1, 0, nullptr, false);
  // Index -1 stands for a double click beside the items. Both items were deselected first, as the
  // add is expected with nothing selected.
  d.DoubleClick("B3_LV_VideoInput", -1);
  // The cancelled add selected the focused item again; Delete asks for the selected one.
  EXPECT_TRUE(List(d, K::VideoInputs).Item(1).Selected);
  // Moves the selection from the second item to Cam1, so that Delete asks one question and names
  // Cam1.
  d.SelectItem("B3_LV_VideoInput", 1, false);
  d.SelectItem("B3_LV_VideoInput", 0);
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove video input: Cam1 (1)?", ModalResult::No);
  key = VirtualKey::Delete;
  character = 0;
  d.Key("B3_LV_VideoInput", key, character);
  EXPECT_EQ(rk->VideoInputs.Count(), 2);
}

TEST_F(Brillax3Dialog, PopupActsOnTheActivePagesSelection) {
  s.Output(rk, 1, 1, "Out1");
  s.Output(rk, 2, 2, "Out2");
  TBrillax3IfDlg& d = Open(rk);
  ShowPage(d, K::DigitalOutputs);
  const TFormState& f = d.Form();
  // The page change selected the first item. Deselecting it leaves it focused, and that is the
  // item the popup picks up again.
  d.SelectItem("PI_LV_Outputs", 0, false);
  d.ContextPopup("PI_LV_Outputs", 5, 5);
  // The focused item joined the selection again.
  EXPECT_TRUE(List(d, K::DigitalOutputs).Item(0).Selected);
  EXPECT_TRUE(f.Get<TMenuItemState>("B3_PU_Deactivate").Enabled);
  EXPECT_EQ(f.Get<TMenuItemState>("B3_PU_Deactivate").Caption, "&Deaktivate");
  // Adds the second item to the selection, so Deactivate acts on both outputs. The contacts change
  // at once, without waiting for OK.
  d.SelectItem("PI_LV_Outputs", 1);
  d.Click("B3_PU_Deactivate");
  EXPECT_FALSE(s.setup.OutputContacts().FindByGlobalID(1)->IsEnabled());
  EXPECT_FALSE(s.setup.OutputContacts().FindByGlobalID(2)->IsEnabled());
  EXPECT_FALSE(List(d, K::DigitalOutputs).Item(1).Checked);
  EXPECT_EQ(List(d, K::DigitalOutputs).Item(1).StateIndex, -1);
  // Only the second item stays selected, so Activate must leave the first output inactive.
  d.SelectItem("PI_LV_Outputs", 0, false);
  d.Click("B3_PU_Activate");
  EXPECT_FALSE(s.setup.OutputContacts().FindByGlobalID(1)->IsEnabled());
  EXPECT_TRUE(s.setup.OutputContacts().FindByGlobalID(2)->IsEnabled());
  EXPECT_EQ(List(d, K::DigitalOutputs).Item(1).StateIndex, 0);
  EXPECT_EQ(f.ActiveControl, "PI_LV_Outputs");
  // With an empty list the entries are off.
  ShowPage(d, K::VideoInputs);
  d.ContextPopup("B3_LV_VideoInput", 5, 5);
  EXPECT_FALSE(f.Get<TMenuItemState>("B3_PU_Edit").Enabled);
  EXPECT_FALSE(f.Get<TMenuItemState>("B3_PU_Activate").Enabled);
}

TEST_F(Brillax3Dialog, YesToAllRemovesTheRestWithoutReferenceChecks) {
  CMonitorCycle* cycle = s.Cycle(1, "Loop");
  std::vector<TVideoInput*> cams;
  for (int i = 1; i <= 4; ++i) {
    cams.push_back(s.Camera(rk, i, i, "Cam" + std::to_string(i)));
    // Each camera is an entry of the cycle, so the reference check has something to find for each
    // of the four.
    cycle->Cameras().AddEntry(new CCameraListEntry(cams.back(), true));
  }
  TBrillax3IfDlg& d = Open(rk);
  SelectAll(d, K::VideoInputs);
  const char* inCycle = "The selected video input is used in a camera cycle. Are you sure you want to continue?";
  // Cam1: Yes, then its check keeps it; Cam2: Yes and the check's Yes; Cam3: Yes to all; Cam4 is not asked.
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove video input: Cam1 (1)?", ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet", inCycle, ModalResult::No);
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove video input: Cam2 (2)?", ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet", inCycle, ModalResult::Yes);
  // Five messages are queued and no cycle question follows this one: Yes to all skips the
  // reference check for Cam3 itself as well as for Cam4.
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove video input: Cam3 (3)?", ModalResult::YesToAll);
  d.Click("VI_BT_Remove");
  EXPECT_EQ(LocalIds(rk->VideoInputs), (std::vector<int32_t>{1}));
  // The removed inputs have left the global list too, not just the list of the interface.
  EXPECT_EQ(s.setup.VideoInputs().Count(), 1);
  // The removal dropped the cycle's entries of the removed inputs.
  EXPECT_EQ(cycle->Cameras().Count(), 1);
  const TListViewState& list = List(d, K::VideoInputs);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Item(0).SubItems[1], "Cam1");
}

// In1 is gone after its Yes and stays gone after the Cancel at In2, which ends the loop: In2 is
// kept and In3 is not asked about. No second message follows the Yes, as it would for an input
// used in a cycle.
TEST_F(Brillax3Dialog, CancelStopsTheRemovalAndInputContactsHaveNoCheck) {
  for (int i = 1; i <= 3; ++i) s.Input(rk, i, i, "In" + std::to_string(i));
  TBrillax3IfDlg& d = Open(rk);
  ShowPage(d, K::DigitalInputs);
  SelectAll(d, K::DigitalInputs);
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove digital input: In1 (1)?", ModalResult::Yes);
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove digital input: In2 (2)?", ModalResult::Cancel);
  d.Click("PI_BT_Remove");
  EXPECT_EQ(LocalIds(rk->InputContacts), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(s.setup.InputContacts().FindByGlobalID(1), nullptr);
  EXPECT_EQ(List(d, K::DigitalInputs).Count(), 2);
}

// Closing empties the rows of the form, which lives on in the registry and would otherwise keep
// item data of the last interface. The interface's own list is untouched.
TEST_F(Brillax3Dialog, ClosingClearsTheLists) {
  s.Camera(rk, 1, 1, "Cam1");
  TBrillax3IfDlg& d = Open(rk);
  d.Click("B3_BT_Cancel");
  EXPECT_EQ(List(d, K::VideoInputs).Count(), 0);
  EXPECT_EQ(rk->VideoInputs.Count(), 1);
}

TEST_F(Brillax3Dialog, TheIOClientDialogOpensItAndItOpensTheNewResourceForms) {
  auto* io = forms.FindAs<TTaviIOClientConfigDlg>(kIOClientDialogName);
  ASSERT_NE(io, nullptr);
  io->BeginShow(true);
  auto& interfaces = io->Form().Get<TListViewState>("TC_LV_InterfaceView");
  // Finds the row by the object it stands for, so the test does not depend on the order of the
  // interfaces in the list.
  for (int i = 0; i < interfaces.Count(); ++i)
    if (interfaces.Item(i).Data == rk) io->SelectItem("TC_LV_InterfaceView", i);
  // The handler runs inside the Edit click below and plays the user of the inner dialog. From
  // there it queues each new-resource answer just before the Add click that uses it, so modal
  // dialogs nest two deep.
  dialogs.ExpectModal("TBrillax3IfDlg", [this](TFormPresenter& form) {
    // Here k is page, list, dialog and Add button at once, which holds as long as the arrays at
    // the top keep the order of the kinds.
    for (int k = 0; k < K::kKinds; ++k) {
      form.Form().Get<TPageControlState>(K::kPages).ActivePage = k;
      form.Change(K::kPages);
      ExpectRange(k, 1, 1);
      form.Click(kAdd[k]);
    }
    form.Click("B3_BT_Ok");
  });
  io->Click("TC_BT_Edit");
  EXPECT_EQ(rk->VideoInputs.Count(), 1);
  EXPECT_EQ(rk->VideoOutputs.Count(), 1);
  EXPECT_EQ(rk->InputContacts.Count(), 1);
  EXPECT_EQ(rk->OutputContacts.Count(), 1);
  // The I/O client dialog's global lists show them.
  EXPECT_EQ(io->Form().Get<TListViewState>("TC_LV_VideoInputList").Count(), 1);
  io->Click("TC_BT_Cancel");
}

}  // namespace
}  // namespace device_test
