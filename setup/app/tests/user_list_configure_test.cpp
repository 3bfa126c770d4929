// The user configuration dialog as the main form's user list opens it for the
// selected user.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/common/form_registry.h"
#include "setup/app/main_form.h"
#include "setup/app/tests/program_fixture.h"
#include "setup/logic/user_config_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"

namespace {

// The hooks of the program: the user list's Configure loads the dialog.
TMainFormHooks ProgramHooks(TFormRegistry& forms) {
  TMainFormHooks hooks;
  hooks.Lists.UserDialog = [&forms](CQX_SetupObjectManager& manager, CGeneralUser& user) {
    return LoadUserConfigDialog(forms, manager, user);
  };
  return hooks;
}

class UserConfiguration : public program_test::TProgramTest {
 protected:
  UserConfiguration() : TProgramTest(ProgramHooks(forms)) { form->Execute("MF_AL_New"); }

  CServerSetupObject& Model() { return *CurrentSetup(); }
  void AddOperator(int64_t id, const std::string& name, int32_t rights) {
    auto* user = new CUser(CurrentSetup(), id, name, "", "", "", "", 0, rights);
    user->ComputeChecksum();
    EXPECT_TRUE(Model().Users().AddUser(user, true));
  }
  void Login(const std::string& name) { form->Manager.SetLoginUser(name); }
};

TEST_F(UserConfiguration, TheMainFormsConfigureOpensTheDialogForTheSelectedUser) {
  AddOperator(20, "Anna", 2);
  Login("Sysadmin");
  form->Users->Fill(20);
  auto& rows = form->Form().Get<TListViewState>("MF_LV_Users");
  for (int i = 0; i < rows.Count(); ++i)
    if (rows.Item(i).Caption == "Anna" || (!rows.Item(i).SubItems.empty() && rows.Item(i).SubItems[0] == "Anna"))
      form->SelectItem("MF_LV_Users", i);
  dialogs.ExpectModal(kUserConfigDialogName, [](TFormPresenter& f) {
    EXPECT_EQ(f.Form().Caption, "User configuration (Anna)");
    f.Click("UC_CB_MultiLogin");
    f.Click("UC_BT_Ok");
  });
  // The list's Configure as its enabled button runs it.
  form->Users->EditButton->Enabled = true;
  EXPECT_EQ(form->Users->Configure(), 1);
  EXPECT_EQ(Model().Users().FindByName("Anna")->GetAccessProfile(), 2 | (1 << 9));
}

}  // namespace
