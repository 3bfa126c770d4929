// Connects to the server on 127.0.0.1 as the setup client (the administrator
// with the default password), opens the recording product's connection list
// on the offscreen platform and prints its failover rows
// ("ROW <ip>|<dvr>|<channel>|<channel>|<dvr>"), then "QUERIES <n>" with the
// number of queries the list sent and "END".
#include <QApplication>

#include <cstdio>
#include <string>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "procapi/exports/tavi_api.h"
#include "setup/connections/mrv_connection_dialog.h"
#include "setup/connections/mrv_failover.h"
#include "setup/connections/mrv_server_list.h"
#include "setup/shell/setup_connection.h"

namespace {

constexpr char kSysadminDigest[] = "7f31c0e95b2d8a4617c3e0b9d5a28f14";  // the server's default

// The setup client of libTaviProcAPI.so logged in as the administrator, no dialog.
class TDirectSetupPort : public ISetupPort {
 public:
  bool Connect(const TaviAPIDlgs_ConnectParams& /*params*/, int32_t* handle) override {
    int32_t result = -1;
    if (!TaviAPI_SetupClient_Create(handle, "Local", "127.0.0.1", "Sysadmin", kSysadminDigest, "", "")) return false;
    if (TaviAPI_SetupClient_Connect(*handle, &result, nullptr, nullptr) && result == 0) return true;
    TaviAPI_SetupClient_Destroy(*handle);
    *handle = 0;
    return false;
  }
  bool Disconnect(int32_t* handle) override { return TaviAPI_SetupClient_Disconnect(*handle); }
  bool ReadSetup(int32_t, int) override { return false; }
  bool WriteSetup(int32_t, int) override { return false; }
};

struct TInstalledServices {
  TQtDialogServices Services;
  IDialogServices* Former = SetDialogServices(&Services);
  ~TInstalledServices() { SetDialogServices(Former); }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TInstalledServices installed;
  TDirectSetupPort port;
  CQX_Connection connection(port);
  std::string user;
  std::string address;
  if (!connection.Connect(user, address, nullptr, nullptr, nullptr)) {
    std::printf("NO CONNECTION\n");
    return 1;
  }
  int queries = 0;
  TFormRegistry forms;
  forms.Register(kMrvConnectionDialogName, [] { return std::make_unique<TMrvConnectionDlg>(); });
  forms.Register(kMrvServerListName, [&forms, &queries] {
    return std::make_unique<TMrvServerList>(forms, [] { return nullptr; }, MrvCatalogueActions, [&queries] {
      const TMrvQuerySender send = MrvSetupConnectionSender();
      if (!send) return std::vector<TMrvFailoverRow>{};
      return QueryMrvFailoverPairs([&](const uint8_t* query, int32_t size, std::vector<uint8_t>& answer) {
        ++queries;
        return send(query, size, answer);
      });
    });
  });
  forms.CreateAll({kMrvConnectionDialogName, kMrvServerListName});
  auto* list = forms.FindAs<TMrvServerList>(kMrvServerListName);
  THostWindow& window = HostWindowOf(*list);
  window.Open();
  QApplication::processEvents();
  const auto& rows = list->Form().Get<TListViewState>("LvFailover");
  for (int i = 0; i < rows.Count(); ++i) {
    const TListItem& row = rows.Item(i);
    std::printf("ROW %s", row.Caption.c_str());
    for (const std::string& value : row.SubItems) std::printf("|%s", value.c_str());
    std::printf("\n");
  }
  std::printf("QUERIES %d\nEND\n", queries);
  std::fflush(stdout);
  window.close();
  connection.Disconnect();
  return 0;
}
