// Setup files of a tree with 100,000 nodes and 500,000 values: saving and
// loading against one read of the same file's bytes with their CRC-32.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dbi/registry/setup/common_registry.h"
#include "framework/base/buffer_pool.h"
#include "platform/dbi/registry/setup/setup_file_stream.h"
#include "platform/dbi/registry/setup/tree_streams.h"

namespace {

const std::string& Path() {
  static const std::string path = [] {
    char name[] = "/tmp/setup-file-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  return path;
}

// 1,000 groups of 100 nodes, each node with five values.
CPlxCommonRegistry& Tree() {
  static CPlxCommonRegistry* tree = [] {
    auto* setup = new CPlxCommonRegistry;
    for (int g = 0; g < 1000; ++g) {
      Zantor::TPlxRegNode* group = setup->GetNode(("/G" + std::to_string(g)).c_str(), true);
      for (int n = 0; n < 99; ++n) {
        Zantor::TPlxRegNode* node = group->GetSubNode(("N" + std::to_string(n)).c_str(), true);
        node->WriteInt32("Number", n);
        node->WriteInt64("Stamp", int64_t(g) << 32 | n);
        node->WriteBool("Active", n % 2 == 0);
        node->WriteString("Name", ("channel " + std::to_string(g * 100 + n)).c_str());
        node->WriteDouble("Rate", n * 0.5);
      }
      for (const char* name : {"A", "B", "C", "D", "E"}) group->WriteInt32(name, g);
    }
    return setup;
  }();
  return *tree;
}

uint64_t FileSize() {
  FILE* file = std::fopen(Path().c_str(), "rb");
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  return uint64_t(size);
}

void Save(benchmark::State& state) {
  CPlxCommonRegistry& tree = Tree();
  for (auto _ : state) tree.SaveToFile(Path(), 0x55544553);
  state.SetBytesProcessed(int64_t(state.iterations() * FileSize()));
}

void Load(benchmark::State& state) {
  Tree().SaveToFile(Path(), 0x55544553);
  for (auto _ : state) {
    CPlxCommonRegistry setup;
    int32_t tag = 0;
    setup.LoadFromFile(Path(), tag, false);
    benchmark::DoNotOptimize(tag);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * FileSize()));
}

// The same tree from memory: what the tree itself costs.
void LoadFromMemory(benchmark::State& state) {
  Zantor::Buffer::PtrType bytes = Zantor::BufferPool::Instance()->Allocate(0);
  CSetupTCPOutStream out(bytes);
  Tree().SaveToStream(out, "", Zantor::kRegSaveKeepMarks);
  for (auto _ : state) {
    bytes->SetReadOffset(0);
    CSetupTCPInStream in(bytes);
    CPlxCommonRegistry setup;
    setup.LoadFromStream(in, 0);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes->DataSize()));
}

// The floor: the file's bytes in one read and their CRC.
void ReadAndCrc(benchmark::State& state) {
  Tree().SaveToFile(Path(), 0x55544553);
  const uint64_t size = FileSize();
  std::vector<uint8_t> bytes(size);
  for (auto _ : state) {
    const int fd = open(Path().c_str(), O_RDONLY);
    benchmark::DoNotOptimize(read(fd, bytes.data(), size));
    close(fd);
    benchmark::DoNotOptimize(SetupFileCrc(bytes.data(), size));
  }
  state.SetBytesProcessed(int64_t(state.iterations() * size));
}

BENCHMARK(Save)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndCrc)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::remove(Path().c_str());
  return 0;
}
