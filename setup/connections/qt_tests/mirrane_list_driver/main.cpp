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
#include "setup/connections/mrv_connection_dialog.h"
#include "setup/connections/mrv_failover.h"
#include "setup/connections/mrv_server_list.h"
#include "setup/toolkit/qt_tests/driver_services.h"
#include "setup/toolkit/setup_connection.h"
#include "setup/toolkit/tests/direct_setup_port.h"

namespace {


}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  driver_test::TInstalledServices installed;
  shell_test::TDirectSetupPort port;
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
