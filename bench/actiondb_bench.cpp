// Sustained logging rate of the action database against SQLite (WAL,
// synchronous=NORMAL, 1133 rows per transaction) on the same records: a mixed
// workload of switches with senders, monitors and texts, events, and alarms with
// their start, acknowledge and quit. Each run ends when everything is on disk.
// Run by hand: build/bench/actiondb_bench [--records=N]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "actiondb/db_engine.h"
#include "messages/action.h"
#include "messages/actions/act_system.h"
#include "messages/actions/act_video.h"

using namespace TaviAPI_Namespace;

namespace {

int64_t g_records = 100000;
double g_rate_engine = 0;
double g_rate_sqlite = 0;

struct Request {
  bool alarm = false;
  std::vector<uint8_t> bytes;
  std::string text;
  int64_t sender = 0;
  int32_t type_id = 0;
  int64_t alarm_key = 0;
  uint8_t kind = 0;
};

std::vector<uint8_t> Binary(CAction* action, int64_t sender) {
  action->SetSender(sender);
  std::vector<uint8_t> bytes(1024);
  int32_t error = 0, used = 0;
  CTaviMessage::WriteBinary(action, bytes.data(), int32_t(bytes.size()), error, used);
  action->Release();
  bytes.resize(size_t(used));
  return bytes;
}

std::vector<Request> Workload(int64_t n) {
  std::vector<Request> out;
  int64_t alarms = 0;
  for (int64_t i = 1; out.size() < size_t(n); ++i) {
    Request r;
    if (i % 10 == 0) {
      r.bytes = Binary(new CActEventStarted(int32_t(i % 7) + 1, i, "event"), 0);
      r.type_id = CActEventStarted::TypeId;
    } else {
      r.sender = i % 8 + 1;
      r.bytes = Binary(new CActCrossSwitch(int32_t(i % 50) + 1, int32_t(i % 16) + 1, 0), r.sender);
      r.type_id = CActCrossSwitch::TypeId;
      r.text = "switch number " + std::to_string(i) + " by the operator";
    }
    out.push_back(r);
    if (i % 500 == 0) {
      Request a;
      a.alarm = true;
      a.text = "alarm text";
      a.alarm_key = ++alarms;
      out.push_back(a);
      for (uint8_t kind : {1, 2, 3, 4}) {
        Request under = r;
        under.alarm_key = alarms;
        under.kind = kind;
        out.push_back(under);
      }
    }
  }
  return out;
}

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name + "." + std::to_string(getpid());
}

void BM_ActionDatabase(benchmark::State& state) {
  std::vector<Request> work = Workload(g_records);
  std::string path = TempPath("actiondb_bench.mdb");
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(path.c_str());
    CDB_TabFile().Create(path.c_str(), int64_t(1) << 30, true);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    {
      TDB_EngineSetup setup;
      setup.Path = path;
      CDB_Engine engine(setup);
      int32_t busy = 0;
      engine.SetBusyMarker(&busy);
      TQsmNativeDateTime now = GetCurrentTimeStamp();
      for (const Request& r : work) {
        while (__atomic_load_n(&busy, __ATOMIC_RELAXED) != 0) usleep(200);
        if (r.alarm)
          engine.LogAlarm(now, 1, 1, r.text.c_str());
        else
          engine.LogAction(r.bytes.data(), int32_t(r.bytes.size()), now, r.text.c_str(), r.alarm_key, r.kind, 0);
      }
      engine.Stop();  // writes what is queued and syncs
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_rate_engine = double(work.size()) / seconds;
  }
  state.counters["records_per_s"] = g_rate_engine;
  std::remove(path.c_str());
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

void BM_SQLite(benchmark::State& state) {
  std::vector<Request> work = Workload(g_records);
  std::string path = TempPath("actiondb_bench.sqlite");
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db, "open");
    Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr), db,
          "pragma");
    Check(sqlite3_exec(db,
                       "CREATE TABLE actions(key INTEGER PRIMARY KEY, shared INTEGER, local_ms INTEGER, "
                       "local_day INTEGER, utc_ms INTEGER, utc_day INTEGER, data BLOB, text TEXT, sender INTEGER, "
                       "type_id INTEGER, alarm INTEGER, kind INTEGER);"
                       "CREATE TABLE alarms(key INTEGER PRIMARY KEY, local_ms INTEGER, local_day INTEGER, "
                       "type_id INTEGER, group_id INTEGER, text TEXT, first_action INTEGER, last_action INTEGER, "
                       "ack INTEGER, quit INTEGER);",
                       nullptr, nullptr, nullptr),
          db, "create");
    sqlite3_stmt* action = nullptr;
    sqlite3_stmt* alarm = nullptr;
    sqlite3_stmt* update = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO actions VALUES(?,0,?,?,?,?,?,?,?,?,?,?)", -1, &action, nullptr), db,
          "prepare");
    Check(sqlite3_prepare_v2(db, "INSERT INTO alarms VALUES(?,?,?,1,1,?,0,0,0,0)", -1, &alarm, nullptr), db,
          "prepare");
    Check(sqlite3_prepare_v2(db,
                             "UPDATE alarms SET first_action=CASE WHEN first_action=0 THEN ?1 ELSE first_action END,"
                             " last_action=?1, ack=CASE WHEN ?2=3 THEN ?1 ELSE ack END,"
                             " quit=CASE WHEN ?2=4 THEN ?1 ELSE quit END WHERE key=?3",
                             -1, &update, nullptr),
          db, "prepare");
    TQsmNativeDateTime now = GetCurrentTimeStamp();
    int64_t key = 0;
    int in_transaction = 0;
    for (const Request& r : work) {
      if (in_transaction == 0) Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
      ++key;
      if (r.alarm) {
        sqlite3_bind_int64(alarm, 1, r.alarm_key);
        sqlite3_bind_int(alarm, 2, now.Time);
        sqlite3_bind_int(alarm, 3, now.Date);
        sqlite3_bind_text(alarm, 4, r.text.c_str(), -1, SQLITE_STATIC);
        Check(sqlite3_step(alarm), db, "alarm");
        sqlite3_reset(alarm);
      } else {
        sqlite3_bind_int64(action, 1, key);
        sqlite3_bind_int(action, 2, now.Time);
        sqlite3_bind_int(action, 3, now.Date);
        sqlite3_bind_int(action, 4, now.Time);
        sqlite3_bind_int(action, 5, now.Date);
        sqlite3_bind_blob(action, 6, r.bytes.data(), int(r.bytes.size()), SQLITE_STATIC);
        sqlite3_bind_text(action, 7, r.text.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(action, 8, r.sender);
        sqlite3_bind_int(action, 9, r.type_id);
        sqlite3_bind_int64(action, 10, r.alarm_key);
        sqlite3_bind_int(action, 11, r.kind);
        Check(sqlite3_step(action), db, "action");
        sqlite3_reset(action);
        if (r.kind != 0) {
          sqlite3_bind_int64(update, 1, key);
          sqlite3_bind_int(update, 2, r.kind);
          sqlite3_bind_int64(update, 3, r.alarm_key);
          Check(sqlite3_step(update), db, "update");
          sqlite3_reset(update);
        }
      }
      if (++in_transaction == 1133) {
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        in_transaction = 0;
      }
    }
    if (in_transaction > 0) Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_finalize(action);
    sqlite3_finalize(alarm);
    sqlite3_finalize(update);
    // Closing checkpoints the WAL into the database file: everything is on disk.
    Check(sqlite3_exec(db, "PRAGMA wal_checkpoint(FULL)", nullptr, nullptr, nullptr), db, "checkpoint");
    sqlite3_close(db);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_rate_sqlite = double(work.size()) / seconds;
  }
  state.counters["records_per_s"] = g_rate_sqlite;
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

BENCHMARK(BM_ActionDatabase)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SQLite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--records=", 10) == 0) g_records = std::strtoll(argv[i] + 10, nullptr, 10);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_rate_engine > 0 && g_rate_sqlite > 0)
    std::printf("records: %lld  action database: %.0f/s  SQLite: %.0f/s  ratio: %.2f\n",
                static_cast<long long>(g_records), g_rate_engine, g_rate_sqlite, g_rate_engine / g_rate_sqlite);
  return 0;
}
