// The text action server's distribution of one 40-byte action to 1, 10 and
// 100 connected clients, against a plain loop that sends the same line to as
// many sockets. Every client is drained by one reader thread.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "textserver/TRAVO.h"

namespace {

constexpr uint16_t kPort = 27707;
const std::string kAction = "CustomAction(1,\"forty bytes of actions\")";  // 40 bytes

int Connect(uint16_t port) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::abort();
}

// Reads and drops everything the clients receive until stopped.
class Drain {
 public:
  explicit Drain(std::vector<int> fds) : fds_(std::move(fds)), thread_([this] { Run(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
    for (int fd : fds_) close(fd);
  }

 private:
  void Run() {
    std::vector<pollfd> items;
    for (int fd : fds_) items.push_back({fd, POLLIN, 0});
    char buffer[65536];
    while (!stop_) {
      if (poll(items.data(), items.size(), 50) <= 0) continue;
      for (auto& item : items) {
        if (item.revents & POLLIN) (void)!recv(item.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      }
    }
  }

  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void ReadExactly(int fd, size_t count) {
  char buffer[64];
  while (count > 0) {
    const ssize_t n = recv(fd, buffer, count < sizeof buffer ? count : sizeof buffer, 0);
    if (n <= 0) std::abort();
    count -= static_cast<size_t>(n);
  }
}

void DistributeAction(benchmark::State& state) {
  ActionServerSettingsRecord record{};
  record.TCPPort = kPort;
  record.TCPEnabled = true;
  record.TCPSendReply = true;
  record.TCPBinaryIntelByteOrder = true;
  record.SendAllActions = true;
  record.CommandTerminationChars = travo::kDefaultCommandTerminationChars;
  record.FormatReceivedActions = travo::kDefaultFormatReceivedActions;
  record.FormatBinaryReply = travo::kDefaultFormatBinaryReply;
  record.FormatASCIIReply = travo::kDefaultFormatASCIIReply;
  record.ActionFilterIn = travo::kNoFilter;
  record.ActionFilterOut = travo::kNoFilter;
  record.MaxTCPConnections = 1000;
  TRAVO_NewSettings(&record);
  std::vector<int> clients;
  for (int64_t i = 0; i < state.range(0); ++i) {
    clients.push_back(Connect(kPort));
    // Served once: its handler is registered.
    (void)!send(clients.back(), "\r\n", 2, 0);
    ReadExactly(clients.back(), 4);
  }
  {
    Drain drain(clients);
    for (auto _ : state) TRAVO_DistributeAction(kAction.data(), static_cast<int32_t>(kAction.size()), 0);
  }
  TRAVO_Destroy();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void PlainLoop(benchmark::State& state) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener, 128);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::vector<int> clients, served;
  for (int64_t i = 0; i < state.range(0); ++i) {
    clients.push_back(Connect(ntohs(address.sin_port)));
    served.push_back(accept(listener, nullptr, nullptr));
  }
  const std::string line = ":" + kAction + "\r\n";
  {
    Drain drain(clients);
    for (auto _ : state) {
      for (int fd : served) (void)!send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    }
  }
  for (int fd : served) close(fd);
  close(listener);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(DistributeAction)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();
BENCHMARK(PlainLoop)->Arg(1)->Arg(10)->Arg(100)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
