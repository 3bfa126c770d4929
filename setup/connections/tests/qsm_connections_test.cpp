// The Quasmere II connection dialogs in the setup program: ids of new
// records, the name and password checks, several records at once, the event
// type list that follows the server selection, confirmed removal, activation
// and the whole visit kept or thrown away as the main form keeps or reverts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/connections/qsm_event_dialog.h"
#include "setup/connections/qsm_server_dialog.h"
#include "setup/connections/qsm_server_list_dialog.h"
#include "setup/connections/tests/connections_fixture.h"
#include "setup/connections/tests/qsm_test_setup.h"
#include "setup/toolkit/message_dialogs.h"

namespace {

using connections_test::AddEventType;
using connections_test::AddServer;

// Drives the server list dialog and the record dialogs it opens against a setup held in memory,
// then compares the model, the rows and the messages with what is expected. A test queues scripts
// and answers with dialogs, then executes an action on list; the queued script runs inside that
// action, so it has to be queued first. A script may queue further dialogs or messages for the
// clicks it makes itself. Model(), list and dialogs are shared by a test and its scripts, so later
// steps build on the records and the selection that earlier ones left.
constexpr char kServers[] = "M2_LV_Server";
constexpr char kTypes[] = "M2_LV_EventTypes";

class QsmConnections : public connections_test::TConnectionDialogTest {
 protected:
  QsmConnections() {
    list = forms.FindAs<TQsmIIServerListDlg>(kQsmServerListDialogName);
    serverDialog = forms.FindAs<TQsmIIServerDlg>(kQsmServerDialogName);
    eventDialog = forms.FindAs<TQsmIIEventDlg>(kQsmEventDialogName);
  }

  // Opens the list dialog (its activation fills the lists).
  void Open() { list->BeginShow(true); }
  // Returns the live state of the control, so a call after an action sees the new rows. Captions
  // below copies the texts instead.
  TListViewState& Rows(const char* name) { return list->Form().Get<TListViewState>(name); }
  // The captions come in row order, so comparing them with a vector checks the sorting as well as
  // the content.
  std::vector<std::string> Captions(const char* name) {
    std::vector<std::string> captions;
    for (int i = 0; i < Rows(name).Count(); ++i) captions.push_back(Rows(name).Item(i).Caption);
    return captions;
  }
  // SelectItem adds to the selection, so the old one is cleared first. With row 0 selected, a bare
  // SelectItem of row 1 leaves two rows selected. Selecting through the dialog and not in the
  // state lets the event type list follow.
  void Select(const char* name, const std::vector<int>& rows) {
    Rows(name).SelectOnly(nullptr);
    for (int row : rows) list->SelectItem(name, row);
  }
  // The record dialog's script: fields typed (nullptr leaves one), then OK.
  static std::function<void(TFormPresenter&)> Fill(const char* prefix, const char* nameField, const char* name,
                                                   const char* description = nullptr) {
    // The capture copies the pointers and not the characters, so the texts must still exist when
    // the script runs. String literals do. A temporary string's c_str() does only if the script is
    // called in the same expression.
    return [=](TFormPresenter& f) {
      const std::string p = prefix;
      // The control name is put together from prefix and field: "MC_" and "ServerName" give
      // "MC_E_ServerName", "ET_" and "Name" give "ET_E_Name".
      if (name != nullptr) f.Form().Get<TEditState>(p + "E_" + nameField).Text = name;
      if (description != nullptr) f.Form().Get<TEditState>(p + "E_Description").Text = description;
      f.Click(p + "BT_Ok");
    };
  }
  // Only queues the script; the click that opens the password dialog must come afterwards. The
  // password is captured as a copy because the script runs after this method has returned.
  void ExpectPassword(const std::string& password) {
    dialogs.ExpectModal("TNewPasswordDlg", [password](TFormPresenter& f) {
      f.Type("NP_E_Password", password);
      f.Type("NP_E_PasswordVerify", password);
      f.Click("NP_BT_Ok");
    });
  }
  // Reads the server's own list and not the list of all event types, in the order in which ForEach
  // visits it.
  static std::vector<int32_t> TypeIds(CQsmIIServer& server) {
    std::vector<int32_t> ids;
    server.EventTypes().ForEach([&ids](CQsmIIEventTyp& type) { ids.push_back(type.GetEventTypeID()); });
    return ids;
  }

  TQsmIIServerListDlg* list = nullptr;
  TQsmIIServerDlg* serverDialog = nullptr;
  TQsmIIEventDlg* eventDialog = nullptr;
};

TEST_F(QsmConnections, NewServersAndEventTypesTakeTheNextIdOfTheirWholeList) {
  Open();
  // An empty list gives 1; after 1, 2 and 5 comes 6.
  for (int32_t expected : {1, 6}) {
    SCOPED_TRACE(expected);
    dialogs.ExpectModal(kQsmServerDialogName, [this, expected](TFormPresenter& f) {
      // In the second round these checks also show that nothing typed for "New 1" is left in the
      // fields.
      EXPECT_TRUE(f.Form().Get<TCheckBoxState>("MC_CB_Active").Checked());
      EXPECT_EQ(f.Form().Get<TEditState>("MC_E_ServerName").Text, "");
      EXPECT_EQ(f.Form().Get<TEditState>("MC_E_Description").Text, "");
      // A new server needs a password before OK, otherwise the OK click brings up a message and
      // the password dialog first.
      ExpectPassword("pw");
      f.Click("MC_BT_Password");
      // The script is called at once with (f), while the temporary name string still exists.
      // Queuing it for later would leave it with a dangling pointer.
      Fill("MC_", "ServerName", ("New " + std::to_string(expected)).c_str(), "d")(f);
    });
    list->Execute("Act_Server_Add");
    CQsmIIServer* made = Model().QsmIIServers.Find(expected);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetName(), "New " + std::to_string(expected));
    EXPECT_EQ(made->GetDescription(), "d");
    EXPECT_TRUE(made->IsEnabled());
    ASSERT_NE(Rows(kServers).Selected(), nullptr);
    // Data holds the record's address, so this proves that the selected row is the new server
    // itself and not just one with an equal caption.
    EXPECT_EQ(Rows(kServers).Selected()->Data, made);
    // Ids 2 and 5 leave a gap at 3 and 4. The next id is the highest plus one, 5 + 1 = 6, so the
    // gap is not filled.
    if (expected == 1) {
      AddServer(Model(), 2, "Two");
      AddServer(Model(), 5, "Five");
    }
  }

  // Event types count over every server: 1 and 2 on one, 3 on another; a new
  // one on either server gets the next id of all of them.
  CQsmIIServer* a = Model().QsmIIServers.Find(2);
  CQsmIIServer* b = Model().QsmIIServers.Find(5);
  AddEventType(*a, 1, "Door");
  AddEventType(*a, 2, "Fire");
  AddEventType(*b, 3, "Gate");
  // Makes b the selected server, which decides where Act_Event_Add puts the new type.
  list->ShowQsmIIServers(b);
  dialogs.ExpectModal(kQsmEventDialogName, Fill("ET_", "Name", "Window"));
  list->Execute("Act_Event_Add");
  // Ids 1 to 3 are taken across both servers, so b gets 4.
  EXPECT_EQ(TypeIds(*b), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(Model().QsmIIEventTypes.Count(), 4);
  ASSERT_NE(Rows(kTypes).Selected(), nullptr);
  EXPECT_EQ(Rows(kTypes).Selected()->Caption, "Window");
  list->ShowQsmIIServers(a);
  dialogs.ExpectModal(kQsmEventDialogName, Fill("ET_", "Name", "Smoke"));
  list->Execute("Act_Event_Add");
  // Counted within a alone the new id would be 3. Over both servers 4 is the highest, so it
  // becomes 5.
  EXPECT_EQ(TypeIds(*a), (std::vector<int32_t>{1, 2, 5}));
}

TEST_F(QsmConnections, NamesAreCheckedAndARefusalKeepsTheDialogOpen) {
  CQsmIIServer* alpha = AddServer(Model(), 1, "Alpha");
  CQsmIIServer* beta = AddServer(Model(), 2, "Beta");
  AddEventType(*alpha, 1, "Door");
  Open();
  // One attempt to store a name. For an event type, selected is the server that receives it; for a
  // server it is the record to edit, or none to add one.
  struct TCase {
    const char* what;
    bool server;
    CQsmIIServer* selected;  // none: a new record
    const char* typed;
    const char* refusal;  // nullptr: accepted
  };
  // Names are compared without regard to case, servers among all servers but event types only
  // within their own server. The accepted case stands last, so the refused ones all run against
  // the same records.
  const TCase cases[] = {
      {"a server name differing only in case", true, nullptr, "ALPHA", "Unable to assigned double names"},
      {"an empty server name", true, nullptr, "", "Empty name is not allowed"},
      {"another server's name on edit", true, beta, "alpha", "Unable to assigned double names"},
      {"an empty event type name", false, alpha, "", "Empty name is not allowed"},
      {"a second Door on one server", false, alpha, "DOOR", "Unable to assigned double names"},
      {"Door on another server", false, beta, "Door", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const char* prefix = c.server ? "MC_" : "ET_";
    const char* field = c.server ? "MC_E_ServerName" : "ET_E_Name";
    list->ShowQsmIIServers(c.selected);
    // Capturing by reference works here because the script runs inside the Execute call further
    // down, while c, prefix and field are still alive.
    dialogs.ExpectModal(c.server ? kQsmServerDialogName : kQsmEventDialogName, [&](TFormPresenter& f) {
      // The name check runs within the OK click, so its message has to be queued before the click.
      if (c.refusal != nullptr) dialogs.ExpectMessage("TaviSet", c.refusal, ModalResult::Ok);
      f.Form().Get<TEditState>(field).Text = c.typed;
      f.Click(std::string(prefix) + "BT_Ok");
      EXPECT_EQ(f.IsShowing(), c.refusal != nullptr);
      if (f.IsShowing()) {
        // After a refusal the focus is on the field with the refused name.
        EXPECT_EQ(f.Form().ActiveControl, field);
        // The refused dialog is still open. Cancel ends it, so that Execute returns and the next
        // case can start.
        f.Click(std::string(prefix) + "BT_Cancel");
      }
    });
    // Counted before the action, because the expected change is 0 for a refusal and 1 for the
    // accepted "Door" on beta.
    const int types = Model().QsmIIEventTypes.Count();
    if (c.server && c.selected == nullptr) list->Execute("Act_Server_Add");
    else if (c.server) list->Execute("Act_Server_Edit");
    else list->Execute("Act_Event_Add");
    EXPECT_EQ(Model().QsmIIServers.Count(), 2);
    EXPECT_EQ(alpha->GetName(), "Alpha");
    EXPECT_EQ(beta->GetName(), "Beta");
    EXPECT_EQ(Model().QsmIIEventTypes.Count(), types + (c.refusal == nullptr ? 1 : 0));
  }
  // Alpha's "Door" has id 1, so the only accepted type got 2. The refused attempts used up no ids.
  EXPECT_EQ(TypeIds(*beta), (std::vector<int32_t>{2}));
}

TEST_F(QsmConnections, ThePlaceholderTypedInTheSingleModeIsNotTakenOverAndARenameIsFoundByItsNewName) {
  CQsmIIServer* server = AddServer(Model(), 1, "Alpha", true, "Old");
  CQsmIIEventTyp* type = AddEventType(*server, 1, "Door", true, "Front");
  Open();
  dialogs.ExpectModal(kQsmServerDialogName, [](TFormPresenter& f) {
    EXPECT_EQ(f.Form().Get<TEditState>("MC_E_ServerName").Text, "Alpha");
    EXPECT_FALSE(f.Form().Get<TEditState>("MC_E_ServerName").ReadOnly);
    // "***" is the text shown for several records whose values differ. It counts as "leave as it
    // is" even when typed for a single record, so no record can be given it as a name here.
    Fill("MC_", "ServerName", "***", "***")(f);
  });
  list->Execute("Act_Server_Edit");
  EXPECT_EQ(server->GetName(), "Alpha");
  EXPECT_EQ(server->GetDescription(), "Old");
  // "pw" is the default of AddServer. An edit that never opens the password dialog leaves it
  // alone.
  EXPECT_EQ(server->GetPassword(), "pw");
  dialogs.ExpectModal(kQsmEventDialogName, Fill("ET_", "Name", "***", "***"));
  list->Execute("Act_Event_Edit");
  EXPECT_EQ(type->GetEventName(), "Door");
  EXPECT_EQ(type->GetDescription(), "Front");

  dialogs.ExpectModal(kQsmServerDialogName, Fill("MC_", "ServerName", "Gamma", "New"));
  list->Execute("Act_Server_Edit");
  // The lookup ignores case and follows the rename at once: "gamma" finds the same object, while
  // the old name finds nothing.
  EXPECT_EQ(Model().QsmIIServers.FindByName("gamma"), server);
  EXPECT_EQ(Model().QsmIIServers.FindByName("Alpha"), nullptr);
  EXPECT_EQ(Captions(kServers), (std::vector<std::string>{"Gamma"}));
  // The description is the only text column beside the caption.
  EXPECT_EQ(Rows(kServers).Item(0).SubItems, (std::vector<std::string>{"New"}));
  // The event types are shown again after a server edit, without a selection.
  EXPECT_EQ(Captions(kTypes), (std::vector<std::string>{"Door"}));
}

TEST_F(QsmConnections, ANewServerWithoutAPasswordAsksForOneAndKeepsItsMd5Text) {
  Open();
  dialogs.ExpectModal(kQsmServerDialogName, [this](TFormPresenter& f) {
    f.Form().Get<TEditState>("MC_E_ServerName").Text = "Q1";
    // One OK click brings up both, first the message and then the password dialog, so both are
    // queued before it.
    dialogs.ExpectMessage("TaviSet", "It's necessary to input a password.", ModalResult::Ok);
    ExpectPassword("secret");
    f.Click("MC_BT_Ok");
    // Entering the password does not finish the first OK. The dialog stays open and a second OK is
    // needed to store the record.
    ASSERT_TRUE(f.IsShowing());
    // The dialog already holds the MD5 text of "secret" at this point and not the typed word; the
    // same text goes into the record.
    EXPECT_EQ(static_cast<TQsmIIServerDlg&>(f).PasswordText(), "5eb65d433a752f20d1da4eb86c784c8a");
    EXPECT_EQ(Model().QsmIIServers.Count(), 0);
    f.Click("MC_BT_Ok");
  });
  list->Execute("Act_Server_Add");
  ASSERT_EQ(Model().QsmIIServers.Count(), 1);
  EXPECT_EQ(Model().QsmIIServers.Find(1)->GetPassword(), "5eb65d433a752f20d1da4eb86c784c8a");
  // Stops the test here if no message came, since back() on an empty vector is undefined.
  ASSERT_FALSE(dialogs.Messages().empty());
  EXPECT_EQ(dialogs.Messages().back().Type, TMessageType::Information);
  EXPECT_EQ(dialogs.Messages().back().Buttons, ButtonsOK);
}

TEST_F(QsmConnections, SeveralServersTogetherKeepTheirOwnTextsAndFlagsAndTakeANewPassword) {
  // B differs from the others in its flag, and all three differ in their texts. That is what
  // brings up the grayed box and the placeholders below.
  CQsmIIServer* servers[] = {AddServer(Model(), 1, "A", true, "da", "p1"), AddServer(Model(), 2, "B", false, "db", "p2"),
                             AddServer(Model(), 3, "C", true, "dc", "p3")};
  Open();
  // The round without a password must come first: it checks that "p2" and "p3" survive, and the
  // second round overwrites them.
  for (bool withPassword : {false, true}) {
    SCOPED_TRACE(withPassword);
    Select(kServers, {0, 1, 2});
    dialogs.ExpectModal(kQsmServerDialogName, [&](TFormPresenter& f) {
      const auto& name = f.Form().Get<TEditState>("MC_E_ServerName");
      EXPECT_TRUE(name.ReadOnly);
      EXPECT_EQ(name.Colour, TColour::ButtonFace);
      EXPECT_EQ(name.Text, "***");
      EXPECT_EQ(f.Form().Get<TEditState>("MC_E_Description").Text, "***");
      // A and C are enabled and B is not, so the box shows neither state. Left grayed, it changes
      // no flag on OK.
      EXPECT_EQ(f.Form().Get<TCheckBoxState>("MC_CB_Active").State, TCheckState::Grayed);
      if (withPassword) {
        ExpectPassword("secret");
        f.Click("MC_BT_Password");
      }
      f.Click("MC_BT_Ok");
    });
    list->Execute("Act_Server_Edit");
    EXPECT_EQ(servers[0]->GetDescription(), "da");
    EXPECT_EQ(servers[1]->GetDescription(), "db");
    EXPECT_EQ(servers[2]->GetName(), "C");
    EXPECT_TRUE(servers[0]->IsEnabled());
    EXPECT_FALSE(servers[1]->IsEnabled());
    // Without a visit to the password dialog each server keeps its own password. With one, the
    // same MD5 text goes to every selected server.
    EXPECT_EQ(servers[1]->GetPassword(), withPassword ? "5eb65d433a752f20d1da4eb86c784c8a" : "p2");
    EXPECT_EQ(servers[2]->GetPassword(), withPassword ? "5eb65d433a752f20d1da4eb86c784c8a" : "p3");
  }
  // A description typed and the box ticked go to all of them.
  Select(kServers, {0, 1, 2});
  dialogs.ExpectModal(kQsmServerDialogName, [](TFormPresenter& f) {
    // A click on the grayed box ticks it, so B, disabled until now, is enabled as well.
    f.Click("MC_CB_Active");
    // The name is left out with nullptr, since it is read-only while several servers are edited.
    Fill("MC_", "ServerName", nullptr, "all")(f);
  });
  list->Execute("Act_Server_Edit");
  for (CQsmIIServer* server : servers) {
    EXPECT_EQ(server->GetDescription(), "all");
    EXPECT_TRUE(server->IsEnabled());
  }
  // The rows are shown again after the edit, but all three edited servers stay selected.
  EXPECT_EQ(Rows(kServers).SelCount(), 3);
}

TEST_F(QsmConnections, TheEventTypeListFollowsExactlyOneSelectedServer) {
  CQsmIIServer* a = AddServer(Model(), 1, "A");
  CQsmIIServer* b = AddServer(Model(), 2, "B");
  AddEventType(*a, 1, "Smoke");
  AddEventType(*a, 2, "Door");
  AddEventType(*b, 3, "Gate");
  Open();
  EXPECT_EQ(Captions(kServers), (std::vector<std::string>{"A", "B"}));
  // Sorted by name and not by id or order of adding: "Smoke" has id 1 and was added first, yet
  // "Door" leads. The first row is then selected.
  EXPECT_EQ(Captions(kTypes), (std::vector<std::string>{"Door", "Smoke"}));
  ASSERT_NE(Rows(kTypes).Selected(), nullptr);
  EXPECT_EQ(Rows(kTypes).Selected()->Caption, "Door");
  EXPECT_TRUE(Rows(kTypes).Enabled);
  EXPECT_TRUE(list->Form().Get<TButtonState>("M2_BT_AddEventType").Enabled);

  // Adds row 1 to the selected row 0. With two servers selected there is no single owner for the
  // types, so their list is emptied and disabled with its buttons.
  list->SelectItem(kServers, 1);
  EXPECT_EQ(Rows(kServers).SelCount(), 2);
  EXPECT_EQ(Rows(kTypes).Count(), 0);
  EXPECT_FALSE(Rows(kTypes).Enabled);
  for (const char* button : {"M2_BT_AddEventType", "M2_BT_EditEventType", "M2_BT_RemoveEventType"})
    EXPECT_FALSE(list->Form().Get<TButtonState>(button).Enabled) << button;
  // Editing servers stays possible, because the server dialog can take several at once.
  EXPECT_TRUE(list->Form().Get<TButtonState>("M2_BT_EditServer").Enabled);

  Select(kServers, {1});
  EXPECT_EQ(Captions(kTypes), (std::vector<std::string>{"Gate"}));
  EXPECT_TRUE(Rows(kTypes).Enabled);
}

TEST_F(QsmConnections, RemovalAsksForEachSelectedServerAndCancelKeepsTheRest) {
  CQsmIIServer* a = AddServer(Model(), 1, "A");
  AddServer(Model(), 2, "B");
  AddServer(Model(), 3, "C");
  AddEventType(*a, 1, "Door");
  Open();
  Select(kServers, {0, 1, 2});
  dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove A?", ModalResult::Yes);
  // Cancel ends the whole run: B stays and C is never asked about, so two messages came. A,
  // already confirmed, is still removed.
  dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove B?", ModalResult::Cancel);
  list->Execute("Act_Server_Remove");
  ASSERT_EQ(dialogs.Messages().size(), 2u);
  // With several rows selected the question also offers Cancel and an answer for all.
  EXPECT_EQ(dialogs.Messages()[0].Buttons, ButtonsYesNoCancelAll);
  EXPECT_EQ(dialogs.Messages()[0].DefaultResult, ModalResult::Yes);
  EXPECT_EQ(Model().QsmIIServers.Count(), 2);
  EXPECT_EQ(Model().QsmIIServers.Find(1), nullptr);
  // The removed server's event types left the list of all event types.
  EXPECT_EQ(Model().QsmIIEventTypes.Count(), 0);
  EXPECT_EQ(Captions(kServers), (std::vector<std::string>{"B", "C"}));

  // The last one may go too; one selected asks with Yes and No.
  Select(kServers, {0});
  dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove B?", ModalResult::Yes);
  list->Execute("Act_Server_Remove");
  EXPECT_EQ(dialogs.Messages().back().Buttons, ButtonsYesNo);
  // B is gone, so row 0 is now C.
  Select(kServers, {0});
  EXPECT_TRUE(list->Form().Get<TButtonState>("M2_BT_RemoveServer").Enabled);
  dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove C?", ModalResult::Yes);
  list->Execute("Act_Server_Remove");
  EXPECT_EQ(Model().QsmIIServers.Count(), 0);
  EXPECT_EQ(Rows(kServers).Count(), 0);
}

TEST_F(QsmConnections, RemovingAnEventTypeTakesItOutOfItsServerAndOfTheListOfAll) {
  CQsmIIServer* a = AddServer(Model(), 1, "A");
  AddEventType(*a, 1, "Door");
  AddEventType(*a, 2, "Gate");
  Open();
  Select(kTypes, {0, 1});
  // YesToAll covers the rows that follow, so "Gate" goes without a question of its own. One
  // expected message is enough for two removals.
  dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove Door?", ModalResult::YesToAll);
  list->Execute("Act_Event_Remove");
  EXPECT_EQ(a->EventTypes().Count(), 0);
  EXPECT_EQ(Model().QsmIIEventTypes.Count(), 0);
  EXPECT_EQ(Rows(kTypes).Count(), 0);
}

TEST_F(QsmConnections, ActiveAndDeactiveSetTheFlagAndTheMarkOfEverySelectedRecord) {
  CQsmIIServer* a = AddServer(Model(), 1, "A", false);
  CQsmIIServer* b = AddServer(Model(), 2, "B", false);
  CQsmIIServer* c = AddServer(Model(), 3, "C", false);
  CQsmIIEventTyp* door = AddEventType(*a, 1, "Door");
  Open();
  // The mark is the row's state image: -1 for an inactive record, 0 for an active one.
  EXPECT_EQ(Rows(kServers).Item(0).StateIndex, -1);
  Select(kServers, {0, 1});
  list->Execute("Act_Server_Active");
  EXPECT_TRUE(a->IsEnabled());
  EXPECT_TRUE(b->IsEnabled());
  EXPECT_FALSE(c->IsEnabled());
  EXPECT_EQ(Rows(kServers).Item(0).StateIndex, 0);
  EXPECT_TRUE(Rows(kServers).Item(1).Checked);
  EXPECT_EQ(Rows(kServers).Item(2).StateIndex, -1);
  // A and B are still selected from above, so this reaches both without a new Select. The server
  // action is spelled "Deactive" and the event action "Deactivate"; the names have to be used
  // exactly so.
  list->Execute("Act_Server_Deactive");
  EXPECT_FALSE(a->IsEnabled());
  EXPECT_EQ(Rows(kServers).Item(1).StateIndex, -1);
  // The event types show only for a single server. "Door" is then the first row and selected,
  // which is what the next action works on.
  Select(kServers, {0});
  list->Execute("Act_Event_Deactivate");
  EXPECT_FALSE(door->IsEnabled());
  EXPECT_EQ(Rows(kTypes).Item(0).StateIndex, -1);
}

TEST_F(QsmConnections, TheMainFormKeepsTheVisitOnOkAndRestoresTheSetupOnCancel) {
  AddServer(Model(), 1, "Keep");
  AddServer(Model(), 2, "Drop");
  // Once through the committed tree, as the revert builds it (a new setup's
  // registry size is bounded by its database size when read).
  ASSERT_TRUE(manager.Commit());
  // Rebuilds the setup from the committed tree. Records are looked up by name from here on,
  // instead of keeping the pointers AddServer returned.
  manager.Revert();
  const std::string before = TreeBytes();
  // Adds "Added" and removes "Drop" in one visit of the list dialog, then closes it with the given
  // button. It needs both "Keep" and "Drop" in the setup at its start.
  auto visit = [this](int closeWith) {
    dialogs.ExpectModal(kQsmServerListDialogName, [this, closeWith](TFormPresenter& f) {
      auto& dlg = static_cast<TQsmIIServerListDlg&>(f);
      dialogs.ExpectModal(kQsmServerDialogName, [this](TFormPresenter& s) {
        ExpectPassword("pw");
        s.Click("MC_BT_Password");
        Fill("MC_", "ServerName", "Added")(s);
      });
      dlg.Execute("Act_Server_Add");
      // The rows are sorted as Added, Drop, Keep, so row 1 is "Drop".
      Select(kServers, {1});
      EXPECT_EQ(Rows(kServers).Selected()->Caption, "Drop");
      dialogs.ExpectMessage("TaviSet", "Are you sure you want to remove Drop?", ModalResult::Yes);
      dlg.Execute("Act_Server_Remove");
      EXPECT_EQ(Captions(kServers), (std::vector<std::string>{"Added", "Keep"}));
      f.Click(closeWith == ModalResult::Ok ? "M2_BT_Ok" : "M2_BT_Cancel");
    });
    ShowSetupDialog(kQsmServerListDialogName);
  };
  // Cancel has to come first: it brings "Drop" back and takes "Added" out, so the second visit can
  // run the same script.
  visit(ModalResult::Cancel);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both byte strings in full.
  EXPECT_TRUE(TreeBytes() == before);
  ASSERT_NE(Model().QsmIIServers.FindByName("Drop"), nullptr);
  EXPECT_EQ(Model().QsmIIServers.FindByName("Added"), nullptr);

  visit(ModalResult::Ok);
  EXPECT_FALSE(TreeBytes() == before);
  EXPECT_EQ(Model().QsmIIServers.FindByName("Drop"), nullptr);
  ASSERT_NE(Model().QsmIIServers.FindByName("Added"), nullptr);
  // Ids 1 and 2 were taken when "Added" was made. The cancelled visit had used 3 too, and the
  // revert freed it again.
  EXPECT_EQ(Model().QsmIIServers.FindByName("Added")->GetGlobalID(), 3);
}

}  // namespace
