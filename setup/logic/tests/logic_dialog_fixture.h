// The logic dialogs as the program registers them, over a new current setup,
// with what the main form does around a setup dialog.
#pragma once

#include "setup/logic/logic_forms.h"
#include "setup/toolkit/tests/setup_dialog_fixture.h"

namespace logic_test {

class TLogicDialogTest : public shell_test::TSetupDialogTest {
 protected:
  TLogicDialogTest() {
    RegisterLogicForms(forms);
    MakeFormsAndSetup();
  }
};

}  // namespace logic_test
