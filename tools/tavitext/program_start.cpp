/*
 * Builds the application object, checks the client library, and only then creates the forms and
 * enters the message loop.
 */
#include "tools/tavitext/program_start.h"

#include <cstdlib>
#include <exception>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/host/host_application.h"
#include "dialogs/common/host/host_window.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/send_form.h"
#include "tools/tavitext/tavitext_forms.h"
#include "tools/tavitext/user_client.h"

int RunTaviText(int argc, char** argv) {
  THostApplication application(argc, argv, tavitext::kApplicationTitle);
  // Before any form: a client library of another version ends the program.
  tavitext::CheckProcAPIVersion([](int code) { std::exit(code); });
  try {
    tavitext::TTaviTextProgram program;
    // StartDialogs and the send form both need the native window handle, so it is fetched before
    // the loop starts.
    const auto mainWindow = static_cast<uintptr_t>(HostWindowOf(program.MainForm()).winId());
    tavitext::StartDialogs(mainWindow);
    program.Forms.FindAs<tavitext::TSendForm>("TSendForm")->OwnerWindow = mainWindow;
    application.Run(program.MainForm());
  } catch (const std::exception& e) {
    // Unwinding has already destroyed program here; the result is still 0.
    DialogServices().ShowException(e.what());
  }
  return 0;
}
