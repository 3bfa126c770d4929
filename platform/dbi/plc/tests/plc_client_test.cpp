// The PLC client without a notification channel: its setting, the refusals
// that come before anything is sent, and the callback thread's own texts.
// Channels against a platform server are in tests/acceptance/test_plxdbi_plc_client.py.
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/exception.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/plc/plc_client.h"
#include "platform/dbi/plc/plc_exception.h"
#include "platform/dbi/server/remote_server.h"
#include "platform/dbi/server/tests/test_server.h"

namespace {

using Zantor::ReferencePointer;

void Ignore(void*, int32_t, uint32_t) {}

class PLCClientTest : public ::testing::Test {
 protected:
  // Creates the key; a value when given.
  void SetNoResponse(std::optional<uint32_t> value) {
    compat::RegistryKey key;
    ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, kPlxDbiRegistryPath, &key),
              compat::RegistryStatus::kOk);
    if (value) {
      ASSERT_EQ(key.WriteDword("NoResponseOnSendAction", *value), compat::RegistryStatus::kOk);
    }
  }

  // The exception of the body as (class, code, message).
  static std::tuple<int32_t, int32_t, std::string> Failure(const std::function<void()>& body) {
    try {
      body();
    } catch (const Zantor::ZantorException& e) {
      return {e.ClassValue(), e.ErrorCode(), e.Message()};
    }
    return {-1, -1, "no exception"};
  }

  ReferencePointer<TPlxPLCClient> Client(TPlxServer* server) {
    return ReferencePointer<TPlxPLCClient>(new TPlxPLCClient(server, notifications_));
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_{"HALCYRA_REGISTRY", temp_ / "registry"};
  PLCNotificationList notifications_;
};

TEST_F(PLCClientTest, NoResponseOnSendActionIsReadOnceAtConstruction) {
  EXPECT_TRUE(Client(nullptr)->NoResponseOnSendAction()) << "no key";
  SetNoResponse(std::nullopt);
  EXPECT_TRUE(Client(nullptr)->NoResponseOnSendAction()) << "no value";
  // value, flag
  for (const auto& [value, flag] : {std::pair{0u, false}, {1u, true}, {7u, true}, {0x80000000u, true}}) {
    SetNoResponse(value);
    EXPECT_EQ(Client(nullptr)->NoResponseOnSendAction(), flag) << value;
  }
  SetNoResponse(0);
  const ReferencePointer<TPlxPLCClient> client = Client(nullptr);
  SetNoResponse(1);
  EXPECT_FALSE(client->NoResponseOnSendAction());
}

TEST_F(PLCClientTest, RefusalsBeforeAChannelLeaveTheClientIdle) {
  ReferencePointer<TestServer> server(new TestServer(u"Zentrale"));
  const ReferencePointer<TPlxPLCClient> client = Client(server.Get());
  const ReferencePointer<TPlxPLCClient> orphan = Client(nullptr);
  using Expected = std::tuple<int32_t, int32_t, std::string>;
  const Expected not_specified{1008, 2, "callback function not specified"};
  const Expected not_installed{1008, 6, "callback not installed"};
  const Expected not_connected{1001, 0, "Connection Zentrale [host] not connected."};
  const Expected no_server{1003, 0, kTextServerRequired};
  int32_t type = 99;
  uint32_t handle = 99;
  // The null callback is refused before the server is asked.
  EXPECT_EQ(Failure([&] { client->OpenPushCallback(nullptr, nullptr); }), not_specified);
  EXPECT_EQ(Failure([&] { orphan->OpenPushCallback(nullptr, nullptr); }), not_specified);
  EXPECT_EQ(Failure([&] { client->OpenPushCallback(&Ignore, nullptr); }), not_connected);
  EXPECT_EQ(Failure([&] { client->OpenPullCallback(); }), not_connected);
  EXPECT_EQ(Failure([&] { orphan->OpenPushCallback(&Ignore, nullptr); }), no_server);
  // Connected without a connection object: the channel request fails as the framework's.
  server->connected = true;
  EXPECT_EQ(Failure([&] { client->OpenPullCallback(); }),
            Expected(0, 0, "Open new logical channel failed: main connection not established"));
  for (TPlxPLCClient* idle : {client.Get(), orphan.Get()}) {
    EXPECT_FALSE(idle->Channel());
    EXPECT_EQ(Failure([&] { idle->GetNotification(type, handle); }), not_installed);
    idle->UnsubscribeAll(1, 1);
    idle->StopAndCloseCallback();
    int32_t none = 0;
    EXPECT_FALSE(idle->PLCReceiveDispatch(none, handle));
  }
  EXPECT_EQ(type, 99);
  EXPECT_EQ(handle, 99u);
  EXPECT_EQ(notifications_.Count(), 0u);
}

TEST_F(PLCClientTest, CallbackThreadNameAndInfo) {
  const ReferencePointer<TPlxPLCClient> client = Client(nullptr);
  const ReferencePointer<PLCDBICallbackThread> thread(new PLCDBICallbackThread(&Ignore, nullptr, client.Get()));
  EXPECT_EQ(thread->Name(), "DBIPLC callback");
  EXPECT_EQ(thread->GetInfoText(), "<DBIPLCinfo></DBIPLCinfo>");
}

}  // namespace
