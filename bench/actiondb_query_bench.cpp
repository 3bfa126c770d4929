// Query engine against SQLite on the same rows: a filtered scan over every
// action, and one-record round trips. Run by hand:
//   cmake -DHALCYRA_BENCH=ON ... && build/bench/actiondb_query_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "actiondb/db_bytes.h"
#include "actiondb/db_engine.h"
#include "actiondb/query_list.h"
#include "actiondb/query_tables.h"
#include "actiondb/tab_file.h"
#include "messages/actions/act_contacts.h"
#include "messages/actions/act_system.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int kRows = 100000;

std::vector<uint8_t> Binary(CTaviMessage* message) {
  std::vector<uint8_t> bytes(4096);
  int32_t error = 0, used = 0;
  CTaviMessage::WriteBinary(message, bytes.data(), int32_t(bytes.size()), error, used);
  bytes.resize(size_t(used));
  message->Release();
  return bytes;
}

class Database {
 public:
  Database() {
    char folder[] = "/tmp/actiondb_bench_XXXXXX";
    dir_ = mkdtemp(folder);
    const std::string path = dir_ + "/TaviDB.mdb";
    CDB_TabFile file;
    file.Create(path.c_str(), int64_t(512) * 0x20000, false);
    TDB_EngineSetup setup;
    setup.ServerContext = this;
    setup.ActionCallback = &Database::Callback;
    setup.Path = path;
    engine_ = std::make_unique<CDB_Engine>(setup);
    tables_ = std::make_unique<CDB_QueryTables>(engine_->Pool());
    list_ = std::make_unique<CDB_QueryList>(this, &Database::Callback, tables_.get());

    sqlite3_open(":memory:", &sql_);
    sqlite3_exec(sql_, "CREATE TABLE actions (id INTEGER PRIMARY KEY, type INTEGER, text TEXT)", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(sql_, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(sql_, "INSERT INTO actions VALUES (?, ?, ?)", -1, &insert, nullptr);
    const char* words[] = {"front door", "Door", "window", "backdoor open", "gate"};
    for (int n = 0; n < kRows; ++n) {
      const int32_t type = n % 3 == 0 ? 1 : 203;
      std::vector<uint8_t> bytes =
          Binary(type == 1 ? static_cast<CTaviMessage*>(new CActSystemStarted()) : new CActInputContact(n, true));
      const std::string text = std::string(words[n % 5]) + " " + std::to_string(n);
      const int64_t key = engine_->LogAction(bytes.data(), int32_t(bytes.size()), TQsmNativeDateTime{n, 739000},
                                             text.c_str(), 0, 0, 0);
      sqlite3_bind_int64(insert, 1, key);
      sqlite3_bind_int(insert, 2, type);
      sqlite3_bind_text(insert, 3, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(sql_, "COMMIT", nullptr, nullptr, nullptr);
    while (engine_->Queue().Count() > 0) std::this_thread::yield();
    CAutoExclusiveLock drained(engine_->Pool().MultiLock());
  }

  ~Database() {
    list_.reset();
    tables_.reset();
    engine_.reset();
    sqlite3_close(sql_);
    std::system(("rm -rf " + dir_).c_str());
  }

  // Sends a request and waits for its answer: (answer type, first int64 of the answer).
  std::pair<int32_t, int64_t> Request(CTaviMessage* message) {
    std::vector<uint8_t> record(12, 0);
    std::vector<uint8_t> bytes = Binary(message);
    record.insert(record.end(), bytes.begin(), bytes.end());
    std::unique_lock<std::mutex> lock(mutex_);
    answered_ = false;
    lock.unlock();
    list_->HandleQuery(record.data(), int32_t(record.size()));
    lock.lock();
    cv_.wait(lock, [&] { return answered_; });
    return {type_, key_};
  }

  sqlite3* Sql() { return sql_; }

 private:
  static void Callback(void* context, bool answer, const TDB_DataBlock* block) {
    if (!answer || block->Size < 16) return;
    auto* self = static_cast<Database*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->type_ = tavidb::GetI32(block->Data + 12);
    self->key_ = block->Size >= 24 ? tavidb::GetI64(block->Data + 16) : 0;
    self->answered_ = true;
    self->cv_.notify_all();
  }

  std::string dir_;
  std::unique_ptr<CDB_Engine> engine_;
  std::unique_ptr<CDB_QueryTables> tables_;
  std::unique_ptr<CDB_QueryList> list_;
  sqlite3* sql_ = nullptr;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool answered_ = false;
  int32_t type_ = 0;
  int64_t key_ = 0;
};

Database& Db() {
  static Database db;
  return db;
}

void BM_TaviDB_FilteredScan(benchmark::State& state) {
  Database& db = Db();
  int64_t found = 0;
  for (auto _ : state) {
    const int64_t handle = db.Request(new CDBQCreateActionQuery(0)).second;
    db.Request(new CDBFTypeID(handle, 200, 210));
    db.Request(new CDBFText(handle, "*door*", 0));
    for (auto a = db.Request(new CDBQGetFirst(handle)); a.first == 32; a = db.Request(new CDBQGetNext(handle, 0)))
      ++found;
    db.Request(new CDBQCloseQuery(handle));
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_TaviDB_FilteredScan)->Unit(benchmark::kMillisecond);

void BM_SQLite_FilteredScan(benchmark::State& state) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(Db().Sql(),
                     "SELECT id FROM actions WHERE type BETWEEN 200 AND 210 AND text GLOB '*door*' ORDER BY id", -1,
                     &stmt, nullptr);
  int64_t found = 0;
  for (auto _ : state) {
    while (sqlite3_step(stmt) == SQLITE_ROW) ++found;
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_SQLite_FilteredScan)->Unit(benchmark::kMillisecond);

void BM_TaviDB_GetNextRoundTrip(benchmark::State& state) {
  Database& db = Db();
  const int64_t handle = db.Request(new CDBQCreateActionQuery(0)).second;
  for (auto _ : state) {
    if (db.Request(new CDBQGetNext(handle, 0)).first != 32) db.Request(new CDBQGetFirst(handle));
  }
  db.Request(new CDBQCloseQuery(handle));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TaviDB_GetNextRoundTrip);

void BM_SQLite_NextRow(benchmark::State& state) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(Db().Sql(), "SELECT id, type, text FROM actions WHERE id > ? ORDER BY id LIMIT 1", -1, &stmt,
                     nullptr);
  int64_t last = 0;
  for (auto _ : state) {
    sqlite3_bind_int64(stmt, 1, last);
    last = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SQLite_NextRow);

}  // namespace

BENCHMARK_MAIN();
