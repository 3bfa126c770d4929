// The dialog as the program opens it: the main form's hidden action, then OK
// keeps what the dialog changed in the setup and Cancel restores the setup.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/app/main_form.h"
#include "setup/logic/special_conditions_dlg.h"
#include "setup/logic/tests/special_conditions_fixture.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setup/toolkit/tests/shell_test_support.h"
#include "setupmodel/server_setup.h"

namespace {

class SpecialConditionsFromMainForm : public ::testing::Test {
 protected:
  SpecialConditionsFromMainForm() {
    RegisterShellForms(forms, port, [](std::function<void()>) { return true; });
    RegisterSpecialConditionsForms(forms);
    forms.CreateAll(TaviSetFormOrder());
    form = forms.FindAs<TMainForm>(kMainFormName);
  }
  ~SpecialConditionsFromMainForm() override {
    EXPECT_EQ(dialogs.Problems(), "");
    SetRegistryEditorFactory(nullptr);  // the shell forms' tree editor over these forms
  }

  // Disables the template Door in the dialog and leaves it with the button.
  void DisableDoorAndLeave(const char* button) {
    dialogs.ExpectModal("TSpecialConditionsDlg", [button](TFormPresenter& dialog) {
      auto& tree = dialog.Form().Get<TTreeViewState>("TreeView");
      ASSERT_EQ(tree.Root().Count(), 1);
      TTreeNode& root = tree.Root().Child(0);
      ASSERT_EQ(root.Count(), 2);
      dialog.Focus("TreeView");
      tree.Selected = &root.Child(1);
      ASSERT_EQ(tree.Selected->Text, "Door");
      dialog.Execute("ActDisableItem");
      dialog.Click(button);
    });
    form->Execute("MF_AL_SpecialConditions");
  }

  TScriptedDialogServices dialogs;
  shell_test::TScriptedSetupPort port;
  TFormRegistry forms;
  TMainForm* form = nullptr;
};

TEST_F(SpecialConditionsFromMainForm, OkKeepsAndCancelRestores) {
  form->Execute("MF_AL_New");
  ASSERT_NE(CurrentSetup(), nullptr);
  CurrentSetup()->SpecialConditions.ConditionText = kTwoTemplates;
  ASSERT_TRUE(form->Manager.Commit());
  EXPECT_FALSE(form->Form().Get<TActionState>("MF_AL_SpecialConditions").Visible);
  form->Execute("MF_AC_SpecialCondition");
  EXPECT_TRUE(form->Form().Get<TActionState>("MF_AL_SpecialConditions").Visible);

  DisableDoorAndLeave("BtCancel");
  EXPECT_TRUE(CurrentSetup()->SpecialConditions.DisabledTemplates.empty());
  DisableDoorAndLeave("BtOk");
  EXPECT_EQ(CurrentSetup()->SpecialConditions.DisabledTemplates, (std::set<std::string>{"Door"}));
  EXPECT_EQ(CurrentSetup()->SpecialConditions.ConditionText, kTwoTemplates);
}

}  // namespace
