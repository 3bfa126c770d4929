// The setup program's main form with the shell's and the logic dialogs'
// forms, over a registry in a temporary folder, with scripted dialogs: the
// logic dialogs as the main form's commands open them.
#pragma once

#include <gtest/gtest.h>

#include "base/tests/test_support.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/app/main_form.h"
#include "setup/logic/logic_forms.h"
#include "setup/toolkit/tests/shell_test_support.h"

namespace program_test {

class TProgramTest : public ::testing::Test {
 protected:
  explicit TProgramTest(TMainFormHooks hooks = {}) {
    RegisterShellForms(forms, port, [](std::function<void()>) { return false; }, std::move(hooks));
    RegisterLogicForms(forms);
    forms.CreateAll(TaviSetFormOrder());
    form = forms.FindAs<TMainForm>(kMainFormName);
  }
  void TearDown() override {
    EXPECT_EQ(dialogs.Problems(), "");
    SetRegistryEditorFactory(nullptr);  // the shell forms' tree editor over these forms
  }

  shell_test::TTemporaryFolder folder;
  test_support::ScopedEnv registry{"HALCYRA_REGISTRY", folder.File("registry")};
  shell_test::TScriptedSetupPort port;
  TScriptedDialogServices dialogs;
  TFormRegistry forms;
  TMainForm* form = nullptr;
};

}  // namespace program_test
