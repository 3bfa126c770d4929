// The binding reaches libTaviAPIDlgs.so: its refusals come back unchanged.
#include <gtest/gtest.h>

#include <cstdlib>

#include "setup/app/dialog_port/taviapidlgs_setup_port.h"
#include "setup/toolkit/setup_connection.h"

namespace {

// The library's transfer window needs a display: none here.
const bool kOffscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;

TEST(TaviApiDlgsSetupPort, TheLibraryRefusesAMissingHandleAndAnUnknownClient) {
  ASSERT_TRUE(kOffscreen);
  ISetupPort& port = TaviApiDlgsSetupPort();
  EXPECT_FALSE(port.Disconnect(nullptr));
  EXPECT_FALSE(port.ReadSetup(4711, -1));
  EXPECT_FALSE(port.WriteSetup(4711, -1));
  std::string address;
  EXPECT_FALSE(port.GetAddress(4711, address));
}

TEST(TaviApiDlgsSetupPort, AConnectionOverTheBindingStaysClosedWhenNothingConnected) {
  CQX_Connection connection(TaviApiDlgsSetupPort());
  connection.Disconnect();  // not connected: the library is not called
  EXPECT_FALSE(connection.Connected);
  EXPECT_EQ(connection.Handle, 0);
}

}  // namespace
