// All rows of a generated 1,000,000-row table of eight columns (ID, I32, DBL,
// TXT, FLG, U8, U16, U32) fetched by RunLocalFetch in transfers of 30000 rows,
// each going on after the last row of the one before, against SQLite stepping
// through the same rows (in an in-memory table with the ID as its INTEGER
// PRIMARY KEY) and writing them in the same layout into buffers of 30000
// rows, and against a plain loop that writes the values it computes (rows
// per second for all three). Run by hand, on one core, e.g.
//   taskset -c 1 build/bench/local_fetch_bench --benchmark_repetitions=3
//   --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The generated table's rows in SQLite (DBL NULL where the table has none).
struct Lite {
  Lite() {
    sqlite3_open(":memory:", &db);
    Run("CREATE TABLE GEN (ID INTEGER PRIMARY KEY, I32 INTEGER, DBL REAL, TXT TEXT, FLG INTEGER, U8 INTEGER, "
        "U16 INTEGER, U32 INTEGER)");
    Run("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO GEN VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (int64_t r = 0; r < kRows; ++r) {
      sqlite3_bind_int64(insert, 1, r);
      sqlite3_bind_int64(insert, 2, static_cast<int32_t>(static_cast<uint32_t>(3 * r - 1000)));
      if (r % 5 != 4) {
        sqlite3_bind_double(insert, 3, static_cast<double>(r) / 4);
      } else {
        sqlite3_bind_null(insert, 3);
      }
      const std::string text = "R" + std::to_string(r);
      sqlite3_bind_text(insert, 4, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 5, r % 2);
      sqlite3_bind_int64(insert, 6, r % 256);
      sqlite3_bind_int64(insert, 7, 7 * r % 65536);
      sqlite3_bind_int64(insert, 8, static_cast<uint32_t>(static_cast<uint64_t>(r) * 2654435761u));
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Run("COMMIT");
  }
  ~Lite() { sqlite3_close(db); }
  void Run(const char* text) {
    char* message = nullptr;
    if (sqlite3_exec(db, text, nullptr, nullptr, &message) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", message);
      std::abort();
    }
  }
  sqlite3* db = nullptr;
};

Lite& TheLite() {
  static Lite lite;
  return lite;
}

// One row's values as the transfer writes them.
struct RowValues {
  int64_t id = 0;
  int32_t i32 = 0;
  bool has_dbl = false;
  double dbl = 0;
  const char16_t* text = nullptr;
  int32_t units = 0;
  uint8_t flg = 0;
  uint8_t u8 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
};

// Row `r` in the transfer layout, in a new buffer of 30000 rows every 30000
// rows: the bookmark with the ID as the record id, each present value with its
// column number (the text as UTF-16 units with their count), 0xFFFF.
void AppendRow(Zantor::Buffer::PtrType& result, int64_t r, const RowValues& row) {
  if (r % kTransferRows == 0) {
    result = Zantor::CreateSuccessResult();
    result->AppendInt32(0);
    result->AppendInt32(kTransferRows);
  }
  for (int32_t word : {1, 1, 7, 8}) result->AppendInt32(word);
  result->AppendInt64(0);
  result->AppendInt64(row.id);
  result->AppendInt32(0);
  result->AppendUInt16(0);
  result->AppendInt64(row.id);
  result->AppendUInt16(1);
  result->AppendInt32(row.i32);
  if (row.has_dbl) {
    result->AppendUInt16(2);
    result->AppendDouble(row.dbl);
  }
  result->AppendUInt16(3);
  result->AppendInt32(row.units);
  result->Append(row.text, size_t(row.units) * 2);
  result->AppendUInt16(0);
  result->AppendUInt16(4);
  result->AppendUInt8(row.flg);
  result->AppendUInt16(5);
  result->AppendUInt8(row.u8);
  result->AppendUInt16(6);
  result->AppendUInt16(row.u16);
  result->AppendUInt16(7);
  result->AppendUInt32(row.u32);
  result->AppendUInt16(0xFFFF);
}

// SQLite's rows read column by column and written in the transfer layout.
void BM_SqliteFetch(benchmark::State& state) {
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(TheLite().db, "SELECT ID, I32, DBL, TXT, FLG, U8, U16, U32 FROM GEN", -1, &select, nullptr);
  int64_t rows = 0;
  for (auto _ : state) {
    Zantor::Buffer::PtrType result;
    int64_t r = 0;
    for (; sqlite3_step(select) == SQLITE_ROW; ++r) {
      RowValues row;
      row.id = sqlite3_column_int64(select, 0);
      row.i32 = sqlite3_column_int(select, 1);
      row.has_dbl = sqlite3_column_type(select, 2) != SQLITE_NULL;
      row.dbl = row.has_dbl ? sqlite3_column_double(select, 2) : 0;
      row.text = static_cast<const char16_t*>(sqlite3_column_text16(select, 3));
      row.units = sqlite3_column_bytes16(select, 3) / 2;
      row.flg = static_cast<uint8_t>(sqlite3_column_int(select, 4));
      row.u8 = static_cast<uint8_t>(sqlite3_column_int(select, 5));
      row.u16 = static_cast<uint16_t>(sqlite3_column_int(select, 6));
      row.u32 = static_cast<uint32_t>(sqlite3_column_int64(select, 7));
      AppendRow(result, r, row);
    }
    sqlite3_reset(select);
    rows += r;
    benchmark::DoNotOptimize(result->Data());
  }
  sqlite3_finalize(select);
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SqliteFetch)->Unit(benchmark::kMillisecond);

// The same values computed and written straight into buffers of 30000 rows.
void BM_PlainLoop(benchmark::State& state) {
  int64_t rows = 0;
  for (auto _ : state) {
    Zantor::Buffer::PtrType result;
    for (int64_t r = 0; r < kRows; ++r) {
      const std::string digits = "R" + std::to_string(r);
      const std::u16string text(digits.begin(), digits.end());
      RowValues row;
      row.id = r;
      row.i32 = static_cast<int32_t>(static_cast<uint32_t>(3 * r - 1000));
      row.has_dbl = r % 5 != 4;
      row.dbl = static_cast<double>(r) / 4;
      row.text = text.data();
      row.units = static_cast<int32_t>(text.size());
      row.flg = static_cast<uint8_t>(r % 2);
      row.u8 = static_cast<uint8_t>(r % 256);
      row.u16 = static_cast<uint16_t>(7 * r % 65536);
      row.u32 = static_cast<uint32_t>(static_cast<uint64_t>(r) * 2654435761u);
      AppendRow(result, r, row);
      ++rows;
    }
    benchmark::DoNotOptimize(result->Data());
  }
  state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
