// A result of 30000 rows with eight fields of mixed types read into a data
// packet, against one memcpy of the same buffer (rows per second for both).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "framework/base/buffer_pool.h"
#include "framework/base/date_time.h"
#include "platform/dbi/data/data_packet.h"

namespace {

constexpr int32_t kRows = 30000;
// Int32, Int64, Double, Bool, DateTime, String, UInt16, Blob.
constexpr int32_t kTypes[] = {6, 7, 9, 1, 11, 10, 3, 12};

// The result after its answer flag; blob data right after its header.
Zantor::Buffer::PtrType MakeResult() {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  buffer->AppendInt32(2);
  buffer->AppendInt32(kRows);
  const std::u16string text = u"Camera 12 entrance";
  const uint8_t blob[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  for (int32_t row = 0; row < kRows; ++row) {
    for (int32_t word : {1, 5, 6, 7, -1, -1}) buffer->AppendInt32(word);
    buffer->AppendInt64(row);
    buffer->AppendInt32(0);
    buffer->AppendUInt16(0);
    buffer->AppendInt32(row);
    buffer->AppendUInt16(1);
    buffer->AppendInt64(int64_t(row) << 20);
    buffer->AppendUInt16(2);
    buffer->AppendDouble(row / 7.0);
    buffer->AppendUInt16(3);
    buffer->AppendUInt8(row & 1);
    buffer->AppendUInt16(4);
    const Zantor::TZantorDateTime when(13350398400000 + row, -60);
    buffer->Append(&when, sizeof when);
    buffer->AppendUInt16(5);
    buffer->AppendInt32(int32_t(text.size()));
    buffer->Append(text.data(), text.size() * 2 + 2);
    if (row % 4 != 0) {  // a NULL now and then
      buffer->AppendUInt16(6);
      buffer->AppendUInt16(uint16_t(row));
    }
    buffer->AppendUInt16(7);
    buffer->AppendUInt32(sizeof blob);
    buffer->AppendUInt32(buffer->DataSize() + 4);
    buffer->Append(blob, sizeof blob);
    buffer->AppendUInt16(0xFFFF);
  }
  return buffer;
}

void ReadPacketRows(benchmark::State& state) {
  const Zantor::Buffer::PtrType source = MakeResult();
  Zantor::ReferencePointer<TPlxDataPacket> packet(new TPlxDataPacket);
  for (int32_t type : kTypes) packet->Add(type, 0, 0, "BENCH", ("F" + std::to_string(type)).c_str());
  for (auto _ : state) {
    // Reading rewrites the blob headers: each round reads a fresh copy.
    state.PauseTiming();
    Zantor::Buffer::PtrType work = Zantor::BufferPool::Instance()->Allocate(source->DataSize());
    work->Append(source->Data(), source->DataSize());
    state.ResumeTiming();
    packet->TakeResult(work);
    benchmark::DoNotOptimize(packet->RecordCount());
  }
  if (packet->RecordCount() != size_t(kRows)) state.SkipWithError("rows missing");
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetBytesProcessed(state.iterations() * int64_t(source->DataSize()));
}

void MemcpyRows(benchmark::State& state) {
  const Zantor::Buffer::PtrType source = MakeResult();
  Zantor::Buffer::PtrType work = Zantor::BufferPool::Instance()->Allocate(source->DataSize());
  work->Reserve(source->DataSize());
  for (auto _ : state) {
    std::memcpy(work->Data(), source->Data(), source->DataSize());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.SetBytesProcessed(state.iterations() * int64_t(source->DataSize()));
}

BENCHMARK(ReadPacketRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpyRows)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
