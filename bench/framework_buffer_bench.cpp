// Pooled buffers against new and delete of the same sizes (on one and on
// eight threads), and the value list's buffer form written and read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "framework/base/buffer_pool.h"
#include "framework/base/value_list.h"

namespace {

void PooledBuffer(benchmark::State& state) {
  const auto size = size_t(state.range(0));
  Zantor::ReferencePointer<Zantor::BufferPool> pool = Zantor::BufferPool::Instance();
  for (auto _ : state) {
    Zantor::Buffer::PtrType buffer = pool->Allocate(uint32_t(size));
    const uint32_t offset = buffer->Reserve(size);
    buffer->Data()[offset] = 1;
    benchmark::DoNotOptimize(buffer->Data());
  }
}

void NewDelete(benchmark::State& state) {
  const auto size = size_t(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
    block[0] = 1;
    benchmark::DoNotOptimize(block.get());
  }
}

Zantor::ValueList TwentyEntries() {
  Zantor::ValueList list("loginResult");
  for (int i = 0; i < 20; ++i) {
    const std::string name = "entry" + std::to_string(i);
    switch (i % 4) {
      case 0: list.Add(name, Zantor::Variant(int32_t(i))); break;
      case 1: list.Add(name, "a narrow text value"); break;
      case 2: list.Add(name, std::u16string(u"a wide text value")); break;
      default: list.Add(name, i % 8 == 3); break;
    }
  }
  return list;
}

void VlisWrite(benchmark::State& state) {
  const Zantor::ValueList list = TwentyEntries();
  Zantor::ReferencePointer<Zantor::BufferPool> pool = Zantor::BufferPool::Instance();
  for (auto _ : state) {
    Zantor::Buffer::PtrType buffer = pool->Allocate(0);
    list.WriteToBuffer(*buffer);
    benchmark::DoNotOptimize(buffer->DataSize());
  }
}

void VlisRead(benchmark::State& state) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  TwentyEntries().WriteToBuffer(*buffer);
  for (auto _ : state) {
    buffer->SetReadOffset(0);
    Zantor::ValueList list;
    list.ReadFromBuffer(*buffer);
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * buffer->DataSize());
}

}  // namespace

BENCHMARK(PooledBuffer)->Arg(4 << 10)->Arg(600 << 10)->Threads(1)->Threads(8);
BENCHMARK(NewDelete)->Arg(4 << 10)->Arg(600 << 10)->Threads(1)->Threads(8);
BENCHMARK(VlisWrite);
BENCHMARK(VlisRead);

BENCHMARK_MAIN();
