// The field-bus interface dialog over a client built in the test: its own
// fields, the contacts of all segments, components added through the
// add-component dialog with its proposed offsets, edits and removals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"
#include "dialogs/common/form_registry.h"
#include "setup/devices/client_helpers.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/io_client_dialog.h"
#include "setup/devices/phoenix_interface_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/profile_lists.h"
#include "setupmodel/right_profile.h"

namespace device_test {
namespace {

using P = TPhoenixIfDlg;

// Drives the field-bus interface dialog and the forms it opens, registered together as in the
// program, over one interface of a client. Contacts lie in the segments of the interface, and the
// tests place them there directly or let the add-component form create them. The results are then
// read from three places: the segment lists, the contact lists of the setup and the rows of the
// form. Expected modal forms and questions are queued before the click that raises them.
class PhoenixDialog : public testing::Test {
 protected:
  // The setup is made current before the forms are registered and created. The cast of the new
  // interface is unchecked and holds because the type asked for is the Phoenix one.
  PhoenixDialog() {
    CurrentSetupReference() = &s.setup;
    RegisterDeviceForms(forms);
    forms.CreateAll();
    ph = static_cast<CPhoenixInterface*>(CreateNewIOInterface(*s.client, INTERFACE_PHOENIX, "Ph1"));
    EXPECT_TRUE(AddInterface(s.client->Interfaces(), ph));
  }
  ~PhoenixDialog() override { CurrentSetupReference() = nullptr; }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  // The form comes from the registry and is the same object at each call, so references to its
  // state stay valid after it is opened again. The interface must be set before showing, because
  // the fields are filled from it.
  TPhoenixIfDlg& Open() {
    auto* dialog = forms.FindAs<TPhoenixIfDlg>("TPhoenixIfDlg");
    EXPECT_NE(dialog, nullptr);
    dialog->SetInterface(ph);
    dialog->BeginShow(true);
    return *dialog;
  }
  // Position 0 gives the first segment and any other value the second, so 2 does not reach a
  // third. The segment has to exist, since the result is dereferenced unchecked.
  CPhoenixSegment& Segment(int position = 0) {
    return *ph->Segments().Get(position == 0 ? ph->Segments().First() : ph->Segments().Next(ph->Segments().First()));
  }
  // The segment is numbered before it joins the interface, and the list receives the raw pointer.
  CPhoenixSegment& AddSegment(int32_t nr) {
    auto* segment = new CPhoenixSegment(ph);
    segment->SetSegmentNr(nr);
    ph->Segments().Add(segment);
    return *segment;
  }
  // The name is built from the global ID, so a row or a message tells which contact is meant:
  // global ID 7 gives "In7". Type 0 is listed as "trigger".
  TInputContact* Input(CPhoenixSegment& segment, int32_t local, int32_t global, int16_t type = 0) {
    auto* contact = new TInputContact(ph, local, global, "In" + std::to_string(global), "", true, true, true, type);
    EXPECT_TRUE(segment.Inputs.Add(contact));
    return contact;
  }
  TOutputContact* Output(CPhoenixSegment& segment, int32_t local, int32_t global) {
    auto* contact = new TOutputContact(ph, local, global, "Out" + std::to_string(global), "", true, 0, 0, 0);
    EXPECT_TRUE(segment.Outputs.Add(contact));
    return contact;
  }
  // The component dialog answered with the type and the offsets (0 keeps the proposal).
  void ExpectComponent(int type, int inputOffset = 0, int outputOffset = 0) {
    // The values are copied into the handler, which runs only when the form opens. The type is
    // chosen before the offsets, since choosing it decides which offset fields can be used.
    dialogs.ExpectModal("TAddControllerDlg", [=](TFormPresenter& form) {
      form.ChooseItem("CB_AC_ControllerType", type);
      if (inputOffset) form.Form().Get<TSpinEditState>("AC_SE_InputOffset").SetValue(inputOffset);
      if (outputOffset) form.Form().Get<TSpinEditState>("AC_SE_OutputOffset").SetValue(outputOffset);
      form.Click("AC_BT_Ok");
    });
  }
  // The offsets the component dialog proposes now.
  std::pair<int, int> Proposals() {
    // The form is shown directly instead of as a modal one, so no answer has to be queued. The
    // offsets are read before Cancel closes it, and no contact is created.
    auto* add = forms.FindAs<TAddControllerDlg>("TAddControllerDlg");
    add->SetInterface(ph);
    add->BeginShow(true);
    std::pair<int, int> offsets{add->InputOffset(), add->OutputOffset()};
    add->Click("BT_AC_Cancel");
    return offsets;
  }
  // Walks the list by its own indexes until a negative one ends it, and holds the lock for the
  // whole walk. The result keeps the order of the list.
  static std::vector<int32_t> LocalIds(TRessourceList& list) {
    std::vector<int32_t> ids;
    TRessourceListLock lock(list);
    for (int32_t i = list.First(); i >= 0; i = list.Next(i)) ids.push_back(list.At(i)->GetLocalID());
    return ids;
  }
  // Both ends are included: 1 and 16 give sixteen numbers. If from is greater than to, the result
  // is empty.
  static std::vector<int32_t> Range(int32_t from, int32_t to) {
    std::vector<int32_t> ids;
    for (int32_t i = from; i <= to; ++i) ids.push_back(i);
    return ids;
  }

  // The setup is declared first and the forms after it, so the forms are destroyed while the setup
  // still exists.
  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  TFormRegistry forms;
  CPhoenixInterface* ph = nullptr;
};

TEST_F(PhoenixDialog, FreshInterfaceProposesOffsetOneAndDavio16CreatesSixteenOfEach) {
  EXPECT_EQ(Proposals(), std::make_pair(1, 1));
  TPhoenixIfDlg& d = Open();
  // Entry 4 is "DAVIO 16", the component with sixteen inputs and sixteen outputs; the proposed
  // offset 1 is kept for both.
  ExpectComponent(4);
  d.Click("PI_BT_AddController");
  EXPECT_EQ(LocalIds(Segment().Inputs), Range(1, 16));
  EXPECT_EQ(LocalIds(Segment().Outputs), Range(1, 16));
  // No contact exists beforehand, so local and global IDs run alike from 1 to 16. That is why one
  // counter can check both.
  for (int32_t id = 1; id <= 16; ++id) {
    auto* input = static_cast<TInputContact*>(s.setup.InputContacts().FindByGlobalID(id));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetLocalID(), id);
    EXPECT_EQ(input->GetName(), "Input" + std::to_string(id));
    EXPECT_EQ(input->GetDescription(), "Input" + std::to_string(id));
    EXPECT_EQ(input->GetOperationType(), 0);
    EXPECT_TRUE(input->IsEnabled() && input->GetReactionRescann() && input->GetReactionSetup());
    auto* output = static_cast<TOutputContact*>(s.setup.OutputContacts().FindByGlobalID(id));
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetName(), "Output" + std::to_string(id));
    // A new output gets these blink times and this start state without anyone entering them.
    EXPECT_EQ(output->GetBlinkOnTime(), 1000);
    EXPECT_EQ(output->GetBlinkPeriod(), 2000);
    EXPECT_EQ(output->GetStartState(), 1);
    EXPECT_EQ(ph->SegmentOf(*output), 1);
  }
  const auto& inputs = d.Form().Get<TListViewState>("PI_LV_Inputs");
  ASSERT_EQ(inputs.Count(), 16);
  EXPECT_EQ(inputs.Item(0).Caption, "1");
  // The texts after the local ID are global ID, name, description, operation type and the two
  // reactions.
  EXPECT_EQ(inputs.Item(0).SubItems, (std::vector<std::string>{"1", "Input1", "Input1", "trigger", "X", "X"}));
  EXPECT_EQ(d.Form().Get<TListViewState>("PI_LV_Outputs").Count(), 16);
  // The first new input is focused and selected on the active page.
  EXPECT_TRUE(inputs.Item(0).Focused && inputs.Item(0).Selected);
  EXPECT_EQ(d.Form().ActiveControl, "PI_LV_Inputs");
}

TEST_F(PhoenixDialog, ProposalsFollowTheLastContactOfEachKind) {
  TPhoenixIfDlg& d = Open();
  ExpectComponent(1);
  d.Click("PI_BT_AddController");
  EXPECT_EQ(LocalIds(Segment().Inputs), Range(1, 16));
  // The sixteen inputs end at 16, so the next offset is 17. Entry 1 has no outputs, so their
  // proposal stays at 1.
  EXPECT_EQ(Proposals(), std::make_pair(17, 1));
  Input(Segment(), 32, 100);
  EXPECT_EQ(Proposals().first, 33);
  // The walk goes over all segments in order; the last one walked counts.
  Input(AddSegment(2), 33, 101);
  // Offsets go in blocks of sixteen that start at 1, 17, 33 and 49. The last contact walked is 33,
  // which lies in the block from 33 to 48, so the next block starts at 49.
  EXPECT_EQ(Proposals().first, 49);
  // A list that does not start at 1 gets 1 proposed. With 1 present the last ID decides: 48 ends
  // its block and gives 49, while 49 opens a new one and gives 65.
  EXPECT_EQ(TAddControllerDlg::ProposedOffset({2, 3}), 1);
  EXPECT_EQ(TAddControllerDlg::ProposedOffset({1, 48}), 49);
  EXPECT_EQ(TAddControllerDlg::ProposedOffset({1, 49}), 65);
  d.Click("PI_BT_Cancel");
}

TEST_F(PhoenixDialog, InputsInUseAreSkippedAndTheOutputsStillMade) {
  // The sixteen local IDs that the component would need are taken beforehand, so not one new input
  // may appear.
  for (int32_t id = 1; id <= 16; ++id) Input(Segment(), id, id);
  TPhoenixIfDlg& d = Open();
  ExpectComponent(4, 1, 1);
  d.Click("PI_BT_AddController");
  EXPECT_EQ(Segment().Inputs.Count(), 16);
  // Had an input been created after all, it would have taken global ID 17, the next one after the
  // sixteen.
  EXPECT_EQ(s.setup.InputContacts().FindByGlobalID(17), nullptr);
  EXPECT_EQ(LocalIds(Segment().Outputs), Range(1, 16));
}

TEST_F(PhoenixDialog, NewContactsTakeTheNextGlobalIdWhoseNameIsFree) {
  // Another interface holds the input named "Input3"; the global list ends at 2.
  auto* rk = s.Interface<CBrillaxIIIInterface>("Rk1", 2);
  s.Input(rk, 1, 1, "Gate");
  s.Input(rk, 2, 2, "Input3");
  TPhoenixIfDlg& d = Open();
  // A component with sixteen inputs is placed at local ID 5, which also shows that an offset need
  // not start a block.
  ExpectComponent(1, 5);
  d.Click("PI_BT_AddController");
  auto* first = Segment().Inputs.FindByLocalID(ph->GetUserID(), 5);
  ASSERT_NE(first, nullptr);
  // The next global ID would be 3, but its name "Input3" is taken, so the first contact gets 4 and
  // "Input4". The second goes on with 5.
  EXPECT_EQ(first->GetGlobalID(), 4);
  EXPECT_EQ(first->GetName(), "Input4");
  EXPECT_EQ(Segment().Inputs.FindByLocalID(ph->GetUserID(), 6)->GetGlobalID(), 5);
}

TEST_F(PhoenixDialog, TheTypeChoosesTheNumbersAndTheUsableOffsets) {
  auto* add = forms.FindAs<TAddControllerDlg>("TAddControllerDlg");
  ASSERT_NE(add, nullptr);
  add->SetInterface(ph);
  add->BeginShow(true);
  const TFormState& f = add->Form();
  EXPECT_EQ(f.Caption, "Add component");
  std::vector<std::string> texts;
  for (const TComboItem& item : f.Get<TComboBoxState>("CB_AC_ControllerType").Items) texts.push_back(item.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"DAVI 32", "DAVI 16", "DAVO 32", "DAVO 16", "DAVIO 16"}));
  struct Case {
    int type;
    const char* inputs;
    const char* outputs;
    bool inputOffset;
    bool outputOffset;
  };
  // Each row pairs a type with its numbers of inputs and outputs. An offset can be edited only if
  // the component has contacts of that kind.
  for (const Case& c : {Case{0, "32", "0", true, false}, Case{1, "16", "0", true, false},
                        Case{2, "0", "32", false, true}, Case{3, "0", "16", false, true},
                        Case{4, "16", "16", true, true}}) {
    SCOPED_TRACE(c.type);
    add->ChooseItem("CB_AC_ControllerType", c.type);
    EXPECT_EQ(f.Get<TEditState>("AC_E_NumberOfInputs").Text, c.inputs);
    EXPECT_EQ(f.Get<TEditState>("AC_E_NumberOfOutputs").Text, c.outputs);
    EXPECT_EQ(f.Get<TSpinEditState>("AC_SE_InputOffset").Enabled, c.inputOffset);
    EXPECT_EQ(f.Get<TSpinEditState>("AC_SE_OutputOffset").Enabled, c.outputOffset);
  }
  // One click on the spin button moves the offset by sixteen contacts.
  EXPECT_EQ(f.Get<TSpinEditState>("AC_SE_InputOffset").Increment, 16);
  EXPECT_EQ(f.Get<TSpinEditState>("AC_SE_OutputOffset").MaxValue, 2000000000);
  add->Click("BT_AC_Cancel");
  EXPECT_FALSE(add->IsShowing());
}

TEST_F(PhoenixDialog, SabotageMonitoringChosenInTheDataDialogShowsAndStaysTrigger) {
  TInputContact* contact = Input(Segment(), 1, 1);
  TPhoenixIfDlg& d = Open();
  dialogs.ExpectModal("TPhoenixInputDataDlg", [](TFormPresenter& form) {
    // Entry 3 is the sabotage monitoring. OK is accepted, yet the contact keeps type 0 and its row
    // still reads "trigger".
    form.ChooseItem("PID_CB_OperationType", 3);
    form.Click("PID_BT_Ok");
  });
  d.Click("PI_BT_Edit");
  EXPECT_EQ(contact->GetOperationType(), 0);
  EXPECT_EQ(d.Form().Get<TListViewState>("PI_LV_Inputs").Item(0).SubItems[3], "trigger");
  d.Click("PI_BT_Cancel");
}

TEST_F(PhoenixDialog, ContactsOfEverySegmentAreListedAndLoadedSabotageReadsAsTrigger) {
  // The contact is created with type 3, as a loaded setup may hold it.
  Input(Segment(), 1, 1, 3);
  CPhoenixSegment& second = AddSegment(2);
  // Local ID 1 is used in both segments, so it identifies a contact only within its segment; the
  // global IDs differ.
  Input(second, 1, 7, 2);
  Output(second, 4, 9);
  TPhoenixIfDlg& d = Open();
  const TFormState& f = d.Form();
  EXPECT_EQ(f.Caption, "Phoenix interface settings");
  EXPECT_EQ(f.Get<TEditState>("PI_E_ClientName").Text, "Io1");
  EXPECT_EQ(f.Get<TEditState>("PI_E_Name").Text, "Ph1");
  const auto& inputs = f.Get<TListViewState>("PI_LV_Inputs");
  ASSERT_EQ(inputs.Count(), 2);
  EXPECT_EQ(inputs.Item(0).SubItems[3], "trigger");
  EXPECT_EQ(inputs.Item(1).SubItems, (std::vector<std::string>{"7", "In7", "", "normaly open", "X", "X"}));
  // The row points to the contact itself. Its type is 0 now, so opening the dialog has changed the
  // object and not only the text.
  EXPECT_EQ(static_cast<TInputContact*>(inputs.Item(0).Data)->GetOperationType(), 0);
  EXPECT_EQ(f.Get<TListViewState>("PI_LV_Outputs").Item(0).Caption, "4");
  d.Click("PI_BT_Cancel");
}

TEST_F(PhoenixDialog, OkWritesTheOwnFieldsAndKeepsTheHiddenBoard) {
  ph->PortNr = 3;
  // The mark is cleared first, so that it can be set again only by the OK of this test.
  ph->SetModified(false);
  TPhoenixIfDlg& d = Open();
  const TFormState& f = d.Form();
  EXPECT_FALSE(f.Get<TComboBoxState>("PI_CB_ControllerBoard").Visible);
  EXPECT_FALSE(f.Get<TLabelState>("Label_ControllerBoard").Visible);
  // The box is hidden but still filled: board 3 is entry 2. OK writes the board back from it, so
  // an unfilled box would lose the number.
  EXPECT_EQ(f.Get<TComboBoxState>("PI_CB_ControllerBoard").ItemIndex, 2);
  d.Form().Get<TEditState>("PI_E_Description").Text = "Bus";
  d.Click("PI_CB_Enabled");
  int key = VirtualKey::Return;
  int character = KeyChar::Return;
  // Return in the description field closes the dialog in the same way as OK, as the modal result
  // shows.
  d.Key("PI_E_Description", key, character);
  EXPECT_FALSE(d.IsShowing());
  EXPECT_EQ(d.ModalResult(), ModalResult::Ok);
  EXPECT_EQ(ph->PortNr, 3);
  EXPECT_EQ(ph->GetDescription(), "Bus");
  EXPECT_FALSE(ph->IsEnabled());
  EXPECT_TRUE(ph->IsModified());
  // A board outside 1 to 4 reads as the first one.
  ph->PortNr = 9;
  // The registry hands out the same form again, so d and f still refer to the form being shown.
  Open();
  EXPECT_EQ(f.Get<TComboBoxState>("PI_CB_ControllerBoard").ItemIndex, 0);
  d.Click("PI_BT_Ok");
  // The substituted entry is written back by OK, so board 9 becomes 1 although nobody touched the
  // hidden box.
  EXPECT_EQ(ph->PortNr, 1);
}

TEST_F(PhoenixDialog, InputsGoWithoutCheckOutputsAfterTheirProfileCheck) {
  Input(Segment(), 1, 1);
  TOutputContact* kept = Output(Segment(), 1, 1);
  TOutputContact* gone = Output(Segment(), 2, 2);
  auto* profile = new CRightProfile(&s.setup.ServerInterface(), 1, "RP", "", true);
  ASSERT_TRUE(s.setup.RightProfiles().Add(profile));
  // Both outputs are entered in a right profile, so both removals lead to the second question.
  profile->OutputContacts().AddEntry(new COutputContactEntry(kept, true));
  profile->OutputContacts().AddEntry(new COutputContactEntry(gone, true));
  TPhoenixIfDlg& d = Open();
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove digital input: In1 (1)?", ModalResult::Yes);
  d.Click("PI_BT_Remove");
  EXPECT_EQ(Segment().Inputs.Count(), 0);
  EXPECT_EQ(s.setup.InputContacts().Count(), 0);

  // Setting the page in the form state does not tell the dialog about it, so Change is called to
  // report the switch.
  d.Form().Get<TPageControlState>(P::kPages).ActivePage = P::Outputs;
  d.Change(P::kPages);
  // The second row joins the first in the selection, so one click on Remove asks about both
  // outputs.
  d.SelectItem("PI_LV_Outputs", 1);
  const char* inProfile = "The selected output contact is used in a right profile. Are you sure you want to continue?";
  // The answers are used up in this order: Out1 is confirmed but kept at the profile question,
  // then Out2 is confirmed twice and goes. A No for one contact does not stop the next.
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove digital output: Out1 (1)?", ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet", inProfile, ModalResult::No);
  dialogs.ExpectMessage("Confirm", "Are you sure you want to remove digital output: Out2 (2)?", ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet", inProfile, ModalResult::Yes);
  d.Click("PO_BT_Remove");
  EXPECT_EQ(LocalIds(Segment().Outputs), (std::vector<int32_t>{1}));
  EXPECT_EQ(s.setup.OutputContacts().FindByGlobalID(2), nullptr);
  // The entry of the removed output has left the profile too; the entry of the kept one remains.
  EXPECT_EQ(profile->OutputContacts().Count(), 1);
  EXPECT_EQ(d.Form().Get<TListViewState>("PI_LV_Outputs").Count(), 1);
  d.Click("PI_BT_Cancel");
}

TEST_F(PhoenixDialog, ListEventsAndPopupsActOnTheirOwnList) {
  Input(Segment(), 1, 1);
  Output(Segment(), 1, 1);
  TPhoenixIfDlg& d = Open();
  const TFormState& f = d.Form();
  // The input page is shown, so its buttons work while the Remove button of the output page is
  // disabled.
  EXPECT_TRUE(f.Get<TButtonState>("PI_BT_Remove").Enabled);
  EXPECT_FALSE(f.Get<TButtonState>("PO_BT_Remove").Enabled);
  EXPECT_TRUE(f.Get<TButtonState>("PI_BT_AddController").Enabled);
  // The outputs' popup deactivates the outputs, whatever page is shown.
  d.ContextPopup("PI_LV_Outputs", 3, 3);
  EXPECT_TRUE(f.Get<TMenuItemState>("Deactivate2").Enabled);
  d.Click("Deactivate2");
  EXPECT_FALSE(s.setup.OutputContacts().FindByGlobalID(1)->IsEnabled());
  // The input has the same global ID 1 as the output, so this check would catch a popup acting on
  // the wrong list.
  EXPECT_TRUE(s.setup.InputContacts().FindByGlobalID(1)->IsEnabled());
  EXPECT_EQ(f.Get<TMenuItemState>("Deactivate1").Caption, "&Deactivate");
  // Insert in a list adds a component; a double click on a selection edits.
  dialogs.ExpectModal("TAddControllerDlg", ModalResult::Cancel);
  int key = VirtualKey::Insert;
  int character = 0;
  d.Key("PI_LV_Inputs", key, character);
  dialogs.ExpectModal("TPhoenixInputDataDlg", ModalResult::Cancel);
  // The row is the selected one, so the double click opens the data form. After Cancel the focus
  // is back in the list.
  d.DoubleClick("PI_LV_Inputs", 0);
  EXPECT_EQ(f.ActiveControl, "PI_LV_Inputs");
  d.Click("PI_BT_Cancel");
}

TEST_F(PhoenixDialog, AnInterfaceWithoutSegmentsGetsSegmentOneForANewComponent) {
  // An interface built with its constructor has no segment, unlike the fixture's own one, which is
  // made by CreateNewIOInterface.
  auto* bare = new CPhoenixInterface(s.client, s.setup.Users().NextFreeID(), "Ph2", "", "");
  ASSERT_TRUE(AddInterface(s.client->Interfaces(), bare));
  // The helpers work on ph, so pointing it to the new interface makes Open and Segment use that
  // one.
  ph = bare;
  TPhoenixIfDlg& d = Open();
  ExpectComponent(3);
  d.Click("PI_BT_AddController");
  // This must hold before Segment is called below, which needs a first segment to return.
  ASSERT_EQ(ph->Segments().Count(), 1);
  EXPECT_EQ(Segment().GetSegmentNr(), 1);
  EXPECT_EQ(Segment().Outputs.Count(), 16);
  d.Click("PI_BT_Cancel");
}

TEST_F(PhoenixDialog, TheIOClientDialogOpensIt) {
  auto* io = forms.FindAs<TTaviIOClientConfigDlg>(kIOClientDialogName);
  ASSERT_NE(io, nullptr);
  io->BeginShow(true);
  // Two modal forms are nested here. The answer for the inner one is queued inside the outer
  // handler, just before the click that opens it.
  dialogs.ExpectModal("TPhoenixIfDlg", [this](TFormPresenter& form) {
    ExpectComponent(0);
    form.Click("PI_BT_AddController");
    form.Click("PI_BT_Ok");
  });
  // The whole exchange runs within this click. Entry 0 is "DAVI 32", so 32 inputs must exist
  // afterwards, in the segment and in the client dialog's own list.
  io->Click("TC_BT_Edit");
  EXPECT_EQ(Segment().Inputs.Count(), 32);
  EXPECT_EQ(io->Form().Get<TListViewState>("TC_LV_InputContactList").Count(), 32);
  io->Click("TC_BT_Cancel");
}

}  // namespace
}  // namespace device_test
