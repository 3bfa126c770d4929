/*
 * Runs the action editor dialog modally to make or replace a match template, and keeps the module
 * parts and alias strings behind a counted startup and shutdown. The entry points hand their input
 * to the dialog through its public fields and read the result from Template after OK. The form
 * must already exist, or ActionEditorForm throws. Builders have to be set before the startup that
 * takes the count from zero, since they run only there.
 */
#include "setup/actioneditor/action_editor.h"

#include <array>
#include <stdexcept>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "server/match/match_action.h"
#include "setup/actioneditor/act_aux_dlg.h"

namespace {

struct TModule {
  int Count = 0;
  std::array<TModulePartBuilder, kModulePartCount> Builders;
  std::array<std::unique_ptr<IActionEditorModulePart>, kModulePartCount> Parts;
  std::string MirraneAlias;
  std::string PlavikAlias;
};

TModule& Module() {
  static TModule module;
  return module;
}

void Build(TModule& module, TModulePart part) {
  const auto i = static_cast<size_t>(part);
  // A part without a builder stays null, and ModulePart then returns null for it.
  if (module.Builders[i]) module.Parts[i] = module.Builders[i]();
}

// Shows the dialog modally; true when it closed with OK.
bool RunDialog(TActAuxPresenter& dialog) { return DialogServices().ShowModal(dialog) == ModalResult::Ok; }

}  // namespace

void RegisterActionEditorForms(TFormRegistry& registry) {
  registry.Register(TActAuxPresenter::kFormName, [] { return std::make_unique<TActAuxPresenter>(); });
}

TActAuxPresenter& ActionEditorForm() {
  TActAuxPresenter* form = TActAuxPresenter::Current();
  if (form == nullptr) throw std::logic_error("the action editor form has not been made");
  return *form;
}

CMatchAction* NewActionTemplate(bool delayShown, bool namedActionsAllowed) {
  TActAuxPresenter& dialog = ActionEditorForm();
  dialog.DelayShown = delayShown;
  dialog.NamedActionsAllowed = namedActionsAllowed;
  dialog.Template = nullptr;
  if (!RunDialog(dialog)) {
    dialog.Template = nullptr;
    return nullptr;
  }
  return dialog.Template;
}

bool EditActionTemplate(CMatchAction*& ref, bool delayShown, bool namedActionsAllowed) {
  TActAuxPresenter& dialog = ActionEditorForm();
  dialog.DelayShown = delayShown;
  dialog.NamedActionsAllowed = namedActionsAllowed;
  dialog.Template = ref;
  // OK without a template counts as a cancel: ref keeps its old object, and the borrowed pointer
  // is dropped without a Release.
  if (!RunDialog(dialog) || dialog.Template == nullptr) {
    dialog.Template = nullptr;
    return false;
  }
  // The caller's old reference is given up here and ref takes over the new template's; a null ref
  // is allowed.
  if (ref != nullptr) ref->Release();
  ref = dialog.Template;
  return true;
}

void SetModulePartBuilder(TModulePart part, TModulePartBuilder builder) {
  Module().Builders[static_cast<size_t>(part)] = std::move(builder);
}

IActionEditorModulePart* ModulePart(TModulePart part) { return Module().Parts[static_cast<size_t>(part)].get(); }

void ActionEditorStartup() {
  TModule& module = Module();
  if (module.Count++ > 0) return;
  Build(module, TModulePart::MirraneClasses);
  Build(module, TModulePart::MirraneActions);
  Build(module, TModulePart::MirraneEnumValues);
  module.MirraneAlias.clear();
  Build(module, TModulePart::PlavikClasses);
  Build(module, TModulePart::PlavikActions);
  Build(module, TModulePart::PlavikEnumValues);
  module.PlavikAlias.clear();
}

void ActionEditorShutdown() {
  TModule& module = Module();
  // After two startups the first shutdown only lowers the count from 2 to 1, and the second frees
  // the parts. A surplus call at zero does nothing.
  if (module.Count == 0 || --module.Count > 0) return;
  module.PlavikAlias.clear();
  // The test precedes the decrement, so the unsigned index runs from kModulePartCount - 1 down to
  // 0.
  for (size_t i = kModulePartCount; i-- > 0;) module.Parts[i].reset();
  module.MirraneAlias.clear();
}

std::string& MirraneAlias() { return Module().MirraneAlias; }
std::string& PlavikAlias() { return Module().PlavikAlias; }
