// The user configuration dialog in the setup program: the password stored at
// once as digest and check value, who may change the rights, the bits OK
// keeps and clears, the administrator, the second users with their selection,
// removal and repair, and the password dialog's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tests/test_support.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/logic/logic_forms.h"
#include "setup/logic/new_password_dialog.h"
#include "setup/logic/tests/logic_dialog_fixture.h"
#include "setup/logic/user_config_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/taviset_string.h"
#include "setup/toolkit/tests/shell_test_support.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/edit/user_edit.h"
#include "setupmodel/interface_setup.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"

namespace {

constexpr const char* kRightBoxes[] = {"UC_CB_Setup",         "UC_CB_Supervisor",     "UC_CB_MultiLogin",
                                       "UC_CB_AccessDatabase", "UC_CB_ControlDatabase", "UC_CB_Generic1",
                                       "UC_CB_Generic2",      "UC_CB_Generic3",       "UC_CB_Generic4",
                                       "UC_CB_Generic5",      "UC_CB_DirectActions",  "UC_CB_SpecialActions",
                                       "UC_CB_AlarmActions"};
constexpr int32_t kAdministrator = 1 << 8;
constexpr int32_t kUserManager = 1;

class UserConfiguration : public logic_test::TLogicDialogTest {
 protected:
  UserConfiguration() { dialog = forms.FindAs<TUserConfigDlg>(kUserConfigDialogName); }

  CServerSetupObject& Model() { return *CurrentSetup(); }
  CUser* AddOperator(int64_t id, const std::string& name, int32_t rights) {
    auto* user = new CUser(CurrentSetup(), id, name, "", "", "", "", 0, rights);
    user->ComputeChecksum();
    EXPECT_TRUE(Model().Users().AddUser(user, true));
    return user;
  }
  // Shows the dialog for the user as the main form's list does, running the script.
  // Messages of its activation follow the showing in the script of expected dialogs.
  int Configure(CGeneralUser& user, const std::function<void(TFormPresenter&)>& script,
                const std::function<void()>& activationMessages = {}) {
    LoadUserConfigDialog(forms, manager, user);
    dialogs.ExpectModal(kUserConfigDialogName, script);
    if (activationMessages) activationMessages();
    return DialogServices().ShowModal(*dialog);
  }
  void Login(const std::string& name) { manager.SetLoginUser(name); }
  static bool Enabled(TFormPresenter& f, const char* name) { return f.Form().Control(name).Enabled; }
  static std::vector<std::string> Lines(TFormPresenter& f) {
    std::vector<std::string> lines;
    const auto& list = f.Form().Get<TListViewState>("UC_LB_UserList");
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Item(i).Caption);
    return lines;
  }
  static std::vector<std::string> SecondNames(CUser& user) {
    std::vector<std::string> names;
    user.SecondUsers().ForEach([&](CSecondUser* e) { names.push_back(e->GetUser() ? e->GetUser()->GetName() : "?"); });
    return names;
  }
  void TypePassword(const char* first, const char* second, bool ok) {
    dialogs.ExpectModal(kNewPasswordDialogName, [=](TFormPresenter& p) {
      p.Type("NP_E_Password", first);
      p.Type("NP_E_PasswordVerify", second);
      EXPECT_EQ(p.Form().Get<TButtonState>("NP_BT_Ok").Enabled, ok);
      p.Click(ok ? "NP_BT_Ok" : "NP_BT_Cancel");
    });
  }

  TUserConfigDlg* dialog = nullptr;
};

TEST_F(UserConfiguration, ThePasswordIsStoredAtOnceAndCancelKeepsIt) {
  CUser* anna = AddOperator(20, "Anna", 1026);
  Login("Sysadmin");
  for (int opening = 0; opening < 2; ++opening) {
    EXPECT_EQ(Configure(*anna,
                        [&](TFormPresenter& f) {
                          EXPECT_EQ(f.Form().Caption, "User configuration (Anna)");
                          if (opening == 0) {
                            TypePassword("secret", "secret", true);
                            f.Click("UC_BT_Password");
                            EXPECT_EQ(anna->GetPassword(), "5ebe2294ecd0e0f08eab7690d2a6ee69");
                            EXPECT_EQ(anna->GetChecksum(), "847fd36eb551263164d18c2ed345e353");
                            EXPECT_TRUE(anna->IsChecksumValid());
                          }
                          f.Click("UC_BT_Cancel");
                        }),
              ModalResult::Cancel);
    EXPECT_EQ(anna->GetPassword(), "5ebe2294ecd0e0f08eab7690d2a6ee69");
    EXPECT_EQ(anna->GetChecksum(), "847fd36eb551263164d18c2ed345e353");
    EXPECT_EQ(anna->GetAccessProfile(), 1026);
  }
}

TEST_F(UserConfiguration, TheLoginUsersOwnRecordIsReadOnlyAndOkClearsTheUnknownBits) {
  CUser* anna = AddOperator(20, "Anna", -1);
  Login("Anna");
  Configure(*anna, [&](TFormPresenter& f) {
    for (const char* box : kRightBoxes) {
      EXPECT_FALSE(Enabled(f, box)) << box;
      EXPECT_TRUE(f.Form().Get<TCheckBoxState>(box).Checked()) << box;
    }
    for (const char* name : {"UC_LB_UserList", "UC_BT_Add", "UC_BT_Delete", "UC_BT_DeleteAll", "UC_E_RightProfile",
                             "UC_BT_RightProfile"})
      EXPECT_FALSE(Enabled(f, name)) << name;
    for (const char* name : {"UC_BT_Password", "UC_BT_Ok", "UC_BT_Cancel"}) EXPECT_TRUE(Enabled(f, name)) << name;
    f.Click("UC_BT_Ok");
  });
  EXPECT_EQ(anna->GetAccessProfile(), 1572863);
  EXPECT_TRUE(anna->IsModified());
  EXPECT_TRUE(anna->IsConfigured());
  EXPECT_TRUE(anna->VerifyChecksum());
}

TEST_F(UserConfiguration, WhoMayChangeTheRights) {
  AddOperator(20, "Manager", kUserManager);
  AddOperator(21, "Plain", 0);
  CUser* admin = AddOperator(30, "Boss", kAdministrator);
  CUser* other = AddOperator(31, "Worker", 2);
  const struct {
    const char* Login;
    CUser* User;
    bool Editable;
  } cases[] = {
      {"Manager", admin, false}, {"Manager", other, true}, {"Plain", other, false},
      {"Sysadmin", admin, true},  {"Boss", admin, false},  {"Nobody", other, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Login) + " edits " + c.User->GetName());
    Login(c.Login);
    Configure(*c.User, [&](TFormPresenter& f) {
      for (const char* box : kRightBoxes) EXPECT_EQ(Enabled(f, box), c.Editable) << box;
      EXPECT_EQ(Enabled(f, "UC_BT_Add"), c.Editable);
      EXPECT_TRUE(Enabled(f, "UC_BT_Password"));
      f.Click("UC_BT_Cancel");
    });
  }
}

TEST_F(UserConfiguration, TheAdministratorShowsEveryRightAndOkChangesNeither) {
  CGeneralUser* sysadmin = Model().Users().FindByID(1);
  ASSERT_NE(sysadmin, nullptr);
  const int32_t rights = sysadmin->GetAccessProfile();
  const int32_t profile = sysadmin->GetRightProfileID();
  Model().GenericRights.Names[0] = "Open doors";
  Login("Manager");
  Configure(*sysadmin, [&](TFormPresenter& f) {
    for (const char* box : kRightBoxes) EXPECT_TRUE(f.Form().Get<TCheckBoxState>(box).Checked()) << box;
    EXPECT_EQ(f.Form().Get<TCheckBoxState>("UC_CB_Generic1").Caption, "Open doors");
    EXPECT_EQ(Lines(f), std::vector<std::string>{});
    f.Click("UC_BT_Ok");
  });
  EXPECT_EQ(sysadmin->GetAccessProfile(), rights);
  EXPECT_EQ(sysadmin->GetRightProfileID(), profile);
  EXPECT_TRUE(sysadmin->IsConfigured());
}

TEST_F(UserConfiguration, TheSelectionOffersOnlyOperatorsNotChosenYet) {
  CUser* anna = AddOperator(20, "Anna", 0);
  CUser* bob = AddOperator(21, "Bob", 0);
  AddOperator(22, "Carl", 0);
  AddOperator(23, "Dora", 0);
  auto* client = new CTIO_SO_Client(CurrentSetup(), 40, "IO client", "", "");
  ASSERT_TRUE(Model().Users().AddUser(client, true));
  ASSERT_TRUE(Model().Users().AddUser(new CTK_SO_Keyboard(client, 5, 41, "Keys", "", ""), true));
  TUserEdit::AddSecondUser(anna->SecondUsers(), *bob);
  Login("Sysadmin");
  Configure(*anna, [&](TFormPresenter& f) {
    EXPECT_EQ(Lines(f), std::vector<std::string>{"Bob"});
    dialogs.ExpectModal("TAddSecondUserDlg", [](TFormPresenter& s) {
      const auto& list = s.Form().Get<TListViewState>("US_LB_User");
      std::vector<std::string> offered;
      for (int i = 0; i < list.Count(); ++i) offered.push_back(list.Item(i).Caption);
      EXPECT_EQ(offered, (std::vector<std::string>{"Carl", "Dora"}));
      s.SelectItem("US_LB_User", 1);
      s.Click("US_BT_Ok");
    });
    int key = VirtualKey::Insert, character = 0;
    f.Key("UC_LB_UserList", key, character);
    EXPECT_EQ(Lines(f), (std::vector<std::string>{"Bob", "Dora"}));
    f.Click("UC_BT_Cancel");
  });
  // Taken at once, whatever the dialog's end.
  EXPECT_EQ(SecondNames(*anna), (std::vector<std::string>{"Bob", "Dora"}));
}

TEST_F(UserConfiguration, DeleteRemovesTheSelectedAndDeleteAllEveryEntry) {
  CUser* anna = AddOperator(20, "Anna", 0);
  std::vector<CUser*> seconds;
  for (const char* name : {"Bob", "Carl", "Dora", "Emil"}) {
    seconds.push_back(AddOperator(21 + static_cast<int64_t>(seconds.size()), name, 0));
    TUserEdit::AddSecondUser(anna->SecondUsers(), *seconds.back());
  }
  Login("Sysadmin");
  Configure(*anna, [&](TFormPresenter& f) {
    EXPECT_FALSE(Enabled(f, "UC_BT_Delete"));
    EXPECT_FALSE(Enabled(f, "UC_BT_DeleteAll"));
    for (int row : {0, 1, 3}) f.SelectItem("UC_LB_UserList", row);
    EXPECT_TRUE(Enabled(f, "UC_BT_Delete"));
    EXPECT_TRUE(Enabled(f, "UC_BT_DeleteAll"));
    f.Click("UC_BT_Delete");
    EXPECT_EQ(Lines(f), std::vector<std::string>{"Dora"});
    EXPECT_EQ(SecondNames(*anna), std::vector<std::string>{"Dora"});
    EXPECT_FALSE(Enabled(f, "UC_BT_Delete"));
    f.Click("UC_BT_DeleteAll");  // disabled without a selection
    EXPECT_EQ(Lines(f), std::vector<std::string>{"Dora"});
    f.Click("UC_BT_Cancel");
  });
  AddOperator(30, "Fred", 0);
  TUserEdit::AddSecondUser(anna->SecondUsers(), *Model().Users().FindByName("Fred"));
  Configure(*anna, [&](TFormPresenter& f) {
    f.SelectItem("UC_LB_UserList", 1);
    f.Click("UC_BT_DeleteAll");
    EXPECT_EQ(Lines(f), std::vector<std::string>{});
    f.Click("UC_BT_Ok");
  });
  EXPECT_EQ(anna->SecondUsers().Count(), 0);
}

TEST_F(UserConfiguration, ASecondUserGoneFromTheSetupIsRepairedAwayOnce) {
  CUser* anna = AddOperator(20, "Anna", 0);
  CUser* bob = AddOperator(21, "Bob", 0);
  CUser* carl = AddOperator(22, "Carl", 0);
  TUserEdit::AddSecondUser(anna->SecondUsers(), *bob);
  TUserEdit::AddSecondUser(anna->SecondUsers(), *carl);
  ASSERT_TRUE(Model().Users().RemoveUser(bob));
  Login("Sysadmin");
  Configure(
      *anna,
      [&](TFormPresenter& f) {
        EXPECT_EQ(Lines(f), std::vector<std::string>{"Carl"});
        f.Click("UC_BT_Cancel");
      },
      [&] { dialogs.ExpectMessage(TaviSetString(10950), "Wrong data in database!\nError repaired", ModalResult::Ok); });
  EXPECT_EQ(SecondNames(*anna), std::vector<std::string>{"Carl"});
  Configure(*anna, [&](TFormPresenter& f) { f.Click("UC_BT_Cancel"); });
}

TEST_F(UserConfiguration, ThePasswordDialogWantsTwoEqualTextsOfAtMostFifteenCharacters) {
  auto* password = forms.FindAs<TNewPasswordDlg>(kNewPasswordDialogName);
  const struct {
    const char* First;
    const char* Second;
    bool Ok;
  } cases[] = {{"", "", false}, {"Secret", "secret", false}, {"secret", "secret", true}, {"a", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.First) + "/" + c.Second);
    password->BeginShow(true);
    EXPECT_FALSE(password->Form().Get<TButtonState>("NP_BT_Ok").Enabled);
    EXPECT_EQ(password->Form().ActiveControl, "NP_E_Password");
    password->Type("NP_E_Password", c.First);
    password->Type("NP_E_PasswordVerify", c.Second);
    EXPECT_EQ(password->Form().Get<TButtonState>("NP_BT_Ok").Enabled, c.Ok);
    EXPECT_EQ(password->Form().Get<TEditState>("NP_E_Password").PasswordChar, '*');
    password->Click("NP_BT_Cancel");
  }
  password->BeginShow(true);
  password->Type("NP_E_Password", "0123456789abcdefg");
  EXPECT_EQ(password->Form().Get<TEditState>("NP_E_Password").Text, "0123456789abcde");
  password->Type("NP_E_PasswordVerify", "\xC3\xA4\xC3\xB6\xC3\xBC" "0123456789abcde");
  EXPECT_EQ(password->Form().Get<TEditState>("NP_E_PasswordVerify").Text, "\xC3\xA4\xC3\xB6\xC3\xBC" "0123456789ab");
  password->Click("NP_BT_Cancel");
}

}  // namespace
