// The keyboard client dialog with its interface list, the dialog of one
// keyboard interface and the dialog of several, over a keyboard client built here.
#include "setup/devices/keyboard_client_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/interfaces_dialog.h"
#include "setup/devices/keyboard_interface_dialog.h"
#include "setup/devices/new_entry_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/reference_removals.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"

namespace {

// Runs the client dialog and the dialog of a single interface over a setup held in memory, while a
// scripted service answers the modal forms and message boxes. A test fills the client through
// Keyboard, opens a dialog, acts on controls by their names and then compares the form state with
// the model. Answers have to be queued in dialogs before the action that raises the window,
// because the action runs to its end before it returns. TearDown fails the test on any problem the
// script reports. The setup is also published as the current one for the life of the fixture.
class KeyboardClientDialog : public testing::Test {
 protected:
  // The client takes its ID from the user list and is handed to that list as a raw pointer. The
  // fixture keeps the pointer only for access and never deletes it.
  KeyboardClientDialog() {
    client = new CTK_SO_Client(&setup, setup.Users().NextFreeID(), "Desk1", "", "Front desk");
    EXPECT_TRUE(setup.Users().AddUser(client, true));
    CurrentSetupReference() = &setup;
  }
  // The reference points into a member of this fixture. The destructor body runs before the
  // members are destroyed, so nothing can reach the setup through it while they go.
  ~KeyboardClientDialog() override { CurrentSetupReference() = nullptr; }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  // The template argument picks the interface class, KDT by default. Port and enabled state are
  // set before the interface joins the client, so it arrives complete. The cast keeps only 0 to
  // 255; a port of 256 would become 0.
  template <class T = CTK_SO_KDT>
  T* Keyboard(const std::string& name, int port, bool enabled = true, const std::string& description = "") {
    auto* iface = new T(client, setup.Users().NextFreeID(), name, "", description);
    iface->Port().PortNr = static_cast<uint8_t>(port);
    iface->SetEnabled(enabled);
    EXPECT_TRUE(AddInterface(client->Interfaces(), iface));
    return iface;
  }
  // The test chooses the ID itself so that it can later compare it with the right profile ID of an
  // interface.
  CRightProfile* Profile(int32_t id, const std::string& name) {
    auto* profile = new CRightProfile(&setup.ServerInterface(), id, name, "", true);
    EXPECT_TRUE(setup.RightProfiles().Add(profile));
    return profile;
  }
  // A second call builds the new dialog and then destroys the former one, so a reference from an
  // earlier call must not be used afterwards. Create has to come before BeginShow.
  TCTK_SO_DlgClient& Open() {
    dialog = std::make_unique<TCTK_SO_DlgClient>(*client);
    dialog->Create();
    dialog->BeginShow(true);
    return *dialog;
  }
  TListViewState& List() { return dialog->Form().Get<TListViewState>("LV_Interface"); }
  // Column 0 is the caption and the others are shifted by one, so column 2 reads SubItems.at(1). A
  // row with too few texts throws instead of being read past its end.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < List().Count(); ++i)
      texts.push_back(column == 0 ? List().Item(i).Caption : List().Item(i).SubItems.at(column - 1));
    return texts;
  }
  // Clears the selection, then adds the rows whose name column matches, going through the dialog
  // rather than the list state. Rows are looked up by name, so sorting does not matter. A name
  // that matches no row is passed over silently and leaves a smaller selection.
  void SelectNames(std::initializer_list<const char*> names) {
    List().SelectOnly(nullptr);
    for (const char* name : names)
      for (int i = 0; i < List().Count(); ++i)
        if (List().Item(i).SubItems[0] == name) dialog->SelectItem("LV_Interface", i);
  }
  // The qualification is needed: the member hides the free function of the same name.
  void ExpectProfileChoice(const std::string& name) { device_test::ExpectProfileChoice(dialogs, name); }
  // The new-entry dialog: records the preselected type, then chooses type and name.
  void ExpectNewInterface(int32_t type, const std::string& name, int32_t* preselected) {
    // The handler runs later, when the dialog opens, so type and name are captured by value. The
    // pointer is copied too, and its target must still exist at that time.
    dialogs.ExpectModal("TTQX_DlgNewUser", [=](TFormPresenter& form) {
      auto& entry = static_cast<TTQX_DlgNewUser&>(form);
      EXPECT_EQ(entry.Form().Caption, "New Interface");
      const auto& types = entry.Form().Get<TComboBoxState>("CB");
      // Without a selection ItemIndex is -1, which as an unsigned index would lie far outside the
      // items. The assertion leaves only this handler, not the test.
      ASSERT_GE(types.ItemIndex, 0);
      *preselected = static_cast<int32_t>(types.Items[static_cast<size_t>(types.ItemIndex)].Object);
      // The entry is found by the type stored with it, not by its position or text. If no entry
      // has the type, the preselected one stays.
      for (size_t i = 0; i < types.Items.size(); ++i)
        if (types.Items[i].Object == type) entry.ChooseItem("CB", static_cast<int>(i));
      entry.Type("Edit_Name", name);
      entry.Click("ButtonOk");
    });
  }

  // The order of the members matters. They are destroyed from the last to the first, so the dialog
  // goes before the script and before the setup whose client it refers to.
  CServerSetupObject setup;
  CTK_SO_Client* client = nullptr;
  TScriptedDialogServices dialogs;
  std::unique_ptr<TCTK_SO_DlgClient> dialog;
};

TEST_F(KeyboardClientDialog, ShowsTheClientAndOneRowPerInterface) {
  Keyboard("Kbd1", 3, true, "Left");
  // The two interfaces differ in type, name, port, description and state, so a mixed-up column or
  // row shows.
  Keyboard<CTK_SO_Pawline>("Pw1", 0, false, "Right");
  TCTK_SO_DlgClient& d = Open();
  const TFormState& f = d.Form();
  EXPECT_EQ(f.Caption, "Client TaviKey: Desk1");
  EXPECT_EQ(f.Get<TEditState>("E_Description").Text, "Front desk");
  EXPECT_TRUE(f.Get<TCheckBoxState>("CB_Enabled").Checked());
  EXPECT_EQ(f.ActiveControl, "LV_Interface");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"KDT", "Pawline"}));
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Kbd1", "Pw1"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"3", ""}));
  EXPECT_EQ(Column(3), (std::vector<std::string>{"Left", "Right"}));
  // The enabled state appears twice in a row: as the check mark and as the state index, 0 for
  // enabled and -1 for disabled.
  EXPECT_TRUE(List().Item(0).Checked);
  EXPECT_EQ(List().Item(0).StateIndex, 0);
  EXPECT_FALSE(List().Item(1).Checked);
  EXPECT_EQ(List().Item(1).StateIndex, -1);
  // The first row is selected by opening alone; no test step has selected it.
  EXPECT_TRUE(List().Item(0).Selected);
  EXPECT_EQ(d.ListObject().GetItemText(List().Item(1)), "Pw1");
}

TEST_F(KeyboardClientDialog, NewInterfacesOfferKdtFirstThenTheTypeLastChosen) {
  TCTK_SO_DlgClient& d = Open();
  int32_t offered = 0;
  // Trace of the preselection: the first dialog offers KDT and the test takes Pawline, so the
  // second offers Pawline and the test takes KDT.
  ExpectNewInterface(INTERFACE_KEY_PAWLINE, "Pw1", &offered);
  ASSERT_TRUE(d.Execute("Act_Interface_Add"));
  EXPECT_EQ(offered, INTERFACE_KEY_KDT);
  ExpectNewInterface(INTERFACE_KEY_KDT, "Kbd2", &offered);
  d.DoubleClick("LV_Interface", -1);  // an empty place of the list adds too
  EXPECT_EQ(offered, INTERFACE_KEY_PAWLINE);
  // A cancelled dialog must leave both the remembered type and the number of interfaces as the
  // second addition left them.
  dialogs.ExpectModal("TTQX_DlgNewUser", ModalResult::Cancel);
  d.Execute("Act_Interface_Add");
  EXPECT_EQ(d.LastNewInterfaceType, INTERFACE_KEY_KDT);
  ASSERT_EQ(client->Interfaces().Count(), 2);
  EXPECT_EQ(client->Interfaces().InterfaceAt(0)->GetInterfaceType(), INTERFACE_KEY_PAWLINE);
  EXPECT_NE(setup.Users().FindByName("Kbd2"), nullptr);
  // The null check comes first because the next line dereferences the selected row. Only the
  // newest interface is selected after an addition.
  ASSERT_NE(List().Selected(), nullptr);
  EXPECT_EQ(List().Selected()->SubItems[0], "Kbd2");
  EXPECT_EQ(List().SelCount(), 1);
  // A second dialog starts again with KDT.
  EXPECT_EQ(TCTK_SO_DlgClient(*client).LastNewInterfaceType, INTERFACE_KEY_KDT);
}

TEST_F(KeyboardClientDialog, SeveralSelectedOpenTheDialogOfSeveralWhichChangesOnlyWhatWasChanged) {
  struct Case {
    const char* name;
    bool clickBox;          // the grey box becomes ticked
    const char* typed;      // typed over the description; none keeps "***"
    // Index 0 stands for Kbd1 and index 1 for Kbd2, here and in the descriptions.
    bool enabledAfter[2];
    const char* descriptionAfter[2];
  };
  // The first case confirms without touching anything, so the differing values must survive
  // although the fields showed "***" and a grey box. The second case ticks the box and types over
  // the text, so both interfaces end up enabled with "Hall".
  const Case cases[] = {
      {"unchanged", false, nullptr, {true, false}, {"Left", "Right"}},
      {"both", true, "Hall", {true, true}, {"Hall", "Hall"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (client->Interfaces().Count() > 0) TakeInterfaceOut(setup, client->Interfaces().InterfaceAt(0));
    // The loop above has emptied the client, so both rounds start from the same two interfaces and
    // the positions 0 and 1 hold.
    Keyboard("Kbd1", 1, true, "Left");
    Keyboard("Kbd2", 2, false, "Right");
    TCTK_SO_DlgClient& d = Open();
    SelectNames({"Kbd1", "Kbd2"});
    EXPECT_TRUE(d.Form().Get<TButtonState>("BT_Interface_Edit").Enabled);
    // Capturing by reference is enough here, because the modal form opens and closes inside the
    // Execute call below, within the same round.
    dialogs.ExpectModal("TQX_SO_DlgInterfaces", [&](TFormPresenter& form) {
      TFormState& f = form.Form();
      EXPECT_EQ(f.Caption, "Client Desk1 / Interfaces");
      EXPECT_EQ(f.Get<TEditState>("E_Description").Text, "***");
      // Kbd1 is enabled and Kbd2 is not, so the box can show neither value and is grey.
      EXPECT_EQ(f.Get<TCheckBoxState>("CB_Enabled").State, TCheckState::Grayed);
      if (c.clickBox) form.Click("CB_Enabled");
      if (c.typed) f.Get<TEditState>("E_Description").Text = c.typed;
      form.Click("BT_Ok");
    });
    // The checks in the handler above run during this call; what follows sees the result after OK.
    d.Execute("Act_Interface_Edit");
    for (int i = 0; i < 2; ++i) {
      CKC0_SO_Interface* iface = client->Interfaces().InterfaceAt(i);
      EXPECT_EQ(iface->IsEnabled(), c.enabledAfter[i]) << i;
      EXPECT_EQ(iface->GetDescription(), c.descriptionAfter[i]) << i;
    }
    // The rows already show the new texts, although the client dialog was not reopened.
    EXPECT_EQ(Column(3), (std::vector<std::string>{c.descriptionAfter[0], c.descriptionAfter[1]}));
    EXPECT_EQ(d.Form().ActiveControl, "LV_Interface");
  }
}

TEST_F(KeyboardClientDialog, TheLastInterfaceStaysWhileTheOthersGoAfterTheQuestion) {
  Keyboard("Kbd1", 1);
  Keyboard("Kbd2", 2);
  TCTK_SO_DlgClient& d = Open();
  SelectNames({"Kbd1"});
  // The answer No must leave the list as it was. The same question is queued again below, because
  // each answer serves one question.
  dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove Kbd1?", ModalResult::No);
  d.Click("BT_Interface_Remove");
  EXPECT_EQ(List().Count(), 2);
  dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove Kbd1?", ModalResult::Yes);
  // The popup entry leads to the same question and removal as the button.
  d.Click("PU_Remove");
  EXPECT_EQ(Column(1), std::vector<std::string>{"Kbd2"});
  EXPECT_EQ(client->Interfaces().Count(), 1);
  // Removing an interface also takes it out of the setup's user list, which frees its name there.
  EXPECT_EQ(setup.Users().FindByName("Kbd1"), nullptr);
  SelectNames({"Kbd2"});
  // With one interface left, removal is refused at the button and at the action behind it, and
  // both calls answer false. No question is queued, since none may come up. Editing stays
  // possible.
  EXPECT_FALSE(d.Form().Get<TButtonState>("BT_Interface_Remove").Enabled);
  EXPECT_FALSE(d.Click("BT_Interface_Remove"));
  EXPECT_FALSE(d.Execute("Act_Interface_Remove"));
  EXPECT_TRUE(d.Form().Get<TButtonState>("BT_Interface_Edit").Enabled);
  EXPECT_EQ(client->Interfaces().Count(), 1);
}

TEST_F(KeyboardClientDialog, PortsSortAsNumbersWithTheEmptyPortFirstAscending) {
  Keyboard("Kbd3", 3);
  Keyboard("Kbd0", 0);
  Keyboard("Kbd12", 12);
  TCTK_SO_DlgClient& d = Open();
  // Before the first click on a heading the rows stand in the order of adding.
  EXPECT_EQ(Column(2), (std::vector<std::string>{"3", "", "12"}));
  // The first click on a heading sorts descending, the second ascending. Descending gives 12
  // before 3, which shows a comparison of numbers: as text, "3" would come before "12".
  d.ColumnClick("LV_Interface", 2);
  EXPECT_EQ(Column(2), (std::vector<std::string>{"12", "3", ""}));
  d.ColumnClick("LV_Interface", 2);
  EXPECT_EQ(Column(2), (std::vector<std::string>{"", "3", "12"}));
  // A click on another column starts with descending again. Names are compared as text, so Kbd3
  // stands before Kbd12.
  d.ColumnClick("LV_Interface", 1);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Kbd3", "Kbd12", "Kbd0"}));
}

TEST_F(KeyboardClientDialog, ActivatingAndDeactivatingSetTheSelectedAtOnce) {
  Keyboard("Kbd1", 1, false);
  Keyboard("Kbd2", 1, false);
  // The third interface is never selected and shows that only the selection is changed.
  Keyboard("Kbd3", 2, false);
  TCTK_SO_DlgClient& d = Open();
  SelectNames({"Kbd1", "Kbd2"});
  // Two interfaces on one port: a keyboard client checks no ports.
  EXPECT_TRUE(d.Click("PU_Activate"));
  EXPECT_EQ(dialogs.Messages().size(), 0u);
  // The interfaces themselves have changed although OK was not clicked: these two actions do not
  // wait for the dialog to close.
  EXPECT_TRUE(client->Interfaces().InterfaceAt(0)->IsEnabled());
  EXPECT_TRUE(client->Interfaces().InterfaceAt(1)->IsEnabled());
  EXPECT_FALSE(client->Interfaces().InterfaceAt(2)->IsEnabled());
  EXPECT_EQ(List().Item(1).StateIndex, 0);
  EXPECT_EQ(List().Item(2).StateIndex, -1);
  // Kbd2 alone is selected now, so the deactivation must reach the second row.
  SelectNames({"Kbd2"});
  d.Execute("Act_Interface_Deactivate");
  EXPECT_FALSE(client->Interfaces().InterfaceAt(1)->IsEnabled());
  EXPECT_FALSE(List().Item(1).Checked);
}

TEST_F(KeyboardClientDialog, OkWritesTheClientCancelKeepsItButNotTheInterfaceChanges) {
  Keyboard("Kbd1", 1);
  Keyboard("Kbd2", 2);
  Keyboard("GoneCancel", 3);
  Keyboard("GoneOk", 4);
  // The Cancel round has to come first. It expects "Front desk" and an enabled client, which the
  // OK round replaces for good.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    // Both marks are reset in each round, so that the checks below see only what this dialog did
    // to the client.
    client->Changed = false;
    client->SetModified(false);
    TCTK_SO_DlgClient& d = Open();
    d.Form().Get<TEditState>("E_Description").Text = ok ? "Back desk" : "Side desk";
    // The client is enabled at the start of both rounds, so this click always switches it off in
    // the form.
    d.Click("CB_Enabled");
    int32_t offered = 0;
    ExpectNewInterface(INTERFACE_KEY_KDT, ok ? "KbdOk" : "KbdCancel", &offered);
    d.Execute("Act_Interface_Add");
    // Each round removes an interface of its own, since a removal is not undone by Cancel.
    SelectNames({ok ? "GoneOk" : "GoneCancel"});
    dialogs.ExpectMessage("TaviSet", std::string("Are you sure you want to remove ") + (ok ? "GoneOk" : "GoneCancel") + "?",
                          ModalResult::Yes);
    d.Execute("Act_Interface_Remove");
    SelectNames({"Kbd1"});
    d.Execute("Act_Interface_Deactivate");
    d.Click(ok ? "BT_Ok" : "BT_Cancel");
    EXPECT_FALSE(d.IsShowing());
    EXPECT_EQ(client->GetDescription(), ok ? "Back desk" : "Front desk");
    EXPECT_EQ(client->IsEnabled(), !ok);
    // The client counts as changed only after OK, even though its interfaces were added, removed
    // and deactivated in both rounds.
    EXPECT_EQ(client->Changed, ok);
    EXPECT_EQ(client->IsModified(), ok);
    // The check value must match in both cases: after Cancel because nothing was written, after OK
    // although description and state were.
    EXPECT_TRUE(client->VerifyChecksum());
    // Adding, removing and deactivating act on the setup at once, so these results are the same
    // for OK and Cancel.
    EXPECT_NE(setup.Users().FindByName(ok ? "KbdOk" : "KbdCancel"), nullptr);
    EXPECT_EQ(setup.Users().FindByName(ok ? "GoneOk" : "GoneCancel"), nullptr);
    EXPECT_FALSE(client->Interfaces().InterfaceAt(0)->IsEnabled());
  }
}

TEST_F(KeyboardClientDialog, EnterOrADoubleClickOnAnInterfaceOpensItsDialog) {
  Keyboard("Kbd1", 4, true, "Left");
  TCTK_SO_DlgClient& d = Open();
  dialogs.ExpectModal("TTK_SO_DlgInterface", [](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Caption, "Client Desk1 / Interface KDT: Kbd1");
    EXPECT_EQ(form.Form().Get<TEditState>("E_Description").Text, "Left");
    form.Form().Get<TEditState>("E_Description").Text = "Middle";
    form.Click("BT_Ok");
  });
  int key = VirtualKey::Return;
  int character = KeyChar::Return;
  d.Key("LV_Interface", key, character);
  // The changed description reaches the row as soon as the inner dialog closes with OK.
  EXPECT_EQ(Column(3), std::vector<std::string>{"Middle"});
  dialogs.ExpectModal("TTK_SO_DlgInterface", ModalResult::Cancel);
  // Row 0 holds an interface, so the double click edits it; a double click with -1, on no row,
  // adds one instead.
  d.DoubleClick("LV_Interface", 0);
}

// The dialog of one keyboard interface.
class KeyboardInterfaceDialog : public KeyboardClientDialog {
 protected:
  // Shows a new dialog for the given interface without a Create call. As with Open, the former
  // dialog is destroyed and references to it end.
  TTK_SO_DlgInterface& OpenInterface(CTK_SO_Keyboard* iface) {
    single = std::make_unique<TTK_SO_DlgInterface>(*iface);
    single->BeginShow(true);
    return *single;
  }
  // A member of the derived class is destroyed before anything of the base fixture, so this dialog
  // goes while the setup is still current.
  std::unique_ptr<TTK_SO_DlgInterface> single;
};

TEST_F(KeyboardInterfaceDialog, TheBaudBoxTakesDigitsUpTo256000) {
  struct Case {
    const char* typed;
    const char* shown;
    int beeps;
  };
  // For "300000" the first five digits stand, and the sixth would give 300000, above the limit, so
  // it is dropped with one beep. 256000 is the limit itself and is taken. In "9a6" only the letter
  // is refused.
  const Case cases[] = {{"300000", "30000", 1}, {"256000", "256000", 0}, {"9a6", "96", 1}, {"256001", "25600", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The interface is named after the typed text, which gives each round a name of its own.
    TTK_SO_DlgInterface& d = OpenInterface(Keyboard(c.typed, 1));
    auto& baud = d.Form().Get<TComboBoxState>("SP_CB_Baud");
    // The box opens with a rate already in it. Text and caret are reset so that the typed
    // characters alone decide the result.
    baud.Text.clear();
    baud.SelStart = 0;
    // The script counts beeps over the whole test, so each round compares with the count before
    // its own typing.
    const int before = dialogs.Beeps();
    d.Focus("SP_CB_Baud");
    d.Type("SP_CB_Baud", c.typed);
    EXPECT_EQ(baud.Text, c.shown);
    EXPECT_EQ(dialogs.Beeps() - before, c.beeps);
    d.Click("BT_Cancel");
  }
}

TEST_F(KeyboardInterfaceDialog, OkRefusesAnIncompletePortOrABadBaudAndWritesNothing) {
  struct Case {
    const char* name;
    bool redirector;
    int port;
    const char* host;
    const char* baud;
    const char* focus;
  };
  // Each case has one bad field among valid ones, so the control that gets the focus tells which
  // check refused. A blank host matters only in the case that switches to the redirector.
  const Case cases[] = {
      {"baud below 110", false, 2, "localhost", "100", "SP_CB_Baud"},
      {"no baud", false, 2, "localhost", "", "SP_CB_Baud"},
      {"no port", false, 0, "localhost", "9600", "SP_SE_PortNumber"},
      {"blank host", true, 2, "  ", "9600", "EdIpHost"},
  };
  // One interface serves all cases. That works because a refused OK followed by Cancel leaves it
  // as it was.
  CTK_SO_Keyboard* iface = Keyboard("Kbd1", 2, true, "Left");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTK_SO_DlgInterface& d = OpenInterface(iface);
    TFormState& f = d.Form();
    if (c.redirector) d.Click("RbSerialIp");
    f.Get<TSpinEditState>("SP_SE_PortNumber").Value = c.port;
    f.Get<TEditState>("EdIpHost").Text = c.host;
    f.Get<TComboBoxState>("SP_CB_Baud").Text = c.baud;
    // No list entry may stay selected, so that the text set above is what counts.
    f.Get<TComboBoxState>("SP_CB_Baud").ItemIndex = -1;
    // A valid change goes along with the bad field. If OK wrote field by field before checking,
    // this text would reach the interface.
    f.Get<TEditState>("E_Description").Text = "Changed";
    d.Click("BT_Ok");
    EXPECT_TRUE(d.IsShowing());
    EXPECT_EQ(f.ActiveControl, c.focus);
    EXPECT_EQ(iface->GetDescription(), "Left");
    // The connection type stays 0 also in the case that clicked the redirector button.
    EXPECT_EQ(iface->Port().ConnectionType, 0);
    d.Click("BT_Cancel");
  }
  // The refusals are shown by the focus alone; none of the four cases raises a message.
  EXPECT_EQ(dialogs.Messages().size(), 0u);
}

TEST_F(KeyboardInterfaceDialog, OkWritesEverythingAndKeepsTheCheckValueTrue) {
  Profile(7, "Guards");
  // A second enabled interface on port 5, the port that the edited one is given below.
  CTK_SO_Keyboard* other = Keyboard("Kbd0", 5);
  CTK_SO_Keyboard* iface = Keyboard("Kbd1", 2, false, "Left");
  iface->ComputeChecksum();  // as read from a setup
  TTK_SO_DlgInterface& d = OpenInterface(iface);
  TFormState& f = d.Form();
  EXPECT_EQ(f.Get<TEditState>("E_RightProfile").Text, "");
  EXPECT_EQ(f.Get<TComboBoxState>("SP_CB_Baud").Text, "9600");
  // Find answers null for a control that the form does not have; the dialog of a KDT interface has
  // no echo box.
  EXPECT_EQ(f.Find<TCheckBoxState>("SP_CB_Echo"), nullptr);
  ExpectProfileChoice("Guards");
  d.Click("BT_RightProfile");
  EXPECT_EQ(f.Get<TEditState>("E_RightProfile").Text, "Guards");
  // Until OK the chosen profile is held by the dialog only.
  EXPECT_EQ(d.RightProfileID, 7);
  d.Click("CB_Enabled");
  f.Get<TEditState>("E_Description").Text = "Right";
  f.Get<TSpinEditState>("SP_SE_PortNumber").SetValue(5);  // the other's port: no conflict here
  // The last entry is picked by its position in the list; the baud check at the end expects it to
  // be 115200.
  d.ChooseItem("SP_CB_Baud", static_cast<int>(f.Get<TComboBoxState>("SP_CB_Baud").Items.size()) - 1);
  d.Click("BT_Ok");
  EXPECT_FALSE(d.IsShowing());
  EXPECT_EQ(d.ModalResult(), ModalResult::Ok);
  EXPECT_TRUE(iface->IsEnabled());
  EXPECT_TRUE(other->IsEnabled());
  EXPECT_EQ(iface->GetDescription(), "Right");
  EXPECT_EQ(iface->GetRightProfileID(), 7);
  // The interface must carry the profile's ID and also resolve it to the profile object, so both
  // are checked.
  ASSERT_NE(iface->GetConfiguredRightProfile(), nullptr);
  EXPECT_EQ(iface->GetConfiguredRightProfile()->GetName(), "Guards");
  // The check value was computed before the dialog opened. It can match now only if it was
  // computed again after the new values were written.
  EXPECT_TRUE(iface->VerifyChecksum());
  EXPECT_EQ(iface->Port().PortNr, 5);
  EXPECT_EQ(iface->Port().Baud, 115200);
  EXPECT_EQ(dialogs.Messages().size(), 0u);
}

TEST_F(KeyboardInterfaceDialog, CancelWritesNothingEvenAfterAnotherProfileWasChosen) {
  CRightProfile* guards = Profile(7, "Guards");
  Profile(8, "Night");
  CTK_SO_Keyboard* iface = Keyboard("Kbd1", 2, true, "Left");
  // The profile is set before the dialog opens, so that the field starts with a name and the later
  // choice replaces an existing one.
  iface->SetRightProfile(7);
  TTK_SO_DlgInterface& d = OpenInterface(iface);
  EXPECT_EQ(d.Form().Get<TEditState>("E_RightProfile").Text, "Guards");
  ExpectProfileChoice("Night");
  d.Click("BT_RightProfile");
  // The field already shows the new profile, so the checks after Cancel prove that the choice
  // stayed in the dialog.
  EXPECT_EQ(d.Form().Get<TEditState>("E_RightProfile").Text, "Night");
  d.Form().Get<TEditState>("E_Description").Text = "Right";
  // State and connection type are changed as well, so that Cancel has to drop a profile, a text, a
  // tick and a radio button.
  d.Click("CB_Enabled");
  d.Click("RbSerialIp");
  d.Click("BT_Cancel");
  EXPECT_EQ(iface->GetRightProfileID(), 7);
  EXPECT_EQ(iface->GetConfiguredRightProfile(), guards);
  EXPECT_EQ(iface->GetDescription(), "Left");
  EXPECT_TRUE(iface->IsEnabled());
  EXPECT_EQ(iface->Port().ConnectionType, 0);
}

TEST(KeyboardClientDialogs, OnlyAKeyboardClientGetsTheKeyboardClientDialog) {
  CServerSetupObject setup;
  // The setup is local to this test and is not made the current one; the fixed IDs 10 and 11 only
  // have to differ.
  auto* keyboard = new CTK_SO_Client(&setup, 10, "Desk1", "", "");
  auto* io = new CTIO_SO_Client(&setup, 11, "Io1", "", "");
  ASSERT_TRUE(setup.Users().AddUser(keyboard, true));
  ASSERT_TRUE(setup.Users().AddUser(io, true));
  auto form = MakeKeyboardClientDialog(*keyboard);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Name(), "TCTK_SO_DlgClient");
  // For a client of another class the function answers null, so a caller has to check the result
  // before showing the form.
  EXPECT_EQ(MakeKeyboardClientDialog(*io), nullptr);
}

}  // namespace
