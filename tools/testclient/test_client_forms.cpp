#include "tools/testclient/test_client_forms.h"

#include <memory>
#include <stdexcept>

#include "dialogs/common/form_registry.h"
#include "tools/testclient/alarm/alarm_dialog.h"
#include "tools/testclient/macro/makro_action_form.h"
#include "tools/testclient/macro/trace_page.h"
#include "tools/testclient/main_window.h"

void RegisterTestClientForms(TFormRegistry& registry, const TTestClientContext& context) {
  registry.Register(std::string(kMainWindowFormName),
                    [&context] { return std::make_unique<TForm_TaviAPITestMain>(context); });
  // The alarm dialog belongs to the main window, made before it.
  registry.Register(kAlarmDialogFormName, [&registry, &context]() -> std::unique_ptr<TFormPresenter> {
    auto* window = registry.FindAs<TForm_TaviAPITestMain>(kMainWindowFormName);
    if (!window) throw std::logic_error("the alarm dialog needs the main window");
    return std::make_unique<TAlarmDlg>(*window, context.PostToWindowThread);
  });
  // The macro action form edits the actions of the main window's trace page.
  registry.Register(testclient::kMakroActionFormName, [&registry]() -> std::unique_ptr<TFormPresenter> {
    auto form = std::make_unique<testclient::TMakroAction>();
    if (auto* window = registry.FindAs<TForm_TaviAPITestMain>(kMainWindowFormName))
      window->MakroTraces().SetActionForm(form.get());
    return form;
  });
}

std::vector<std::string> TestClientFormOrder() {
  return {kTestClientFormOrder.begin(), kTestClientFormOrder.end()};
}
