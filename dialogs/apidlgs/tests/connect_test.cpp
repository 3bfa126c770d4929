#include "apidlgs_test_support.h"
#include "dialogs/apidlgs/connect_result.h"
#include "dialogs/apidlgs/password_dialog.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/common/scripted_dialog_services.h"

namespace {

using apidlgs_test::kDigestOfGeheim;
using apidlgs_test::kDigestOfNothing;
using apidlgs_test::TRecordingClientApi;
using apidlgs_test::TRecordingLinks;
using apidlgs_test::WriteConnection;
using Calls = std::vector<std::string>;

const char kPasswordDialog[] = "TTaviAPIDlgs_PasswordDialog";

std::string FailureText(const std::string& result) {
  return "Connect to server failed with the message:\n'" + result + "'\n\nTry it again later...";
}

class ConnectSaved : public apidlgs_test::RegistryTest {
 protected:
  // The list with one connection "Office" (LAN, 10.0.0.5, Sysadmin), with the
  // password saved or not.
  TRemoteConnection& Office(bool saved, const std::string& user = "Sysadmin") {
    WriteConnection(Connection("Office"), "10.0.0.5", user, saved ? 1 : 0, saved ? kDigestOfGeheim : "", 1);
    list_.Load();
    return list_.Item(0);
  }
  TRecordingClientApi api_;
  TRemoteConnectionList list_{api_};
  TScriptedDialogServices dialogs_;
};

TEST_F(ConnectSaved, AConnectedConnectionIsRefusedAndTheHandleStaysUntouched) {
  TRemoteConnection& office = Office(true);
  office.Connected = true;
  dialogs_.ExpectMessage("", "There is already a connection established to that server!", ModalResult::Ok);
  int32_t handle = 77;
  EXPECT_FALSE(office.Connect(handle, ClientKind::Database, list_));
  EXPECT_EQ(handle, 77);
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].Type, TMessageType::Confirmation);
  EXPECT_EQ(dialogs_.Messages()[0].Buttons, ButtonOk);
  EXPECT_TRUE(api_.Calls.empty());
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectSaved, ASavedDigestConnectsWithoutADialogUnderTheConnectionsName) {
  TRemoteConnection& office = Office(true);
  int32_t handle = 0;
  ASSERT_TRUE(office.Connect(handle, ClientKind::Database, list_));
  EXPECT_EQ(api_.Calls, (Calls{"TaviAPI_Database_Create(\"Office\", \"10.0.0.5\", \"Sysadmin\", \"" +
                                   std::string(kDigestOfGeheim) + "\", \"\", \"\")",
                               "TaviAPI_Database_Connect(41)"}));
  EXPECT_EQ(handle, 41);
  EXPECT_TRUE(office.Connected);
  EXPECT_EQ(office.ClientHandle, 41);
  EXPECT_EQ(office.ClientKind, ClientKind::Database);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectSaved, EachKindCreatesAndConnectsAClientOfItsFamily) {
  TRemoteConnection& office = Office(true);
  for (auto [kind, family] : {std::pair{ClientKind::Setup, "TaviAPI_SetupClient_"},
                              std::pair{ClientKind::Device, "TaviAPI_DeviceClient_"}}) {
    api_.Calls.clear();
    int32_t handle = 0;
    ASSERT_TRUE(office.Connect(handle, kind, list_));
    ASSERT_EQ(api_.Calls.size(), 2u);
    EXPECT_EQ(api_.Calls[0].rfind(std::string(family) + "Create(\"Office\"", 0), 0u) << api_.Calls[0];
    EXPECT_EQ(api_.Calls[1], std::string(family) + "Connect(" + std::to_string(handle) + ")");
    EXPECT_EQ(office.ClientKind, kind);
    office.Connected = false;
  }
}

TEST_F(ConnectSaved, WithoutASavedPasswordTheDialogOpensCollapsedWithTheFocusByTheUserName) {
  struct Case {
    std::string user;
    std::string focus;
  };
  for (const Case& c : {Case{"Sysadmin", "edPassword"}, Case{"", "edUsername"}}) {
    compat::RegistryKey::DeleteTree(compat::RegistryHive::kCurrentUser, kConnectionsKey);
    list_.Unload();
    TRemoteConnection& office = Office(false, c.user);
    std::string seen;
    dialogs_.ExpectModal(kPasswordDialog, [&](TFormPresenter& form) {
      auto& dialog = static_cast<TTaviAPIDlgs_PasswordDialog&>(form);
      const TFormState& f = form.Form();
      seen = f.Get<TEditState>("edUsername").Text + "|" + f.ActiveControl + "|" +
             (dialog.IsExpanded() ? "expanded" : "collapsed") + "|" + f.Get<TButtonState>("Button1").Caption + "|" +
             (f.Get<TCheckBoxState>("cbSavePwd").Checked() ? "save" : "no save") + "|" + f.Caption;
      form.Click("CancelBtn");
    });
    const std::string file = HiveFile();
    int32_t handle = 5;
    EXPECT_FALSE(office.Connect(handle, ClientKind::Database, list_));
    EXPECT_EQ(seen, c.user + "|" + c.focus + "|collapsed|&Expanded >>|no save|Connect...");
    // Cancelled: nothing is stored, nothing is called.
    EXPECT_EQ(handle, 5);
    EXPECT_EQ(HiveFile(), file);
    EXPECT_TRUE(api_.Calls.empty());
    EXPECT_EQ(dialogs_.Problems(), "");
  }
}

TEST_F(ConnectSaved, TickingSavePasswordStoresTheDigestAndLeavingItStoresNone) {
  TRemoteConnection& office = Office(false);
  dialogs_.ExpectModal(kPasswordDialog, [](TFormPresenter& form) {
    form.Type("edPassword", "geheim");
    form.Click("cbSavePwd");
    form.Click("OKBtn");
  });
  int32_t handle = 0;
  ASSERT_TRUE(office.Connect(handle, ClientKind::Database, list_));
  EXPECT_EQ(ConnectionValues("Office"), "Address=1:10.0.0.5\nUserName=1:Sysadmin\nConfigBool=4:1\nAutoConnect=4:0\n"
                                        "ConfigState=1:" + std::string(kDigestOfGeheim) + "\nConnectionType=4:1\n");
  EXPECT_EQ(api_.Calls[0], "TaviAPI_Database_Create(\"Office\", \"10.0.0.5\", \"Sysadmin\", \"" +
                               std::string(kDigestOfGeheim) + "\", \"\", \"\")");
  EXPECT_TRUE(office.SavePassword);
  EXPECT_EQ(office.PasswordDigest, kDigestOfGeheim);

  // Unticked: the password is used once and not kept; the next connect asks again.
  office.Connected = false;
  office.SavePassword = false;
  dialogs_.ExpectModal(kPasswordDialog, [](TFormPresenter& form) {
    form.Type("edPassword", "geheim");
    form.Click("OKBtn");
  });
  dialogs_.ExpectModal(kPasswordDialog, ModalResult::Cancel);
  ASSERT_TRUE(office.Connect(handle, ClientKind::Database, list_));
  EXPECT_EQ(ConnectionValues("Office"), "Address=1:10.0.0.5\nUserName=1:Sysadmin\nConfigBool=4:0\nAutoConnect=4:0\n"
                                        "ConfigState=1:\nConnectionType=4:1\n");
  EXPECT_EQ(api_.Calls[2], "TaviAPI_Database_Create(\"Office\", \"10.0.0.5\", \"Sysadmin\", \"" +
                               std::string(kDigestOfGeheim) + "\", \"\", \"\")");
  office.Connected = false;
  EXPECT_FALSE(office.Connect(handle, ClientKind::Database, list_));
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectSaved, TheSecondUserLogsOnOnlyExpandedWithANameBeyondBlanks) {
  struct Case {
    const char* what;
    std::function<void(TFormPresenter&)> script;
    std::string second;
  };
  const std::string none = "\"\", \"\"";
  const Case cases[] = {
      {"expanded, blanks",
       [](TFormPresenter& f) {
         f.Click("Button1");
         f.Type("edUsername2", "   ");
         f.Type("edPassword2", "geheim");
       },
       none},
      {"collapsed again after typing one",
       [](TFormPresenter& f) {
         f.Click("Button1");
         f.Type("edUsername2", "Chef");
         f.Type("edPassword2", "geheim");
         f.Click("Button1");
       },
       none},
      {"expanded with a name, kept as typed",
       [](TFormPresenter& f) {
         f.Click("Button1");
         f.Type("edUsername2", " Chef ");
         f.Type("edPassword2", "geheim");
       },
       "\" Chef \", \"" + std::string(kDigestOfGeheim) + "\""},
      {"expanded with a name and no password",
       [](TFormPresenter& f) {
         f.Click("Button1");
         f.Type("edUsername2", "Chef");
       },
       "\"Chef\", \"" + std::string(kDigestOfNothing) + "\""},
  };
  TRemoteConnection& office = Office(false);
  for (const Case& c : cases) {
    api_.Calls.clear();
    office.Connected = false;
    dialogs_.ExpectModal(kPasswordDialog, [&](TFormPresenter& form) {
      c.script(form);
      form.Click("OKBtn");
    });
    int32_t handle = 0;
    ASSERT_TRUE(office.Connect(handle, ClientKind::Database, list_)) << c.what;
    // The password "" is sent as its digest too.
    EXPECT_EQ(api_.Calls[0], "TaviAPI_Database_Create(\"Office\", \"10.0.0.5\", \"Sysadmin\", \"" +
                                 std::string(kDigestOfNothing) + "\", " + c.second + ")")
        << c.what;
  }
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectSaved, AFailedLogonShowsItsResultDestroysTheClientAndLeavesNoHandle) {
  struct Case {
    int32_t result;
    bool callWorks;
    const char* text;
  };
  const Case cases[] = {
      {306, true, "Second user required"}, {300, true, "Unknown error"},
      {302, true, "User unknown or invalid password"}, {100, true, "Connection aborted"},
      {42, true, "Unknown error"}, {0, false, "Unknown error"},  // the call failed: no result came
  };
  TRemoteConnection& office = Office(true);
  for (const Case& c : cases) {
    api_.Calls.clear();
    api_.Result = c.result;
    api_.ConnectWorks = c.callWorks;
    dialogs_.ExpectMessage("", FailureText(c.text), ModalResult::Ok);
    int32_t handle = 7;
    EXPECT_FALSE(office.Connect(handle, ClientKind::Database, list_)) << c.result;
    EXPECT_EQ(handle, 0) << c.result;
    const std::string created = std::to_string(api_.NextHandle - 1);
    EXPECT_EQ(api_.Calls, (Calls{api_.Calls[0], "TaviAPI_Database_Connect(" + created + ")",
                                 "TaviAPI_Database_Destroy(" + created + ")"}))
        << c.result;
    EXPECT_FALSE(office.Connected);
    EXPECT_EQ(dialogs_.Messages().back().Type, TMessageType::None);
    EXPECT_EQ(dialogs_.Messages().back().Buttons, ButtonOk);
  }
  // No client could be made: the failure is shown and nothing is destroyed.
  api_.Calls.clear();
  api_.CreateWorks = false;
  dialogs_.ExpectMessage("", FailureText("Unknown error"), ModalResult::Ok);
  int32_t handle = 7;
  EXPECT_FALSE(office.Connect(handle, ClientKind::Setup, list_));
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(api_.Calls.size(), 1u);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectSaved, TheUserNameOfTheDialogIsKeptEvenWhenTheLogonFails) {
  TRemoteConnection& office = Office(false);
  api_.Result = 302;
  dialogs_.ExpectModal(kPasswordDialog, [](TFormPresenter& form) {
    form.Form().Get<TEditState>("edUsername").SelStart = 8;  // the caret after "Sysadmin"
    form.Type("edUsername", "\b\b\b\b\b\b\b\bOperator");
    form.Click("OKBtn");
  });
  dialogs_.ExpectMessage("", FailureText("User unknown or invalid password"), ModalResult::Ok);
  int32_t handle = 0;
  EXPECT_FALSE(office.Connect(handle, ClientKind::Database, list_));
  EXPECT_EQ(office.UserName, "Operator");
  EXPECT_NE(ConnectionValues("Office").find("UserName=1:Operator\n"), std::string::npos);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectSaved, DisconnectCallsNothingUnlessConnectedAndThenDisconnectsAndDestroys) {
  TRemoteConnection& office = Office(true);
  int32_t handle = 41;
  EXPECT_FALSE(office.Disconnect(handle, ClientKind::Setup));
  EXPECT_TRUE(api_.Calls.empty());
  ASSERT_TRUE(office.Connect(handle, ClientKind::Setup, list_));
  api_.Calls.clear();
  EXPECT_TRUE(office.Disconnect(handle, ClientKind::Setup));
  EXPECT_EQ(api_.Calls, (Calls{"TaviAPI_SetupClient_Disconnect(" + std::to_string(handle) + ")",
                               "TaviAPI_SetupClient_Destroy(" + std::to_string(handle) + ")"}));
  EXPECT_FALSE(office.Connected);
  EXPECT_FALSE(office.Disconnect(handle, ClientKind::Setup));
}

TEST_F(ConnectSaved, ADialUpConnectionEstablishesItsLinkFirstAndHangsItUpAfterwards) {
  TRecordingLinks links;
  const compat::RegistryKey key = Connection("Modem");
  WriteConnection(key, "10.9.9.9", "Fern", 1, kDigestOfGeheim, 2);
  key.WriteString("DialUpEntryname", "ISP");
  list_.Load();
  TRemoteConnection& modem = list_.Item(0);
  int32_t handle = 0;
  links.Works = false;
  EXPECT_FALSE(modem.Connect(handle, ClientKind::Database, list_));
  EXPECT_TRUE(api_.Calls.empty());
  links.Works = true;
  ASSERT_TRUE(modem.Connect(handle, ClientKind::Database, list_));
  // The lost link disconnects the connection's own client.
  modem.OnLinkLost();
  EXPECT_FALSE(modem.Connected);
  EXPECT_EQ(api_.Calls.back(), "TaviAPI_Database_Destroy(" + std::to_string(handle) + ")");
  ASSERT_TRUE(modem.Connect(handle, ClientKind::Database, list_));
  // Destroyed while connected: the link goes, the client stays the host's.
  api_.Calls.clear();
  list_.Unload();
  EXPECT_TRUE(api_.Calls.empty());
  EXPECT_EQ(links.Calls, (Calls{"Establish ISP", "Establish ISP", "HangUp 900", "Establish ISP", "HangUp 900",
                                "Forget ISP"}));
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectSaved, ResultCodesHaveTheirTexts) {
  const std::pair<int32_t, const char*> texts[] = {
      {0, "Connection established"},     {100, "Connection aborted"},
      {301, "TCP error during connection"}, {302, "User unknown or invalid password"},
      {303, "Connection limit exceeded"}, {304, "Client interface too old"},
      {305, "Server interface too old"}, {306, "Second user required"},
      {307, "Port disabled"},            {300, "Unknown error"},
      {-1, "Unknown error"},             {308, "Unknown error"},
  };
  for (const auto& [code, text] : texts) EXPECT_EQ(ConnectResultText(code), text) << code;
}

}  // namespace
