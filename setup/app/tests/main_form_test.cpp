// The main form headless: the actions' enabling, commit and revert after a
// setup dialog, connect and disconnect with their event-log lines, the
// connection's notifications and the client and user lists.
#include "setup/app/main_form.h"

#include <gtest/gtest.h>

#include <deque>

#include "base/tests/test_support.h"
#include "compat/registry.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/app/event_log_handler.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setup/toolkit/taviset_string.h"
#include "setup/toolkit/tests/shell_test_support.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"
#include "setupmodel/video_resource.h"

namespace {

using shell_test::TScriptedSetupPort;
using shell_test::TTemporaryFolder;
using shell_test::TreeBytes;

// The commands that need a loaded setup and nothing else: disabled at the start, enabled after New
// without any connection. MF_AL_SetupToServer is left out because it also needs the connection. A
// new command of this kind belongs in the list to be covered by the enabling test.
const char* const kSetupActions[] = {
    "MF_AL_Export", "MF_AL_RightProfile", "MF_AL_TimeRanges", "MF_AL_Timers", "MF_AL_NamedActions", "MF_AL_Logging",
    "MF_AL_Mapping", "MF_AL_ReportTexts", "MF_AL_Events", "MF_AL_EventRelations", "MF_AL_SpecialConditions",
    "MF_AL_MonitorGroups", "MF_AL_Alarms", "MF_AL_Videorouting", "MF_AL_CameraCycles", "MF_AL_CameraTours",
    "MF_AL_StateProfiles", "MF_AL_QsmII", "MF_AL_Mirrane", "MF_AL_Plavik", "MF_AL_VirtualPtz", "MF_AL_OPC",
    "MF_AL_TRAVO", "MF_AL_Redundancy", "MF_AC_SpecialCondition", "MF_AC_RegistryEditor",
};

// A setup dialog that the test scripts.
class TStandInDialog : public TFormPresenter {
 public:
  // Takes the name of the dialog it replaces, since commands and scripts find dialogs by name. It
  // adds no controls, so a script ends it with Close and a result instead of a button click.
  explicit TStandInDialog(std::string name) : TFormPresenter(std::move(name)) {}
};

// Adds a user with password "pw" to the current setup. The checksum is computed from the same
// rights, name and password that the constructor gets, so a change to one call has to be made in
// the other. A revert builds a new setup with new objects, so the pointer should not be kept
// across one.
CUser* AddOperator(int64_t id, const std::string& name, int32_t rights) {
  auto* user = new CUser(CurrentSetup(), id, name, "pw", ComputeUserChecksum(rights, name, 0, "pw"), "", "", 0, rights);
  EXPECT_TRUE(CurrentSetup()->Users().AddUser(user, true));
  return user;
}

// Runs the shell's forms headless between scripted ends: `port` plays the server, `dialogs`
// answers modal dialogs, message boxes and file choices, and `syslog` receives the event-log
// lines. Calls that the form posts wait in `posted` until a test runs them with Drain.
class MainForm : public ::testing::Test {
 protected:
  MainForm() {
    forms.Register("TTimerListDlg", [] { return std::make_unique<TStandInDialog>("TTimerListDlg"); });
    RegisterShellForms(
        forms, port,
        [this](std::function<void()> call) {
          // Takes the place of the message loop: the call is stored, not run, and true reports it
          // as accepted. A test can so look at the state between a notification and its handling.
          posted.push_back(std::move(call));
          return true;
        });
    forms.CreateAll(TaviSetFormOrder());
    form = forms.FindAs<TMainForm>(kMainFormName);
  }
  void TearDown() override {
    EXPECT_EQ(dialogs.Problems(), "");
    // The event log is one object for the process; without this the next test's lines could carry
    // this one's user and host.
    TaviSetEventLog().ClearConnection();
    // The shell forms' registration made the process's tree editor over these forms.
    SetRegistryEditorFactory(nullptr);
  }

  TFormState& F() { return form->Form(); }
  bool Enabled(const char* action) { return F().Get<TActionState>(action).Enabled; }
  TListViewState& UserList() { return F().Get<TListViewState>("MF_LV_Users"); }
  TListViewState& ClientList() { return F().Get<TListViewState>("MF_LV_Clients"); }
  bool ButtonEnabled(const char* name) { return F().Get<TButtonState>(name).Enabled; }
  void Drain() {
    while (!posted.empty()) {
      // Taken out of the queue before it runs, so a call that posts another one leaves the queue
      // intact, and the loop runs the new one as well.
      auto call = std::move(posted.front());
      posted.pop_front();
      call();
    }
  }
  // The next event-log line from its "TAVISET: " on.
  std::string NextLine() {
    // Receive gives nothing when no line arrives in time; the text "<nothing>" then makes the
    // comparison fail readably. A datagram without the marker comes back whole, so the failure
    // shows what was sent.
    auto datagram = syslog.Receive(2000);
    if (!datagram) return "<nothing>";
    const size_t start = datagram->find("TAVISET: ");
    return start == std::string::npos ? *datagram : datagram->substr(start);
  }
  // The line as written while Sysadmin is connected to 127.0.0.1. DISCONNECTED is expected in this
  // form too, so it has to be written before the connection's user and host are cleared.
  std::string Line(const std::string& event) {
    return "TAVISET: " + event + "; WIN_USER: '" + SystemUserName() + "'; TAVI_USER: 'Sysadmin'; TAVI_HOST: '127.0.0.1'";
  }
  // The server's setup: Anna (no rights), Bert (bit 0), Carl (bit 0).
  void ServeSetup() {
    ASSERT_TRUE(form->Manager.NewSetup());
    AddOperator(5, "Anna", 0);
    AddOperator(6, "Bert", 1);
    AddOperator(7, "Carl", 1);
    // Commit comes first because the server's bytes are taken from the committed tree, not from
    // the live objects; without it the three users would be missing from what Connect loads. The
    // flag is then cleared so the test starts without unsaved changes.
    ASSERT_TRUE(form->Manager.Commit());
    port.ServerSetup = TreeBytes(*form->Manager.Committed);
    form->Manager.Modified = false;
  }
  void Connect() {
    form->Execute("MF_AL_Connect");
    ASSERT_TRUE(form->Connection.Connected);
  }
  // Matches the caption exactly and returns the first hit, or -1. It suits the user list, where
  // the caption is the name; in the client list the caption is the type and the name is the first
  // subitem.
  int Row(TListViewState& list, const std::string& caption) {
    for (int i = 0; i < list.Count(); ++i)
      if (list.Item(i).Caption == caption) return i;
    return -1;
  }
  void SelectUser(const std::string& name) {
    // Stops before SelectItem could be given -1. The ASSERT leaves only this helper, so the
    // calling test goes on with its next line.
    ASSERT_GE(Row(UserList(), name), 0) << name;
    form->SelectItem("MF_LV_Users", Row(UserList(), name));
  }

  // The member order matters. The folder comes first because the paths below lie in it, and the
  // environment is redirected before the forms are made in the constructor's body. `forms` follows
  // `posted` so that it is destroyed earlier, as its forms hold a function that writes to that
  // queue.
  TTemporaryFolder folder;
  test_support::ScopedEnv registry{"HALCYRA_REGISTRY", folder.File("registry")};
  test_support::ScopedEnv socket{"HALCYRA_SYSLOG_SOCKET", folder.File("syslog")};
  test_support::DatagramListener syslog{folder.File("syslog")};
  TScriptedSetupPort port;
  TScriptedDialogServices dialogs;
  std::deque<std::function<void()>> posted;
  TFormRegistry forms;
  // Not owned: points to the main form inside `forms`.
  TMainForm* form = nullptr;
};

TEST_F(MainForm, ActionsFollowSetupAndConnection) {
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(F().Caption, "Halcyra - TaviSet");
  EXPECT_EQ(forms.Forms().at(0), form);
  EXPECT_EQ(forms.Forms().at(1)->Name(), "TAboutDlg");
  for (const char* a : {"MF_AL_Connect", "MF_AL_New", "MF_AL_Import"}) EXPECT_TRUE(Enabled(a)) << a;
  for (const char* a : kSetupActions) EXPECT_FALSE(Enabled(a)) << a;
  for (const char* a : {"MF_AL_Disconnect", "MF_AL_SetupToServer"}) EXPECT_FALSE(Enabled(a)) << a;
  EXPECT_FALSE(F().Get<TMenuItemState>("MF_MM_Options").Enabled);
  EXPECT_FALSE(UserList().Enabled);
  EXPECT_FALSE(ClientList().Enabled);
  EXPECT_FALSE(Enabled("MF_AL_AddClient"));

  form->Execute("MF_AL_New");
  EXPECT_EQ(F().ActiveControl, "MF_LV_Users");
  for (const char* a : kSetupActions) EXPECT_TRUE(Enabled(a)) << a;
  for (const char* a : {"MF_AL_Connect", "MF_AL_New", "MF_AL_Import"}) EXPECT_TRUE(Enabled(a)) << a;
  for (const char* a : {"MF_AL_Disconnect", "MF_AL_SetupToServer"}) EXPECT_FALSE(Enabled(a)) << a;
  EXPECT_TRUE(F().Get<TMenuItemState>("MF_MM_Options").Enabled);
  EXPECT_TRUE(UserList().Enabled);
  EXPECT_TRUE(ClientList().Enabled);
  EXPECT_TRUE(Enabled("MF_AL_AddClient"));
  // Not connected, no login user: the user list's buttons stay disabled.
  EXPECT_EQ(UserList().Count(), 1);
  // Sysadmin is the one user of a new setup. Selecting it rules out a missing selection as the
  // cause of the disabled buttons.
  SelectUser("Sysadmin");
  for (const char* b : {"MF_BT_AddUser", "MF_BT_ConfigureUser", "MF_BT_RemoveUser"}) EXPECT_FALSE(ButtonEnabled(b)) << b;

  // The hidden toggle shows and hides the special conditions.
  EXPECT_FALSE(F().Get<TActionState>("MF_AL_SpecialConditions").Visible);
  form->Execute("MF_AC_SpecialCondition");
  EXPECT_TRUE(F().Get<TActionState>("MF_AL_SpecialConditions").Visible);
  form->Execute("MF_AC_SpecialCondition");
  EXPECT_FALSE(F().Get<TActionState>("MF_AL_SpecialConditions").Visible);
}

TEST_F(MainForm, ASetupArrivingGivesTheKeyboardToTheUserListUnlessAUsableControlHasIt) {
  // Before any setup no list can take the keyboard.
  EXPECT_EQ(F().ActiveControl, "");
  ServeSetup();
  Connect();
  EXPECT_EQ(F().ActiveControl, "MF_LV_Users");
  // The user moves on to the clients; a setup replacing the loaded one leaves it there.
  F().ActiveControl = "MF_LV_Clients";
  form->Manager.Modified = false;
  form->Execute("MF_AL_New");
  EXPECT_EQ(F().ActiveControl, "MF_LV_Clients");
}

TEST_F(MainForm, CancelRebuildsTheCommittedSetupAndReselects) {
  form->Execute("MF_AL_New");
  AddOperator(5, "Anna", 0);
  AddOperator(6, "Bert", 0);
  auto* client = new CTK_SO_Client(CurrentSetup(), 8, "Key1", "", "");
  ASSERT_TRUE(CurrentSetup()->Users().AddUser(client, true));
  // Cancel rebuilds from the committed tree, so the users and the client have to be committed
  // first or they would vanish along with "Extra".
  ASSERT_TRUE(form->Manager.Commit());
  // Fill takes the id of the entry to select: 8 is Key1, 6 is Bert. The rebuilt lists must come
  // back with the same two selected.
  form->Clients->Fill(8);
  form->Users->Fill(6);

  dialogs.ExpectModal("TTimerListDlg", [](TFormPresenter& dialog) {
    auto* extra = new CUser(CurrentSetup(), 20, "Extra", "", "", "", "", -1, 513);
    CurrentSetup()->Users().AddUser(extra, true);
    dialog.Close(ModalResult::Cancel);
  });
  form->Execute("MF_AL_Timers");
  EXPECT_EQ(CurrentSetup()->Users().FindByName("Extra"), nullptr);
  ASSERT_EQ(UserList().Count(), 3);
  ASSERT_NE(UserList().Selected(), nullptr);
  EXPECT_EQ(UserList().Selected()->Caption, "Bert");
  ASSERT_NE(ClientList().Selected(), nullptr);
  EXPECT_EQ(ClientList().Selected()->SubItems.at(0), "Key1");

  // OK keeps the change and marks the setup modified.
  form->Manager.Modified = false;
  dialogs.ExpectModal("TTimerListDlg", [](TFormPresenter& dialog) {
    CurrentSetup()->Users().AddUser(new CUser(CurrentSetup(), 21, "Kept", "", "", "", "", -1, 513), true);
    dialog.Close(ModalResult::Ok);
  });
  form->Execute("MF_AL_Timers");
  EXPECT_TRUE(form->Manager.Modified);
  // Revert goes back to the committed tree, so finding "Kept" afterwards proves that OK committed
  // it and did not merely leave it in the live setup.
  form->Manager.Revert();
  EXPECT_NE(CurrentSetup()->Users().FindByName("Kept"), nullptr);
  // A form that is not there does nothing.
  form->Execute("MF_AL_Events");
  form->Manager.Modified = false;
}

// The setup commands and the dialogs they show (the dialog folders' tests show
// the dialogs as these commands do).
constexpr std::pair<const char*, const char*> kSetupDialogs[] = {
    {"MF_AL_RightProfile", "TRightProfileListDlg"}, {"MF_AL_Timers", "TTimerListDlg"},
    {"MF_AL_NamedActions", "TNamedActionListDlg"}, {"MF_AL_Logging", "TLoggingListDlg"},
    {"MF_AL_Mapping", "TMappingListDlg"},         {"MF_AL_ReportTexts", "TReportTextListDlg"},
    {"MF_AL_Events", "TEventListDlg"},            {"MF_AL_EventRelations", "TEventRelationDlg"},
    {"MF_AL_SpecialConditions", "TSpecialConditionsDlg"}, {"MF_AL_MonitorGroups", "TMonitorGroupListDlg"},
    {"MF_AL_Alarms", "TAlarmListDlg"},            {"MF_AL_CameraCycles", "TCycleListDlg"},
    {"MF_AL_CameraTours", "TTourListDlg"},        {"MF_AL_StateProfiles", "TStateProfileListDlg"},
    {"MF_AL_QsmII", "TQsmIIServerListDlg"},       {"MF_AL_Mirrane", "TMrvServerList"},
    {"MF_AL_Plavik", "TPlavikServerListDlg"},     {"MF_AL_VirtualPtz", "TMirraneVirtualPtzDlg"},
    {"MF_AL_OPC", "TTaviOpcDlg"},                 {"MF_AL_TRAVO", "TTRAVODlg"},
    {"MF_AL_Redundancy", "TTaviRedundancyDlg"},
};

TEST_F(MainForm, EachSetupCommandShowsItsDialogWhoseOkCommitsAndCancelReverts) {
  form->Execute("MF_AL_New");
  // Counted up before each use, so the first command adds Visitor31 for Cancel and Visitor32 for
  // OK. A fresh name each time keeps a visitor accepted earlier from passing for the new one.
  int64_t visitor = 30;
  for (const auto& [command, dialog] : kSetupDialogs) {
    SCOPED_TRACE(command);
    // The fixture has already registered TTimerListDlg, so it is skipped here. The init-capture
    // gives the factory its own copy of the name.
    if (!forms.IsRegistered(dialog)) {
      forms.Register(dialog, [name = std::string(dialog)] { return std::make_unique<TStandInDialog>(name); });
      ASSERT_NE(forms.Create(dialog), nullptr);
    }
    // The dialog adds a user, then closes with the result.
    for (int result : {ModalResult::Cancel, ModalResult::Ok}) {
      const std::string name = "Visitor" + std::to_string(++visitor);
      // Sets the baseline for this round: Cancel must return to exactly this tree, and Modified,
      // cleared here, can then be set only by the command.
      ASSERT_TRUE(form->Manager.Commit());
      form->Manager.Modified = false;
      dialogs.ExpectModal(dialog, [&, result](TFormPresenter& shown) {
        CurrentSetup()->Users().AddUser(new CUser(CurrentSetup(), visitor, name, "", "", "", "", -1, 513), true);
        shown.Close(result);
      });
      form->Execute(command);
      EXPECT_EQ(form->Manager.Modified, result == ModalResult::Ok);
      EXPECT_EQ(CurrentSetup()->Users().FindByName(name) != nullptr, result == ModalResult::Ok) << name;
    }
  }
}

TEST_F(MainForm, ConnectAndDisconnectWriteTheirLinesAndFillTheForm) {
  ASSERT_TRUE(syslog.valid());
  TaviSetEventLog().WinUser.clear();
  ServeSetup();
  Connect();
  EXPECT_EQ(NextLine(), Line("CONNECTED"));
  compat::RegistryKey key;
  ASSERT_EQ(compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine,
                                      "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\TaviSet", &key),
            compat::RegistryStatus::kOk);
  uint32_t types = 0;
  EXPECT_EQ(key.ReadDword("TypesSupported", &types), compat::RegistryStatus::kOk);
  EXPECT_EQ(types, 7u);

  EXPECT_EQ(F().Get<TEditState>("MF_E_Computername").Text, "127.0.0.1");
  EXPECT_EQ(F().Get<TEditState>("MF_E_Username").Text, "Sysadmin");
  EXPECT_EQ(UserList().Count(), 4);
  EXPECT_FALSE(Enabled("MF_AL_Connect"));
  EXPECT_TRUE(Enabled("MF_AL_Disconnect"));
  EXPECT_TRUE(Enabled("MF_AL_SetupToServer"));
  EXPECT_NE(std::find(port.Calls.begin(), port.Calls.end(), "ActivateServerPing 17 1000"), port.Calls.end());

  // Setup to server: No by default; Yes writes the line before the transfer.
  dialogs.ExpectMessage("TaviSet", "Setup to server\n\nDo you want to replace it?", ModalResult::No);
  form->Execute("MF_AL_SetupToServer");
  dialogs.ExpectMessage("TaviSet", "Setup to server\n\nDo you want to replace it?", ModalResult::Yes);
  port.WriteResult = true;
  form->Execute("MF_AL_SetupToServer");
  EXPECT_EQ(NextLine(), Line("DATA SENT TO SERVER"));
  EXPECT_FALSE(port.Written.empty());

  // Disconnect of an unmodified server setup asks nothing; the lost link
  // that follows shows nothing and writes no second line.
  form->Manager.Modified = false;
  form->Execute("MF_AL_Disconnect");
  // Lines arrive in the order sent: one written by the transfer answered with No would still be
  // queued and turn up here instead of DISCONNECTED.
  EXPECT_EQ(NextLine(), Line("DISCONNECTED"));
  EXPECT_FALSE(form->Connection.Connected);
  EXPECT_EQ(F().Get<TEditState>("MF_E_Computername").Text, "");
  TMainForm::Notify(form, 10, 0);
  Drain();
  // A marker line: reading it next proves that the late notification wrote nothing in between. Its
  // empty user and host show that the disconnect cleared them.
  TaviSetEventLog().Write("MARK");
  EXPECT_EQ(NextLine(), "TAVISET: MARK; WIN_USER: '" + SystemUserName() + "'; TAVI_USER: ''; TAVI_HOST: ''");
  // The notification uses the flag up, so a later loss is not taken for a requested one.
  EXPECT_FALSE(form->DisconnectRequested);
}

TEST_F(MainForm, LostConnectionIsReportedAndShutdownShowsSeconds) {
  ASSERT_TRUE(syslog.valid());
  ServeSetup();
  Connect();
  EXPECT_EQ(NextLine(), Line("CONNECTED"));
  // Posted only: nothing happens on the library's thread.
  TMainForm::Notify(form, 10, 0);
  EXPECT_TRUE(form->Connection.Connected);
  dialogs.ExpectMessage("TaviSet", "Connection to TaviServer lost!\n\n(Try to reconnect in few seconds again.)",
                        ModalResult::Ok);
  Drain();
  EXPECT_FALSE(form->Connection.Connected);
  EXPECT_EQ(NextLine(), Line("DISCONNECTED"));

  // Milliseconds become whole seconds, rounded down: 30000 gives 30, 999 gives 0.
  for (auto [ms, text] : {std::pair<int64_t, const char*>{30000, "TaviServer will shut down in 30 seconds!"},
                          {999, "TaviServer will shut down in 0 seconds!"}}) {
    int64_t value = ms;
    // Code 11 passes the address of the time, not the time itself. Overwriting the variable before
    // Drain shows that the value was copied before the call was posted.
    TMainForm::Notify(form, 11, reinterpret_cast<intptr_t>(&value));
    value = 0;  // read during the call
    dialogs.ExpectMessage("TaviSet", text, ModalResult::Ok);
    Drain();
  }
  // Codes 0 and 12 are dropped at once and not queued; a code without a meaning of its own, such
  // as 77, is queued and reported.
  TMainForm::Notify(form, 0, 0);
  TMainForm::Notify(form, 12, 0);
  EXPECT_TRUE(posted.empty());
  TMainForm::Notify(form, 77, 0);
  dialogs.ExpectMessage("TaviSet", "Unknown server notification", ModalResult::Ok);
  Drain();
}

TEST_F(MainForm, DisconnectAsksToSaveOnlyAModifiedServerSetup) {
  ServeSetup();
  Connect();
  form->Manager.Modified = true;
  // Cancel in the save question stops the disconnect and keeps the link; No goes on without
  // saving.
  dialogs.ExpectModal("TTQX_DlgSaveSO", ModalResult::Cancel);
  form->Execute("MF_AL_Disconnect");
  EXPECT_TRUE(form->Connection.Connected);
  dialogs.ExpectModal("TTQX_DlgSaveSO", ModalResult::No);
  form->Execute("MF_AL_Disconnect");
  EXPECT_FALSE(form->Connection.Connected);

  // A setup from a file: nothing is asked.
  const std::string path = folder.File("file.set");
  {
    std::ofstream out(path, std::ios::binary);
    out << port.ServerSetup;
  }
  Connect();
  dialogs.ExpectOpenFile(path);
  form->Execute("MF_AL_Import");
  // The import changes the source of the setup but not the connection, so the next Disconnect
  // still has a link to close and no question to ask.
  ASSERT_EQ(form->Manager.Source, SetupSource::File);
  form->Execute("MF_AL_Disconnect");
  EXPECT_FALSE(form->Connection.Connected);
  form->Manager.Modified = false;
}

TEST_F(MainForm, UserButtonsFollowTheLoginRules) {
  ServeSetup();
  Connect();
  struct TCase {
    const char* Login;
    const char* Selected;
    bool Add, Configure, Remove;
  };
  // Sysadmin and Bert, who has bit 0, may add users; Anna may not. In these rows users may
  // configure but not remove themselves. Bert may change Anna, who has no rights, but not Carl,
  // who holds the same bit, nor Sysadmin.
  const TCase cases[] = {
      {"Sysadmin", "Sysadmin", true, true, false}, {"Sysadmin", "Bert", true, true, true},
      {"Bert", "Anna", true, true, true},          {"Bert", "Carl", true, false, false},
      {"Bert", "Bert", true, true, false},         {"Bert", "Sysadmin", true, false, false},
      {"Anna", "Anna", false, true, false},        {"Anna", "Bert", false, false, false},
  };
  for (const TCase& c : cases) {
    form->Manager.SetLoginUser(c.Login);
    SelectUser(c.Selected);
    const std::string where = std::string(c.Login) + " on " + c.Selected;
    EXPECT_EQ(ButtonEnabled("MF_BT_AddUser"), c.Add) << where;
    EXPECT_EQ(ButtonEnabled("MF_BT_ConfigureUser"), c.Configure) << where;
    EXPECT_EQ(ButtonEnabled("MF_BT_RemoveUser"), c.Remove) << where;
    EXPECT_EQ(Enabled("MF_AL_RemoveUser"), c.Remove) << where;
  }
  // The administrator's removal is refused even through the action.
  form->Manager.SetLoginUser("Sysadmin");
  SelectUser("Sysadmin");
  form->Execute("MF_AL_RemoveUser");
  EXPECT_GE(Row(UserList(), "Sysadmin"), 0);
}

TEST_F(MainForm, NewUserAndRefusedNames) {
  ServeSetup();
  Connect();
  // Both the dialog and the message are scripted before the command runs. "anna" collides with
  // "Anna", so names are compared without regard to case, and the refused OK leaves the dialog
  // open for a second name.
  dialogs.ExpectModal("TTQX_DlgNewUser", [](TFormPresenter& dialog) {
    EXPECT_EQ(dialog.Form().Caption, "New User");
    dialog.Form().Get<TEditState>("Edit_Name").Text = "anna";
    dialog.Click("ButtonOk");
    EXPECT_TRUE(dialog.IsShowing());
    dialog.Form().Get<TEditState>("Edit_Name").Text = "Dora";
    dialog.Click("ButtonOk");
  });
  dialogs.ExpectMessage("TaviSet", "User name already exist (user, client or interface).", ModalResult::Ok);
  form->Execute("MF_AL_AddUser");
  CGeneralUser* dora = CurrentSetup()->Users().FindByName("Dora");
  ASSERT_NE(dora, nullptr);
  EXPECT_EQ(dora->GetRightProfileID(), -1);
  EXPECT_EQ(dora->GetAccessProfile(), 513);
  ASSERT_NE(UserList().Selected(), nullptr);
  EXPECT_EQ(UserList().Selected()->Caption, "Dora");
  EXPECT_TRUE(form->Manager.Modified);

  // Removing a user that another lists as a second user asks about it.
  auto* carl = dynamic_cast<CUser*>(CurrentSetup()->Users().FindByName("Carl"));
  ASSERT_NE(carl, nullptr);
  // Carl refers to Dora by id, not by pointer. That entry is what brings up the second question on
  // removal: No keeps Dora, Yes removes both the entry and her.
  auto* second = new CSecondUser(dora->GetUserID());
  carl->SecondUsers().Add(second);
  SelectUser("Dora");
  dialogs.ExpectMessage("Delete", "Dora\n\nAre you sure you want to remove this user?", ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet",
                        "You try to delete the user 'Dora'.\n\nThis user is in the dependency list of the user "
                        "'Carl'.\nDo you want to remove this dependency?",
                        ModalResult::No);
  form->Execute("MF_AL_RemoveUser");
  EXPECT_NE(CurrentSetup()->Users().FindByName("Dora"), nullptr);
  SelectUser("Dora");
  dialogs.ExpectMessage("Delete", "Dora\n\nAre you sure you want to remove this user?", ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet",
                        "You try to delete the user 'Dora'.\n\nThis user is in the dependency list of the user "
                        "'Carl'.\nDo you want to remove this dependency?",
                        ModalResult::Yes);
  form->Execute("MF_AL_RemoveUser");
  EXPECT_EQ(CurrentSetup()->Users().FindByName("Dora"), nullptr);
  EXPECT_EQ(Row(UserList(), "Dora"), -1);
  carl = dynamic_cast<CUser*>(CurrentSetup()->Users().FindByName("Carl"));
  EXPECT_EQ(carl->SecondUsers().Count(), 0);
  form->Manager.Modified = false;
}

TEST_F(MainForm, NewClientRowsAndKeyboardClientRemoval) {
  form->Execute("MF_AL_New");
  // Type index 0 makes a TaviIO row and 1 a TaviKey row. The inner lambda copies both parameters.
  auto addClient = [&](const char* name, int typeIndex) {
    dialogs.ExpectModal("TTQX_DlgNewUser", [=](TFormPresenter& dialog) {
      EXPECT_EQ(dialog.Form().Caption, "New Client");
      dialog.ChooseItem("CB", typeIndex);
      dialog.Form().Get<TEditState>("Edit_Name").Text = name;
      dialog.Click("ButtonOk");
    });
    form->Execute("MF_AL_AddClient");
  };
  addClient("Io1", 0);
  ASSERT_EQ(ClientList().Count(), 1);
  EXPECT_EQ(ClientList().Item(0).Caption, "TaviIO");
  EXPECT_EQ(ClientList().Item(0).SubItems, (std::vector<std::string>{"Io1", "not configured"}));
  EXPECT_EQ(ClientList().Item(0).StateIndex, 0);

  // A taken name keeps the dialog open; Cancel then adds nothing.
  dialogs.ExpectModal("TTQX_DlgNewUser", [](TFormPresenter& dialog) {
    EXPECT_EQ(dialog.Form().Get<TComboBoxState>("CB").ItemIndex, 0);  // the last type chosen
    dialog.Form().Get<TEditState>("Edit_Name").Text = "io1";
    dialog.Click("ButtonOk");
    EXPECT_TRUE(dialog.IsShowing());
    dialog.Click("Button2");
  });
  dialogs.ExpectMessage("TaviSet", "User name already exist (user, client or interface).", ModalResult::Ok);
  form->Execute("MF_AL_AddClient");
  EXPECT_EQ(ClientList().Count(), 1);

  addClient("Key1", 1);
  ASSERT_EQ(ClientList().Count(), 2);
  EXPECT_EQ(ClientList().Item(1).Caption, "TaviKey");
  form->SelectItem("MF_LV_Clients", 1);
  dialogs.ExpectMessage("Delete", "Key1\n\nAre you sure you want to remove this client?", ModalResult::Yes);
  int key = 46, character = 0;
  // The key press has to ask the same kind of question as the remove command and, on Yes, delete
  // the selected row. Io1 remains but is not selected in its place.
  form->Key("MF_LV_Clients", key, character);
  ASSERT_EQ(ClientList().Count(), 1);
  EXPECT_EQ(ClientList().Item(0).SubItems.at(0), "Io1");
  EXPECT_EQ(ClientList().Selected(), nullptr);
  EXPECT_EQ(CurrentSetup()->Users().FindByName("Key1"), nullptr);
  form->Manager.Modified = false;
}

// An I/O client whose matrix camera a right profile lists.
TEST_F(MainForm, RemovingAnIOClientAsksTheReferenceQuestionsAndCancelReverts) {
  form->Execute("MF_AL_New");
  // This reference and the pointers below belong to the setup that Cancel replaces. After the
  // first removal the test goes through CurrentSetup() again.
  CServerSetupObject& setup = *CurrentSetup();
  auto* client = new CTIO_SO_Client(&setup, 10, "IO", "", "");
  ASSERT_TRUE(setup.Users().AddUser(client, true));
  auto* matrix = new CBrillaxIIIInterface(client, 100, "Matrix", "", "");
  ASSERT_TRUE(AddInterface(client->Interfaces(), matrix));
  auto* camera = new TVideoInput(matrix, 1, 1, "Cam 1", "", true, false, 0, false, 0);
  matrix->VideoInputs.Add(camera);
  auto* profile = new CRightProfile(&setup.ServerInterface(), 1, "RP 1", "", true);
  setup.RightProfiles().Add(profile);
  // This entry makes the reference: right profile to camera, camera to matrix, matrix to client.
  // It is what the removal has to ask about.
  profile->VideoInputs().AddEntry(new CVideoInputEntry(camera));
  // Without this commit Cancel would rebuild a setup that lacks the client.
  ASSERT_TRUE(form->Manager.Commit());
  form->Clients->Fill(0);
  ASSERT_EQ(ClientList().Count(), 1);
  form->SelectItem("MF_LV_Clients", 0);
  CServerSetupObject* before = CurrentSetup();

  dialogs.ExpectMessage("Delete", "IO\n\nAre you sure you want to remove this client?", ModalResult::Yes);
  // The first answer agrees to the removal, the second takes it back: Cancel at the reference
  // question reverts the whole setup.
  dialogs.ExpectMessage("TaviSet", TaviSetString(10400), ModalResult::Cancel);
  form->Execute("MF_AL_RemoveClient");
  // Rebuilt from the committed tree, with the client selected again.
  EXPECT_NE(CurrentSetup(), before);
  ASSERT_NE(CurrentSetup()->Users().FindByName("IO"), nullptr);
  ASSERT_NE(ClientList().Selected(), nullptr);
  EXPECT_EQ(ClientList().Selected()->SubItems.at(0), "IO");
  form->SelectItem("MF_LV_Clients", 0);

  // Yes to the question: the client and its interfaces go.
  dialogs.ExpectMessage("Delete", "IO\n\nAre you sure you want to remove this client?", ModalResult::Yes);
  dialogs.ExpectMessage("TaviSet", TaviSetString(10400), ModalResult::Yes);
  form->Execute("MF_AL_RemoveClient");
  EXPECT_EQ(CurrentSetup()->Users().FindByName("IO"), nullptr);
  // Interfaces share the name lookup with users and clients, so this shows that Matrix went with
  // its client.
  EXPECT_EQ(CurrentSetup()->Users().FindByName("Matrix"), nullptr);
  EXPECT_EQ(ClientList().Count(), 0);
  form->Manager.Modified = false;
}

}  // namespace
