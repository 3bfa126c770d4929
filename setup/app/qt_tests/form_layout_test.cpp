// Every form of TaviSet drawn whole: the layout check over the program's forms.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/app/main_form.h"
#include "setup/app/program_forms.h"

TEST(TaviSetFormLayout, EveryFormIsDrawnWhole) {
  setenv("HALCYRA_LIB_DIR", TAVISET_FOLDER, 0);  // the dialog libraries beside the program
  {
    TFormRegistry forms;
    RegisterTaviSetForms(forms);
    EXPECT_EQ(FormLayoutVerdict("TaviSet", forms, TaviSetFormOrder()), "");
  }
  ActionEditorShutdown();
}
