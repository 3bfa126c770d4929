#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "actiongate/gate_listener.h"
#include "actiongate/server/server_framework.h"
#include "framework/comm/communication_thread_list.h"
#include "base/tests/test_support.h"

namespace Zantor {
namespace {

// A connection to the port that stays open; -1 when refused.
int Open(int32_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

// True when the far end closes the connection within 20 s.
bool ClosedByServer(int fd) {
  timeval limit{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char byte;
  const bool closed = recv(fd, &byte, 1, 0) == 0;
  close(fd);
  return closed;
}

bool Connects(int32_t port) {
  const int fd = Open(port);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

std::atomic<int> g_accepted{0};
std::atomic<int32_t> g_last_port{0};
void CountConnection(const ReferencePointer<TCPReceivedConnectionRequest>& request) {
  g_last_port = request->Port();
  ++g_accepted;
}
void OtherFactory(const ReferencePointer<TCPReceivedConnectionRequest>&) {}

using Factory = Server::OnlySessionWithAutoCreatedSessionInstance<actiongate::HalcyraActionGateTravoListener>;

TEST(ServerFrameworkRegistry, CommandSetsKeepTheirFirstFactory) {
  Server::ServerFramework framework;
  ReferencePointer<Server::ServerCommandHandlerInterface> first(new Factory);
  EXPECT_TRUE(framework.RegisterCommandSet(first, "HalcyraActionGateTravoListener"));
  EXPECT_FALSE(framework.RegisterCommandSet(new Factory, "Other"));
  EXPECT_EQ(framework.FindCommandSet(12).Get(), first.Get());
  EXPECT_FALSE(framework.FindCommandSet(13));
  EXPECT_EQ(framework.CommandSetName(12), "HalcyraActionGateTravoListener");
  EXPECT_EQ(framework.CommandSetName(13), "Handler not found:13");
  std::vector<int32_t> sets{99};
  framework.ListCommandSets(sets);
  EXPECT_EQ(sets, std::vector<int32_t>{12});
}

TEST(ServerFrameworkRegistry, HttpHandlersAreFoundByTheLowerCaseName) {
  struct Handler : Server::HttpHandler {
    std::string Name() override { return "abc"; }
    ReferencePointer<Server::HttpSession> CreateSession(const ReferencePointer<Server::ServerConnectionInfo>&) override {
      return nullptr;
    }
    void EndSession(Server::HttpSession*) override {}
    void HandleRequest(Buffer&, Buffer&, const std::string&, Server::HttpSession*) override {}
  };
  Server::ServerFramework framework;
  ReferencePointer<Server::HttpHandler> lower(new Handler);
  framework.RegisterHttpHandler("abc", lower);
  framework.RegisterHttpHandler("ABC", new Handler);
  EXPECT_EQ(framework.FindHttpHandler("ABC").Get(), lower.Get());
  EXPECT_EQ(framework.FindHttpHandler("Abc").Get(), lower.Get());
  EXPECT_FALSE(framework.FindHttpHandler("abd"));
}

TEST(TCPThreadListenerTest, APortHeldByAnotherFactoryIsRefused) {
  TCPThreadListener listener;
  listener.RegisterPort(7777);
  listener.RegisterPort(7777);  // the same kind again: harmless
  try {
    listener.RegisterPort(7777, &OtherFactory);
    FAIL() << "no exception";
  } catch (const TCPThreadListener::TCPThreadListenerException& e) {
    EXPECT_EQ(e.Message(), "listen port 7777 is already in used");
    EXPECT_EQ(e.ErrorCode(), 0);
  }
  listener.RegisterPort(7001);
  std::vector<int32_t> ports;
  listener.ListPorts(ports);
  EXPECT_EQ(ports, (std::vector<int32_t>{7001, 7777}));
}

TEST(TCPThreadListenerTest, RestartServesEveryRegisteredPortAndStopEndsIt) {
  TCPThreadListener listener;
  const test_support::HeldPort first_hold;
  const int32_t first = first_hold.Port();
  listener.RegisterPort(first, &CountConnection);
  EXPECT_FALSE(listener.Listening());
  listener.RestartListening();
  const int before = g_accepted.load();
  EXPECT_TRUE(test_support::WaitUntil([&] { return Connects(first) && g_accepted.load() > before; }, 20000));
  EXPECT_EQ(g_last_port.load(), first);

  // A port added while the thread runs is served after the next restart.
  const test_support::HeldPort second_hold;
  const int32_t second = second_hold.Port();
  listener.RegisterPort(second, &CountConnection);
  listener.RestartListening();
  const int middle = g_accepted.load();
  EXPECT_TRUE(test_support::WaitUntil([&] { return Connects(second) && g_accepted.load() > middle; }, 20000));
  EXPECT_EQ(g_last_port.load(), second);

  listener.StopListening();
  EXPECT_FALSE(listener.Listening());
  EXPECT_FALSE(Connects(first));
  EXPECT_FALSE(Connects(second));
}

TEST(ServerFrameworkStop, ClosesTheConnectionsOfEveryPortAndKeepsThePorts) {
  Server::ServerFramework framework;
  const test_support::HeldPort holds[2];
  const int32_t ports[] = {holds[0].Port(), holds[1].Port()};
  for (int32_t port : ports) framework.Listener().RegisterPort(port);
  framework.Listener().RestartListening();
  ReferencePointer<CommunicationThreadList> threads = CommunicationThreadList::Instance();
  std::vector<int> peers;
  for (int32_t port : ports) {
    int peer = -1;
    ASSERT_TRUE(test_support::WaitUntil([&] { return (peer = Open(port)) >= 0; }, 20000));
    peers.push_back(peer);
    ASSERT_TRUE(test_support::WaitUntil([&] { return threads->Count(port) == 1; }, 20000));
  }
  framework.StopServer();
  for (size_t i = 0; i < peers.size(); ++i) {
    EXPECT_TRUE(ClosedByServer(peers[i]));
    EXPECT_EQ(threads->Count(ports[i]), 0u);
    EXPECT_FALSE(Connects(ports[i]));
  }
  framework.Listener().RestartListening();  // the same ports again
  for (int32_t port : ports) EXPECT_TRUE(test_support::WaitUntil([&] { return Connects(port); }, 20000));
  framework.StopServer();
}

}  // namespace
}  // namespace Zantor
