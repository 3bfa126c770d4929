#include "tools/testclient/test_client_forms.h"

#include <memory>

#include "dialogs/common/form_registry.h"
#include "tools/testclient/macro/makro_action_form.h"
#include "tools/testclient/main_window.h"

void RegisterTestClientForms(TFormRegistry& registry, const TTestClientContext& context) {
  registry.Register(std::string(kMainWindowFormName),
                    [&context] { return std::make_unique<TForm_TaviAPITestMain>(context); });
  testclient::RegisterMakroActionForm(registry);
}

std::vector<std::string> TestClientFormOrder() {
  return {kTestClientFormOrder.begin(), kTestClientFormOrder.end()};
}
