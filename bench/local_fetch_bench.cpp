// All rows of a generated 1,000,000-row table of eight columns (ID, I32, DBL,
// TXT, FLG, U8, U16, U32) fetched by RunLocalFetch in transfers of 30000 rows,
// each going on after the last row of the one before, against a plain loop
// that writes the same values in the same layout into a buffer (rows per
// second for both).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "framework/base/buffer_pool.h"
#include "framework/comm/command_result.h"
#include "platform/dbi/data/abort_handler.h"
#include "platform/dbi/data/local_fetch.h"
#include "platform/dbi/data/testing/generated_table.h"
#include "platform/dbi/data/testing/test_sql_access.h"

namespace {

constexpr int64_t kRows = 1000000;
constexpr int32_t kTransferRows = 30000;

struct Engine {
  Engine() : access(new TTestSqlAccess(false)) {
    TGeneratedTable::Register(access->Catalog(), "GEN", kRows, 8);
    fields = new TPlxSQLFieldDefs;
    cursor = access->OpenLocalStatement("SELECT * FROM GEN", *fields);
  }
  Zantor::ReferencePointer<TTestSqlAccess> access;
  Zantor::ReferencePointer<TPlxSQLFieldDefs> fields;
  int32_t cursor = 0;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

void BM_RunLocalFetch(benchmark::State& state) {
  Engine& engine = TheEngine();
  int64_t rows = 0;
  for (auto _ : state) {
    TLocalFetchCommand command;
    command.Params.CursorId = engine.cursor;
    command.Params.MaxRecords = kTransferRows;
    command.Params.MaxBytes = 0x600000;
    command.Params.MaxTime = 0;
    int32_t status = 0;
    while (status == 0) {
      CSQLAbortHandler abort;
      abort.Start(-1);
      const Zantor::Buffer::PtrType result = Zantor::CreateSuccessResult();
      RunLocalFetch(command, *engine.access, abort, *result, nullptr);
      int32_t count = 0;
      std::memcpy(&status, result->Data() + 1, 4);
      std::memcpy(&count, result->Data() + 5, 4);
      rows += count;
      if (count == 0) break;
      // The next transfer goes on after the last row's bookmark: find it.
      uint32_t at = 9;
      uint32_t last = at;
      const uint8_t* data = result->Data();
      for (int32_t k = 0; k < count; ++k) {
        last = at;
        int32_t tables;
        std::memcpy(&tables, data + at, 4);
        at += 24 + 12 * uint32_t(tables);
        for (;;) {
          uint16_t index;
          std::memcpy(&index, data + at, 2);
          at += 2;
          if (index == 0xFFFF) break;
          static constexpr uint32_t kWidths[] = {8, 4, 8, 0, 1, 1, 2, 4};
          if (index == 3) {
            int32_t units;
            std::memcpy(&units, data + at, 4);
            at += 4 + 2 * uint32_t(units) + 2;
          } else {
            at += kWidths[index];
          }
        }
      }
      int32_t tables;
      std::memcpy(&tables, data + last, 4);
      command.Params.Position.assign(data + last, data + last + 24 + 12 * tables);
      command.Position = TSQLBookmark::Validate(command.Params.PositionBookmark());
      command.Params.Mode = 2;
    }
  }
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RunLocalFetch)->Unit(benchmark::kMillisecond);

// The same values, bookmarks and layout written straight into buffers of
// 30000 rows.
void BM_PlainLoop(benchmark::State& state) {
  int64_t rows = 0;
  for (auto _ : state) {
    Zantor::Buffer::PtrType result;
    for (int64_t r = 0; r < kRows; ++r) {
      if (r % kTransferRows == 0) {
        result = Zantor::CreateSuccessResult();
        result->AppendInt32(0);
        result->AppendInt32(kTransferRows);
      }
      for (int32_t word : {1, 1, 7, 8}) result->AppendInt32(word);
      result->AppendInt64(0);
      result->AppendInt64(r);
      result->AppendInt32(0);
      result->AppendUInt16(0);
      result->AppendInt64(r);
      result->AppendUInt16(1);
      result->AppendInt32(static_cast<int32_t>(static_cast<uint32_t>(3 * r - 1000)));
      if (r % 5 != 4) {
        result->AppendUInt16(2);
        result->AppendDouble(static_cast<double>(r) / 4);
      }
      const std::string text = "R" + std::to_string(r);
      result->AppendUInt16(3);
      result->AppendInt32(static_cast<int32_t>(text.size()));
      for (const char c : text) result->AppendUInt16(static_cast<uint8_t>(c));
      result->AppendUInt16(0);
      result->AppendUInt16(4);
      result->AppendUInt8(r % 2);
      result->AppendUInt16(5);
      result->AppendUInt8(static_cast<uint8_t>(r % 256));
      result->AppendUInt16(6);
      result->AppendUInt16(static_cast<uint16_t>(7 * r % 65536));
      result->AppendUInt16(7);
      result->AppendUInt32(static_cast<uint32_t>(static_cast<uint64_t>(r) * 2654435761u));
      result->AppendUInt16(0xFFFF);
      ++rows;
    }
    benchmark::DoNotOptimize(result->Data());
  }
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
