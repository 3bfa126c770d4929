// What the main form does around a setup dialog, for the tests of the dialog
// folders: a new current setup in a setup object manager (over a registry in
// a temporary folder and a scripted setup port), the forms the test
// registers, scripted dialogs, and a dialog shown modally whose OK commits
// the setup and whose Cancel reverts it.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "base/tests/test_support.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/toolkit/setup_connection.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setup/toolkit/tests/shell_test_support.h"

namespace shell_test {

class TSetupDialogTest : public ::testing::Test {
 protected:
  // Makes the forms registered so far and a new current setup.
  void MakeFormsAndSetup() {
    forms.CreateAll();
    ASSERT_TRUE(manager.NewSetup());
  }
  // Shows the registered form modally; answers its modal result.
  int ShowSetupDialog(std::string_view name) {
    TFormPresenter* form = forms.Find(name);
    EXPECT_NE(form, nullptr) << name;
    if (form == nullptr) return ModalResult::None;
    const int result = DialogServices().ShowModal(*form);
    if (result == ModalResult::Ok) {
      manager.Commit();
    } else if (result == ModalResult::Cancel) {
      manager.Revert();
    }
    return result;
  }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  TTemporaryFolder folder;
  test_support::ScopedEnv registry{"HALCYRA_REGISTRY", folder.File("registry")};
  TScriptedSetupPort port;
  TScriptedDialogServices dialogs;
  CQX_Connection connection{port};
  CQX_SetupObjectManager manager{nullptr, connection};
  // Made last, gone first: the forms go before the setup they show.
  TFormRegistry forms;
};

}  // namespace shell_test
