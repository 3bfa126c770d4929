#include <sys/stat.h>

#include "apidlgs_test_support.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/common/form_state.h"
#include "dialogs/common/scripted_dialog_services.h"

namespace {

using apidlgs_test::kDigestOfGeheim;
using apidlgs_test::kDigestOfNothing;
using apidlgs_test::kNameTaken;
using apidlgs_test::WriteConnection;

const std::string kOld = kOldConnectionsKey;
const std::string kCurrent = kConnectionsKey;

class SavedConnections : public apidlgs_test::RegistryTest {
 protected:
  TRemoteConnection* Find(TRemoteConnectionList& list, const std::string& name) {
    for (int i = 0; i < list.Count(); ++i)
      if (list.Item(i).Name == name) return &list.Item(i);
    return nullptr;
  }
  std::vector<std::string> Names(const TRemoteConnectionList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.NameAt(i));
    return names;
  }
  TProcApiClient api_;
};

TEST_F(SavedConnections, TheOldKeysConnectionsMoveWithEveryValueAndTheOldKeyGoes) {
  WriteConnection(Key(kOld + "\\Office"), "10.0.0.5", "Sysadmin", 1, kDigestOfGeheim, 1);
  WriteConnection(Key(kOld + "\\Home"), "localhost", "Guest", 0, "", 0);
  const compat::RegistryKey modem = Key(kOld + "\\Modem");
  WriteConnection(modem, "192.168.7.1", "Fern", 1, kDigestOfNothing, 2);
  modem.WriteString("DialUpEntryname", "ISP");
  modem.WriteDword("DialUpRetries", 7);
  modem.WriteDword("DialUpDelay", 30);
  Key(kOld + "\\Modem\\Notes").WriteString("Remark", "kept below the connection");
  std::vector<std::string> before;
  for (const char* name : {"Office", "Home", "Modem"}) before.push_back(Values(kOld + "\\" + name));
  const std::string notes = Values(kOld + "\\Modem\\Notes");

  TRemoteConnectionList list(api_);
  list.Load();
  EXPECT_TRUE(list.IsLoaded());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Home", "Modem", "Office"}));  // the registry's order
  int i = 0;
  for (const char* name : {"Office", "Home", "Modem"}) EXPECT_EQ(ConnectionValues(name), before[static_cast<size_t>(i++)]) << name;
  EXPECT_EQ(Values(kCurrent + "\\Modem\\Notes"), notes);
  EXPECT_FALSE(Exists(kOld));
  EXPECT_TRUE(Exists("Software\\Qu\xc3\xa4ndrel\\Halcyra"));  // only the connections' key goes
  const TRemoteConnection& m = *Find(list, "Modem");
  EXPECT_EQ(m.DialUp->Entry, "ISP");
  EXPECT_EQ(m.DialUp->Attempts, 7);
  EXPECT_EQ(m.DialUp->Delay, 30);
  EXPECT_EQ(m.PasswordDigest, kDigestOfNothing);

  // A fresh list finds no old key and changes nothing.
  const std::string file = HiveFile();
  TRemoteConnectionList again(api_);
  again.Load();
  EXPECT_EQ(Names(again), Names(list));
  EXPECT_EQ(HiveFile(), file);
}

TEST_F(SavedConnections, AnOldKeyWithValuesOfTheWrongTypeStillLetsTheCurrentKeyLoad) {
  WriteConnection(Connection("Office"), "10.0.0.5", "Sysadmin", 1, kDigestOfGeheim, 1);
  const compat::RegistryKey broken = Key(kOld + "\\Broken");
  broken.WriteDword("Address", 17);
  broken.WriteString("ConfigBool", "yes");
  broken.WriteBinary("ConnectionType", std::string("\x02\x00", 2));
  broken.WriteString("DialUpRetries", "12");
  TRemoteConnectionList list(api_);
  list.Load();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Broken", "Office"}));
  const TRemoteConnection& b = *Find(list, "Broken");
  EXPECT_EQ(b.Address, "");
  EXPECT_FALSE(b.SavePassword);
  EXPECT_EQ(b.ConnectionType, 0);
  EXPECT_EQ(b.TypeText(), "Local");
  EXPECT_EQ(Find(list, "Office")->PasswordDigest, kDigestOfGeheim);
  EXPECT_FALSE(Exists(kOld));
  // The odd values came along as they were.
  EXPECT_EQ(ConnectionValues("Broken"), "Address=4:17\nConfigBool=1:yes\nConnectionType=3:" + std::string("\x02\x00", 2) +
                                           "\nDialUpRetries=1:12\n");
}

TEST_F(SavedConnections, AMoveThatCannotWriteIsIgnoredAndLosesNothing) {
  WriteConnection(Connection("Office"), "10.0.0.5", "Sysadmin", 1, kDigestOfGeheim, 1);
  WriteConnection(Key(kOld + "\\Lab"), "10.0.0.9", "Tech", 0, "", 1);
  // The hive's lock file is a folder: every write of the hive fails, reads work.
  const std::string lock = Folder() + "/HKCU.lock";
  std::filesystem::remove(lock);
  ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
  const std::string file = HiveFile();
  TRemoteConnectionList list(api_);
  list.Load();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Office"}));
  EXPECT_TRUE(Exists(kOld + "\\Lab"));
  EXPECT_EQ(HiveFile(), file);
  // Writing the current key is an error that reaches the caller.
  EXPECT_THROW(Find(list, "Office")->Save(list), TRegistryError);
}

TEST_F(SavedConnections, TheCurrentKeyIsMadeWhenAbsentAndLoadReadsOnlyOnce) {
  TRemoteConnectionList list(api_);
  list.Load();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(Exists(kCurrent));
  WriteConnection(Connection("Later"), "x", "y", 0, "", 1);
  list.Load();
  EXPECT_EQ(list.Count(), 0);  // loaded already
  list.Unload();
  EXPECT_FALSE(list.IsLoaded());
  list.Load();
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Later"}));
}

struct TReadCase {
  const char* what;
  std::vector<std::pair<std::string, int64_t>> dwords;  // value name, number (as a 32-bit dword)
  std::string digest;
  // Expected:
  int32_t type;
  bool save;
  std::string digestRead;
  std::string entry;
  int32_t attempts;
  int32_t delay;
  std::string typeText;
};

TEST_F(SavedConnections, ValuesReadWithTheirDefaultsAndBounds) {
  const std::string digest32 = kDigestOfGeheim;
  const TReadCase cases[] = {
      {"type 7 reads 2", {{"ConnectionType", 7}}, "", 2, false, "", "ISP", 5, 10, "Dial-Up via ISP"},
      {"retries -3 read 0", {{"ConnectionType", 2}, {"DialUpRetries", -3}}, "", 2, false, "", "ISP", 0, 10, "Dial-Up via ISP"},
      {"retries 500 and delay 120 stay",
       {{"ConnectionType", 2}, {"DialUpRetries", 500}, {"DialUpDelay", 120}}, "", 2, false, "", "ISP", 500, 120,
       "Dial-Up via ISP"},
      {"retries 1000 read 999", {{"ConnectionType", 2}, {"DialUpRetries", 1000}, {"DialUpDelay", -1}}, "", 2, false, "",
       "ISP", 999, 0, "Dial-Up via ISP"},
      {"ConfigBool 5 reads 1", {{"ConfigBool", 5}, {"ConnectionType", 1}}, digest32, 1, true, digest32, "", 5, 10, "LAN"},
      {"31 characters are no digest", {{"ConfigBool", 1}}, digest32.substr(1), 0, false, "", "", 5, 10, "Local"},
      {"a digest without ConfigBool is dropped", {{"ConfigBool", 0}, {"ConnectionType", 1}}, digest32, 1, false, "", "",
       5, 10, "LAN"},
      {"nothing but the key", {}, "", 0, false, "", "", 5, 10, "Local"},
      {"a LAN connection ignores the dial-up values", {{"ConnectionType", 1}, {"DialUpRetries", 3}, {"DialUpDelay", 4}},
       "", 1, false, "", "", 5, 10, "LAN"},
      {"negative type reads 0", {{"ConnectionType", -1}}, "", 0, false, "", "", 5, 10, "Local"},
  };
  for (const TReadCase& c : cases) {
    compat::RegistryKey::DeleteTree(compat::RegistryHive::kCurrentUser, kCurrent);
    const compat::RegistryKey key = Connection("Probe");
    key.WriteString("DialUpEntryname", "ISP");  // read for type 2 only
    if (!c.digest.empty()) key.WriteString("ConfigState", c.digest);
    for (const auto& [name, number] : c.dwords) key.WriteDword(name, static_cast<uint32_t>(number));
    TRemoteConnectionList list(api_);
    list.Load();
    ASSERT_EQ(list.Count(), 1) << c.what;
    const TRemoteConnection& r = list.Item(0);
    EXPECT_EQ(r.ConnectionType, c.type) << c.what;
    EXPECT_EQ(r.SavePassword, c.save) << c.what;
    EXPECT_EQ(r.PasswordDigest, c.digestRead) << c.what;
    EXPECT_EQ(r.DialUp->Entry, c.entry) << c.what;
    EXPECT_EQ(r.DialUp->Attempts, c.attempts) << c.what;
    EXPECT_EQ(r.DialUp->Delay, c.delay) << c.what;
    EXPECT_EQ(r.TypeText(), c.typeText) << c.what;
    EXPECT_FALSE(r.Connected) << c.what;
    EXPECT_EQ(r.DialUp->Link, 0u) << c.what;
  }
}

TEST_F(SavedConnections, TheTypeTextOfAnotherTypeIsEmpty) {
  WriteConnection(Connection("Office"), "10.0.0.5", "Sysadmin", 0, "", 1);
  TRemoteConnectionList list(api_);
  list.Load();
  TRemoteConnection& office = list.Item(0);
  EXPECT_EQ(office.TypeText(), "LAN");
  EXPECT_EQ(office.DialUpText, "");
  office.ConnectionType = 3;
  EXPECT_EQ(office.TypeText(), "");
}

TEST_F(SavedConnections, SavingALanConnectionDeletesTheDialUpValues) {
  const compat::RegistryKey key = Connection("Office");
  WriteConnection(key, "10.0.0.5", "Sysadmin", 1, kDigestOfGeheim, 2);
  key.WriteString("DialUpEntryname", "ISP");
  key.WriteDword("DialUpRetries", 7);
  key.WriteDword("DialUpDelay", 30);
  TRemoteConnectionList list(api_);
  list.Load();
  TRemoteConnection& office = list.Item(0);
  office.ConnectionType = ConnectionType::Lan;
  office.Save(list);
  EXPECT_EQ(ConnectionValues("Office"), "Address=1:10.0.0.5\nUserName=1:Sysadmin\nConfigBool=4:1\nAutoConnect=4:0\n"
                                        "ConfigState=1:" + std::string(kDigestOfGeheim) + "\nConnectionType=4:1\n");
}

TEST_F(SavedConnections, ANewConnectionFromTheWizardIsSavedInTheOrderOfItsValues) {
  TRemoteConnectionList list(api_);
  list.Load();
  struct Case {
    TNewConnectionInput input;
    std::string values;
    std::string typeText;
  };
  const Case cases[] = {
      // A local connection is "localhost" whatever was typed; the password is not saved.
      {{"Here", "10.1.1.1", "Sysadmin", "geheim", false, ConnectionType::Local, ""},
       "Address=1:localhost\nUserName=1:Sysadmin\nConfigBool=4:0\nAutoConnect=4:0\nConfigState=1:\nConnectionType=4:0\n",
       "Local"},
      // An empty password is encoded too.
      {{"Lan", "server7", "Op", "", true, ConnectionType::Lan, "ignored"},
       "Address=1:server7\nUserName=1:Op\nConfigBool=4:1\nAutoConnect=4:0\nConfigState=1:" + std::string(kDigestOfNothing) +
           "\nConnectionType=4:1\n",
       "LAN"},
      {{"Modem", "10.9.9.9", "Fern", "geheim", true, ConnectionType::DialUp, "ISP"},
       "Address=1:10.9.9.9\nUserName=1:Fern\nConfigBool=4:1\nAutoConnect=4:0\nConfigState=1:" + std::string(kDigestOfGeheim) +
           "\nConnectionType=4:2\nDialUpEntryname=1:ISP\nDialUpRetries=4:5\nDialUpDelay=4:10\n",
       "Dial-Up via ISP"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TRemoteConnection> made = list.CreateFromWizard(c.input);
    EXPECT_FALSE(made->AutoConnect);
    EXPECT_FALSE(made->Connected);
    EXPECT_EQ(made->TypeText(), c.typeText) << c.input.Name;
    TRemoteConnection& added = list.Add(std::move(made));
    added.Save(list);
    EXPECT_EQ(ConnectionValues(c.input.Name), c.values) << c.input.Name;
  }
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Here", "Lan", "Modem"}));  // appended
  // The dial-up text is formed for every type, with the entry of type 2 only.
  EXPECT_EQ(Find(list, "Lan")->DialUpText, "Dial-Up via ");
  EXPECT_EQ(Find(list, "Lan")->DialUp->Entry, "");
}

TEST_F(SavedConnections, TheWizardsControlsGiveTheInput) {
  TFormState wizard("TNewConnectionForm");
  wizard.Add<TEditState>("edConnectionName").Text = "Lab";
  wizard.Add<TEditState>("edAddress").Text = "10.0.0.9";
  wizard.Add<TEditState>("edUsername").Text = "Tech";
  wizard.Add<TEditState>("edPassword").Text = "geheim";
  wizard.Add<TCheckBoxState>("cbSavePassword").SetChecked(true);
  for (const char* radio : {"RBConnectLocal", "RBConnectViaLAN", "RBConnectViaModem"})
    wizard.Add<TRadioButtonState>(radio, "GroupBox1");
  for (auto [radio, type] : {std::pair{"RBConnectLocal", 0}, std::pair{"RBConnectViaLAN", 1},
                             std::pair{"RBConnectViaModem", 2}}) {
    wizard.CheckRadio(radio);
    const TNewConnectionInput input = NewConnectionInputOf(wizard, {"ISP", 3, 20});
    EXPECT_EQ(input.ConnectionType, type) << radio;
    EXPECT_EQ(input.Name, "Lab");
    EXPECT_EQ(input.Address, "10.0.0.9");
    EXPECT_EQ(input.UserName, "Tech");
    EXPECT_EQ(input.Password, "geheim");
    EXPECT_TRUE(input.SavePassword);
    EXPECT_EQ(input.DialUpEntry, "ISP");
    EXPECT_EQ(input.DialUpAttempts, 3);
    EXPECT_EQ(input.DialUpDelay, 20);
  }
}

TEST_F(SavedConnections, RenamingByCaseAloneIsAcceptedAndWritesNothing) {
  WriteConnection(Connection("Office"), "10.0.0.5", "Sysadmin", 0, "", 1);
  TRemoteConnectionList list(api_);
  list.Load();
  const std::string file = HiveFile();
  TScriptedDialogServices dialogs;
  std::string name = "office";
  EXPECT_TRUE(list.Rename(list.Item(0), name));
  EXPECT_EQ(name, "office");
  EXPECT_EQ(HiveFile(), file);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SavedConnections, ATakenOrEmptyNameIsRefusedAndTheNameReadsTheOldOneAgain) {
  WriteConnection(Connection("Office"), "10.0.0.5", "Sysadmin", 0, "", 1);
  WriteConnection(Connection("LAB"), "10.0.0.9", "Tech", 0, "", 1);
  TRemoteConnectionList list(api_);
  list.Load();
  TRemoteConnection& office = *Find(list, "Office");
  const std::string file = HiveFile();
  TScriptedDialogServices dialogs;
  dialogs.ExpectMessage("", kNameTaken, ModalResult::Yes);
  std::string name = "Lab";
  EXPECT_FALSE(list.Rename(office, name));
  EXPECT_EQ(name, "Office");
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Type, TMessageType::Error);
  EXPECT_EQ(dialogs.Messages()[0].Buttons, ButtonYes);
  name = "";
  EXPECT_FALSE(list.Rename(office, name));  // no box for an empty name
  EXPECT_EQ(name, "Office");
  EXPECT_EQ(office.Name, "Office");
  EXPECT_EQ(HiveFile(), file);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SavedConnections, ARenamedConnectionMovesToItsNewKeyAndFreesItsOldName) {
  const compat::RegistryKey key = Connection("Office");
  WriteConnection(key, "10.0.0.5", "Sysadmin", 1, kDigestOfGeheim, 2);
  key.WriteString("DialUpEntryname", "ISP");
  key.WriteDword("DialUpRetries", 7);
  key.WriteDword("DialUpDelay", 30);
  const std::string values = ConnectionValues("Office");
  TRemoteConnectionList list(api_);
  list.Load();
  TScriptedDialogServices dialogs;
  std::string name = "Lab";
  ASSERT_TRUE(list.Rename(list.Item(0), name));
  EXPECT_EQ(list.Item(0).Name, "Lab");
  EXPECT_EQ(list.NameAt(0), "Lab");
  EXPECT_FALSE(Exists(kCurrent + "\\Office"));
  EXPECT_EQ(ConnectionValues("Lab"), values);
  EXPECT_TRUE(list.IsNameFree("Office", -1));
  EXPECT_TRUE(list.IsNameFree("lab", 0));  // its own index
  dialogs.ExpectMessage("", kNameTaken, ModalResult::Yes);
  EXPECT_FALSE(list.IsNameFree("lab", -1));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SavedConnections, RemovingErasesTheKeyAndHandsTheObjectToTheCaller) {
  WriteConnection(Connection("Office"), "10.0.0.5", "Sysadmin", 0, "", 1);
  WriteConnection(Connection("Lab"), "10.0.0.9", "Tech", 0, "", 1);
  TRemoteConnectionList list(api_);
  list.Load();
  TRemoteConnection* office = Find(list, "Office");
  std::unique_ptr<TRemoteConnection> removed = list.Remove(*office);
  EXPECT_EQ(removed.get(), office);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Lab"}));
  EXPECT_FALSE(Exists(kCurrent + "\\Office"));
  EXPECT_TRUE(Exists(kCurrent + "\\Lab"));
  EXPECT_EQ(list.IndexOf(*removed), -1);
}

}  // namespace
