#include "apidlgs_test_support.h"
#include "dialogs/apidlgs/new_connection_form.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/common/scripted_dialog_services.h"

namespace {

using apidlgs_test::kDigestOfGeheim;
using apidlgs_test::TRasAvailable;
using apidlgs_test::TRecordingLinks;
using apidlgs_test::WriteConnection;

class NewConnectionWizard : public apidlgs_test::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    WriteConnection(Connection("Lab"), "127.0.0.1", "Sysadmin", 1, kDigestOfGeheim, 1);
    list_.Load();
    wizard_ = std::make_unique<TNewConnectionForm>(list_);
    wizard_->BeginShow(true);
  }
  TFormState& F() { return wizard_->Form(); }
  bool Forward() const { return wizard_->Form().Get<TButtonState>("BtnFwd").Enabled; }
  bool Back() const { return wizard_->Form().Get<TButtonState>("BtnBwd").Enabled; }
  int Page() const { return wizard_->Form().Get<TPageControlState>("Notebook").ActivePage; }
  // Page 2 with a name that is free.
  void ToLogonPage() {
    wizard_->Type("edConnectionName", "Archive");
    ASSERT_TRUE(wizard_->Click("BtnFwd"));
    ASSERT_EQ(Page(), 1);
  }

  TProcApiClient api_;
  TRemoteConnectionList list_{api_};
  TScriptedDialogServices dialogs_;
  std::unique_ptr<TNewConnectionForm> wizard_;
};

TEST_F(NewConnectionWizard, ItStartsOnTheNamePageWithTheDesignedControls) {
  EXPECT_EQ(F().Caption, "Create new server connection");
  EXPECT_EQ(F().ClientWidth, 513);
  EXPECT_EQ(F().ClientHeight, 315);
  EXPECT_FALSE(F().Get<TPageControlState>("Notebook").ShowTabs);
  EXPECT_EQ(Page(), 0);
  EXPECT_FALSE(Forward());
  EXPECT_FALSE(Back());
  EXPECT_EQ(F().DefaultButton, "BtnFwd");
  EXPECT_EQ(F().CancelButton, "BtnCancel");
  EXPECT_EQ(F().Get<TButtonState>("BtnBwd").Caption, "< &Back");
  EXPECT_EQ(F().Get<TButtonState>("BtnFwd").Caption, "&Forward >");
  EXPECT_EQ(F().Get<TLabelState>("LabelName").Caption, "&Enter the name of the new connection");
  EXPECT_TRUE(F().Get<TRadioButtonState>("RBConnectViaLAN").Checked);
  EXPECT_FALSE(F().Get<TButtonState>("BtnDialUpSettings").Enabled);
  EXPECT_FALSE(F().Get<TCheckBoxState>("cbAutoConnect").Visible);
  EXPECT_FALSE(F().Get<TEditState>("edPassword").Enabled);  // not to be saved: nothing to type
  EXPECT_EQ(F().Get<TEditState>("edPassword").PasswordChar, '*');
  EXPECT_EQ(F().Get<TEditState>("edPassword").MaxLength, 32);
  EXPECT_EQ(F().Get<TEditState>("edUsername").MaxLength, 32);
  EXPECT_EQ(F().ActiveControl, "edConnectionName");
  // Cancel ends it.
  wizard_->Click("BtnCancel");
  EXPECT_EQ(wizard_->ModalResult(), ModalResult::Cancel);
}

TEST_F(NewConnectionWizard, ForwardFollowsTheRulesOfEachPage) {
  // (step, Forward enabled afterwards)
  struct Step {
    std::string what;
    std::function<void(TNewConnectionForm&)> act;
    bool forward;
    int page;
  };
  auto type = [](const char* edit, const char* text) {
    return [=](TNewConnectionForm& w) { w.Type(edit, text); };
  };
  auto click = [](const char* control) { return [=](TNewConnectionForm& w) { w.Click(control); }; };
  const Step steps[] = {
      {"a name", type("edConnectionName", "A"), true, 0},
      {"the name emptied", type("edConnectionName", "\b"), false, 0},
      {"a name again", type("edConnectionName", "Archive"), true, 0},
      {"forward with LAN", click("BtnFwd"), false, 1},
      {"an address typed", type("edAddress", "1"), true, 1},
      {"the address emptied", type("edAddress", "\b"), false, 1},
      {"local", click("RBConnectLocal"), true, 1},
      {"LAN without an address", click("RBConnectViaLAN"), false, 1},
      {"an address", type("edAddress", "10.0.0.8"), true, 1},
      {"back", click("BtnBwd"), true, 0},
      {"forward with an address and LAN", click("BtnFwd"), false, 1},
      {"a radio clicked", click("RBConnectLocal"), true, 1},
      {"LAN with the address", click("RBConnectViaLAN"), true, 1},
      {"back again", click("BtnBwd"), true, 0},
      {"forward again", click("BtnFwd"), false, 1},
      {"the address changed", type("edAddress", "1"), true, 1},
  };
  for (const Step& step : steps) {
    step.act(*wizard_);
    EXPECT_EQ(Forward(), step.forward) << step.what;
    EXPECT_EQ(Page(), step.page) << step.what;
    EXPECT_EQ(Back(), step.page == 1) << step.what;
  }
  EXPECT_TRUE(wizard_->IsShowing());
  wizard_->Click("BtnFwd");  // on page 2: the wizard ends with OK
  EXPECT_FALSE(wizard_->IsShowing());
  EXPECT_EQ(wizard_->ModalResult(), ModalResult::Ok);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(NewConnectionWizard, ALocalConnectionMayGoOnWithoutAnAddressWhichItCannotType) {
  wizard_->Type("edConnectionName", "Here");
  wizard_->Click("BtnFwd");
  EXPECT_EQ(F().ActiveControl, "edAddress");
  wizard_->Click("RBConnectLocal");
  EXPECT_TRUE(Forward());
  EXPECT_FALSE(F().Get<TEditState>("edAddress").Enabled);
  EXPECT_FALSE(wizard_->Type("edAddress", "x"));
  wizard_->Click("BtnBwd");
  EXPECT_EQ(F().ActiveControl, "edConnectionName");
  wizard_->Click("BtnFwd");
  EXPECT_TRUE(Forward());  // local: enabled with an empty address
}

TEST_F(NewConnectionWizard, ATakenNameKeepsTheWizardOnThePageOfTheName) {
  wizard_->Type("edConnectionName", "LAB");
  dialogs_.ExpectMessage("", "This name is already used by another connection! Specify another name.",
                         ModalResult::Yes);
  wizard_->Click("BtnFwd");
  EXPECT_EQ(Page(), 0);
  EXPECT_FALSE(Back());
  EXPECT_TRUE(wizard_->IsShowing());
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].Buttons, ButtonYes);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(NewConnectionWizard, ThePasswordCanBeTypedOnlyWhileItIsToBeSaved) {
  ToLogonPage();
  auto& password = F().Get<TEditState>("edPassword");
  EXPECT_FALSE(wizard_->Type("edPassword", "x"));
  wizard_->Click("cbSavePassword");
  EXPECT_TRUE(password.Enabled);
  EXPECT_TRUE(F().Get<TLabelState>("LabelPassword").Enabled);
  EXPECT_EQ(F().ActiveControl, "edPassword");  // ticking it focuses the password
  EXPECT_TRUE(wizard_->Type("edPassword", "geheim"));
  wizard_->Click("cbSavePassword");
  EXPECT_FALSE(password.Enabled);
  EXPECT_FALSE(F().Get<TLabelState>("LabelPassword").Enabled);
  EXPECT_FALSE(wizard_->Type("edPassword", "x"));
  // "Connect automatically" keeps it ticked and disabled.
  F().Get<TCheckBoxState>("cbAutoConnect").Visible = true;
  wizard_->Click("cbAutoConnect");
  EXPECT_TRUE(F().Get<TCheckBoxState>("cbSavePassword").Checked());
  EXPECT_FALSE(F().Get<TCheckBoxState>("cbSavePassword").Enabled);
  EXPECT_TRUE(password.Enabled);
  wizard_->Click("cbAutoConnect");
  EXPECT_TRUE(F().Get<TCheckBoxState>("cbSavePassword").Enabled);
}

TEST_F(NewConnectionWizard, TheModemTakesTheDialUpSettingsChosenInItsDialog) {
  TRasAvailable ras(true);
  TRecordingLinks links;
  ToLogonPage();
  wizard_->Type("edAddress", "10.9.9.9");
  ASSERT_TRUE(wizard_->Click("RBConnectViaModem"));
  EXPECT_TRUE(F().Get<TButtonState>("BtnDialUpSettings").Enabled);
  EXPECT_TRUE(F().Get<TEditState>("edAddress").Enabled);
  links.Accept = false;
  wizard_->Click("BtnDialUpSettings");
  EXPECT_EQ(wizard_->DialUp().Entry, "");  // cancelled: nothing taken
  links.Accept = true;
  wizard_->Click("BtnDialUpSettings");
  EXPECT_EQ(links.Calls, (std::vector<std::string>{"Settings  5 10", "Settings  5 10"}));
  wizard_->Click("RBConnectViaLAN");
  EXPECT_FALSE(F().Get<TButtonState>("BtnDialUpSettings").Enabled);
  wizard_->Click("RBConnectViaModem");
  wizard_->Click("BtnFwd");
  const TNewConnectionInput input = wizard_->Input();
  EXPECT_EQ(input.Name, "Archive");
  EXPECT_EQ(input.ConnectionType, ConnectionType::DialUp);
  std::unique_ptr<TRemoteConnection> made = list_.CreateFromWizard(input);
  EXPECT_EQ(made->DialUp->Entry, "ISP");
  EXPECT_EQ(made->DialUp->Attempts, 3);
  EXPECT_EQ(made->DialUp->Delay, 20);
  EXPECT_EQ(made->TypeText(), "Dial-Up via ISP");
  TRemoteConnection& added = list_.Add(std::move(made));
  added.Save(list_);
  EXPECT_EQ(ConnectionValues("Archive"), "Address=1:10.9.9.9\nUserName=1:\nConfigBool=4:0\nAutoConnect=4:0\n"
                                         "ConfigState=1:\nConnectionType=4:2\nDialUpEntryname=1:ISP\n"
                                         "DialUpRetries=4:3\nDialUpDelay=4:20\n");
}

}  // namespace
