// The test client's macro trace file, timed at 1x, 4x and 16x: Load of a
// file with one trace of many actions (every "ActionN" looked up), and Save
// of that player over the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/testclient/macro/macro_player.h"

namespace {

std::string TraceFile(int actions) {
  std::string text = "[Door]\r\nName=Door\r\nStartBy=CustomAction(1,\"go\")\r\nStopBy=\r\nRetrigger=0\r\n";
  for (int n = 1; n <= actions; ++n)
    text += "Action" + std::to_string(n) + "=" + std::to_string(n * 10) + ";CloseContact(" + std::to_string(n % 64) +
            ")\r\n";
  char name[64];
  std::snprintf(name, sizeof name, "/tmp/trace-bench-%d-%d.ini", static_cast<int>(getpid()), actions);
  std::ofstream(name, std::ios::binary) << text;
  return name;
}

void BM_TraceLoad(benchmark::State& state) {
  const int actions = static_cast<int>(state.range(0));
  const std::string path = TraceFile(actions);
  testclient::QMakroPlayer player;
  for (auto _ : state) player.Load(path);
  if (player.Traces.size() != 1 || player.Traces["Door"].Actions.size() != static_cast<size_t>(actions))
    state.SkipWithError("the trace was not loaded whole");
  state.counters["bytes"] = static_cast<double>(std::ifstream(path, std::ios::ate | std::ios::binary).tellg());
  std::remove(path.c_str());
}
BENCHMARK(BM_TraceLoad)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

void BM_TraceSave(benchmark::State& state) {
  const int actions = static_cast<int>(state.range(0));
  const std::string path = TraceFile(actions);
  testclient::QMakroPlayer player;
  player.Load(path);
  for (auto _ : state) player.Save(path);
  testclient::QMakroPlayer again;
  again.Load(path);
  if (again.Traces["Door"].Actions.size() != static_cast<size_t>(actions)) state.SkipWithError("the save lost actions");
  std::remove(path.c_str());
}
BENCHMARK(BM_TraceSave)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
