// Client sessions: logins per second with one and with 100 concurrent
// clients, and the resident memory of an idle logged-in session (command
// connection and back channel). The server runs in this process on ports the
// system picks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "server/tests/session_client.h"

using session_test::CClient;
using session_test::CPortServer;
using session_test::kDefaultDigest;

namespace {

CPortServer& Server() {
  static auto* server = new CPortServer;
  return *server;
}

// Resident pages of the process, in KiB.
long ResidentKiB() {
  long pages = 0;
  long resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_Login(benchmark::State& state) {
  const int32_t port = Server().Port(WAIT_PORT_USER);
  for (auto _ : state) {
    CClient client(port);
    if (client.Login("Sysadmin", kDefaultDigest) != 0) state.SkipWithError("login failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Login)->Threads(1)->UseRealTime();
BENCHMARK(BM_Login)->Threads(100)->UseRealTime();

void BM_IdleSessionMemory(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    std::vector<std::unique_ptr<CClient>> clients;
    const long before = ResidentKiB();
    for (int32_t i = 0; i < count; ++i) {
      auto main = std::make_unique<CClient>(Server().Port(WAIT_PORT_USER));
      if (main->Login("Sysadmin", kDefaultDigest) != 0) {
        state.SkipWithError("login failed");
        return;
      }
      auto back = std::make_unique<CClient>(Server().Port(WAIT_PORT_USER_MESSAGE));
      back->BackChannelLogin(main->Key(), main->Session());
      clients.push_back(std::move(main));
      clients.push_back(std::move(back));
    }
    const long after = ResidentKiB();
    state.counters["KiB_per_session"] = static_cast<double>(after - before) / count;
  }
}
BENCHMARK(BM_IdleSessionMemory)->Arg(200)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
