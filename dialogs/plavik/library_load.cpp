// What libPlxActionsDlgs.so does when it is loaded, in this order: the
// framework's crash handlers, the library in the list of modules with
// language modules and the language in force for its own file, then the
// catalogue texts handed to PlxActions (the native pass and the pass in the
// language in force), then the style file beside the program. Nothing is
// shown while it loads: a warning of the language loader waits for the first
// dialog. Nothing here fails the load.
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/resource_language.h"
#include "dialogs/plavik/model/catalogue_texts_installer.h"
#include "dialogs/plavik/style_helper.h"
#include "framework/base/crash_handler.h"
#include "framework/base/debug_out.h"
#include "framework/base/module.h"

namespace {

class TLibraryLoad {
 public:
  TLibraryLoad() {
    Step("start-up", [] {
      Zantor::InstallCrashHandlers();
      InstallLibraryWarningBox();
      const Zantor::ModuleHandle self = Zantor::GetCurrentModuleHandle();
      Zantor::RegisterResourceModule(self);
      Zantor::InitializeResourceLanguage(Zantor::ModuleFileName(self, Zantor::kModulePath));
      PlxPLC::RunCatalogueTextsInstaller();
    });
    Step("style", [] {
      Stylehelper::initialization();
      Stylehelper::StyleApplication();
    });
  }
  ~TLibraryLoad() { Stylehelper::Finalization(); }
  TLibraryLoad(const TLibraryLoad&) = delete;
  TLibraryLoad& operator=(const TLibraryLoad&) = delete;

 private:
  template <class Body>
  static void Step(const char* name, Body body) {
    try {
      body();
    } catch (...) {
      Zantor::DebugOut("PlxActionsDlgs", Zantor::kDebugOutWarning) << name << " failed";
    }
  }
};

const TLibraryLoad g_load;

}  // namespace
