// Checksums, pattern search and block copies of the framework against their
// standard-library and zlib counterparts, on 64 KiB, 1 MiB and 8 MiB.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "framework/base/crc32.h"
#include "framework/base/processor_dispatch.h"

namespace {

const std::vector<uint8_t>& Data(size_t size) {
  static std::vector<uint8_t> data = [] {
    std::vector<uint8_t> bytes(8 << 20);
    std::mt19937 rng(1);
    for (auto& b : bytes) b = uint8_t(rng());
    return bytes;
  }();
  (void)size;
  return data;
}

void Throughput(benchmark::State& state) {
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Crc32Framework(benchmark::State& state) {
  const auto& d = Data(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Zantor::Crc32Update(d.data(), uint32_t(state.range(0)), 0xFFFFFFFFu,
                                                 Zantor::kCrc32Table.data()));
  }
  Throughput(state);
}

void Crc32Zlib(benchmark::State& state) {
  const auto& d = Data(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, d.data(), uInt(state.range(0))));
  Throughput(state);
}

void Crc32cSwitched(benchmark::State& state) {
  const auto& d = Data(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Zantor::Crc32c(d.data(), size_t(state.range(0)), 0xFFFFFFFFu));
  Throughput(state);
}

void Crc32cTable(benchmark::State& state) {
  const auto& d = Data(state.range(0));
  const auto routine = Zantor::ProcessorRoutines::Portable().crc32c;
  for (auto _ : state) benchmark::DoNotOptimize(routine(d.data(), size_t(state.range(0)), 0xFFFFFFFFu));
  Throughput(state);
}

// A pattern that does not occur: the whole range is searched.
constexpr uint8_t kAbsent[4] = {0x47, 0x11, 0x00, 0xA5};

void FindPattern4Framework(benchmark::State& state) {
  const auto& d = Data(state.range(0));
  uint32_t pattern;
  std::memcpy(&pattern, kAbsent, 4);
  for (auto _ : state) benchmark::DoNotOptimize(Zantor::FindPattern4(d.data(), size_t(state.range(0)), pattern));
  Throughput(state);
}

void FindPatternMemmem(benchmark::State& state) {
  const auto& d = Data(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(memmem(d.data(), size_t(state.range(0)), kAbsent, 4));
  Throughput(state);
}

void StreamCopyFramework(benchmark::State& state) {
  const auto& d = Data(state.range(0));
  std::vector<uint8_t> out(size_t(state.range(0)) + 16);
  for (auto _ : state) {
    Zantor::StreamCopy(out.data() + 1, d.data(), size_t(state.range(0)));
    benchmark::ClobberMemory();
  }
  Throughput(state);
}

void StreamCopyMemcpy(benchmark::State& state) {
  const auto& d = Data(state.range(0));
  std::vector<uint8_t> out(size_t(state.range(0)) + 16);
  for (auto _ : state) {
    std::memcpy(out.data() + 1, d.data(), size_t(state.range(0)));
    benchmark::ClobberMemory();
  }
  Throughput(state);
}

}  // namespace

#define SIZES Arg(64 << 10)->Arg(1 << 20)->Arg(8 << 20)
BENCHMARK(Crc32Framework)->SIZES;
BENCHMARK(Crc32Zlib)->SIZES;
BENCHMARK(Crc32cSwitched)->SIZES;
BENCHMARK(Crc32cTable)->SIZES;
BENCHMARK(FindPattern4Framework)->SIZES;
BENCHMARK(FindPatternMemmem)->SIZES;
BENCHMARK(StreamCopyFramework)->SIZES;
BENCHMARK(StreamCopyMemcpy)->SIZES;

BENCHMARK_MAIN();
