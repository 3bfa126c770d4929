// The listen ports in the server's own process, on ports the system picks:
// concurrent logins of one user, the several-logins right, and the session
// threads that end with their clients.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/md5.h"
#include "base/socket_list_thread.h"
#include "server/client_list.h"
#include "server/server_thread.h"
#include "server/tests/session_client.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/users.h"

using session_test::CClient;
using session_test::CPortServer;

namespace {

std::string Digest(const char* password) {
  TMD5Result result;
  return MD5Text(result, password);
}

TQsmRegistry* TreeWithOperators() {
  CServerServerSetup setup;
  const struct {
    int64_t id;
    const char* name;
    int32_t access;
  } users[] = {{10, "bob", 0x1}, {11, "fred", 0x1 | 0x200}};
  for (const auto& u : users) {
    const std::string password = Digest(u.name);
    setup.Users().AddUser(new CUser(&setup, u.id, u.name, password, ComputeUserChecksum(u.access, u.name, 0, password),
                                    u.name, "", 0, u.access),
                          true);
  }
  auto* tree = new TQsmRegistry(CServerSetupObject::kRootName);
  setup.SaveToTree(*tree);
  return tree;
}

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

class PortServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(m_server.Port(WAIT_PORT_USER), 0);
    ASSERT_TRUE(m_server.Globals().SetNewSetup(TreeWithOperators()));
    ASSERT_TRUE(WaitUntil([&] {
      CGeneralUser* user = m_server.Globals().FindUser("bob");
      if (user != nullptr) user->Release();
      return user != nullptr && !m_server.Globals().IsSetupUpdatePending();
    }));
  }

  // Logs the user in from `count` clients at once; returns how many got in.
  int32_t ConcurrentLogins(const char* name, int32_t count, std::vector<std::unique_ptr<CClient>>& clients) {
    const std::string digest = Digest(name);
    for (int32_t i = 0; i < count; ++i) clients.push_back(std::make_unique<CClient>(m_server.Port(WAIT_PORT_USER)));
    std::atomic<int32_t> in{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto& client : clients) {
      threads.emplace_back([&, c = client.get()] {
        while (!go.load()) std::this_thread::yield();
        if (c->Login(name, digest.c_str()) == 0) in.fetch_add(1);
      });
    }
    go.store(true);
    for (std::thread& t : threads) t.join();
    return in.load();
  }

  CPortServer m_server;
};

TEST_F(PortServerTest, OnlyOneOfConcurrentLoginsOfAUserGetsIn) {
  std::vector<std::unique_ptr<CClient>> clients;
  EXPECT_EQ(ConcurrentLogins("bob", 8, clients), 1);
}

TEST_F(PortServerTest, TheSeveralLoginsRightLetsAllConcurrentLoginsIn) {
  std::vector<std::unique_ptr<CClient>> clients;
  EXPECT_EQ(ConcurrentLogins("fred", 8, clients), 8);
  EXPECT_TRUE(WaitUntil([] { return CountClients(GetUserPortClients()) == 8; }));
}

TEST_F(PortServerTest, ALoggedOutUserMayLogInAgainAndItsEntryEnds) {
  const std::string digest = Digest("bob");
  int32_t session = 0;
  {
    CClient first(m_server.Port(WAIT_PORT_USER));
    ASSERT_EQ(first.Login("bob", digest.c_str()), 0);
    session = first.Session();
    CClient back(m_server.Port(WAIT_PORT_USER_MESSAGE));
    ASSERT_EQ(back.BackChannelLogin(first.Key(), first.Session()), 0);
    CClientRecordHold record;
    ASSERT_TRUE(WaitUntil([&] { return FindClient(GetUserPortClients(), record, session); }));
    EXPECT_EQ(record->GetUserId(), 10);
    EXPECT_TRUE(WaitUntil([&] { return record->GetBackChannelId() != 0; }));
  }
  // Both connections closed: the session and its back channel end.
  EXPECT_TRUE(WaitUntil([] { return GetSessionThreadCount() == 0; }));
  CClientRecordHold record;
  EXPECT_FALSE(FindClient(GetUserPortClients(), record, session));
  CClient again(m_server.Port(WAIT_PORT_USER));
  EXPECT_EQ(again.Login("bob", digest.c_str()), 0);
}

}  // namespace
