// TaviPlavikDistributeAction's body with a 300-byte action of the real action
// library to 1 and 10 ready connections of the in-process platform, with and
// without the loop guard: the difference is the stamp's decode and encode per
// server.
//   build/bench/taviplavik_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/actions/include/plx_actions.h"
#include "platform/bridge/bridge_library.h"
#include "platform/bridge/tests/bridge_test_support.h"
#include "platform/bridge/tests/fake_platform.h"

namespace {

constexpr size_t kActionSize = 300;

// ZoomIn with a comment that brings its binary form to 300 bytes.
std::string Action() {
  for (size_t pad = 0; pad < kActionSize; ++pad) {
    PlxAction* action = Plavik_Action_CreateActionByName(u"ZoomIn");
    if (action == nullptr) break;
    PlxAct_SetProperty(action, u"comment", std::u16string(pad, u'x').c_str());
    std::string form(4096, '\0');
    int32_t size = 0;
    const bool stored = PlxAct_StoreToBinBuffer(action, form.data(), static_cast<int32_t>(form.size()), &size);
    PlxAct_CloseHandle(action);
    if (!stored) break;
    if (static_cast<size_t>(size) == kActionSize) return form.substr(0, size);
    if (static_cast<size_t>(size) > kActionSize) break;
  }
  return {};
}

// A bridge over the in-process platform (sends counted only) and the real
// action library with `count` ready connections.
struct Bridge {
  bridge_test::FakePlatform platform;
  std::unique_ptr<Plx::BridgeLibrary> library;

  Bridge(int count, bool echo) {
    platform.CountSendsOnly();
    // The platform's calls from the fake, the action library's the real ones.
    Plx::PlatformCalls calls = platform.Calls();
    calls.PlxAct_CreateFromBinBuffer = &::PlxAct_CreateFromBinBuffer;
    calls.PlxAct_GetProperty = &::PlxAct_GetProperty;
    calls.PlxAct_SetProperty = &::PlxAct_SetProperty;
    calls.PlxAct_StoreToBinBuffer = &::PlxAct_StoreToBinBuffer;
    calls.PlxAct_CloseHandle = &::PlxAct_CloseHandle;
    library = std::make_unique<Plx::BridgeLibrary>(calls, Plx::BridgeSettings{3600 * 1000, 5000});
    std::vector<bridge_test::ServerEntry> entries;
    for (int i = 0; i < count; ++i) entries.push_back({.alias = "plx" + std::to_string(i), .echo = echo ? 1 : 0});
    const bridge_test::ServerList list(entries);
    library->SetConnectionList(list.Records(), list.Count());
    bridge_test::Eventually([&] {
      for (const auto& entry : entries) {
        const auto connection = library->Connections().Find(entry.alias);
        if (!connection || !connection->IsReady()) return false;
      }
      return true;
    });
  }
  ~Bridge() { library->SetConnectionList(nullptr, 0); }
};

void BM_DistributeAction(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool echo = state.range(1) != 0;
  const std::string action = Action();
  if (action.size() != kActionSize) {
    state.SkipWithError("no 300-byte action");
    return;
  }
  Bridge bridge(count, echo);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        bridge.library->DistributeAction(nullptr, action.data(), static_cast<int32_t>(action.size())));
  }
  const int64_t sends = bridge.platform.SendCount();
  if (sends != state.iterations() * count) state.SkipWithError("not every connection got the action");
  state.counters["servers"] = count;
  state.counters["per_server"] =
      benchmark::Counter(static_cast<double>(sends), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_DistributeAction)
    ->ArgNames({"servers", "echo"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
