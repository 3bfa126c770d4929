// The action editor's entry points over its one dialog, the counted start-up
// and shutdown of the module, and the registration of its form.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CMatchAction;
class TFormRegistry;
class TActAuxPresenter;

// Registers TActAuxDlg; the program makes it after ActionEditorStartup.
void RegisterActionEditorForms(TFormRegistry& registry);

// The one dialog (the last one made that still lives); throws
// std::logic_error before it is made.
TActAuxPresenter& ActionEditorForm();

// A new entry: the new template (one reference, the caller's) after OK, none
// after Cancel.
CMatchAction* NewActionTemplate(bool delayShown, bool namedActionsAllowed);
// Edits the caller's template: after OK the caller's old template loses one
// reference and the caller holds the new one; Cancel changes nothing. True
// after OK.
bool EditActionTemplate(CMatchAction*& ref, bool delayShown, bool namedActionsAllowed);

// A catalogue object of the module: made at start-up, freed at shutdown.
class IActionEditorModulePart {
 public:
  virtual ~IActionEditorModulePart() = default;
};
using TModulePartBuilder = std::function<std::unique_ptr<IActionEditorModulePart>()>;

// The six catalogue objects in the order the start-up makes them.
enum class TModulePart : int {
  MirraneClasses,
  MirraneActions,
  MirraneEnumValues,
  PlavikClasses,
  PlavikActions,
  PlavikEnumValues,
};
inline constexpr int kModulePartCount = 6;

// The builder of a part (none: the part is left out); the catalogue code sets them.
void SetModulePartBuilder(TModulePart part, TModulePartBuilder builder);
// The part made at start-up, or none.
IActionEditorModulePart* ModulePart(TModulePart part);

// Counted: the first start-up makes the Mirrane parts, MirraneAlias (empty),
// the Plavik parts and PlavikAlias (empty) in this order; the shutdown that
// brings the count back frees them in the reverse order. A shutdown without
// start-up does nothing.
void ActionEditorStartup();
void ActionEditorShutdown();

// The alias texts of the foreign-action grids.
std::string& MirraneAlias();
std::string& PlavikAlias();
