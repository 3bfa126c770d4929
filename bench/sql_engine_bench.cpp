// The local SQL engine beside SQLite on the same rows: 1,000,000 Events and
// 1,000 MediaChannels in the engine's memory tables and in an in-memory SQLite
// database with INTEGER PRIMARY KEY keys. Each pair measures one task on both
// sides in the same run; items/s are the rows each side handled. Run by hand:
//   cmake -DHALCYRA_BENCH=ON ... && build/bench/sql_engine_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "framework/base/text_convert.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/testing/tsv_table.h"
#include "platform/dbi/sql/vocabulary.h"

namespace sql = Zantor::Sql;

namespace {

constexpr int64_t kEvents = 1000000;
constexpr int64_t kChannels = 1000;
constexpr int32_t kLevelAbove = 900;
constexpr int64_t kRangeStart = 400001;
constexpr int64_t kRangeRows = 1000;
constexpr int kLocateSteps = 1000;

constexpr const char* kTenConditions =
    "SELECT EventID, Text FROM Events WHERE Level > 5 AND Level < 900 AND ChannelID <> 7 AND Text LIKE \"A*\" "
    "AND EventID > 10 AND EventID < 999999 AND ChannelID IN (1 TO 500) AND Level BETWEEN [1, 800] "
    "AND UPPER(Text) <> \"B\" AND ChannelID + Level > 3";
constexpr const char* kTenConditionsSql =
    "SELECT EventID, Text FROM Events WHERE Level > 5 AND Level < 900 AND ChannelID <> 7 AND Text LIKE 'A%' "
    "AND EventID > 10 AND EventID < 999999 AND ChannelID BETWEEN 1 AND 500 AND Level BETWEEN 1 AND 800 "
    "AND UPPER(Text) <> 'B' AND ChannelID + Level > 3";

sql::CMemoryCell Integer(int64_t value) {
  sql::CMemoryCell cell;
  cell.present = true;
  cell.integer = value;
  return cell;
}

sql::CMemoryCell Text(const std::string& value) {
  sql::CMemoryCell cell;
  cell.present = true;
  cell.text = Zantor::Utf8ToWide(value);
  return cell;
}

sql::TTsvField Field(const char* name, int32_t type, bool key = false) {
  sql::TTsvField field;
  field.name = name;
  field.type = type;
  field.key = key;
  return field;
}

void Exec(sqlite3* db, const char* text) {
  char* message = nullptr;
  if (sqlite3_exec(db, text, nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", message);
    std::abort();
  }
}

sqlite3_stmt* PrepareSql(sqlite3* db, const char* text) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, text, -1, &statement, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
  return statement;
}

// The rows once, in both engines.
class Rows {
 public:
  Rows() : catalog_(u"bench") {
    std::mt19937_64 random(125);
    const char* words[] = {"Alarm", "alpha", "Beta", "gate", "North", "Apex", "yard", "Door", "motion", "Axis"};
    sqlite3_open(":memory:", &db_);
    Exec(db_, "CREATE TABLE MediaChannels (ChannelID INTEGER PRIMARY KEY, Name TEXT)");
    Exec(db_, "CREATE TABLE Events (EventID INTEGER PRIMARY KEY, ChannelID INTEGER, Text TEXT, Level INTEGER)");
    Exec(db_, "BEGIN");

    // The engine's tables take each row as it is made.
    sql::TTsvTable channel_fields;
    channel_fields.fields = {Field("ChannelID", sql::kTypeInt64, true), Field("Name", sql::kTypeString)};
    sql::CMemoryTable* channels =
        sql::RegisterTsvTable(catalog_.Tables(), "MediaChannels", std::move(channel_fields));
    sqlite3_stmt* insert = PrepareSql(db_, "INSERT INTO MediaChannels VALUES (?, ?)");
    for (int64_t id = 1; id <= kChannels; ++id) {
      const std::string name = std::string(words[id % 10]) + " " + std::to_string(id);
      channels->AddRow({Integer(id), Text(name)});
      sqlite3_bind_int64(insert, 1, id);
      sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);

    sql::TTsvTable event_fields;
    event_fields.fields = {Field("EventID", sql::kTypeInt64, true), Field("ChannelID", sql::kTypeInt64),
                           Field("Text", sql::kTypeString), Field("Level", sql::kTypeInt32)};
    sql::CMemoryTable* events = sql::RegisterTsvTable(catalog_.Tables(), "Events", std::move(event_fields));
    insert = PrepareSql(db_, "INSERT INTO Events VALUES (?, ?, ?, ?)");
    for (int64_t id = 1; id <= kEvents; ++id) {
      const int64_t channel = static_cast<int64_t>(random() % (kChannels + 50)) + 1;  // some without a channel
      const std::string text = std::string(words[random() % 10]) + " " + words[random() % 10];
      const int64_t level = static_cast<int64_t>(random() % 1000);
      events->AddRow({Integer(id), Integer(channel), Text(text), Integer(level)});
      sqlite3_bind_int64(insert, 1, id);
      sqlite3_bind_int64(insert, 2, channel);
      sqlite3_bind_text(insert, 3, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(insert, 4, level);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db_, "COMMIT");
    // The tables read key ranges through their key, as the file tables do.
    channels->SetKeySeek(true);
    events->SetKeySeek(true);
  }

  ~Rows() { sqlite3_close(db_); }

  sql::CSQLCatalog& Catalog() { return catalog_; }
  sqlite3* Db() { return db_; }

  Zantor::ReferencePointer<sql::CSQLSession> Open(const char* text) {
    Zantor::ReferencePointer<sql::CSQLSession> session;
    sql::TSqlError error;
    if (!catalog_.OpenSession(text, session, error)) {
      std::fprintf(stderr, "%s: %s\n", text, error.text.c_str());
      std::abort();
    }
    return session;
  }

 private:
  sql::CSQLCatalog catalog_;
  sqlite3* db_ = nullptr;
};

Rows& Data() {
  static Rows rows;
  return rows;
}

// Fetches one row at a time from the first to the end; the number of rows.
int64_t FetchAll(sql::CSQLSession& session) {
  int64_t rows = 0;
  for (int32_t mode = sql::CSQLSession::kFetchFirst;; mode = sql::CSQLSession::kFetchCurrent) {
    int32_t count = 1;
    int64_t position = 0;
    sql::CResultColumns columns = nullptr;
    sql::TSqlError error;
    sql::TSQLBookmark bookmark;
    session.Fetch(mode, count, position, columns, nullptr, error, bookmark);
    if (columns == nullptr) return rows;
    ++rows;
  }
}

int64_t StepAll(sqlite3_stmt* statement) {
  int64_t rows = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) ++rows;
  sqlite3_reset(statement);
  return rows;
}

void Compile_Engine(benchmark::State& state) {
  Zantor::ReferencePointer<sql::CSQLSession> session = Data().Open("SELECT EventID FROM Events");
  for (auto _ : state) {
    sql::CResultColumns columns = nullptr;
    sql::TSqlError error;
    if (!session->Prepare(kTenConditions, columns, error)) state.SkipWithError(error.text.c_str());
  }
  state.SetItemsProcessed(state.iterations());
}

void Compile_Sqlite(benchmark::State& state) {
  for (auto _ : state) sqlite3_finalize(PrepareSql(Data().Db(), kTenConditionsSql));
  state.SetItemsProcessed(state.iterations());
}

// Every row of the statement per iteration; items are `scanned` rows, or the
// rows found when 0. `expected` (when not 0) is the row count it must find.
void EngineRows(benchmark::State& state, const std::string& text, int64_t scanned, int64_t expected = 0) {
  Zantor::ReferencePointer<sql::CSQLSession> session = Data().Open(text.c_str());
  int64_t found = 0;
  for (auto _ : state) found = FetchAll(*session);
  if (expected != 0 && found != expected) state.SkipWithError("wrong row count");
  state.counters["found"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * (scanned != 0 ? scanned : found));
}

void SqliteRows(benchmark::State& state, const std::string& text, int64_t scanned, int64_t expected = 0) {
  sqlite3_stmt* statement = PrepareSql(Data().Db(), text.c_str());
  int64_t found = 0;
  for (auto _ : state) found = StepAll(statement);
  sqlite3_finalize(statement);
  if (expected != 0 && found != expected) state.SkipWithError("wrong row count");
  state.counters["found"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * (scanned != 0 ? scanned : found));
}

const std::string kRangeFirst = std::to_string(kRangeStart);
const std::string kRangeLast = std::to_string(kRangeStart + kRangeRows - 1);
constexpr const char* kJoin =
    "SELECT Events.EventID, MediaChannels.Name FROM Events JOIN MediaChannels "
    "ON MediaChannels.ChannelID = Events.ChannelID";

void Scan_Engine(benchmark::State& state) {
  EngineRows(state, "SELECT EventID FROM Events WHERE Level > " + std::to_string(kLevelAbove) + " AND Text LIKE \"A*\"",
             kEvents);
}

void Scan_Sqlite(benchmark::State& state) {
  SqliteRows(state, "SELECT EventID FROM Events WHERE Level > " + std::to_string(kLevelAbove) + " AND Text LIKE 'A%'",
             kEvents);
}

void KeyRange_Engine(benchmark::State& state) {
  EngineRows(state,
             "SELECT EventID, Level FROM Events WITH Events.EventID BETWEEN [" + kRangeFirst + ", " + kRangeLast + "]",
             0, kRangeRows);
}

void KeyRange_Sqlite(benchmark::State& state) {
  SqliteRows(state, "SELECT EventID, Level FROM Events WHERE EventID BETWEEN " + kRangeFirst + " AND " + kRangeLast, 0,
             kRangeRows);
}

void Join_Engine(benchmark::State& state) {
  EngineRows(state, kJoin, 0);
}

void Join_Sqlite(benchmark::State& state) {
  SqliteRows(state, kJoin, 0);
}

void LastRow_Engine(benchmark::State& state) {
  Zantor::ReferencePointer<sql::CSQLSession> session = Data().Open("SELECT EventID, Text FROM Events");
  for (auto _ : state) {
    int32_t count = -1;
    int64_t position = 0;
    sql::CResultColumns columns = nullptr;
    sql::TSqlError error;
    sql::TSQLBookmark bookmark;
    session->Fetch(sql::CSQLSession::kFetchLast, count, position, columns, nullptr, error, bookmark);
    if (columns == nullptr) state.SkipWithError("no last row");
  }
  state.SetItemsProcessed(state.iterations());
}

void LastRow_Sqlite(benchmark::State& state) {
  sqlite3_stmt* statement = PrepareSql(Data().Db(), "SELECT EventID, Text FROM Events ORDER BY rowid DESC LIMIT 1");
  for (auto _ : state) {
    if (StepAll(statement) != 1) state.SkipWithError("no last row");
  }
  sqlite3_finalize(statement);
  state.SetItemsProcessed(state.iterations());
}

void LocateWhere_Engine(benchmark::State& state) {
  Zantor::ReferencePointer<sql::CSQLSession> session = Data().Open("SELECT EventID FROM Events");
  int64_t last = 0;
  for (auto _ : state) {
    int32_t count = 1;
    int64_t position = 0;
    bool found = false;
    sql::CResultColumns columns = nullptr;
    sql::TSqlError error;
    sql::TSQLBookmark bookmark;
    session->Fetch(sql::CSQLSession::kFetchFirst, count, position, columns, nullptr, error, bookmark);
    for (int step = 0; step < kLocateSteps; ++step) {
      Data().Catalog().LocateWhere(*session, 2, "Level = 7", position, found, columns, nullptr, error, bookmark);
      if (!found) break;
    }
    last = bookmark.entries[0].record_id;
  }
  state.counters["last_record"] = static_cast<double>(last);
  state.SetItemsProcessed(state.iterations() * kLocateSteps);
}

void LocateWhere_Sqlite(benchmark::State& state) {
  sqlite3_stmt* statement =
      PrepareSql(Data().Db(), "SELECT rowid FROM Events WHERE Level = 7 AND rowid > ? ORDER BY rowid LIMIT 1");
  int64_t last = 0;
  for (auto _ : state) {
    int64_t rowid = 1;
    for (int step = 0; step < kLocateSteps; ++step) {
      sqlite3_bind_int64(statement, 1, rowid);
      if (sqlite3_step(statement) != SQLITE_ROW) break;
      rowid = sqlite3_column_int64(statement, 0);
      sqlite3_reset(statement);
    }
    sqlite3_reset(statement);
    last = rowid - 1;
  }
  sqlite3_finalize(statement);
  state.counters["last_record"] = static_cast<double>(last);
  state.SetItemsProcessed(state.iterations() * kLocateSteps);
}

}  // namespace

BENCHMARK(Compile_Engine);
BENCHMARK(Compile_Sqlite);
BENCHMARK(Scan_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(Scan_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyRange_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyRange_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(Join_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(Join_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(LastRow_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(LastRow_Sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(LocateWhere_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(LocateWhere_Sqlite)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
