// What libMrvActionsDlgs.so does when it is loaded, in this order: the
// framework's crash handlers, the library in the list of modules with
// language modules and the language in force for its own file, then the
// catalogue texts handed to MrvActions. Nothing is shown while it loads: a
// warning of the language loader waits for the first dialog.
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/resource_language.h"
#include "dialogs/mirrane/texts/catalogue_texts.h"
#include "framework/base/crash_handler.h"
#include "framework/base/debug_out.h"
#include "framework/base/module.h"

namespace {

class TLibraryLoad {
 public:
  TLibraryLoad() {
    try {
      Zantor::InstallCrashHandlers();
      InstallLibraryWarningBox();
      const Zantor::ModuleHandle self = Zantor::GetCurrentModuleHandle();
      Zantor::RegisterResourceModule(self);
      Zantor::InitializeResourceLanguage(Zantor::ModuleFileName(self, Zantor::kModulePath));
      MrvPLC::InstallCatalogueTexts();
    } catch (...) {
      Zantor::DebugOut("MrvActionsDlgs", Zantor::kDebugOutWarning) << "start-up failed";
    }
  }
  TLibraryLoad(const TLibraryLoad&) = delete;
  TLibraryLoad& operator=(const TLibraryLoad&) = delete;
};

const TLibraryLoad g_load;

}  // namespace
