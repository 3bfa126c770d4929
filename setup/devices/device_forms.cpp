#include "setup/devices/device_forms.h"

#include <memory>

#include "dialogs/common/form_registry.h"
#include "setup/devices/io_client_dialog.h"
#include "setup/devices/resource_data_dialogs.h"

void RegisterDeviceForms(TFormRegistry& registry) {
  const TFormRegistry* forms = &registry;
  registry.Register(kIOClientDialogName, [forms] { return std::make_unique<TTaviIOClientConfigDlg>(forms); });
  registry.Register("TBrillax3InputDataDlg", [] { return std::make_unique<TBrillax3InputDataDlg>(); });
  registry.Register("TBrillax3OutputDataDlg", [] { return std::make_unique<TBrillax3OutputDataDlg>(); });
  registry.Register("TPhoenixInputDataDlg", [] { return std::make_unique<TPhoenixInputDataDlg>(); });
  registry.Register("TPhoenixOutputDataDlg", [] { return std::make_unique<TPhoenixOutputDataDlg>(); });
}
