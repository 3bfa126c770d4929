#include "apidlgs_test_support.h"
#include "dialogs/apidlgs/edit_connection_form.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/common/scripted_dialog_services.h"

namespace {

using apidlgs_test::kDigestOfGeheim;
using apidlgs_test::kDigestOfNothing;
using apidlgs_test::TRasAvailable;
using apidlgs_test::TRecordingLinks;
using apidlgs_test::WriteConnection;

const char kProperties[] = "TFrmEditConnection";

class ConnectionProperties : public apidlgs_test::RegistryTest {
 protected:
  TRemoteConnection& Saved(int32_t save, const std::string& digest, int32_t type = 1) {
    const compat::RegistryKey key = Connection("Lab");
    WriteConnection(key, "10.0.0.5", "Sysadmin", save, digest, type);
    if (type == ConnectionType::DialUp) {
      key.WriteString("DialUpEntryname", "ISP");
      key.WriteDword("DialUpRetries", 7);
      key.WriteDword("DialUpDelay", 30);
    }
    list_.Load();
    return list_.Item(0);
  }
  // Shows the properties; the script acts on the form, then its result is answered.
  bool Edit(TRemoteConnection& connection, std::function<void(TFormPresenter&)> script) {
    dialogs_.ExpectModal(kProperties, std::move(script));
    return connection.EditProperties(list_);
  }
  static void ClearPassword(TFormPresenter& form) {
    auto& password = form.Form().Get<TEditState>("edPassword");
    password.SelStart = static_cast<int>(password.Text.size());
    form.Type("edPassword", std::string(password.Text.size(), '\b'));
  }

  TProcApiClient api_;
  TRemoteConnectionList list_{api_};
  TScriptedDialogServices dialogs_;
};

TEST_F(ConnectionProperties, ASavedPasswordShowsTenStarsAndOkWithoutTouchingItKeepsTheDigest) {
  TRemoteConnection& lab = Saved(1, kDigestOfGeheim);
  const std::string before = ConnectionValues("Lab");
  std::string shown;
  EXPECT_TRUE(Edit(lab, [&](TFormPresenter& form) {
    const TFormState& f = form.Form();
    EXPECT_EQ(f.Caption, "Configure server connection");
    EXPECT_EQ(f.ClientWidth, 363);
    EXPECT_EQ(f.ClientHeight, 362);
    EXPECT_EQ(f.Get<TEditState>("edConnectionName").Text, "Lab");
    EXPECT_TRUE(f.Get<TEditState>("edConnectionName").ReadOnly);
    EXPECT_EQ(f.Get<TEditState>("edAddress").Text, "10.0.0.5");
    EXPECT_EQ(f.Get<TEditState>("edUsername").Text, "Sysadmin");
    shown = f.Get<TEditState>("edPassword").Text;
    EXPECT_TRUE(f.Get<TEditState>("edPassword").Enabled);
    EXPECT_TRUE(f.Get<TCheckBoxState>("cbSavePassword").Checked());
    EXPECT_TRUE(f.Get<TRadioButtonState>("RBConnectViaLAN").Checked);
    EXPECT_FALSE(f.Get<TRadioButtonState>("RBConnectViaModem").Enabled);  // no remote access
    EXPECT_EQ(f.Get<TRadioButtonState>("RBConnectViaLAN").Caption, "Connect via LA&N");
    form.Click("BtnOk");
  }));
  EXPECT_EQ(shown, "**********");
  EXPECT_EQ(lab.PasswordDigest, kDigestOfGeheim);
  EXPECT_EQ(ConnectionValues("Lab"), before);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectionProperties, ATypedPasswordIsStoredAsItsDigestAndAnUntickedBoxStoresNone) {
  struct Case {
    std::string what;
    std::function<void(TFormPresenter&)> act;
    std::string values;
  };
  const std::string head = "Address=1:10.0.0.5\nUserName=1:Sysadmin\n";
  const Case cases[] = {
      {"geheim typed",
       [](TFormPresenter& form) {
         ClearPassword(form);
         form.Type("edPassword", "geheim");
       },
       head + "ConfigBool=4:1\nAutoConnect=4:0\nConfigState=1:" + kDigestOfGeheim + "\nConnectionType=4:1\n"},
      {"emptied", [](TFormPresenter& form) { ClearPassword(form); },
       head + "ConfigBool=4:1\nAutoConnect=4:0\nConfigState=1:" + kDigestOfNothing + "\nConnectionType=4:1\n"},
      {"unticked", [](TFormPresenter& form) { form.Click("cbSavePassword"); },
       head + "ConfigBool=4:0\nAutoConnect=4:0\nConfigState=1:\nConnectionType=4:1\n"},
  };
  for (const Case& c : cases) {
    list_.Unload();
    TRemoteConnection& lab = Saved(1, "0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(Edit(lab, [&](TFormPresenter& form) {
      c.act(form);
      form.Click("BtnOk");
    })) << c.what;
    EXPECT_EQ(ConnectionValues("Lab"), c.values) << c.what;
  }
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectionProperties, WithoutASavedPasswordTheEditIsEmptyAndDisabledUntilTheBoxIsTicked) {
  TRemoteConnection& lab = Saved(0, "");
  EXPECT_TRUE(Edit(lab, [](TFormPresenter& form) {
    auto& password = form.Form().Get<TEditState>("edPassword");
    EXPECT_EQ(password.Text, "");
    EXPECT_FALSE(password.Enabled);
    form.Click("cbSavePassword");
    EXPECT_TRUE(password.Enabled);
    form.Type("edPassword", "geheim");
    form.Click("BtnOk");
  }));
  EXPECT_TRUE(lab.SavePassword);
  EXPECT_EQ(lab.PasswordDigest, kDigestOfGeheim);
}

TEST_F(ConnectionProperties, CancelChangesNothing) {
  TRemoteConnection& lab = Saved(1, kDigestOfGeheim);
  const std::string before = HiveFile();
  EXPECT_FALSE(Edit(lab, [](TFormPresenter& form) {
    form.Type("edAddress", "x");
    form.Click("RBConnectLocal");
    form.Click("cbSavePassword");
    form.Click("BtnCancel");
  }));
  EXPECT_EQ(lab.Address, "10.0.0.5");
  EXPECT_EQ(lab.ConnectionType, ConnectionType::Lan);
  EXPECT_EQ(lab.PasswordDigest, kDigestOfGeheim);
  EXPECT_EQ(HiveFile(), before);
}

TEST_F(ConnectionProperties, TheTypeComesFromTheRadiosAndALocalConnectionKeepsTheAddressShown) {
  TRemoteConnection& lab = Saved(1, kDigestOfGeheim);
  EXPECT_TRUE(Edit(lab, [](TFormPresenter& form) {
    const TFormState& f = form.Form();
    form.Click("RBConnectLocal");
    EXPECT_FALSE(f.Get<TEditState>("edAddress").Enabled);
    EXPECT_FALSE(f.Get<TButtonState>("BtnDialUpSettings").Enabled);
    form.Click("RBConnectViaLAN");
    EXPECT_TRUE(f.Get<TEditState>("edAddress").Enabled);
    form.Type("edAddress", "9");
    form.Click("RBConnectLocal");
    form.Click("BtnOk");
  }));
  EXPECT_EQ(lab.ConnectionType, ConnectionType::Local);
  EXPECT_EQ(lab.Address, "910.0.0.5");  // typed at the caret, kept although local
  EXPECT_EQ(lab.TypeText(), "Local");
  // A local connection opens with the address disabled.
  EXPECT_TRUE(Edit(lab, [](TFormPresenter& form) {
    EXPECT_TRUE(form.Form().Get<TRadioButtonState>("RBConnectLocal").Checked);
    EXPECT_FALSE(form.Form().Get<TEditState>("edAddress").Enabled);
    form.Click("BtnOk");
  }));
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectionProperties, ADialUpConnectionHandsItsSettingsToTheFormAndTakesBackWhatTheDialogChose) {
  TRasAvailable ras(true);
  TRecordingLinks links;
  TRemoteConnection& modem = Saved(1, kDigestOfGeheim, ConnectionType::DialUp);
  EXPECT_TRUE(Edit(modem, [](TFormPresenter& form) {
    const TFormState& f = form.Form();
    EXPECT_TRUE(f.Get<TRadioButtonState>("RBConnectViaModem").Checked);
    EXPECT_TRUE(f.Get<TRadioButtonState>("RBConnectViaModem").Enabled);
    EXPECT_TRUE(f.Get<TButtonState>("BtnDialUpSettings").Enabled);
    EXPECT_TRUE(f.Get<TEditState>("edAddress").Enabled);
    form.Click("BtnDialUpSettings");
    form.Click("BtnOk");
  }));
  EXPECT_EQ(links.Calls, (std::vector<std::string>{"Settings ISP 7 30"}));
  EXPECT_EQ(modem.DialUp->Entry, "ISP");
  EXPECT_EQ(modem.DialUp->Attempts, 3);
  EXPECT_EQ(modem.DialUp->Delay, 20);
  // Another entry chosen: the type's text follows it.
  links.Settings = {"Office ISDN", 4, 15};
  EXPECT_TRUE(Edit(modem, [](TFormPresenter& form) {
    form.Click("BtnDialUpSettings");
    form.Click("BtnOk");
  }));
  EXPECT_EQ(modem.TypeText(), "Dial-Up via Office ISDN");
  EXPECT_EQ(ConnectionValues("Lab"), "Address=1:10.0.0.5\nUserName=1:Sysadmin\nConfigBool=4:1\nAutoConnect=4:0\n"
                                     "ConfigState=1:" + std::string(kDigestOfGeheim) +
                                         "\nConnectionType=4:2\nDialUpEntryname=1:Office ISDN\nDialUpRetries=4:4\n"
                                         "DialUpDelay=4:15\n");
  // The modem radio leaves the address as it is; LAN disables the dial-up settings again.
  EXPECT_TRUE(Edit(modem, [](TFormPresenter& form) {
    const TFormState& f = form.Form();
    form.Click("RBConnectLocal");
    form.Click("RBConnectViaModem");
    EXPECT_FALSE(f.Get<TEditState>("edAddress").Enabled);
    EXPECT_TRUE(f.Get<TButtonState>("BtnDialUpSettings").Enabled);
    form.Click("RBConnectViaLAN");
    EXPECT_FALSE(f.Get<TButtonState>("BtnDialUpSettings").Enabled);
    form.Click("BtnOk");
  }));
  EXPECT_EQ(modem.TypeText(), "LAN");
  EXPECT_EQ(ConnectionValues("Lab").find("DialUp"), std::string::npos);
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(ConnectionProperties, ALanConnectionSwitchedToTheModemStartsFromItsOwnDialUpValues) {
  TRasAvailable ras(true);
  TRecordingLinks links;
  links.Accept = false;
  TRemoteConnection& lab = Saved(1, kDigestOfGeheim);
  EXPECT_TRUE(Edit(lab, [](TFormPresenter& form) {
    EXPECT_FALSE(form.Form().Get<TButtonState>("BtnDialUpSettings").Enabled);
    form.Click("RBConnectViaModem");
    form.Click("BtnDialUpSettings");
    form.Click("BtnOk");
  }));
  EXPECT_EQ(links.Calls, (std::vector<std::string>{"Settings  5 10"}));
  EXPECT_EQ(lab.ConnectionType, ConnectionType::DialUp);
  EXPECT_EQ(lab.DialUp->Attempts, 5);
  EXPECT_EQ(lab.DialUp->Delay, 10);
  EXPECT_EQ(lab.TypeText(), "Dial-Up via ");
}

}  // namespace
