// The TaviTel interface dialog over an interface of a client built here: key
// blocks and their proposals, the backups Cancel restores, the mapping copies
// OK hands over, the PTZ question of a multi edit, the protocol presets, the
// priority and the right profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "dialogs/common/form_registry.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/io_client_dialog.h"
#include "setup/devices/tavitel_interface_dialog.h"
#include "setup/toolkit/combo_helpers.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/message_dialogs.h"
#include "setupmodel/resource.h"
#include "setupmodel/resource_link.h"
#include "setupmodel/right_profile.h"

namespace {

using device_test::TDeviceSetup;

// Tests one dialog that edits an interface's keys and illuminators in place but its video mappings
// as copies, and so has to undo or hand over each sort differently on Cancel and OK. The fixture
// builds an interface in its own setup, opens the registry's dialog on it and drives it through
// actions, list selections and scripted answers. Inner dialogs and messages must be queued before
// the action that raises them, as they run inside that call. After closing, the tests compare the
// interface's lists with the setup's, often by object identity, and several open the same dialog
// again, which relies on Cancel having restored the starting state.
constexpr const char* kProtocol = "TT_CB_ProtocolType";

// Holds the setup, the scripted services and one dialog bound to the interface "Tel". SetUp does
// not show the dialog, so a test can first add keys, lamps and links and then call Open to load
// them.
class TaviTelInterfaceDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    rk = s.MappableVideo();
    // Port 4 is what the port conflict test relies on when it adds a second active interface
    // there.
    tel = s.Interface<CTaviTelInterface>("Tel", 4);
    CurrentSetupReference() = &s.setup;
    // The setup reference is set before the forms are registered and created, and the interface is
    // bound last, once the dialog is found.
    RegisterDeviceForms(forms);
    forms.CreateAll();
    dialog = forms.FindAs<TTaviTelIfDlg>("TTaviTelIfDlg");
    ASSERT_NE(dialog, nullptr);
    dialog->SetInterface(tel);
  }
  void TearDown() override {
    // A test may end with the dialog still showing. It is closed while the setup reference is
    // still set, since Cancel puts keys and illuminators back into the setup's lists. The null
    // check covers a SetUp that stopped at its assertion.
    if (dialog && dialog->IsShowing()) dialog->Close(ModalResult::Cancel);
    CurrentSetupReference() = nullptr;
    EXPECT_EQ(dialogs.Problems(), "");
  }
  // A failed assertion here leaves only this helper; the test body goes on after it.
  void Open() {
    dialog->BeginShow(true);
    ASSERT_TRUE(dialog->IsShowing());
  }
  TListViewState& List(const char* name) { return dialog->Form().Get<TListViewState>(name); }
  // The key block dialog confirmed; proposed: the local id it offered.
  // startGlobal: the global id typed over the proposal (0: none).
  void AddKeyBlock(int* proposed = nullptr, int* proposedGlobal = nullptr, int startGlobal = 0) {
    // The handler runs inside the Execute below, so the caller's variables are filled when
    // AddKeyBlock returns. The pointers are captured by value and may be null when the caller does
    // not want the proposal.
    dialogs.ExpectModal("TAddMDaskDlg", [proposed, proposedGlobal, startGlobal](TFormPresenter& add) {
      auto& global = add.Form().Get<TSpinEditState>("SE_GlobalID");
      if (proposed) *proposed = add.Form().Get<TSpinEditState>("SE_LocalID").Value;
      // Read before SetValue replaces it, so the caller gets the dialog's proposal and not the
      // typed id.
      if (proposedGlobal) *proposedGlobal = global.Value;
      if (startGlobal) global.SetValue(startGlobal);
      add.Click("BT_Ok");
    });
    dialog->Execute("Action_IC_Add");
  }
  // Accepts the ids the dialog proposes and sets only the count. Inputs and outputs have their own
  // dialog, control names and action, all chosen by the one flag.
  void AddMappings(bool inputs, int count = 1) {
    dialogs.ExpectModal(inputs ? "TAddVILDlg" : "TAddVOLDlg", [count, inputs](TFormPresenter& add) {
      add.Form().Get<TSpinEditState>(inputs ? "NI_SE_Count" : "NO_SE_Count").SetValue(count);
      add.Click(inputs ? "NI_BT_Ok" : "NO_BT_Ok");
    });
    dialog->Execute(inputs ? "Action_VI_Add" : "Action_VO_Add");
  }
  TVideoInputLink* Link(CTaviTelInterface* iface, int32_t local, int32_t global, bool ptz) {
    auto* link = new TVideoInputLink(iface, local, global, true, ptz);
    EXPECT_TRUE(iface->VideoInputLinks.AddLink(link));
    // Attaches the link to the video input with its global id. The tests that count links or ask
    // for the holder of a PTZ head need this step.
    link->ResolveReferences();
    return link;
  }
  // Adding to the interface's list is enough: the key then also shows up in the setup's input
  // contacts, where the tests look for its id and name.
  TInputContact* Key(int32_t local, int32_t global, const std::string& name) {
    auto* contact = new TInputContact(tel, local, global, name, "", true, true, true, 0);
    EXPECT_TRUE(tel->Contacts.Add(contact));
    return contact;
  }
  TIlluminator* Lamp(int32_t local, int32_t global, const std::string& name) {
    auto* lamp = new TIlluminator(tel, local, global, name, "", true, false);
    EXPECT_TRUE(tel->Illuminators.Add(lamp));
    return lamp;
  }
  // The row alone selected, as a click does.
  void SelectOnly(const char* list, int row) {
    // SelectItem adds a row to the selection, as the PTZ test uses it to select two, so the list
    // is first reduced to the wanted row.
    List(list).SelectOnly(&List(list).Item(row));
    dialog->SelectItem(list, row);
  }
  // The row of the list removed through the action, confirmed.
  void RemoveRow(const char* list, const char* action, int row) {
    auto& view = List(list);
    SelectOnly(list, row);
    // The question names the row's local id, so the text is built from the caption before the
    // action takes the row away.
    dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove Local ID " + view.Item(row).Caption + "?",
                          ModalResult::Yes);
    dialog->Execute(action);
  }
  // "global id name" of every resource of the list, sorted.
  static std::vector<std::string> IdsAndNames(TRessourceList& list) {
    std::vector<std::string> texts;
    // The lock is held for the whole walk, and a negative index ends it. An empty list gives an
    // empty result.
    TRessourceListLock lock(list);
    for (int32_t i = list.First(); i >= 0; i = list.Next(i))
      texts.push_back(std::to_string(list.At(i)->GetGlobalID()) + " " + list.At(i)->GetName());
    // Sorting makes the comparison independent of list order. The texts are sorted as text, which
    // matches the order of the ids only while they have equally many digits, as 50 to 62 do here.
    std::sort(texts.begin(), texts.end());
    return texts;
  }
  std::vector<std::string> Column(const char* list, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < List(list).Count(); ++i) {
      const TListItem& item = List(list).Item(i);
      // Column 0 is the caption and column n is sub item n - 1, so column 2 of the key list reads
      // SubItems[1], the name. A missing sub item throws instead of being read past the end.
      texts.push_back(column == 0 ? item.Caption : item.SubItems.at(static_cast<size_t>(column - 1)));
    }
    return texts;
  }
  // Like IdsAndNames without the ids, for tests where a name alone tells the resources apart.
  static std::vector<std::string> Names(TRessourceList& list) {
    std::vector<std::string> names;
    TRessourceListLock lock(list);
    for (int32_t i = list.First(); i >= 0; i = list.Next(i)) names.push_back(list.At(i)->GetName());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared before the forms so that it outlives them: a dialog still refers to the setup's
  // interface when the registry destroys it.
  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  TFormRegistry forms;
  CBrillaxIIIInterface* rk = nullptr;
  CTaviTelInterface* tel = nullptr;
  // Belongs to the registry; it stays null when SetUp does not find the form.
  TTaviTelIfDlg* dialog = nullptr;
};

// The protocol decides how many keys a block has, and each key takes the next free global id. Both
// cases end with Cancel and an empty contact list, so the second starts from the same state as the
// first.
TEST_F(TaviTelInterfaceDialog, KeyBlocksFollowTheProtocolAndTakeOnlyFreeGlobalIds) {
  // Global input contact 2 belongs to another interface.
  s.Input(rk, 1, 2, "Door");
  struct TCase {
    int protocol;
    int startGlobal;
    std::vector<std::string> names;
    std::vector<std::string> locals;
    std::vector<std::string> globals;
  };
  // Traced for protocol 1: ten keys count local ids down from 999 to 990, while the global ids
  // start at the typed 1, skip 2, which Door holds, and end at 11. Protocol 0 makes four keys and
  // keeps the proposed start, giving 3 to 6.
  const TCase cases[] = {
      {1, 1,
       {"Tel F1", "Tel F2", "Tel F3", "Tel F4", "Tel F5", "Tel F6", "Tel A1", "Tel A2", "Tel A3", "Tel A4"},
       {"999", "998", "997", "996", "995", "994", "993", "992", "991", "990"},
       {"1", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
      {0, 0, {"Tel F1", "Tel F2", "Tel F3", "Tel F4"}, {"999", "998", "997", "996"}, {"3", "4", "5", "6"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.protocol);
    Open();
    dialog->ChooseItem(kProtocol, c.protocol);
    int proposed = 0, proposedGlobal = 0;
    AddKeyBlock(&proposed, &proposedGlobal, c.startGlobal);
    EXPECT_EQ(proposed, 999);
    // The proposal lies above the taken 2 although 1 is free, as the first case shows by typing 1
    // and getting it.
    EXPECT_EQ(proposedGlobal, 3);
    EXPECT_EQ(Column("TT_LV_InputContact", 2), c.names);
    EXPECT_EQ(Column("TT_LV_InputContact", 0), c.locals);
    EXPECT_EQ(Column("TT_LV_InputContact", 1), c.globals);
    dialog->Click("BT_Cancel");
    EXPECT_FALSE(dialog->IsShowing());
    EXPECT_EQ(tel->Contacts.Count(), 0);
  }
}

// The first block takes 999 to 996, so the second is proposed at 995. Both are stored with OK and
// then count toward the ids that are in use when the dialog opens again.
TEST_F(TaviTelInterfaceDialog, TheNextBlockIsProposedBelowTheLastAndAddStopsWhenNoneIsFree) {
  Open();
  int proposed = 0;
  AddKeyBlock(&proposed);
  EXPECT_EQ(proposed, 999);
  AddKeyBlock(&proposed);
  EXPECT_EQ(proposed, 995);
  // "Tel F1" to "Tel F4" already exist, so the second block gets the prefix "Tel.1" to keep its
  // names unique.
  EXPECT_EQ(Column("TT_LV_InputContact", 2).back(), "Tel.1 F4");
  dialog->Click("BT_Ok");
  EXPECT_FALSE(dialog->IsShowing());
  EXPECT_EQ(tel->Contacts.Count(), 8);
  // The eight keys are in the interface's own list and in the setup's list, with no step after OK.
  EXPECT_EQ(s.setup.InputContacts().Count(), 8);

  // Every local id taken: Add is disabled.
  for (int32_t local = 991; local >= 4; --local) Key(local, 100000 + local, "K" + std::to_string(local));
  Open();
  EXPECT_FALSE(dialog->Form().Get<TButtonState>("TT_BT_IC_Add").Enabled);
  // Only adding is blocked by the full range; the existing keys can still be edited.
  EXPECT_TRUE(dialog->Form().Get<TButtonState>("TT_BT_IC_Edit").Enabled);
}

TEST_F(TaviTelInterfaceDialog, PtzActionsWaitForASecondMapping) {
  Open();
  // These references are to the live action states, so the later expectations see each change
  // without fetching them again.
  auto& ptzYes = dialog->Form().Get<TActionState>("Action_VI_PTZyes");
  auto& ptzNo = dialog->Form().Get<TActionState>("Action_VI_PTZno");
  AddMappings(true);
  ASSERT_EQ(List("TT_LV_VideoInput").Count(), 1);
  // A new mapping comes selected, so the actions for a selected row work at once. The two PTZ
  // actions stay off all the same.
  EXPECT_EQ(List("TT_LV_VideoInput").SelCount(), 1);
  EXPECT_FALSE(ptzYes.Enabled);
  EXPECT_FALSE(ptzNo.Enabled);
  EXPECT_TRUE(dialog->Form().Get<TActionState>("Action_VI_Active").Enabled);
  AddMappings(true);
  EXPECT_TRUE(ptzYes.Enabled);
  EXPECT_TRUE(ptzNo.Enabled);
  // The proposals followed the table: the second mapping is local 2 on global 2.
  EXPECT_EQ(Column("TT_LV_VideoInput", 0), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column("TT_LV_VideoInput", 2), (std::vector<std::string>{"Cam1", "Cam2"}));
}

// Rename, removal and new entries are undone differently: Cancel brings removed resources back as
// the same objects and drops new ones, but a change made through an inner dialog stays, because it
// went into the resource itself.
TEST_F(TaviTelInterfaceDialog, CancelRestoresKeysAndIlluminatorsButKeepsTheirChanges) {
  TInputContact* kept = Key(999, 50, "Tel F1");
  TInputContact* removed = Key(998, 51, "Tel F2");
  auto* lamp = new TIlluminator(tel, 1, 60, "Lamp", "", true, false);
  ASSERT_TRUE(tel->Illuminators.Add(lamp));
  Open();
  auto& keys = List("TT_LV_InputContact");
  ASSERT_EQ(keys.Count(), 2);
  // Rename the first key through the key dialog.
  keys.SelectOnly(&keys.Item(0));
  dialogs.ExpectModal("TTaviTelMDaskDlg", [](TFormPresenter& key) {
    key.Form().Get<TEditState>("TT_E_Name").Text = "Door key";
    key.Click("TT_BT_Ok");
  });
  dialog->Execute("Action_IC_Edit");
  // Remove the second.
  dialog->SelectItem("TT_LV_InputContact", 1);
  // SelectItem added row 1 while row 0 was still selected. Row 0 is taken out so that Remove asks
  // about local id 998 alone.
  keys.Item(0).Selected = false;
  dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove Local ID 998?", ModalResult::Yes);
  dialog->Execute("Action_IC_Remove");
  ASSERT_EQ(keys.Count(), 1);
  // The removed key leaves the setup's list at once, though the dialog still keeps it for Cancel.
  EXPECT_EQ(s.setup.InputContacts().FindByName("Tel F2"), nullptr);
  // A new block down from 998 (997 is skipped: its name "Tel F2" is the
  // removed key's, which Cancel brings back) and a new illuminator; the lamp goes.
  AddKeyBlock();
  // Traced: "Tel F1" is free again for 998, because the first key is now called "Door key"; 997 is
  // skipped, and "Tel F3" and "Tel F4" take 996 and 995.
  EXPECT_EQ(Column("TT_LV_InputContact", 0), (std::vector<std::string>{"999", "998", "996", "995"}));
  dialogs.ExpectModal("TNewIlluminatorDlg", [](TFormPresenter& add) {
    add.Form().Get<TEditState>("Name1").Text = "Spot";
    add.Click("NIL_BT_Ok");
  });
  dialog->Execute("Action_IL_Add");
  // The global id is appended to the typed name: Lamp holds 60, so the new one gets 61 and becomes
  // "Spot61".
  EXPECT_EQ(Column("TT_LV_Illuminator", 2), (std::vector<std::string>{"Lamp", "Spot61"}));
  auto& lamps = List("TT_LV_Illuminator");
  lamps.SelectOnly(&lamps.Item(0));
  dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove Local ID 1?", ModalResult::Yes);
  dialog->Execute("Action_IL_Remove");
  EXPECT_EQ(s.setup.Illuminators().Count(), 1);
  // The renamed key and the three keys of the new block; the removed key is not counted.
  EXPECT_EQ(s.setup.InputContacts().Count(), 4);

  dialog->Click("BT_Cancel");
  EXPECT_FALSE(dialog->IsShowing());
  // "Door key" shows that the rename survived Cancel, and "Tel F2" that the removal did not.
  EXPECT_EQ(Names(tel->Contacts), (std::vector<std::string>{"Door key", "Tel F2"}));
  EXPECT_EQ(Names(s.setup.InputContacts()), (std::vector<std::string>{"Door key", "Tel F2"}));
  // Compares pointers, not values: the keys have to be the very objects from before, so that what
  // refers to them elsewhere stays valid.
  EXPECT_EQ(tel->Contacts.FindByLocalID(tel->GetUserID(), 999), kept);
  EXPECT_EQ(tel->Contacts.FindByLocalID(tel->GetUserID(), 998), removed);
  EXPECT_EQ(Names(tel->Illuminators), (std::vector<std::string>{"Lamp"}));
  EXPECT_EQ(s.setup.Illuminators().FindByGlobalID(60), lamp);
  // The items hold no objects any more.
  for (int i = 0; i < keys.Count(); ++i) EXPECT_EQ(keys.Item(i).Data, nullptr);

  // The same steps with OK keep the new state.
  Open();
  ASSERT_EQ(keys.Count(), 2);
  // 997 down to 994: "Tel F2" is taken again, so that key is skipped.
  AddKeyBlock();
  EXPECT_EQ(Column("TT_LV_InputContact", 2), (std::vector<std::string>{"Door key", "Tel F2", "Tel F1", "Tel F3", "Tel F4"}));
  dialog->Click("BT_Ok");
  // The two keys from before plus the three of the block that found a free name.
  EXPECT_EQ(tel->Contacts.Count(), 5);
}

// Cancel brings removed keys and illuminators back, so until then an edited
// one cannot take the global id or name of one removed before.
TEST_F(TaviTelInterfaceDialog, AnEditCannotTakeTheIdOrNameOfOneRemovedBeforeSoCancelBringsItBack) {
  Key(999, 50, "Tel F1");
  TInputContact* removedKey = Key(998, 51, "Tel F2");
  Lamp(1, 60, "Lamp");
  TIlluminator* removedLamp = Lamp(2, 61, "Lamp2");
  // Each case removes the second entry and then tries to give the first one the removed one's id
  // or name. The flag picks the key list or the illuminator list, whose dialogs use different
  // control names.
  const struct {
    bool keys;
    const char* field;
    const char* value;
    const char* message;
  } cases[] = {
      {true, "TT_SE_GlobalID", "51", "Unable to assigned double ID's"},
      {true, "TT_E_Name", "Tel F2", "Unable to assigned double names"},
      {true, "TT_E_Name", "tel f2", "Unable to assigned double names"},  // names compare without case
      {false, "IL_E_Name", "Lamp2", "Unable to assigned double names"},
      {false, "IL_SE_GlobalID", "61", "Unable to assigned double ID's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.value);
    Open();
    const char* list = c.keys ? "TT_LV_InputContact" : "TT_LV_Illuminator";
    RemoveRow(list, c.keys ? "Action_IC_Remove" : "Action_IL_Remove", 1);
    ASSERT_EQ(List(list).Count(), 1);
    SelectOnly(list, 0);
    bool refused = false;
    int stepped = 0;
    // Runs inside the Edit action below and only collects its findings. They are checked
    // afterwards, so a handler that never ran fails too, as refused starts out false.
    dialogs.ExpectModal(c.keys ? "TTaviTelMDaskDlg" : "TTaviTelILDlg", [&](TFormPresenter& edit) {
      const std::string prefix = c.keys ? "TT_" : "IL_";
      // The spin buttons step over the removed one's id as well.
      edit.SpinButton(prefix + "SE_GlobalID", true);
      // From 50 the step up passes the removed 51 and stops at 52; for the illuminators it goes
      // from 60 past 61 to 62.
      stepped = edit.Form().Get<TSpinEditState>(prefix + "SE_GlobalID").Value;
      // Puts the entry's own id back after the spin test, so that each case changes a single field
      // and the expected message can only come from that one.
      edit.Form().Get<TSpinEditState>(prefix + "SE_GlobalID").SetValue(c.keys ? 50 : 60);
      // The field under test is a spin edit for an id and a plain edit for a name. Find tells them
      // apart by returning null, and either one is emptied first so that only the typed value
      // remains.
      if (auto* spin = edit.Form().Find<TSpinEditState>(c.field)) {
        spin->UserText("");
      } else {
        edit.Form().Get<TEditState>(c.field).Text.clear();
      }
      edit.Type(c.field, c.value);
      // Queued from within the handler, right before the OK that raises it, because the message
      // belongs to the inner dialog.
      dialogs.ExpectMessage("TaviSet", c.message, ModalResult::Ok);
      edit.Click(prefix + "BT_Ok");
      // Noted before Cancel closes the dialog. An accepted edit would have closed it already, and
      // then there is nothing to cancel.
      refused = edit.IsShowing();
      if (refused) edit.Click(c.keys ? "TT_BT_Cancel" : "PID_BT_Cancel");
    });
    dialog->Execute(c.keys ? "Action_IC_Edit" : "Action_IL_Edit");
    EXPECT_TRUE(refused);
    EXPECT_EQ(stepped, c.keys ? 52 : 62);
    dialog->Click("BT_Cancel");
    EXPECT_FALSE(dialog->IsShowing());
    // All four lists must be back to their starting content, which also gives the next case the
    // same two keys and two illuminators.
    EXPECT_EQ(IdsAndNames(tel->Contacts), (std::vector<std::string>{"50 Tel F1", "51 Tel F2"}));
    EXPECT_EQ(IdsAndNames(s.setup.InputContacts()), (std::vector<std::string>{"50 Tel F1", "51 Tel F2"}));
    EXPECT_EQ(IdsAndNames(tel->Illuminators), (std::vector<std::string>{"60 Lamp", "61 Lamp2"}));
    EXPECT_EQ(IdsAndNames(s.setup.Illuminators()), (std::vector<std::string>{"60 Lamp", "61 Lamp2"}));
    // Looked up by id and compared by pointer: the removed key itself is back, not a new one with
    // its values.
    EXPECT_EQ(s.setup.InputContacts().FindByGlobalID(51), removedKey);
    EXPECT_EQ(s.setup.Illuminators().FindByGlobalID(61), removedLamp);
  }
  // Once the removal is confirmed with OK, the id and the name are free again.
  Open();
  // With OK the removal is final, so nothing will need id 51 or the name "Tel F2" again, and the
  // key left over may take both.
  RemoveRow("TT_LV_InputContact", "Action_IC_Remove", 1);
  dialog->Click("BT_Ok");
  Open();
  dialogs.ExpectModal("TTaviTelMDaskDlg", [](TFormPresenter& edit) {
    edit.Form().Get<TSpinEditState>("TT_SE_GlobalID").SetValue(51);
    edit.Form().Get<TEditState>("TT_E_Name").Text = "Tel F2";
    edit.Click("TT_BT_Ok");
  });
  dialog->Execute("Action_IC_Edit");
  dialog->Click("BT_Ok");
  EXPECT_EQ(IdsAndNames(s.setup.InputContacts()), (std::vector<std::string>{"51 Tel F2"}));
}

// New keys and illuminators leave the global ids and names of removed ones
// alone too: Cancel brings those back, OK keeps the new ones as they were made.
TEST_F(TaviTelInterfaceDialog, AddingAfterARemovalSkipsTheRemovedIdsAndNames) {
  Key(999, 50, "Tel F1");
  Key(998, 51, "Tel F2");
  Lamp(1, 60, "Lamp60");
  Lamp(2, 61, "Lamp61");
  // Cancel has to be the first round: it restores the two keys and two lamps that the OK round
  // starts from, while OK changes them for good.
  for (const char* close : {"BT_Cancel", "BT_Ok"}) {
    SCOPED_TRACE(close);
    Open();
    RemoveRow("TT_LV_InputContact", "Action_IC_Remove", 1);
    int proposedGlobal = 0;
    // A block from 999 again, typed to start at the removed key's id: 998
    // would be the removed key's name.
    dialogs.ExpectModal("TAddMDaskDlg", [&proposedGlobal](TFormPresenter& add) {
      // With 998 removed the proposal lies below 999. One step up makes the block start at a local
      // id that is still in use, so that case is covered as well.
      add.SpinButton("SE_LocalID", true);
      proposedGlobal = add.Form().Get<TSpinEditState>("SE_GlobalID").Value;
      add.Form().Get<TSpinEditState>("SE_GlobalID").SetValue(51);
      add.Click("BT_Ok");
    });
    dialog->Execute("Action_IC_Add");
    // The removed key's 51 still counts as taken, so the proposal is 52 and not 51.
    EXPECT_EQ(proposedGlobal, 52);
    // Traced from 999: that id is still held by "Tel F1", 998 would get the removed name "Tel F2",
    // so only 997 and 996 become new keys, F3 and F4.
    EXPECT_EQ(Column("TT_LV_InputContact", 0), (std::vector<std::string>{"999", "997", "996"}));
    // The typed 51 is passed over as well, so the two new keys get 52 and 53.
    EXPECT_EQ(Column("TT_LV_InputContact", 1), (std::vector<std::string>{"50", "52", "53"}));
    EXPECT_EQ(Column("TT_LV_InputContact", 2), (std::vector<std::string>{"Tel F1", "Tel F3", "Tel F4"}));

    RemoveRow("TT_LV_Illuminator", "Action_IL_Remove", 1);
    dialogs.ExpectModal("TNewIlluminatorDlg", [&proposedGlobal](TFormPresenter& add) {
      proposedGlobal = add.Form().Get<TSpinEditState>("PGlobalID").Value;
      // Types the removed illuminator's id over the proposal. It is not taken: the new one still
      // gets 62, and its name follows the id as "Lamp62".
      add.Form().Get<TSpinEditState>("PGlobalID").SetValue(61);
      add.Form().Get<TEditState>("Name1").Text = "Lamp";
      add.Click("NIL_BT_Ok");
    });
    dialog->Execute("Action_IL_Add");
    EXPECT_EQ(proposedGlobal, 62);
    EXPECT_EQ(Column("TT_LV_Illuminator", 1), (std::vector<std::string>{"60", "62"}));
    EXPECT_EQ(Column("TT_LV_Illuminator", 2), (std::vector<std::string>{"Lamp60", "Lamp62"}));
    // The new illuminator can be edited as any other.
    auto& lamps = List("TT_LV_Illuminator");
    SelectOnly("TT_LV_Illuminator", 1);
    dialogs.ExpectModal("TTaviTelILDlg", [](TFormPresenter& edit) {
      edit.Form().Get<TEditState>("IL_E_Description").Text = "Porch";
      edit.Click("IL_BT_Ok");
      EXPECT_FALSE(edit.IsShowing());
    });
    dialog->Execute("Action_IL_Edit");
    // Sub item 2 is the description column; the row shows the edit as soon as the inner dialog is
    // confirmed.
    EXPECT_EQ(lamps.Item(1).SubItems.at(2), "Porch");

    dialog->Click(close);
    EXPECT_FALSE(dialog->IsShowing());
    if (std::string(close) == "BT_Cancel") {
      EXPECT_EQ(IdsAndNames(s.setup.InputContacts()), (std::vector<std::string>{"50 Tel F1", "51 Tel F2"}));
      EXPECT_EQ(IdsAndNames(tel->Illuminators), (std::vector<std::string>{"60 Lamp60", "61 Lamp61"}));
    } else {
      // After OK the removed id 51 is gone, and the new keys keep the 52 and 53 they were made
      // with.
      EXPECT_EQ(IdsAndNames(tel->Contacts), (std::vector<std::string>{"50 Tel F1", "52 Tel F3", "53 Tel F4"}));
      EXPECT_EQ(IdsAndNames(s.setup.Illuminators()), (std::vector<std::string>{"60 Lamp60", "62 Lamp62"}));
    }
  }
}

// The dialog works on copies of the mappings. Cancel has to leave the interface's own link objects
// in place, while OK replaces them with the copies, of which only one can be taken per local id.
TEST_F(TaviTelInterfaceDialog, OkHandsTheCopiesOverAndADoubledLocalIdStaysWithItsItem) {
  TVideoInputLink* original = Link(tel, 1, 1, false);
  Open();
  auto& inputs = List("TT_LV_VideoInput");
  ASSERT_EQ(inputs.Count(), 1);
  EXPECT_NE(inputs.Item(0).Data, original);
  // A copy of local id 1 once more, and a new mapping.
  auto* doubled = new TVideoInputLink(tel, 1, 5, true, false);
  // The row is put into the list directly, past the dialog for new mappings, to get a second row
  // with local id 1.
  TListItem& extra = inputs.Add();
  extra.Caption = "1";
  extra.Data = doubled;
  AddMappings(true);
  // The next proposal is 2: the local id that is in the list twice does not disturb it.
  EXPECT_EQ(Column("TT_LV_VideoInput", 0), (std::vector<std::string>{"1", "1", "2"}));
  // Cancel keeps the interface's own mappings.
  dialog->Click("BT_Cancel");
  ASSERT_EQ(tel->VideoInputLinks.Count(), 1);
  // Still the link made at the start, not a copy with the same ids.
  EXPECT_EQ(tel->VideoInputLinks.Get(0), original);

  doubled = nullptr;
  Open();
  TListItem& again = inputs.Add();
  doubled = new TVideoInputLink(tel, 1, 5, true, false);
  again.Caption = "1";
  again.Data = doubled;
  AddMappings(true);
  dialog->Click("BT_Ok");
  EXPECT_FALSE(dialog->IsShowing());
  // Three rows but two mappings: the second row with local id 1 is not handed over. The first one
  // wins, so the id stays on global 1 and not on 5.
  ASSERT_EQ(tel->VideoInputLinks.Count(), 2);
  TRessourceLink* first = tel->VideoInputLinks.FindByLocalID(1);
  TRessourceLink* second = tel->VideoInputLinks.FindByLocalID(2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetGlobalID(), 1);
  EXPECT_NE(first, doubled);
  EXPECT_EQ(second->GetGlobalID(), 2);
  // Every mapping of the list is attached to its video input.
  EXPECT_EQ(first->GetTarget(), s.setup.VideoInputs().FindByGlobalID(1));
  EXPECT_EQ(second->GetTarget(), s.setup.VideoInputs().FindByGlobalID(2));
}

// The head of Cam5 belongs to Tel2, so switching PTZ on for both selected mappings raises one
// question, about local id 3. Local id 4 on Cam2 is free and shows whether the answer ended the
// whole edit or only skipped one mapping.
TEST_F(TaviTelInterfaceDialog, PtzYesAsksForAHeadHeldElsewhere) {
  auto* tel2 = s.Interface<CTaviTelInterface>("Tel2", 5);
  Link(tel2, 7, 5, true);
  Link(tel, 3, 5, false);
  Link(tel, 4, 2, false);
  const std::string question =
      "Input mapping Local ID 3:\nPTZ head of video input Cam5 (5) is already interface Tel2, Local ID 7."
      "\n\nDo you want to change it?";
  struct TCase {
    int answer;
    bool first, second;
  };
  // Traced: No skips mapping 3 and goes on to 4. Cancel and NoToAll stop there, so even the free
  // mapping 4 stays without PTZ. Yes and YesToAll set both.
  const TCase cases[] = {{ModalResult::NoToAll, false, false},
                         {ModalResult::Cancel, false, false},
                         {ModalResult::No, false, true},
                         {ModalResult::Yes, true, true},
                         {ModalResult::YesToAll, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.answer);
    Open();
    // The two calls add up to a selection of two rows, which the action then works through in list
    // order.
    dialog->SelectItem("TT_LV_VideoInput", 0);
    dialog->SelectItem("TT_LV_VideoInput", 1);
    ASSERT_EQ(List("TT_LV_VideoInput").SelCount(), 2);
    dialogs.ExpectMessage("TaviSet", question, c.answer);
    dialog->Execute("Action_VI_PTZyes");
    // Ends the test before back() would be called on an empty message list.
    ASSERT_FALSE(dialogs.Messages().empty());
    EXPECT_EQ(dialogs.Messages().back().Buttons, ButtonsYesNoCancelAll);
    EXPECT_EQ(dialogs.Messages().back().DefaultResult, ModalResult::Yes);
    // Column 4 shows the PTZ flag as "X" or as empty text.
    EXPECT_EQ(Column("TT_LV_VideoInput", 4), (std::vector<std::string>{c.first ? "X" : "", c.second ? "X" : ""}));
    // The flags were set on copies only, so after Cancel each answer starts from two mappings
    // without PTZ.
    dialog->Click("BT_Cancel");
  }
  // PTZ no clears the flag without a question.
  Open();
  dialog->SelectItem("TT_LV_VideoInput", 0);
  dialog->SelectItem("TT_LV_VideoInput", 1);
  // Sets both flags first so that the next action has something to clear. No message is queued for
  // that one, so a question there would have no scripted answer.
  dialogs.ExpectMessage("TaviSet", question, ModalResult::YesToAll);
  dialog->Execute("Action_VI_PTZyes");
  dialog->Execute("Action_VI_PTZno");
  EXPECT_EQ(Column("TT_LV_VideoInput", 4), (std::vector<std::string>{"", ""}));
}

// A single mapping edit changes only the dialog's copy: until OK no video input
// or output sees it, so Cancel leaves every PTZ head and attachment as it was.
TEST_F(TaviTelInterfaceDialog, ASingleMappingEditReachesTheVideoInputsOnlyOnOk) {
  auto* tel2 = s.Interface<CTaviTelInterface>("Tel2", 5);
  auto* cam2 = static_cast<TVideoInput*>(s.setup.VideoInputs().FindByGlobalID(2));
  auto* cam5 = static_cast<TVideoInput*>(s.setup.VideoInputs().FindByGlobalID(5));
  // Both heads are held from the start: Cam2 by this interface, Cam5 by Tel2. Any early write by
  // the dialog would show in one of the two holders or in a link count.
  TVideoInputLink* own = Link(tel, 3, 2, true);
  TVideoInputLink* other = Link(tel2, 7, 5, true);
  // The holder is returned through a reference parameter. It starts as null, so an input without a
  // PTZ holder gives null.
  auto holderOf = [](TVideoInput* input) {
    TVideoInputLink* holder = nullptr;
    input->GetPTZLink(holder);
    return holder;
  };
  // editTo: the global id typed in the mapping dialog (0: kept).
  auto editFirst = [this](int32_t editTo) {
    dialog->SelectItem("TT_LV_VideoInput", 0);
    dialogs.ExpectModal("TTaviTelVILDlg", [editTo](TFormPresenter& edit) {
      if (editTo) {
        // The field is emptied first, as Type adds to what is there; typing 5 then gives 5 and not
        // a longer number.
        edit.Form().Get<TSpinEditState>("TT_SE_GlobalID").UserText("");
        edit.Type("TT_SE_GlobalID", std::to_string(editTo));
      }
      edit.Click("TT_BT_Ok");
    });
    // Only the move to Cam5 meets a head held elsewhere. Confirming the mapping unchanged must
    // raise no question, even though the link it was copied from holds the head of Cam2.
    if (editTo)
      dialogs.ExpectMessage("TaviSet",
                            "Input mapping Local ID 3:\nPTZ head of video input Cam5 (5) is already interface Tel2, "
                            "Local ID 7.\n\nDo you want to change it?",
                            ModalResult::Yes);
    dialog->Execute("Action_VI_Edit");
  };
  // 0 confirms the inner dialog without a change, 5 moves the mapping to a head of another
  // interface. Both must leave no trace after Cancel.
  const int32_t editTos[] = {0, 5};
  for (int32_t editTo : editTos) {
    SCOPED_TRACE(editTo);
    Open();
    editFirst(editTo);
    EXPECT_EQ(Column("TT_LV_VideoInput", 1), (std::vector<std::string>{editTo ? "5" : "2"}));
    dialog->Click("BT_Cancel");
    EXPECT_EQ(holderOf(cam2), own);
    EXPECT_TRUE(own->IsEnabled());
    EXPECT_TRUE(own->IsPTZLinked());
    // A count of 2 would mean that the dialog's copy had been attached next to the original.
    EXPECT_EQ(cam2->LinkCount(), 1);
    EXPECT_EQ(holderOf(cam5), other);
    EXPECT_TRUE(other->IsEnabled());
    EXPECT_TRUE(other->IsPTZLinked());
    EXPECT_EQ(cam5->LinkCount(), 1);
  }

  // With OK the moved mapping takes the head of Cam5 and Cam2 has none.
  Open();
  editFirst(5);
  // The question was answered with Yes, yet Tel2 keeps the head while the dialog is open.
  EXPECT_EQ(holderOf(cam5), other);
  dialog->Click("BT_Ok");
  ASSERT_EQ(tel->VideoInputLinks.Count(), 1);
  // Fetched anew from the interface, because OK replaces the interface's own links with the
  // dialog's copies. The earlier pointer is not used from here on.
  auto* moved = static_cast<TVideoInputLink*>(tel->VideoInputLinks.Get(0));
  EXPECT_EQ(holderOf(cam5), moved);
  EXPECT_EQ(holderOf(cam2), nullptr);
  EXPECT_EQ(cam2->LinkCount(), 0);
  // Tel2 keeps its mapping to Cam5 but loses the PTZ flag, so the head has a single holder.
  EXPECT_FALSE(other->IsPTZLinked());

  // An output mapping moved and cancelled stays where it was.
  auto* mon4 = static_cast<TVideoOutput*>(s.setup.VideoOutputs().FindByGlobalID(4));
  TVideoOutput* mon6 = s.Monitor(rk, 2, 6, "Mon6");
  auto* out = new TVideoOutputLink(tel, 1, 4, true);
  ASSERT_TRUE(tel->VideoOutputLinks.AddLink(out));
  out->ResolveReferences();
  Open();
  dialog->SelectItem("TT_LV_VideoOutput", 0);
  dialogs.ExpectModal("TTaviTelVOLDlg", [](TFormPresenter& edit) {
    edit.Form().Get<TSpinEditState>("TT_SE_GlobalID").SetValue(6);
    edit.Click("TT_BT_Ok");
  });
  dialog->Execute("Action_VO_Edit");
  EXPECT_EQ(Column("TT_LV_VideoOutput", 2), (std::vector<std::string>{"Mon6"}));
  // The row already names Mon6, while the video output itself has no link before OK.
  EXPECT_EQ(mon6->LinkCount(), 0);
  dialog->Click("BT_Cancel");
  EXPECT_EQ(out->GetTarget(), mon4);
  EXPECT_EQ(mon4->LinkCount(), 1);
  EXPECT_EQ(mon6->LinkCount(), 0);
}

// A protocol change rewrites baud rate, data bits and parity only if all three equal the preset of
// the protocol being left. Other port settings are the user's own and must come through unchanged.
TEST_F(TaviTelInterfaceDialog, ProtocolChangeSwapsOnlyTheOtherPreset) {
  struct TCase {
    int baud, databits, parity, from, to;
    int wantBaud, wantDatabits, wantParity;
  };
  // Traced: 1200, 7, 4 matches preset A and becomes 115200, 8, 0. With 8 data bits instead of 7
  // one value differs, so all three stay. 9600 fits neither preset and stays too.
  const TCase cases[] = {
      {1200, 7, 4, 0, 1, 115200, 8, 0},  // preset A to B
      {115200, 8, 0, 1, 0, 1200, 7, 4},  // B to A
      {1200, 8, 4, 0, 1, 1200, 8, 4},    // not quite A
      {9600, 8, 0, 0, 1, 9600, 8, 0},
      {115200, 8, 0, 0, 1, 115200, 8, 0},  // B shown, B chosen
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.baud);
    // A reference into the interface: the same name sets the values before the dialog opens and
    // reads what OK wrote.
    TComPortParams& port = tel->Port();
    port.ConnectionType = 0;
    port.PortNr = 5;
    port.Baud = c.baud;
    port.Databits = static_cast<uint8_t>(c.databits);
    port.Parity = static_cast<uint8_t>(c.parity);
    port.Stopbits = 0;
    port.Handshake = 0;
    // Redirector settings are filled in although the port connects directly, to prove that neither
    // the preset nor OK clears them.
    port.IpHost = "cam-host";
    port.IpPort = 4001;
    // Set before Open, so that choosing the other entry in the dialog is a real change from this
    // protocol.
    tel->Protocol = c.from;
    Open();
    dialog->ChooseItem(kProtocol, c.to);
    dialog->Click("BT_Ok");
    ASSERT_FALSE(dialog->IsShowing());
    EXPECT_EQ(port.Baud, c.wantBaud);
    EXPECT_EQ(port.Databits, c.wantDatabits);
    EXPECT_EQ(port.Parity, c.wantParity);
    EXPECT_EQ(port.Stopbits, 0);
    EXPECT_EQ(port.Handshake, 0);
    EXPECT_EQ(port.PortNr, 5);
    EXPECT_EQ(port.ConnectionType, 0);
    EXPECT_EQ(port.IpHost, "cam-host");
    EXPECT_EQ(port.IpPort, 4001);
    EXPECT_EQ(tel->Protocol, c.to);
  }
}

TEST_F(TaviTelInterfaceDialog, PriorityAboveTwentyIsShownAndStoredAsTwentyAndNoneClearsTheProfile) {
  auto* profile = new CRightProfile(&s.setup.ServerInterface(), 7, "Guards", "", true);
  ASSERT_TRUE(s.setup.RightProfiles().Add(profile));
  tel->SetRightProfile(7);
  // The values are taken out, changed and handed back as a whole, which puts in a priority above
  // the 20 that the dialog offers.
  TUserValues values = tel->Values();
  values.Priority = 25;
  tel->TakeValues(values);
  Open();
  const auto& priority = dialog->Form().Get<TComboBoxState>("CbPriority");
  // One entry for each priority from 0 to 20, so the index equals the priority; only 0, 1 and 20
  // carry an extra word.
  ASSERT_EQ(priority.Items.size(), 21u);
  EXPECT_EQ(priority.Items[0].Text, "0 (disabled)");
  EXPECT_EQ(priority.Items[1].Text, "1 (lowest)");
  EXPECT_EQ(priority.Items[2].Text, "2");
  EXPECT_EQ(priority.Text, "20 (highest)");
  EXPECT_EQ(dialog->Form().Get<TEditState>("TT_E_RightProfile").Text, "Guards");
  device_test::ExpectProfileChoice(dialogs, "");
  dialog->Click("TT_BT_RightProfile");
  EXPECT_EQ(dialog->Form().Get<TEditState>("TT_E_RightProfile").Text, "");
  // The field is already empty, but the interface keeps profile 7 until OK.
  EXPECT_EQ(tel->GetRightProfileID(), 7);
  dialog->Click("BT_Ok");
  EXPECT_FALSE(dialog->IsShowing());
  // The priority box was not touched: OK stores what it shows, so 25 becomes 20.
  EXPECT_EQ(tel->GetPriority(), 20);
  EXPECT_EQ(tel->GetRightProfileID(), 0);
}

TEST_F(TaviTelInterfaceDialog, DoubleClickOnTheOutputsEditsASelectedRowAndAddsOtherwise) {
  Open();
  // The outputs are on page 1. Change after the assignment tells the dialog about the switch, as a
  // click on the tab would.
  dialog->Form().Get<TPageControlState>("TT_PC_InputOutput").ActivePage = 1;
  dialog->Change("TT_PC_InputOutput");
  AddMappings(false);
  ASSERT_EQ(List("TT_LV_VideoOutput").Count(), 1);
  // The new mapping has no video output to name yet, so the column is empty until the edit moves
  // it to Mon4.
  EXPECT_EQ(List("TT_LV_VideoOutput").Item(0).SubItems[1], "");
  // Selected: the mapping dialog, which moves it to Mon4.
  dialogs.ExpectModal("TTaviTelVOLDlg", [](TFormPresenter& edit) {
    auto& id = edit.Form().Get<TSpinEditState>("TT_SE_GlobalID");
    id.SetValue(4);
    edit.Click("TT_BT_Ok");
  });
  dialog->DoubleClick("TT_LV_VideoOutput", 0);
  EXPECT_EQ(List("TT_LV_VideoOutput").Item(0).SubItems[1], "Mon4");
  // The table of used ids follows the edit: 4 is taken now and the old id 1 can be proposed again.
  EXPECT_TRUE(dialog->VideoOutputTable().IsGlobalUsed(4));
  EXPECT_FALSE(dialog->VideoOutputTable().IsGlobalUsed(1));
  // Nothing selected: a new mapping.
  List("TT_LV_VideoOutput").Item(0).Selected = false;
  // Only the opening of the dialog for new mappings matters here, so it is simply cancelled.
  dialogs.ExpectModal("TAddVOLDlg", ModalResult::Cancel);
  // Row -1 stands for a double click that hits no row.
  dialog->DoubleClick("TT_LV_VideoOutput", -1);
}

TEST_F(TaviTelInterfaceDialog, APortInUseKeepsTheDialogOpenOnThePortPage) {
  // Takes the port 4 that "Tel" uses. Both are active, so OK must refuse and show the page where
  // the port can be changed.
  s.Interface<CTaviTelInterface>("Other", 4);
  Open();
  dialogs.ExpectMessage("TaviSet", "The specified port is already in use. Please choose another port or deactivate the "
                                   "interface.",
                        ModalResult::Ok);
  dialog->Click("BT_Ok");
  EXPECT_TRUE(dialog->IsShowing());
  EXPECT_EQ(dialog->Form().Get<TPageControlState>("TT_PC_InputOutput").ActivePage, TTaviTelIfDlg::kPortPage);
  EXPECT_EQ(dialog->Form().ActiveControl, "SP_SE_PortNumber");
}

TEST_F(TaviTelInterfaceDialog, TheIOClientDialogOpensItAndItOpensEachResourceDialog) {
  auto* client = forms.FindAs<TTaviIOClientConfigDlg>(kIOClientDialogName);
  ASSERT_NE(client, nullptr);
  client->BeginShow(true);
  auto& interfaces = client->Form().Get<TListViewState>("TC_LV_InterfaceView");
  // The client lists its other interfaces as well, so the row is found by its caption.
  for (int i = 0; i < interfaces.Count(); ++i)
    if (interfaces.Item(i).Caption == "Tel") client->SelectItem("TC_LV_InterfaceView", i);
  std::vector<std::string> opened;
  // Builds a handler that notes the form's name and presses the given button. The list of names is
  // shared by reference, and its order later proves the order of the dialogs.
  const auto confirm = [&opened](const char* ok) {
    return [&opened, ok](TFormPresenter& form) {
      opened.push_back(form.Name());
      form.Click(ok);
    };
  };
  dialogs.ExpectModal("TTaviTelIfDlg", [&](TFormPresenter& form) {
    opened.push_back(form.Name());
    // Each list's Add, then its Edit on the new row.
    for (const char* kind : {"VI", "VO", "IC", "IL"}) {
      // Edit can follow Add directly, because the new row comes selected.
      form.Execute(std::string("Action_") + kind + "_Add");
      form.Execute(std::string("Action_") + kind + "_Edit");
    }
    form.Click("BT_Ok");
  });
  // These dialogs open from within the outer handler, which first runs with the Edit click below.
  // All of them have to be queued before that click, in the order in which they open.
  dialogs.ExpectModal("TAddVILDlg", confirm("NI_BT_Ok"));
  dialogs.ExpectModal("TTaviTelVILDlg", confirm("TT_BT_Ok"));
  dialogs.ExpectModal("TAddVOLDlg", confirm("NO_BT_Ok"));
  dialogs.ExpectModal("TTaviTelVOLDlg", confirm("TT_BT_Ok"));
  dialogs.ExpectModal("TAddMDaskDlg", confirm("BT_Ok"));
  dialogs.ExpectModal("TTaviTelMDaskDlg", confirm("TT_BT_Ok"));
  dialogs.ExpectModal("TNewIlluminatorDlg", confirm("NIL_BT_Ok"));
  dialogs.ExpectModal("TTaviTelILDlg", confirm("IL_BT_Ok"));
  client->Click("TC_BT_Edit");
  EXPECT_EQ(opened, (std::vector<std::string>{"TTaviTelIfDlg", "TAddVILDlg", "TTaviTelVILDlg", "TAddVOLDlg",
                                              "TTaviTelVOLDlg", "TAddMDaskDlg", "TTaviTelMDaskDlg",
                                              "TNewIlluminatorDlg", "TTaviTelILDlg"}));
  EXPECT_EQ(tel->VideoInputLinks.Count(), 1);
  EXPECT_EQ(tel->VideoOutputLinks.Count(), 1);
  // One block under the four-key protocol; the other three lists received one entry each.
  EXPECT_EQ(tel->Contacts.Count(), 4);
  EXPECT_EQ(tel->Illuminators.Count(), 1);
  client->Click("TC_BT_Cancel");
}

// Forms go with their registry, also one whose window was never closed: the
// dialog's copies of the mappings (each holds its interface) and its
// references to the keys and illuminators go with it.
TEST_F(TaviTelInterfaceDialog, ADialogThatGoesWhileItShowsLetsGoOfItsCopiesAndReferences) {
  Link(tel, 1, 1, true);
  TInputContact* key = Key(999, 50, "Tel F1");
  TIlluminator* lamp = Lamp(1, 60, "Lamp");
  // Counted before the second registry exists, so that everything its dialog adds has to be gone
  // again afterwards.
  const int32_t interfaceRefs = tel->RefCount();
  const int32_t keyRefs = key->RefCount();
  const int32_t lampRefs = lamp->RefCount();
  {
    // A registry of its own, so that the end of the block destroys the dialog while it is showing
    // and without a Close. The fixture's dialog is never opened here.
    TFormRegistry own;
    RegisterDeviceForms(own);
    own.CreateAll();
    auto* shown = own.FindAs<TTaviTelIfDlg>("TTaviTelIfDlg");
    ASSERT_NE(shown, nullptr);
    shown->SetInterface(tel);
    shown->BeginShow(false);
    ASSERT_TRUE(shown->IsShowing());
    ASSERT_EQ(shown->Form().Get<TListViewState>("TT_LV_VideoInput").Count(), 1);
    EXPECT_GT(tel->RefCount(), interfaceRefs) << "the mapping's copy holds the interface";
  }
  // The counts must match exactly: a higher one means that a reference was left behind, a lower
  // one that it was released twice.
  EXPECT_EQ(tel->RefCount(), interfaceRefs);
  EXPECT_EQ(key->RefCount(), keyRefs);
  EXPECT_EQ(lamp->RefCount(), lampRefs);
}

}  // namespace
