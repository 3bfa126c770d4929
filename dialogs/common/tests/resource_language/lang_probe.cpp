#include "dialogs/common/tests/resource_language/lang_probe.h"

#include <exception>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/host/form_host.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/resource_language.h"
#include "framework/base/text_convert.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string& Attempts() {
  static std::string attempts;
  return attempts;
}

void RecordAttempt(const std::u16string& path) {
  Attempts() += Zantor::WideToUtf8(path.substr(path.rfind(u'/') + 1)) + "\n";
}

const char* Kept(std::string text) {
  thread_local std::string kept;
  kept = std::move(text);
  return kept.c_str();
}

Zantor::ModuleHandle Self() { return Zantor::GetCurrentModuleHandle(); }

std::string Text(uint32_t id) { return Zantor::WideToUtf8(Zantor::LoadResourceString(Self(), id)); }

// The start-up of a dialog library: the warning box first, then the module
// list and the loader. Nothing fails the load.
const bool g_started = [] {
  try {
    InstallLibraryWarningBox();
    Zantor::SetResourceLoadObserver(RecordAttempt);
    Zantor::RegisterResourceModule(Self());
    Zantor::InitializeResourceLanguage(Zantor::ModuleFileName(Self(), Zantor::kModulePath));
  } catch (const std::exception&) {
  }
  return true;
}();

class TLangProbeForm : public TFormPresenter {
 public:
  TLangProbeForm() : TFormPresenter("TLangProbeForm") {
    TFormState& f = Form();
    f.Caption = Text(1);
    f.ClientWidth = 320;
    f.ClientHeight = 120;
    f.Add<TLabelState>("LB_Text").Caption = Text(2);
    auto& ok = f.Add<TButtonState>("BT_Ok");
    ok.Caption = "OK";
    ok.ModalResult = ModalResult::Ok;
    f.DefaultButton = "BT_Ok";
    f.CancelButton = "BT_Ok";
  }
};

}  // namespace

EXPORT const char* LangProbe_Text(uint32_t id) { return Kept(Text(id)); }

EXPORT const char* LangProbe_ResourceFile() {
  for (const Zantor::TResourceModule& module : Zantor::ResourceModules())
    if (module.Instance == Self())
      return Kept(Zantor::ModuleFileNameA(module.ResourceInstance, Zantor::kModuleFileNameOnly));
  return Kept("");
}

EXPORT bool LangProbe_SetResourceLanguage(const char* language) {
  return Zantor::SetResourceLanguage(Zantor::Utf8ToWide(language));
}

EXPORT void LangProbe_SetResourceLanguageForAllModules(const char* language) {
  Zantor::SetResourceLanguageForAllModules(Zantor::Utf8ToWide(language));
}

EXPORT const char* LangProbe_LoadAttempts() { return Kept(Attempts()); }

EXPORT int LangProbe_PendingWarnings() { return static_cast<int>(PendingLibraryWarnings().size()); }

EXPORT const char* LangProbe_PendingWarning(int index) {
  const std::vector<TLibraryWarning> warnings = PendingLibraryWarnings();
  if (index < 0 || static_cast<size_t>(index) >= warnings.size()) return Kept("");
  return Kept(warnings[index].Caption + "|" + warnings[index].Text);
}

EXPORT int LangProbe_ShowDialog() {
  try {
    EnsureApplication();
    TLangProbeForm form;
    return ShowFormModal(form);
  } catch (const std::exception&) {
    return -1;
  }
}
