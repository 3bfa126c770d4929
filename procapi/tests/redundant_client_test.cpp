// The redundant client without servers: the set from a cluster, the filter
// in front of the notification callback and its re-entry guard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "compat/registry.h"
#include "procapi/client_settings.h"
#include "procapi/export_frame.h"
#include "procapi/redundant_client.h"
#include "test_support.h"
#include "base/tests/test_support.h"

namespace {

std::vector<std::pair<int32_t, intptr_t>> g_seen;
TTaviRedundandClient* g_reenter = nullptr;

void Record(void* /*user*/, int32_t type, intptr_t value)
{
    g_seen.emplace_back(type, value);
    if (g_reenter != nullptr)  // a notification during the callback is dropped
        g_reenter->ServerNotification(g_reenter->Server(0), NOTIFY_MESSAGE, 99);
}

// A client of the cluster "pair": 192.0.2.1 and this computer.
TTaviRedundandClient* PairClient()
{
    static const std::string folder = test_support::ProcessFolder("procapi-redundant");
    setenv("HALCYRA_REGISTRY", folder.c_str(), 1);
    compat::RegistryKey key;
    std::string path(CLUSTERS_REGISTRY_KEY);  // a named string: gcc 12 warns about the temporary of operator+
    path += "pair";
    EXPECT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, path, &key),
              compat::RegistryStatus::kOk);
    key.WriteString("Entry1", "192.0.2.1");
    key.WriteString("Entry2", "127.0.0.1");
    return new TTaviRedundandClient("alias", "pair", "user", "digest", nullptr, nullptr, CLIENT_FAMILY_DATABASE);
}

}  // namespace

TEST(RedundantClient, ClusterMakesTheSet)
{
    LogCapture::Instance().Clear();
    TTaviRedundandClient* client = PairClient();
    ASSERT_EQ(client->ServerCount(), 2);
    EXPECT_STREQ(client->Server(0)->Address(), "192.0.2.1");
    EXPECT_STREQ(client->Server(1)->Address(), "localhost");
    EXPECT_STREQ(client->Address(), "pair");
    EXPECT_STREQ(client->SecondUserName(), "");
    EXPECT_TRUE(LogCapture::Instance().WaitFor("CLUSTER 'pair' ENTRY 1 IS '192.0.2.1'"));
    EXPECT_TRUE(LogCapture::Instance().WaitFor("CLUSTER 'pair' ENTRY 2 IS LOCALHOST"));
    EXPECT_EQ(client->DefaultQueryTimeout(), DEFAULT_QUERY_TIMEOUT_MS);
    EXPECT_EQ(client->InitialConnectDelay(), DEFAULT_INITIAL_CONNECT_DELAY_MS);
    EXPECT_THROW(client->SendPing(), EException);  // nothing connected
    DestroyHandle(CLIENT_FAMILY_DATABASE, client->Handle());
}

TEST(RedundantClient, NotificationFilter)
{
    TTaviRedundandClient* client = PairClient();
    g_seen.clear();
    client->ServerNotification(client->Server(0), NOTIFY_MESSAGE, 1);  // before a callback is set
    client->SetNotification(Record, nullptr);
    client->ServerNotification(client->Server(1), NOTIFY_MESSAGE, 2);        // not the current server
    client->ServerNotification(client->Server(1), NOTIFY_SETUP_CHANGED, 0);  // not the current server
    client->ServerNotification(client->Server(0), NOTIFY_MESSAGE, 3);
    client->ServerNotification(client->Server(0), NOTIFY_SETUP_CHANGED, 0);
    client->ServerNotification(client->Server(1), NOTIFY_SERVER_SHUTDOWN, 4);  // fewer than two connected
    client->ServerNotification(client->Server(0), 7, 5);                      // unknown type
    const std::vector<std::pair<int32_t, intptr_t>> expected = {
        {NOTIFY_MESSAGE, 3}, {NOTIFY_SETUP_CHANGED, 0}, {NOTIFY_SERVER_SHUTDOWN, 4}};
    EXPECT_EQ(g_seen, expected);

    g_seen.clear();
    LogCapture::Instance().Clear();
    client->ServerNotification(client->Server(1), NOTIFY_CONNECTION_CLOSED, 0);
    EXPECT_EQ(g_seen, (std::vector<std::pair<int32_t, intptr_t>>{{NOTIFY_CONNECTION_CLOSED, 0}}));
    EXPECT_TRUE(LogCapture::Instance().WaitFor("LAST CONNECTION CLOSED, NOTIFY DISCONNECT MESSAGE"));

    g_seen.clear();
    g_reenter = client;
    client->ServerNotification(client->Server(0), NOTIFY_MESSAGE, 6);
    g_reenter = nullptr;
    EXPECT_EQ(g_seen, (std::vector<std::pair<int32_t, intptr_t>>{{NOTIFY_MESSAGE, 6}}));

    client->SetNotification(nullptr, nullptr);
    g_seen.clear();
    client->ServerNotification(client->Server(0), NOTIFY_MESSAGE, 7);
    EXPECT_TRUE(g_seen.empty());
    DestroyHandle(CLIENT_FAMILY_DATABASE, client->Handle());
}
