// TaviSet: the setup program. The forms of every setup library are made in
// the program's order, the main form first; an exception that reaches here is
// shown and the program ends with 0.
#include <exception>
#include <string>

#include "dialogs/apidlgs/tavi_api_dlgs.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_application.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/resource_language.h"
#include "framework/base/module.h"
#include "setup/shell/dialog_port/taviapidlgs_setup_port.h"
#include "setup/actioneditor/action_editor.h"
#include "setup/actioneditor/mrv_catalogue.h"
#include "setup/actioneditor/plx_catalogue.h"
#include "setup/calendar/calendar_forms.h"
#include "setup/connections/connection_forms.h"
#include "setup/calendar/time_ranges_form.h"
#include "setup/logic/logic_forms.h"
#include "setup/logic/special_conditions_dlg.h"
#include "setup/devices/device_forms.h"
#include "setup/routing/routing_dialog.h"
#include "setup/shared/res_properties.h"
#include "setup/shell/main_form.h"
#include "setupmodel/server_setup.h"

int main(int argc, char** argv) {
  THostApplication application(argc, argv, "TaviSet");
  try {
    TFormRegistry forms;
    const std::string version = Zantor::ModuleOwnVersionText(Zantor::GetCurrentModuleHandle());
    TMainFormHooks hooks;
    hooks.VideoRouting = [&forms](CServerSetupObject& setup) {
      return ShowVideoRouting(forms.Find(kMainFormName), setup) ? ModalResult::Ok : ModalResult::Cancel;
    };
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
    RegisterShellForms(forms, TaviApiDlgsSetupPort(), [](std::function<void()> call) { return PostToApplication(std::move(call)); },
                       version, std::move(hooks));
    RegisterCalendarForms(forms);
    RegisterSpecialConditionsForms(forms);
    RegisterDeviceForms(forms);
    MrvPLC::RegisterMrvCatalogueParts();
    PlxPLC::RegisterPlxCatalogueParts();
    ActionEditorStartup();
    RegisterActionEditorForms(forms);
    RegisterLogicForms(forms);
    RegisterSharedForms(forms);
    RegisterConnectionForms(forms);
    forms.CreateAll(TaviSetFormOrder());
    auto* mainForm = forms.FindAs<TMainForm>(kMainFormName);
    application.OnSessionEnd([mainForm] { mainForm->SessionEndQuery(); });
    application.Run(*mainForm);
    ActionEditorShutdown();
  } catch (const std::exception& e) {
    DialogServices().ShowException(e.what());
  } catch (...) {
    DialogServices().ShowException("Unknown exception");
  }
  return 0;
}
