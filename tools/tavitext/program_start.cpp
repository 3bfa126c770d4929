#include "tools/tavitext/program_start.h"

#include <exception>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/host/host_application.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/tavitext_forms.h"

int RunTaviText(int argc, char** argv) {
  THostApplication application(argc, argv, tavitext::kApplicationTitle);
  try {
    tavitext::TTaviTextProgram program;
    application.Run(program.MainForm());
  } catch (const std::exception& e) {
    DialogServices().ShowException(e.what());
  }
  return 0;
}
