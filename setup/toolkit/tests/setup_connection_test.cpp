// The setup connection over a scripted setup port.
#include <gtest/gtest.h>

#include <cstring>

#include "setup/toolkit/setup_connection.h"
#include "shell_test_support.h"

namespace {

using namespace shell_test;

struct TNotices {
  std::vector<std::string> Seen;
  static void Handler(void* target, int32_t code, intptr_t data) {
    static_cast<TNotices*>(target)->Seen.push_back(std::to_string(code) + ":" + std::to_string(data));
  }
};

class SetupConnection : public ::testing::Test {
 protected:
  TTemporaryFolder folder;
  TScriptedSetupPort port;
  CQX_Connection connection{port};
  TNotices notices;
  std::string user;
  std::string address;
  int instance = 0;
};

TEST_F(SetupConnection, ConnectTakesTheSessionsNamesAndRegistersTheCallback) {
  EXPECT_EQ(CurrentConnection(), &connection);
  connection.OwnerWindow = 0x2a;
  ASSERT_TRUE(connection.Connect(user, address, &TNotices::Handler, &notices, &instance));
  EXPECT_TRUE(connection.Connected);
  EXPECT_EQ(connection.Handle, 17);
  EXPECT_EQ(user, "Sysadmin");
  EXPECT_EQ(address, "127.0.0.1");
  EXPECT_EQ(port.Calls, (std::vector<std::string>{"Connect", "GetUsername", "GetAddress", "SetNotification 17"}));
  // The record: its size, an empty caption, the main window.
  EXPECT_EQ(port.Params.Size, 136);
  EXPECT_EQ(std::string(port.Params.Caption, sizeof port.Params.Caption), std::string(128, '\0'));
  EXPECT_EQ(port.Params.OwnerWindow, 0x2a);
  EXPECT_EQ(port.Callback, &CQX_Connection::NotificationCallback);
  EXPECT_EQ(port.Instance, &instance);

  port.Callback(port.Instance, 11, 5000);
  EXPECT_EQ(notices.Seen, (std::vector<std::string>{"11:5000"}));

  port.Calls.clear();
  connection.Disconnect();
  EXPECT_FALSE(connection.Connected);
  EXPECT_EQ(port.Calls, (std::vector<std::string>{"Disconnect 17", "Destroy 17"}));
  connection.Disconnect();  // closed: nothing more
  EXPECT_EQ(port.Calls.size(), 2u);
}

TEST_F(SetupConnection, ACancelledDialogLeavesTheConnectionClosedAndCallsNothingElse) {
  port.ConnectResult = false;
  EXPECT_FALSE(connection.Connect(user, address, &TNotices::Handler, &notices, &instance));
  EXPECT_FALSE(connection.Connected);
  EXPECT_EQ(port.Calls, (std::vector<std::string>{"Connect"}));
  EXPECT_EQ(connection.OnNotify, nullptr);
}

TEST_F(SetupConnection, AClientWhoseNameOrAddressCannotBeReadIsDestroyed) {
  struct Case {
    bool name, address;
    std::vector<std::string> calls;
  };
  for (const Case& c : {Case{true, false, {"Connect", "GetUsername", "GetAddress", "Disconnect 17", "Destroy 17"}},
                        Case{false, true, {"Connect", "GetUsername", "Disconnect 17", "Destroy 17"}}}) {
    port.Calls.clear();
    port.NameReadable = c.name;
    port.AddressReadable = c.address;
    EXPECT_FALSE(connection.Connect(user, address, &TNotices::Handler, &notices, &instance));
    EXPECT_FALSE(connection.Connected);
    EXPECT_EQ(connection.Handle, 0);
    EXPECT_EQ(port.Calls, c.calls);
  }
}

TEST_F(SetupConnection, ANotificationWithoutHandlerOrConnectionIsDropped) {
  CQX_Connection::NotificationCallback(&instance, 10, 0);  // no handler yet
  EXPECT_TRUE(notices.Seen.empty());
  connection.OnNotify = &TNotices::Handler;
  connection.NotifyTarget = &notices;
  CQX_Connection::NotificationCallback(&instance, 10, 1);
  EXPECT_EQ(notices.Seen, (std::vector<std::string>{"10:1"}));
  {
    // A newer connection is the current one; without a handler it drops them.
    CQX_Connection newer(port);
    EXPECT_EQ(CurrentConnection(), &newer);
    CQX_Connection::NotificationCallback(&instance, 10, 2);
  }
  EXPECT_EQ(CurrentConnection(), nullptr);
  CQX_Connection::NotificationCallback(&instance, 10, 3);
  EXPECT_EQ(notices.Seen.size(), 1u);
}

TEST_F(SetupConnection, AFailedWriteHandsOutTheLibrarysLastErrorText) {
  port.WriteResult = false;
  port.LastError = "FILE TRANSFER FAILED: ACTIVE ALARMS";
  std::string reply;
  EXPECT_FALSE(connection.WriteSetup(-1, reply));
  EXPECT_EQ(reply, port.LastError);
  port.WriteResult = true;
  reply.clear();
  EXPECT_TRUE(connection.WriteSetup(-1, reply));
  EXPECT_EQ(reply, "");
}

TEST_F(SetupConnection, ReadSetupFillsAPrivateTemporaryFileAndLeavesNoneAfterAFailure) {
  port.ServerSetup = "setup bytes";
  std::string path;
  uint32_t error = 0;
  ASSERT_TRUE(connection.ReadSetup(path, error));
  EXPECT_EQ(path.rfind(folder.Path + "/", 0), 0u) << path;
  EXPECT_EQ(ReadFile(path), "setup bytes");
  EXPECT_EQ(ModeOf(path), 0600u);
  unlink(path.c_str());

  port.ReadResult = false;
  EXPECT_FALSE(connection.ReadSetup(path, error));
  EXPECT_EQ(error, 10072u);
  EXPECT_TRUE(folder.Names().empty());

  // No folder to make it in.
  setenv("TMPDIR", folder.File("missing").c_str(), 1);
  port.Calls.clear();
  EXPECT_FALSE(connection.ReadSetup(path, error));
  EXPECT_EQ(error, 10070u);
  EXPECT_TRUE(port.Calls.empty());
}

}  // namespace
