// Every form that TaviSet registers gets its window with each short cut held
// once: the Qt checks refuse a window whose enabled commands share one
// (HALCYRA_CHECK_SHORTCUTS). The forms TaviSet makes per use are made by
// their libraries' own checks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/app/main_form.h"
#include "setup/app/program_forms.h"

namespace {

TEST(TaviSetForms, EveryRegisteredFormsWindowHoldsEachShortCutOnce) {
  ASSERT_TRUE(THostWindow::ChecksShortCuts());
  setenv("HALCYRA_LIB_DIR", TAVISET_FOLDER, 0);  // the dialog libraries beside the program
  TQtDialogServices services;
  IDialogServices* former = SetDialogServices(&services);
  {
    TFormRegistry forms;
    RegisterTaviSetForms(forms);
    forms.CreateAll(TaviSetFormOrder());
    EXPECT_GE(forms.Forms().size(), TaviSetFormOrder().size());
    for (TFormPresenter* form : forms.Forms()) EXPECT_NO_THROW(HostWindowOf(*form)) << form->Form().Name();
  }
  ActionEditorShutdown();
  SetDialogServices(former);
}

}  // namespace
