// Against a real TaviServer that acceptance.test_taviapidlgs_connect starts in
// a network namespace of its own (HALCYRA_REAL_SERVER set).
#include <cstdlib>

#include "apidlgs_test_support.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/common/form_types.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "procapi/exports/tavi_api.h"

namespace {

using apidlgs_test::WriteConnection;

constexpr char kSysadminDigest[] = "7f31c0e95b2d8a4617c3e0b9d5a28f14";  // the server's default

class RealServer : public apidlgs_test::RegistryTest {
 protected:
  void SetUp() override {
    if (!std::getenv("HALCYRA_REAL_SERVER")) GTEST_SKIP() << "needs the server of acceptance.test_taviapidlgs_connect";
    RegistryTest::SetUp();
  }
  TRemoteConnection& Local(const std::string& digest) {
    WriteConnection(Connection("Local"), "127.0.0.1", "Sysadmin", 1, digest, 1);
    list_.Load();
    return list_.Item(0);
  }
  TRemoteConnectionList list_{ProcApiClient()};
  TScriptedDialogServices dialogs_;
};

TEST_F(RealServer, ASavedLanConnectionConnectsAsUserAndAsSetupClientWithoutADialog) {
  TRemoteConnection& local = Local(kSysadminDigest);
  int32_t handle = 0;
  ASSERT_TRUE(local.Connect(handle, ClientKind::Database, list_));
  bool connected = false;
  EXPECT_TRUE(TaviAPI_Database_Connected(handle, &connected));
  EXPECT_TRUE(connected);
  const char* alias = nullptr;
  ASSERT_TRUE(TaviAPI_Database_GetAliasname(handle, &alias));
  EXPECT_STREQ(alias, "Local");
  EXPECT_TRUE(local.Disconnect(handle, ClientKind::Database));

  int32_t setup = 0;
  ASSERT_TRUE(local.Connect(setup, ClientKind::Setup, list_));
  connected = false;
  EXPECT_TRUE(TaviAPI_SetupClient_Connected(setup, &connected));
  EXPECT_TRUE(connected);
  EXPECT_TRUE(local.Disconnect(setup, ClientKind::Setup));
  // Destroyed: the library knows the handle no more.
  EXPECT_FALSE(TaviAPI_SetupClient_Connected(setup, &connected));
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(RealServer, TheDigestOfAnotherPasswordShowsTheRefusedLogon) {
  TRemoteConnection& local = Local("0123456789abcdef0123456789abcdef");
  dialogs_.ExpectMessage("",
                         "Connect to server failed with the message:\n'User unknown or invalid password'\n\n"
                         "Try it again later...",
                         ModalResult::Ok);
  int32_t handle = 99;
  EXPECT_FALSE(local.Connect(handle, ClientKind::Database, list_));
  EXPECT_EQ(handle, 0);
  EXPECT_FALSE(local.Connected);
  EXPECT_EQ(dialogs_.Problems(), "");
}

}  // namespace
