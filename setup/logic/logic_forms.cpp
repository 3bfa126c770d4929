#include "setup/logic/logic_forms.h"

#include <memory>

#include "dialogs/common/form_registry.h"
#include "setup/logic/logging_catalogue.h"
#include "setup/logic/logging_dialog.h"
#include "setup/logic/logging_list_dialog.h"
#include "setup/shell/current_setup.h"
#include "setupmodel/server_setup.h"

void RegisterLogicForms(TFormRegistry& registry) {
  const TFormRegistry* forms = &registry;
  registry.Register(kLoggingListDialogName, [forms] {
    return std::make_unique<TLoggingListDlg>(*forms, ProgramLoggingCatalogue(), []() -> CSetupLogInfoList* {
      return CurrentSetup() != nullptr ? &CurrentSetup()->LogData : nullptr;
    });
  });
  registry.Register(kLoggingDialogName, [] { return std::make_unique<TLoggingDlg>(); });
}
