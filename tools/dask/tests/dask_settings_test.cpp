// The panel's settings: what the first start shows and connects with, the
// move of an older version's key, and what a connect stores.
#include "tools/dask/tests/dask_test_support.h"

namespace {

using compat::RegistryHive;

TEST_F(DaskTest, AFirstStartWithoutAnyKeyShowsTheDefaultsAndConnectsWithTheDefaultDigest) {
  Start();
  EXPECT_EQ(EditText("Ed_TaviServer"), "localhost");
  EXPECT_EQ(EditText("Ed_UserName"), "sysadmin");
  EXPECT_EQ(EditText("Ed_Password"), "*********");
  EXPECT_EQ(form->PasswordDigest(), kDefaultDigest);
  EXPECT_EQ(Lamp(), TColour::Red);
  EXPECT_EQ(form->ClientHandle(), 0);

  form->Click("Btn_Connect");
  EXPECT_EQ(api.Take(), (std::vector<std::string>{
                            "Create TAVISERVER localhost sysadmin 7f31c0e95b2d8a4617c3e0b9d5a28f14 - -",
                            "Connect 1",
                            "Ping 1 1000",
                        }));
  EXPECT_EQ(form->ClientHandle(), 1);
  EXPECT_EQ(Lamp(), TColour::Lime);
  EXPECT_EQ(form->ConnectedUser(), "sysadmin");
  EXPECT_EQ(Setting("TaviServer"), "localhost");
  EXPECT_EQ(Setting("Username"), "sysadmin");
  EXPECT_EQ(Setting("Password"), kDefaultDigest);
}

TEST_F(DaskTest, AnOldKeyHoldingOnlyAUserIsReplacedByTheCurrentKeyCompletedWithTheDefaults) {
  WriteValue(RegistryHive::kCurrentUser, dask::kOldSettingsKey, "Username", "op");
  Start();
  EXPECT_FALSE(KeyExists(RegistryHive::kCurrentUser, dask::kOldSettingsKey));
  EXPECT_TRUE(KeyExists(RegistryHive::kCurrentUser, "Software\\Qu\xC3\xA4ndrel\\Halcyra"));  // only the key goes
  EXPECT_EQ(Setting("Username"), "op");
  EXPECT_EQ(Setting("TaviServer"), "localhost");
  EXPECT_EQ(Setting("Password"), kDefaultDigest);
  EXPECT_EQ(EditText("Ed_UserName"), "op");
  EXPECT_EQ(EditText("Ed_Password"), "*********");
}

TEST_F(DaskTest, TheValuesOfAnOldKeyReplaceThoseOfTheCurrentKey) {
  // The old values are written over the current key's (the move runs before the read).
  WriteValue(RegistryHive::kCurrentUser, dask::kSettingsKey, "TaviServer", "current-host");
  WriteValue(RegistryHive::kCurrentUser, dask::kOldSettingsKey, "TaviServer", "old-host");
  WriteValue(RegistryHive::kCurrentUser, dask::kOldSettingsKey, "Password", "0123456789abcdef0123456789abcdef");
  Start();
  EXPECT_EQ(EditText("Ed_TaviServer"), "old-host");
  EXPECT_EQ(Setting("TaviServer"), "old-host");
  EXPECT_EQ(Setting("Username"), "sysadmin");
  EXPECT_EQ(form->PasswordDigest(), "0123456789abcdef0123456789abcdef");
}

TEST_F(DaskTest, APasswordTypedIntoTheEditIsEncodedAndStoredAfterASuccessfulConnect) {
  Start();
  auto& password = form->Form().Get<TEditState>("Ed_Password");
  password.SelStart = static_cast<int>(password.Text.size());
  ASSERT_TRUE(form->Type("Ed_Password", "\b\b\b\b\b\b\b\b\bgeheim"));
  EXPECT_EQ(password.Text, "geheim");
  EXPECT_EQ(form->PasswordDigest(), "");  // any change of the edit drops the digest

  Enter();  // from an edit: connect
  EXPECT_EQ(api.Take(), (std::vector<std::string>{
                            "Encode geheim",
                            "Create TAVISERVER localhost sysadmin e8636ea013e682faf61f56ce1cb1ab5c - -",
                            "Connect 1",
                            "Ping 1 1000",
                        }));
  EXPECT_EQ(Setting("Password"), "e8636ea013e682faf61f56ce1cb1ab5c");
  EXPECT_EQ(form->Form().ActiveControl, "");  // the focus left the edits
}

TEST_F(DaskTest, AnEmptiedPasswordIsEncodedToo) {
  Start();
  form->Form().Get<TEditState>("Ed_Password").SelStart = 9;
  form->Type("Ed_Password", "\b\b\b\b\b\b\b\b\b");
  form->Click("Btn_Connect");
  EXPECT_EQ(api.Take().at(1), "Create TAVISERVER localhost sysadmin d41d8cd98f00b204e9800998ecf8427e - -");
}

TEST_F(DaskTest, AFailedConnectStoresNothingDestroysTheClientAndBeepsWithoutAMessage) {
  struct Case {
    bool works;
    int32_t result;
  };
  for (const Case c : {Case{true, 302}, Case{true, 300}, Case{false, 0}}) {
    SCOPED_TRACE(std::to_string(c.works) + " " + std::to_string(c.result));
    TTemporaryRegistry fresh;
    TScriptedDialogServices scripted;
    api = TFakeClientApi();
    api.ConnectWorks = c.works;
    api.ConnectResult = c.result;
    Start();
    form->Form().Get<TEditState>("Ed_UserName").Text = "op";
    form->Click("Btn_Connect");
    EXPECT_EQ(api.Take(), (std::vector<std::string>{
                              "Create TAVISERVER localhost op 7f31c0e95b2d8a4617c3e0b9d5a28f14 - -",
                              "Connect 1",
                              "Destroy 1",
                          }));
    EXPECT_TRUE(api.Live.empty());
    EXPECT_EQ(form->ClientHandle(), 0);
    EXPECT_EQ(form->ConnectedUser(), "");
    EXPECT_EQ(Lamp(), TColour::Red);
    EXPECT_EQ(Setting("Username"), std::nullopt);
    EXPECT_EQ(Setting("Password"), std::nullopt);
    EXPECT_EQ(scripted.Beeps(), 1);
    EXPECT_EQ(scripted.Messages().size(), 0u);
    EXPECT_EQ(scripted.Problems(), "");
    EXPECT_EQ(form->Form().ActiveControl, "Ed_TaviServer");  // nothing had the focus
    form.reset();
  }
}

TEST_F(DaskTest, AFailedConnectLeavesTheFocusWhereItWas) {
  api.ConnectResult = 302;
  Start();
  form->Focus("Ed_Password");
  Enter();
  EXPECT_EQ(form->Form().ActiveControl, "Ed_Password");
  EXPECT_EQ(dialogs.Beeps(), 1);
}

TEST_F(DaskTest, AStoredDigestIsUsedOnlyWhenItHasExactlyThirtyTwoCharacters) {
  const std::string digest32 = "00112233445566778899aabbccddeeff";
  struct Case {
    std::string stored;
    std::string used;
  };
  for (const Case& c : {Case{digest32.substr(0, 31), kDefaultDigest}, Case{digest32 + "0", kDefaultDigest},
                        Case{"", kDefaultDigest}, Case{digest32, digest32}}) {
    SCOPED_TRACE(c.stored);
    TTemporaryRegistry fresh;
    WriteValue(RegistryHive::kCurrentUser, dask::kSettingsKey, "Password", c.stored);
    Start();
    EXPECT_EQ(form->PasswordDigest(), c.used);
    EXPECT_EQ(EditText("Ed_Password"), "*********");
    form->Click("Btn_Connect");
    EXPECT_EQ(Setting("Password"), c.used);  // written back with the connect
    form.reset();
  }
}

TEST_F(DaskTest, TheDefaultDigestIsAMachineSettingWithTheBuiltInOneAsItsDefault) {
  struct Case {
    std::string setting;
    std::string used;
  };
  for (const Case& c : {Case{"ffeeddccbbaa99887766554433221100", "ffeeddccbbaa99887766554433221100"},
                        Case{"short", kDefaultDigest}}) {
    SCOPED_TRACE(c.setting);
    TTemporaryRegistry fresh;
    WriteValue(RegistryHive::kLocalMachine, dask::kMachineKey, "DefaultPasswordDigest", c.setting);
    Start();
    EXPECT_EQ(form->PasswordDigest(), c.used);
    form.reset();
  }
}

TEST_F(DaskTest, ConnectingAgainAndClosingDisconnectFirst) {
  Connect();
  form->Click("Btn_Connect");
  EXPECT_EQ(api.Take(), (std::vector<std::string>{
                            "Ping 1 0",
                            "Disconnect 1",
                            "Destroy 1",
                            "Create TAVISERVER localhost sysadmin 7f31c0e95b2d8a4617c3e0b9d5a28f14 - -",
                            "Connect 2",
                            "Ping 2 1000",
                        }));
  form->Close();
  EXPECT_FALSE(form->IsShowing());
  EXPECT_EQ(api.Take(), (std::vector<std::string>{"Ping 2 0", "Disconnect 2", "Destroy 2"}));
  EXPECT_EQ(Lamp(), TColour::Red);
  EXPECT_TRUE(api.Live.empty());
}

TEST_F(DaskTest, SettingsAreWrittenOnlyAfterASuccessfulConnect) {
  Start();
  form->Form().Get<TEditState>("Ed_TaviServer").Text = "elsewhere";
  form->Close();
  EXPECT_EQ(Setting("TaviServer"), std::nullopt);
  EXPECT_TRUE(KeyExists(RegistryHive::kCurrentUser, dask::kSettingsKey));  // made at start
}

}  // namespace
