// TaviSet: the setup program. The forms of every setup library are made in
// the program's order, the main form first; an exception that reaches here is
// shown and the program ends with 0.
#include <exception>
#include <string>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_application.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/app/main_form.h"
#include "setup/app/program_forms.h"

int main(int argc, char** argv) {
  THostApplication application(argc, argv, "TaviSet");
  try {
    TFormRegistry forms;
    RegisterTaviSetForms(forms);
    forms.CreateAll(TaviSetFormOrder());
    auto* mainForm = forms.FindAs<TMainForm>(kMainFormName);
    application.OnSessionEnd([mainForm] { mainForm->SessionEndQuery(); });
    application.Run(*mainForm);
    ActionEditorShutdown();
  } catch (const std::exception& e) {
    DialogServices().ShowException(e.what());
  } catch (...) {
    DialogServices().ShowException("Unknown exception");
  }
  return 0;
}
