#include "tools/testclient/program_start.h"

#include <exception>
#include <string>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_presenter.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_application.h"
#include "dialogs/common/host/library_application.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/test_client_forms.h"

int RunTestClient(int argc, char** argv) {
  THostApplication application(argc, argv, std::string(kMainWindowCaption));
  try {
    TProcTestClientApi api;
    TTestClientContext context;
    context.Arguments.assign(argv + 1, argv + argc);  // what the application left of them
    context.Api = &api;
    context.PostToWindowThread = PostToApplication;
    TFormRegistry forms;
    RegisterTestClientForms(forms, context);
    forms.CreateAll(TestClientFormOrder());
    TFormPresenter& mainWindow = *forms.Find(kMainWindowFormName);
    // The boxes' title is the main window's caption, a configuration's name included.
    application.SetDisplayName(mainWindow.Form().Caption);
    application.Run(mainWindow);
  } catch (const std::exception& e) {
    DialogServices().ShowException(e.what());
  } catch (...) {
    DialogServices().ShowException("Unknown exception");
  }
  return 0;
}
