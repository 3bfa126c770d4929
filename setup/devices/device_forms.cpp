/*
 * Ties the names of the device dialogs to factories that make them, and makes the keyboard client
 * dialog outside the registry. Dialogs that open others are given the registry and look them up by
 * these strings, so a name here has to match the one used at the lookup letter for letter. The I/O
 * client dialog does this for interface dialogs, through InterfaceDialogName, and for resource
 * data dialogs.
 */
#include "setup/devices/device_forms.h"

#include <memory>

#include "dialogs/common/form_registry.h"
#include "setup/devices/brillax3_interface_dialog.h"
#include "setup/devices/io_client_dialog.h"
#include "setup/devices/keyboard_client_dialog.h"
#include "setup/devices/mapping_add_dialogs.h"
#include "setup/devices/phoenix_interface_dialog.h"
#include "setup/devices/ql40_data_dialog.h"
#include "setup/devices/ql40_interface_dialog.h"
#include "setup/devices/qlt_choose_dialog.h"
#include "setup/devices/qlt_interface_dialog.h"
#include "setup/devices/qlt_measure_dialogs.h"
#include "setup/devices/raw_interface_dialog.h"
#include "setup/devices/resource_add_dialogs.h"
#include "setup/devices/resource_data_dialogs.h"
#include "setup/devices/tavicom_dialogs.h"
#include "setup/devices/tavitel_interface_dialog.h"
#include "setup/devices/tavitel_resource_dialogs.h"
#include "setup/devices/threshold_value_dialog.h"
#include "setupmodel/client_setup.h"

void RegisterDeviceForms(TFormRegistry& registry) {
  // The factories capture this pointer by value and pass it to dialogs such as
  // TTaviIOClientConfigDlg, which keep it. The registry must therefore stay at its address as long
  // as those forms are used.
  const TFormRegistry* forms = &registry;
  registry.Register(kIOClientDialogName, [forms] { return std::make_unique<TTaviIOClientConfigDlg>(forms); });
  registry.Register("TTaviComIfDlg", [] { return std::make_unique<TTaviComIfDlg>(); });
  registry.Register("TTaviHVXIfDlg", [] { return std::make_unique<TTaviHVXIfDlg>(); });
  registry.Register("TRAWIfDlg", [] { return std::make_unique<TRAWIfDlg>(); });
  // Editing an INTERFACE_BRILLAX3 interface ends here: InterfaceDialogName gives this string, Find
  // looks it up, and the form is shown only if it is also an IInterfaceDialog.
  registry.Register("TBrillax3IfDlg", [forms] { return std::make_unique<TBrillax3IfDlg>(forms); });
  registry.Register("TPhoenixIfDlg", [forms] { return std::make_unique<TPhoenixIfDlg>(forms); });
  registry.Register("TAddControllerDlg", [] { return std::make_unique<TAddControllerDlg>(); });
  // This and the next three are the data dialogs the I/O client dialog picks by resource kind, 0
  // to 3 in this order. It asks for them as TResourceDataDlg, so they have to derive from that
  // class.
  registry.Register("TBrillax3InputDataDlg", [] { return std::make_unique<TBrillax3InputDataDlg>(); });
  registry.Register("TBrillax3OutputDataDlg", [] { return std::make_unique<TBrillax3OutputDataDlg>(); });
  registry.Register("TPhoenixInputDataDlg", [] { return std::make_unique<TPhoenixInputDataDlg>(); });
  registry.Register("TPhoenixOutputDataDlg", [] { return std::make_unique<TPhoenixOutputDataDlg>(); });
  registry.Register("TNewVideoInputDlg", [] { return std::make_unique<TNewVideoInputDlg>(); });
  registry.Register("TNewVideoOutputDlg", [] { return std::make_unique<TNewVideoOutputDlg>(); });
  registry.Register("TNewInputContactDlg", [] { return std::make_unique<TNewInputContactDlg>(); });
  registry.Register("TNewOutputContactDlg", [] { return std::make_unique<TNewOutputContactDlg>(); });
  registry.Register("TNewIlluminatorDlg", [] { return std::make_unique<TNewIlluminatorDlg>(); });
  registry.Register("TAddVideoSensorDlg", [] { return std::make_unique<TAddVideoSensorDlg>(); });
  registry.Register("TAddVILDlg", [] { return std::make_unique<TAddVILDlg>(); });
  registry.Register("TAddVOLDlg", [] { return std::make_unique<TAddVOLDlg>(); });
  registry.Register("TTaviTelMDaskDlg", [] { return std::make_unique<TTaviTelMDaskDlg>(); });
  registry.Register("TTaviTelVILDlg", [] { return std::make_unique<TTaviTelVILDlg>(); });
  registry.Register("TTaviTelVOLDlg", [] { return std::make_unique<TTaviTelVOLDlg>(); });
  registry.Register("TTaviTelILDlg", [] { return std::make_unique<TTaviTelILDlg>(); });
  registry.Register("TAddMDaskDlg", [] { return std::make_unique<TAddMDaskDlg>(); });
  registry.Register("TTaviTelIfDlg", [forms] { return std::make_unique<TTaviTelIfDlg>(forms); });
  registry.Register("TQL40IfDlg", [forms] { return std::make_unique<TQL40IfDlg>(forms); });
  registry.Register("TQL40DataDlg", [] { return std::make_unique<TQL40DataDlg>(); });
  registry.Register("TQLTThresholdValueDlg", [] { return std::make_unique<TQLTThresholdValueDlg>(); });
  registry.Register("TQLTIfDlg", [forms] { return std::make_unique<TQLTIfDlg>(forms); });
  registry.Register("TQLTChooseVIDlg", [] { return std::make_unique<TQLTChooseVIDlg>(); });
  registry.Register("TQLTMeasureSingleDlg", [] { return std::make_unique<TQLTMeasureSingleDlg>(); });
  registry.Register("TQLTMeasureMultipleDlg", [] { return std::make_unique<TQLTMeasureMultipleDlg>(); });
}

// This dialog is bound to its client at construction, unlike the I/O client dialog, which asks for
// the current client at each action. That is why it needs a client argument and has no entry
// above.
std::unique_ptr<TFormPresenter> MakeKeyboardClientDialog(CKC0_SO_Client& client) {
  auto* keyboard = dynamic_cast<CTK_SO_Client*>(&client);
  // Callers have to test the result before showing it, since a client of another type ends here.
  if (!keyboard) return nullptr;
  return std::make_unique<TCTK_SO_DlgClient>(*keyboard);
}
