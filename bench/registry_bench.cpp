// The registry's hive files: a parse of one key of 2,000 to 32,000 values (as
// the registry writes them), and reads of 1,000 keys one after another from an
// unchanged file of 2 MB, with the parses they cost. The parse counter and the
// time per read beside the time of one parse show that the file is parsed once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compat/file_util.h"
#include "compat/registry.h"
#include "compat/registry_format.h"

namespace {

namespace fmt = compat::registry_format;

// A hive of `keys` keys of `values` values each, in the registry's own form.
std::string HiveText(int keys, int values) {
  fmt::Node root;
  bool created = false;
  fmt::Node* software = root.FindOrAdd("SOFTWARE", &created);
  char name[32];
  for (int k = 0; k < keys; ++k) {
    std::snprintf(name, sizeof name, "Key%05d", k);
    fmt::Node* key = software->FindOrAdd(name, &created);
    for (int v = 0; v < values; ++v) {
      std::snprintf(name, sizeof name, "Value%06d", v);
      key->SetValue(name, compat::RegistryType::kString, "some setting of the program");
    }
  }
  return fmt::WriteHive(root, compat::RegistryHive::kLocalMachine);
}

void BM_ParseOneKey(benchmark::State& state) {
  const std::string text = HiveText(1, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    fmt::Node root;
    std::string error;
    if (!fmt::ParseHive(text, compat::RegistryHive::kLocalMachine, &root, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
// Other load on the machine only adds time: the least of the repetitions
// (--benchmark_repetitions=10 --benchmark_enable_random_interleaving=true)
// compares the sizes best.
BENCHMARK(BM_ParseOneKey)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

// A registry folder of its own, removed at the end.
class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/registry-bench-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
    setenv("HALCYRA_REGISTRY", path_.c_str(), 1);
  }
  ~Folder() {
    const std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot remove %s\n", path_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// 1,000 keys of 40 values each (about 2 MB), each key opened and one value read.
void BM_ReadThousandKeys(benchmark::State& state) {
  Folder folder;
  const std::string text = HiveText(1000, 40);
  if (!compat::WriteFileAtomically(folder.path() + "/HKLM.reg", text, 0600)) state.SkipWithError("cannot write");
  const uint64_t parses_before = compat::RegistryFileParses();
  char path[64];
  for (auto _ : state) {
    for (int k = 0; k < 1000; ++k) {
      std::snprintf(path, sizeof path, "SOFTWARE\\Key%05d", k);
      compat::RegistryKey key;
      std::string value;
      if (compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, path, &key) != compat::RegistryStatus::kOk ||
          key.ReadString("Value000039", &value) != compat::RegistryStatus::kOk) {
        state.SkipWithError(compat::RegistryLastError().c_str());
        break;
      }
    }
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["parses"] = static_cast<double>(compat::RegistryFileParses() - parses_before);
  state.counters["reads"] = static_cast<double>(state.iterations() * 1000);
  state.counters["per_read_us"] =
      benchmark::Counter(static_cast<double>(state.iterations() * 1000), benchmark::Counter::kIsRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadThousandKeys)->Unit(benchmark::kMillisecond);

// One parse of the same file through the registry: each read follows a change.
void BM_ReadAfterEachChange(benchmark::State& state) {
  Folder folder;
  const std::string file = folder.path() + "/HKLM.reg";
  const std::string text = HiveText(1000, 40);
  const uint64_t parses_before = compat::RegistryFileParses();
  for (auto _ : state) {
    state.PauseTiming();
    if (!compat::WriteFileAtomically(file, text, 0600)) state.SkipWithError("cannot write");
    state.ResumeTiming();
    compat::RegistryKey key;
    if (compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, "SOFTWARE\\Key00999", &key) !=
        compat::RegistryStatus::kOk)
      state.SkipWithError(compat::RegistryLastError().c_str());
  }
  state.counters["parses"] = static_cast<double>(compat::RegistryFileParses() - parses_before);
}
BENCHMARK(BM_ReadAfterEachChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
