#include "setup/connections/connection_forms.h"

#include <memory>

#include "dialogs/common/form_registry.h"
#include "setup/connections/mrv_connection_dialog.h"
#include "setup/connections/mrv_failover.h"
#include "setup/connections/mrv_server_list.h"
#include "setup/connections/opc_dialog.h"
#include "setup/connections/plavik_connection_dialog.h"
#include "setup/connections/plavik_server_list.h"
#include "setup/connections/qsm_event_dialog.h"
#include "setup/connections/qsm_server_dialog.h"
#include "setup/connections/qsm_server_list_dialog.h"
#include "setup/connections/redundancy_dialog.h"
#include "setup/connections/redundancy_server_dialog.h"
#include "setup/connections/server_search.h"
#include "setup/connections/travo_dialog.h"
#include "setup/connections/virtual_ptz_dialog.h"
#include "setup/toolkit/current_setup.h"

void RegisterConnectionForms(TFormRegistry& registry, IServerSearch* search) {
  const TFormRegistry* forms = &registry;
  TConnectionSetupSource setup = [] { return CurrentSetup(); };
  registry.Register(kQsmServerListDialogName,
                    [forms, setup] { return std::make_unique<TQsmIIServerListDlg>(*forms, setup); });
  registry.Register(kQsmServerDialogName, [forms, setup] { return std::make_unique<TQsmIIServerDlg>(*forms, setup); });
  registry.Register(kQsmEventDialogName, [setup] { return std::make_unique<TQsmIIEventDlg>(setup); });
  registry.Register(kOpcDialogName, [setup] { return std::make_unique<TTaviOpcDlg>(setup); });
  registry.Register(kTravoDialogName, [setup] { return std::make_unique<TTRAVODlg>(setup); });
  registry.Register(kRedundancyDialogName,
                    [forms, setup] { return std::make_unique<TTaviRedundancyDlg>(*forms, setup); });
  registry.Register(kMrvServerListName, [forms, setup] {
    return std::make_unique<TMrvServerList>(*forms, setup, MrvCatalogueActions, [] { return QueryMrvFailoverPairs(); });
  });
  registry.Register(kMrvConnectionDialogName, [] { return std::make_unique<TMrvConnectionDlg>(); });
  registry.Register(kPlavikServerListName,
                    [forms, setup] { return std::make_unique<TPlavikServerListDlg>(*forms, setup); });
  registry.Register(kPlavikConnectionDialogName, [] { return std::make_unique<TPlavikConnectionDlg>(); });
  registry.Register(kVirtualPtzDialogName, [setup] { return std::make_unique<TMirraneVirtualPtzDlg>(setup); });
  IServerSearch* servers = search != nullptr ? search : &ProcApiServerSearch();
  registry.Register(kRedundancyServerDialogName,
                    [servers] { return std::make_unique<TTaviRedundancyServerDlg>(*servers); });
}
