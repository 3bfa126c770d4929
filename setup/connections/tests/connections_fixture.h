// The logic dialogs' and the connection dialogs' forms as the program
// registers them, over a new current setup, with what the main form does
// around a setup dialog.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "setup/connections/connection_forms.h"
#include "setup/logic/logic_forms.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/tests/setup_dialog_fixture.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

namespace connections_test {

class TConnectionDialogTest : public shell_test::TSetupDialogTest {
 protected:
  // search: the network search of the redundancy server dialog (none: the client API's).
  explicit TConnectionDialogTest(IServerSearch* search = nullptr) {
    RegisterLogicForms(forms);
    RegisterConnectionForms(forms, search);
    MakeFormsAndSetup();
  }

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
};

}  // namespace connections_test
