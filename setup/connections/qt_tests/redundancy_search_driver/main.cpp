// Opens the redundancy server dialog on the offscreen platform and prints the
// rows of its first search ("ROW <host>|<version>", then "END"); after a line
// on its input it presses Refresh and prints the rows again.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "dialogs/common/host/host_window.h"
#include "setup/connections/redundancy_server_dialog.h"
#include "setup/connections/server_search.h"
#include "setup/toolkit/qt_tests/driver_services.h"

namespace {

void PrintRows(TTaviRedundancyServerDlg& dialog) {
  const auto& list = dialog.Form().Get<TListViewState>("LvServers");
  for (int i = 0; i < list.Count(); ++i) {
    const TListItem& row = list.Item(i);
    std::printf("ROW %s|%s\n", row.Caption.c_str(), row.SubItems.empty() ? "" : row.SubItems[0].c_str());
  }
  std::printf("END\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  driver_test::TInstalledServices installed;
  TTaviRedundancyServerDlg dialog(ProcApiServerSearch());
  THostWindow& window = HostWindowOf(dialog);
  window.Open();
  // The dialog's own timer starts the first search.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto searched = [&dialog] { return !dialog.Form().Control("RefreshTimer").Enabled && !dialog.Busy(); };
  while (!searched() && std::chrono::steady_clock::now() < deadline)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!searched()) {
    std::printf("NO SEARCH\n");
    return 1;
  }
  PrintRows(dialog);
  std::string line;
  if (!std::getline(std::cin, line)) return 0;
  dialog.Click("BtnRefresh");
  QApplication::processEvents();
  PrintRows(dialog);
  window.close();
  return 0;
}
