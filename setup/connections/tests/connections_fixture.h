// The setup program's main form with the shell's, the logic dialogs' and the
// connection dialogs' forms over a new setup, with scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/tests/test_support.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/app/main_form.h"
#include "setup/connections/connection_forms.h"
#include "setup/logic/logic_forms.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/tests/shell_test_support.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

namespace connections_test {

class TProgramTest : public ::testing::Test {
 protected:
  // search: the network search of the redundancy server dialog (none: the client API's).
  explicit TProgramTest(IServerSearch* search = nullptr) {
    RegisterShellForms(forms, port, [](std::function<void()>) { return false; }, {});
    RegisterLogicForms(forms);
    RegisterConnectionForms(forms, search);
    forms.CreateAll(TaviSetFormOrder());
    mainForm = forms.FindAs<TMainForm>(kMainFormName);
    mainForm->Execute("MF_AL_New");
  }
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  CServerSetupObject& Model() { return *CurrentSetup(); }
  // The setup written to a tree (twice: a save records the size of the one before).
  std::string TreeBytes() {
    std::string bytes;
    for (int i = 0; i < 2; ++i) {
      TQsmRegistry tree(CServerSetupObject::kRootName);
      Model().SaveToTree(tree);
      TRegMemoryStream stream;
      tree.Write(stream);
      bytes = stream.Written();
    }
    return bytes;
  }

  shell_test::TTemporaryFolder folder;
  test_support::ScopedEnv registry{"HALCYRA_REGISTRY", folder.File("registry")};
  shell_test::TScriptedSetupPort port;
  TScriptedDialogServices dialogs;
  TFormRegistry forms;
  TMainForm* mainForm = nullptr;
};

}  // namespace connections_test
