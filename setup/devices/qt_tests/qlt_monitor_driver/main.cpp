// Connects to the server on 127.0.0.1 as the setup client (the administrator
// with the default password) and opens the QLT live monitor on the offscreen
// platform for the QLT interface and local video input of its arguments, with
// the threshold 30. After the first tick and after every further one, which a
// line "TICK" on standard input asks for, it prints one line
// "SHOW min|avg|live|online|measurements|new|problems|nosync" (the last two 0
// or 1); "END" once standard input ends.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "dialogs/common/host/host_window.h"
#include "setup/devices/qlt_measure_dialogs.h"
#include "setup/toolkit/qt_tests/driver_services.h"
#include "setup/toolkit/setup_connection.h"
#include "setup/toolkit/tests/direct_setup_port.h"

namespace {

void Print(const TQLTMeasureSingleDlg& monitor) {
  const TFormState& f = monitor.Form();
  auto text = [&f](const char* edit) { return f.Get<TEditState>(edit).Text; };
  std::printf("SHOW %s|%s|%s|%s|%s|%s|%d|%d\n", text("ED_Minimal").c_str(), text("ED_Average").c_str(),
              text("ED_Live").c_str(), text("EdOnLine").c_str(), text("EdMeasurements").c_str(),
              text("EdNewValue").c_str(), f.Get<TLabelState>("LbProblems").Visible ? 1 : 0,
              f.Get<TLabelState>("LbNoSync").Visible ? 1 : 0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) {
    std::printf("USAGE qlt_monitor_driver <interface id> <local id>\n");
    return 2;
  }
  driver_test::TInstalledServices installed;
  shell_test::TDirectSetupPort port;
  CQX_Connection connection(port);
  std::string user;
  std::string address;
  if (!connection.Connect(user, address, nullptr, nullptr, nullptr)) {
    std::printf("NO CONNECTION\n");
    return 1;
  }
  TQLTMeasureSingleDlg monitor;
  monitor.Create();
  monitor.SetUp(std::strtoll(argv[1], nullptr, 10), std::atoi(argv[2]), "", 30);
  THostWindow& window = HostWindowOf(monitor);
  window.Open();
  QApplication::processEvents();
  Print(monitor);
  for (std::string line; std::getline(std::cin, line);) {
    if (line != "TICK") continue;
    monitor.Tick();
    QApplication::processEvents();
    Print(monitor);
  }
  std::printf("END\n");
  std::fflush(stdout);
  window.close();
  connection.Disconnect();
  return 0;
}
