/*
 * Binds the main form's hooks to dialogs from the other setup libraries, then registers each
 * library's forms in one registry. Hooks that need a form look it up when they are called, so they
 * can be bound here before that form is registered. They hold the registry by reference, so it
 * must outlive them.
 */
#include "setup/app/program_forms.h"

#include <functional>
#include <utility>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/library_application.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/mrv_catalogue.h"
#include "setup/actioneditor/plx_catalogue.h"
#include "setup/app/dialog_port/taviapidlgs_setup_port.h"
#include "setup/app/main_form.h"
#include "setup/calendar/calendar_forms.h"
#include "setup/calendar/time_ranges_form.h"
#include "setup/connections/connection_forms.h"
#include "setup/devices/device_forms.h"
#include "setup/logic/logic_forms.h"
#include "setup/logic/special_conditions_dlg.h"
#include "setup/routing/routing_dialog.h"
#include "setup/shared/res_properties.h"
#include "setupmodel/server_setup.h"

void RegisterTaviSetForms(TFormRegistry& forms) {
  TMainFormHooks hooks;
  hooks.VideoRouting = [&forms](CServerSetupObject& setup) {
    return ShowVideoRouting(forms.Find(kMainFormName), setup) ? ModalResult::Ok : ModalResult::Cancel;
  };
  // The inner lambda passes on just the range's name; it refers to the caller's confirmRemoval,
  // which is valid only during this call.
  hooks.TimeRanges = [](CServerSetupObject& setup, const std::function<bool(const std::string&)>& confirmRemoval) {
    return ShowTimeRanges(setup.TimeRanges, [&confirmRemoval](const TTimeRange& range) {
      return confirmRemoval(range.Name);
    });
  };
  hooks.Lists.IOClientDialog = [&forms] { return forms.Find(kIOClientDialogName); };
  hooks.Lists.UserDialog = [&forms](CQX_SetupObjectManager& manager, CGeneralUser& user) {
    return LoadUserConfigDialog(forms, manager, user);
  };
  hooks.Lists.KeyboardClientDialog = MakeKeyboardClientDialog;
  // hooks is moved away here, so every hook must be set above this call.
  RegisterShellForms(forms, TaviApiDlgsSetupPort(), [](std::function<void()> call) { return PostToApplication(std::move(call)); },
                     std::move(hooks));
  RegisterCalendarForms(forms);
  RegisterSpecialConditionsForms(forms);
  RegisterDeviceForms(forms);
  MrvPLC::RegisterMrvCatalogueParts();
  PlxPLC::RegisterPlxCatalogueParts();
  // The layout test calls the matching ActionEditorShutdown only after its registry is destroyed.
  ActionEditorStartup();
  RegisterActionEditorForms(forms);
  RegisterLogicForms(forms);
  RegisterSharedForms(forms);
  RegisterConnectionForms(forms);
}
