// Logging rate of libTaviDB.so against SQLite on the same rows, in the same run.
//
// Logging: N actions (every action type of the catalogue with its sample values,
// senders 1..8, texts like "Door 5 opened at gate 3 by operator 2") through
// DB_LogAction, timed until the queue is drained and the records are counted in
// the table statistics of DB_GetInfos. SQLite: WAL, synchronous=NORMAL, 1133 rows
// per transaction, a table with the columns of the actions table, the same binary
// forms and texts, timed until the last commit. Three rounds, interleaved; a
// reader thread calls DB_GetInfos every millisecond during the engine's rounds and
// keeps the distribution of its waits for the lock.
//
// Scan: M actions logged, then a filtered walk (type id and a text part, no
// index) through DB_HandleQuery, GetFirst/GetNext to the end, against SQLite's
// SELECT with the same filter on the same rows.
//
// Beside each round: the disk's synced sequential write rate in the same folder
// (64 writes of 1 MiB with O_DSYNC, as dd bs=1M oflag=dsync), the engine's page
// bytes per second as a share of it, the file calls (reads, writes, syncs) of
// both systems as they reach the C library, and the CPU time of every thread with
// the time it was runnable but waited for a CPU (the machine's load).
//
// Run by hand: build/bench/actiondb_bench [--records=N] [--scan-records=M] [--rounds=R]
// [--scan-repeat=K] [--scan-text-only] [--no-busy-marker]. --rounds=0 runs the
// scan alone; --scan-repeat alternates K walks of each on the same rows;
// --scan-text-only filters on the text part alone; --no-busy-marker lets the
// caller log on while the marker is set (the queue has no upper limit).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include "actiondb/db_bytes.h"
#include "actiondb/exports/tavidb.h"
#include "base/time_stamp.h"
#include "messages/action.h"
#include "messages/actions/action_samples.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;
using Clock = std::chrono::steady_clock;

namespace {

int64_t g_records = 200000;
int64_t g_scan_records = 1000000;
int g_rounds = 3;
bool g_busy_marker = true;  // the caller stops while the marker is set, as the server stops logging

struct Row {
  std::vector<uint8_t> bytes;
  std::string text;
  int64_t sender = 0;
  int32_t type_id = 0;
};

std::vector<uint8_t> Binary(CTaviMessage* message) {
  std::vector<uint8_t> bytes(8192);
  int32_t error = 0, used = 0;
  CTaviMessage::WriteBinary(message, bytes.data(), int32_t(bytes.size()), error, used);
  message->Release();
  bytes.resize(size_t(used));
  return bytes;
}

// One binary form per action type of the catalogue; rows take them in turn.
std::vector<Row> Workload(int64_t n) {
  std::vector<Row> types;
  for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
    Row row;
    CAction* action = g_ActionSamples[i].MakeAction();
    row.type_id = action->GetTypeId();
    row.sender = i % 8 + 1;
    action->SetSender(row.sender);
    row.bytes = Binary(action);
    if (!row.bytes.empty()) types.push_back(std::move(row));
  }
  std::vector<Row> out;
  out.reserve(size_t(n));
  char text[96];
  for (int64_t i = 0; i < n; ++i) {
    Row row = types[size_t(i) % types.size()];
    std::snprintf(text, sizeof text, "Door %d opened at gate %d by operator %d", int(i % 97), int(i % 13),
                  int(i % 7));
    row.text = text;
    out.push_back(std::move(row));
  }
  return out;
}

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/actiondb_bench_XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path_ = name.data();
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void Fail(const char* what, int32_t err) {
  std::fprintf(stderr, "%s failed: %d\n", what, err);
  std::exit(1);
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ---- what the process asks of the file system ----
// The calls below are counted on their way into the C library, for both
// systems alike: reads, writes and their bytes, syncs.
struct IoCounts {
  std::atomic<int64_t> reads{0}, read_bytes{0}, writes{0}, write_bytes{0}, syncs{0};
  void Reset() {
    for (std::atomic<int64_t>* c : {&reads, &read_bytes, &writes, &write_bytes, &syncs}) c->store(0);
  }
};
IoCounts g_io;

struct IoFigures {
  int64_t reads = 0, read_bytes = 0, writes = 0, write_bytes = 0, syncs = 0;
};
IoFigures TakeIo() {
  return {g_io.reads.load(), g_io.read_bytes.load(), g_io.writes.load(), g_io.write_bytes.load(), g_io.syncs.load()};
}

// ---- CPU time of the process's threads ----
// From /proc/self/task/*/schedstat: time on a CPU and time runnable but waiting
// for one (the machine's load), summed by thread name.
struct ThreadTime {
  std::string name;
  double on_cpu_ms = 0;
  double runnable_ms = 0;
};

std::vector<ThreadTime> ThreadTimes() {
  std::vector<ThreadTime> out;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string base = std::string("/proc/self/task/") + e->d_name;
    char name[64] = {0};
    unsigned long long run = 0, wait = 0;
    if (FILE* f = std::fopen((base + "/comm").c_str(), "r")) {
      if (std::fgets(name, sizeof name, f)) name[std::strcspn(name, "\n")] = 0;
      std::fclose(f);
    }
    if (FILE* f = std::fopen((base + "/schedstat").c_str(), "r")) {
      if (std::fscanf(f, "%llu %llu", &run, &wait) != 2) run = wait = 0;
      std::fclose(f);
    }
    auto it = std::find_if(out.begin(), out.end(), [&](const ThreadTime& t) { return t.name == name; });
    if (it == out.end()) it = out.insert(out.end(), ThreadTime{name});
    it->on_cpu_ms += double(run) / 1e6;
    it->runnable_ms += double(wait) / 1e6;
  }
  closedir(dir);
  return out;
}

// What the threads spent from one snapshot to the next (threads that came
// meanwhile count whole).
std::vector<ThreadTime> Spent(const std::vector<ThreadTime>& before, const std::vector<ThreadTime>& after) {
  std::vector<ThreadTime> out;
  for (const ThreadTime& a : after) {
    ThreadTime d = a;
    for (const ThreadTime& b : before) {
      if (b.name != a.name) continue;
      d.on_cpu_ms -= b.on_cpu_ms;
      d.runnable_ms -= b.runnable_ms;
    }
    if (d.on_cpu_ms >= 0.5) out.push_back(d);
  }
  std::sort(out.begin(), out.end(), [](const ThreadTime& x, const ThreadTime& y) { return x.on_cpu_ms > y.on_cpu_ms; });
  return out;
}

std::string ThreadLine(const std::vector<ThreadTime>& times) {
  std::string out;
  char one[128];
  for (const ThreadTime& t : times) {
    std::snprintf(one, sizeof one, "%s%s %.0f ms (runnable %.0f ms)", out.empty() ? "" : ", ", t.name.c_str(),
                  t.on_cpu_ms, t.runnable_ms);
    out += one;
  }
  return out;
}

// ---- the disk ----
// Synced sequential writes into the folder, as dd bs=1M oflag=dsync does: each
// 1 MiB write returns once it is on the disk. Bytes per second.
double SyncedWriteRate(const std::string& path, int mib = 64) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_DSYNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  std::vector<char> block(size_t(1) << 20, 'x');
  Clock::time_point start = Clock::now();
  int written = 0;
  for (; written < mib; ++written)
    if (::pwrite(fd, block.data(), block.size(), off_t(written) * off_t(block.size())) != ssize_t(block.size()))
      break;
  double seconds = Seconds(start);
  ::close(fd);
  std::remove(path.c_str());
  return seconds > 0 ? double(written) * double(block.size()) / seconds : 0;
}

// ---- the action database through its exports ----

struct Answer {
  int32_t Type = 0;
  int64_t Key = 0;
};

std::mutex g_answer_mutex;
std::condition_variable g_answer_cv;
bool g_answered = false;
Answer g_answer;

void Callback(void*, bool answer, const TDB_DataBlock* block) {
  if (!answer || !block || block->Size < 16) return;
  std::lock_guard<std::mutex> lock(g_answer_mutex);
  g_answer.Type = tavidb::GetI32(block->Data + 12);
  g_answer.Key = block->Size >= 24 ? tavidb::GetI64(block->Data + 16) : 0;
  g_answered = true;
  g_answer_cv.notify_all();
}

// Sends a query request (12-byte prefix, then the binary form) and waits for its answer.
Answer Request(CTaviMessage* message) {
  std::vector<uint8_t> record(12, 0);
  std::vector<uint8_t> bytes = Binary(message);
  record.insert(record.end(), bytes.begin(), bytes.end());
  {
    std::lock_guard<std::mutex> lock(g_answer_mutex);
    g_answered = false;
  }
  TDB_DataBlock block{record.data(), int32_t(record.size())};
  int32_t err = 0;
  if (!DB_HandleQuery(&block, &err)) Fail("DB_HandleQuery", err);
  std::unique_lock<std::mutex> lock(g_answer_mutex);
  g_answer_cv.wait(lock, [] { return g_answered; });
  return g_answer;
}

int64_t CountedActions(const DB_Infos& infos) {
  const DB_TableStatistics& s = infos.Actions;
  if (s.Pages == 0) return 0;
  return int64_t(s.Pages - 1) * s.RecordsPerPage + s.RecordsInLastPage;
}

class Engine {
 public:
  explicit Engine(const std::string& path, int32_t area) {
    int32_t err = 0;
    std::remove(path.c_str());
    if (!DB_Create(path.c_str(), area, false, &err)) Fail("DB_Create", err);
    if (!DB_Start(nullptr, &Callback, nullptr, nullptr, nullptr, nullptr, path.c_str(), &err)) Fail("DB_Start", err);
    DB_SetBusyMarker(&busy_);
  }
  ~Engine() { DB_Stop(); }

  // Logs every row; the producer waits while the busy marker is set, as the server does.
  void Log(const std::vector<Row>& rows) {
    paused_s_ = 0;
    pauses_ = 0;
    TQsmNativeDateTime now = GetCurrentTimeStamp();
    int64_t id = 0;
    int32_t err = 0;
    for (const Row& r : rows) {
      if (g_busy_marker && __atomic_load_n(&busy_, __ATOMIC_RELAXED) != 0) {
        ++pauses_;
        Clock::time_point paused = Clock::now();
        while (__atomic_load_n(&busy_, __ATOMIC_RELAXED) != 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        paused_s_ += Seconds(paused);
      }
      if (!DB_LogAction(r.bytes.data(), int32_t(r.bytes.size()), now.Time, now.Date, r.text.c_str(), &id, &err))
        Fail("DB_LogAction", err);
    }
  }

  // Polls the statistics until the queue is empty and expected actions are counted.
  void WaitCounted(int64_t expected) {
    DB_Infos infos{};
    int32_t err = 0;
    for (;;) {
      if (!DB_GetInfos(&infos, &err)) Fail("DB_GetInfos", err);
      if (infos.LogRequests == 0 && CountedActions(infos) >= expected) {
        pages_ = infos.TotalPages - infos.FreePages;
        page_size_ = infos.PageSize;
        if (std::getenv("BENCH_PAGES"))
          std::fprintf(stderr, "pages: actions %d data %d desc %d free %d\n", infos.Actions.Pages, infos.Data.Pages,
                       infos.Descriptions.Pages, infos.FreePages);
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  // Time the last Log waited for the busy marker, and how often it found it set.
  double PausedSeconds() const { return paused_s_; }
  int64_t Pauses() const { return pauses_; }
  // Bytes of the pages in use when WaitCounted returned.
  int64_t UsedBytes() const { return int64_t(pages_) * page_size_; }

 private:
  int32_t busy_ = 0;
  double paused_s_ = 0;
  int64_t pauses_ = 0;
  int32_t pages_ = 0;
  int32_t page_size_ = 0;
};

// Calls DB_GetInfos about every millisecond and keeps every wait.
class LockProbe {
 public:
  LockProbe()
      : thread_([this] {
          DB_Infos infos{};
          int32_t err = 0;
          waits_ms_.reserve(8192);
          while (!stop_.load()) {
            Clock::time_point start = Clock::now();
            DB_GetInfos(&infos, &err);
            waits_ms_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~LockProbe() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // The waits, sorted; valid after Stop.
  std::vector<double> Waits() {
    std::vector<double> sorted = waits_ms_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<double> waits_ms_;
  std::thread thread_;
};

double Quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
}

// ---- SQLite ----

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

class Sql {
 public:
  explicit Sql(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    Check(sqlite3_open(path.c_str(), &db_), db_, "open");
    Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    Exec("CREATE TABLE actions(key INTEGER PRIMARY KEY, shared INTEGER, local_ms INTEGER, local_day INTEGER,"
         " utc_ms INTEGER, utc_day INTEGER, data BLOB, text TEXT, sender INTEGER, event_type INTEGER,"
         " reserved INTEGER, monitor_group INTEGER, alarm INTEGER, alarm_kind INTEGER, sender_id INTEGER,"
         " type_id INTEGER, qsm INTEGER)");
    Check(sqlite3_prepare_v2(db_, "INSERT INTO actions VALUES(?,0,?,?,?,?,?,?,0,0,0,0,0,0,?,?,0)", -1, &insert_,
                             nullptr),
          db_, "prepare");
  }
  ~Sql() {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
  }
  void Exec(const char* sql) { Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), db_, sql); }

  void Log(const std::vector<Row>& rows) {
    TQsmNativeDateTime local = GetCurrentTimeStamp();
    int64_t key = 0;
    int in_transaction = 0;
    for (const Row& r : rows) {
      if (in_transaction == 0) Exec("BEGIN");
      sqlite3_bind_int64(insert_, 1, ++key);
      sqlite3_bind_int(insert_, 2, local.Time);
      sqlite3_bind_int(insert_, 3, local.Date);
      sqlite3_bind_int(insert_, 4, local.Time);
      sqlite3_bind_int(insert_, 5, local.Date);
      sqlite3_bind_blob(insert_, 6, r.bytes.data(), int(r.bytes.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert_, 7, r.text.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert_, 8, r.sender);
      sqlite3_bind_int(insert_, 9, r.type_id);
      Check(sqlite3_step(insert_), db_, "insert");
      sqlite3_reset(insert_);
      if (++in_transaction == 1133) {
        Exec("COMMIT");
        in_transaction = 0;
      }
    }
    if (in_transaction > 0) Exec("COMMIT");
  }

  int64_t Select(int32_t type_id, const char* pattern) {
    sqlite3_stmt* stmt = nullptr;
    // type_id 0: the text part alone.
    Check(sqlite3_prepare_v2(db_, "SELECT key FROM actions WHERE (?1 = 0 OR type_id = ?1) AND text GLOB ?2 ORDER BY key",
                             -1, &stmt, nullptr),
          db_, "prepare");
    sqlite3_bind_int(stmt, 1, type_id);
    sqlite3_bind_text(stmt, 2, pattern, -1, SQLITE_STATIC);
    int64_t found = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) ++found;
    sqlite3_finalize(stmt);
    return found;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

// ---- logging rounds ----

struct Round {
  double engine = 0;
  double sqlite = 0;
  double longest_wait_ms = 0;
  double median_wait_ms = 0;
  double p99_wait_ms = 0;
  int64_t probes = 0;
  int64_t waits_over_10ms = 0;
  double calls_s = 0;
  double paused_s = 0;
  double drain_s = 0;  // time of the DB_LogAction calls, waits for the busy marker left out
  int64_t pauses = 0;
  int64_t engine_bytes = 0;  // pages in use at the end
  double disk_rate = 0;      // synced sequential writes, bytes/s, measured beside the round
  IoFigures engine_io, sqlite_io;
  std::vector<ThreadTime> engine_threads, sqlite_threads;
};
std::vector<Round> g_results;
const std::vector<Row>& LogRows() {
  static std::vector<Row> rows = Workload(g_records);
  return rows;
}

void BM_Engine(benchmark::State& state) {
  const std::vector<Row>& rows = LogRows();
  Round& round = g_results[size_t(state.range(0))];
  for (auto _ : state) {
    TempDir dir;
    round.disk_rate = SyncedWriteRate(dir.File("dsync.test"));
    Engine engine(dir.File("TaviDB.mdb"), 1 << 30);
    LockProbe probe;
    const std::vector<ThreadTime> threads_before = ThreadTimes();
    g_io.Reset();
    Clock::time_point start = Clock::now();
    engine.Log(rows);
    const double called = Seconds(start);
    round.calls_s = called - engine.PausedSeconds();
    round.paused_s = engine.PausedSeconds();
    round.pauses = engine.Pauses();
    engine.WaitCounted(int64_t(rows.size()));
    double seconds = Seconds(start);
    round.engine_io = TakeIo();
    round.engine_threads = Spent(threads_before, ThreadTimes());
    round.engine_bytes = engine.UsedBytes();
    round.drain_s = seconds - called;
    probe.Stop();
    round.engine = double(rows.size()) / seconds;
    std::vector<double> waits = probe.Waits();
    round.probes = int64_t(waits.size());
    round.longest_wait_ms = waits.empty() ? 0 : waits.back();
    round.median_wait_ms = Quantile(waits, 0.5);
    round.p99_wait_ms = Quantile(waits, 0.99);
    round.waits_over_10ms = std::count_if(waits.begin(), waits.end(), [](double ms) { return ms >= 10; });
    state.SetIterationTime(seconds);
    state.counters["probes"] = double(round.probes);
  }
  state.counters["rows_per_s"] = round.engine;
  state.counters["longest_lock_wait_ms"] = round.longest_wait_ms;
}

void BM_SQLite(benchmark::State& state) {
  const std::vector<Row>& rows = LogRows();
  Round& round = g_results[size_t(state.range(0))];
  for (auto _ : state) {
    TempDir dir;
    Sql sql(dir.File("actions.sqlite"));
    const std::vector<ThreadTime> threads_before = ThreadTimes();
    g_io.Reset();
    Clock::time_point start = Clock::now();
    sql.Log(rows);
    double seconds = Seconds(start);
    round.sqlite_io = TakeIo();
    round.sqlite_threads = Spent(threads_before, ThreadTimes());
    round.sqlite = double(rows.size()) / seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["rows_per_s"] = round.sqlite;
}

// ---- filtered scan ----

struct ScanResult {
  std::vector<double> engine_ms;
  std::vector<double> sqlite_ms;
  int64_t engine_found = -1;
  int64_t sqlite_found = -1;
  int32_t type_id = 0;
  const char* pattern = "*gate 3 by operator 2*";
};
ScanResult g_scan;
int g_scan_repeat = 1;
bool g_scan_text_only = false;  // the text part alone, no type id

// One filtered walk through the exports, GetFirst/GetNext to the end; the count found.
int64_t EngineScan(int32_t type_id, const char* pattern) {
  const int64_t handle = Request(new CDBQCreateActionQuery(0)).Key;
  if (!g_scan_text_only) Request(new CDBFTypeID(handle, type_id, type_id));
  Request(new CDBFText(handle, pattern, 0));
  int64_t found = 0;
  for (Answer a = Request(new CDBQGetFirst(handle)); a.Type == 32; a = Request(new CDBQGetNext(handle, 0))) ++found;
  Request(new CDBQCloseQuery(handle));
  return found;
}

// Both stores logged once; then the engine's walk and SQLite's SELECT alternate.
void BM_Scan(benchmark::State& state) {
  std::vector<Row> rows = Workload(g_scan_records);
  g_scan.type_id = rows[5].type_id;
  for (auto _ : state) {
    TempDir dir;
    Engine engine(dir.File("TaviDB.mdb"), int32_t(std::min<int64_t>(g_scan_records * 640 + (64 << 20), INT32_MAX)));
    engine.Log(rows);
    engine.WaitCounted(int64_t(rows.size()));
    Sql sql(dir.File("actions.sqlite"));
    sql.Log(rows);
    for (int r = 0; r < g_scan_repeat; ++r) {
      Clock::time_point start = Clock::now();
      g_scan.engine_found = EngineScan(g_scan.type_id, g_scan.pattern);
      g_scan.engine_ms.push_back(Seconds(start) * 1000);
      start = Clock::now();
      g_scan.sqlite_found = sql.Select(g_scan_text_only ? 0 : g_scan.type_id, g_scan.pattern);
      g_scan.sqlite_ms.push_back(Seconds(start) * 1000);
    }
    state.SetIterationTime(g_scan.engine_ms.front() / 1000);
  }
  state.counters["engine_ms"] = g_scan.engine_ms.front();
  state.counters["sqlite_ms"] = g_scan.sqlite_ms.front();
}

std::string Figures(std::vector<double> ms) {
  std::string out;
  char one[32];
  for (double v : ms) {
    std::snprintf(one, sizeof one, "%s%.1f", out.empty() ? "" : " ", v);
    out += one;
  }
  std::sort(ms.begin(), ms.end());
  std::snprintf(one, sizeof one, " (median %.1f)", ms[ms.size() / 2]);
  return out + one;
}

}  // namespace

// The file calls of both systems, counted on their way to the C library's own.
namespace {
template <class Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
using ReadFn = ssize_t (*)(int, void*, size_t, off_t);
using WriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using SyncFn = int (*)(int);

ssize_t CountedRead(ReadFn fn, int fd, void* buf, size_t count, off_t offset) {
  ssize_t n = fn(fd, buf, count, offset);
  ++g_io.reads;
  if (n > 0) g_io.read_bytes += n;
  return n;
}
ssize_t CountedWrite(WriteFn fn, int fd, const void* buf, size_t count, off_t offset) {
  ssize_t n = fn(fd, buf, count, offset);
  ++g_io.writes;
  if (n > 0) g_io.write_bytes += n;
  return n;
}
}  // namespace

#define BENCH_EXPORT __attribute__((visibility("default")))
extern "C" {
BENCH_EXPORT ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  static ReadFn fn = Next<ReadFn>("pread");
  return CountedRead(fn, fd, buf, count, offset);
}
BENCH_EXPORT ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
  static ReadFn fn = Next<ReadFn>("pread64");
  return CountedRead(fn, fd, buf, count, offset);
}
BENCH_EXPORT ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  static WriteFn fn = Next<WriteFn>("pwrite");
  return CountedWrite(fn, fd, buf, count, offset);
}
BENCH_EXPORT ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  static WriteFn fn = Next<WriteFn>("pwrite64");
  return CountedWrite(fn, fd, buf, count, offset);
}
BENCH_EXPORT int fdatasync(int fd) {
  static SyncFn fn = Next<SyncFn>("fdatasync");
  ++g_io.syncs;
  return fn(fd);
}
BENCH_EXPORT int fsync(int fd) {
  static SyncFn fn = Next<SyncFn>("fsync");
  ++g_io.syncs;
  return fn(fd);
}
}

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--records=", 10) == 0)
      g_records = std::strtoll(argv[i] + 10, nullptr, 10);
    else if (std::strncmp(argv[i], "--scan-records=", 15) == 0)
      g_scan_records = std::strtoll(argv[i] + 15, nullptr, 10);
    else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
      g_rounds = std::max(0, std::atoi(argv[i] + 9));
    else if (std::strncmp(argv[i], "--scan-repeat=", 14) == 0)
      g_scan_repeat = std::max(1, std::atoi(argv[i] + 14));
    else if (std::strcmp(argv[i], "--no-busy-marker") == 0)
      g_busy_marker = false;
    else if (std::strcmp(argv[i], "--scan-text-only") == 0)
      g_scan_text_only = true;
    else
      rest.push_back(argv[i]);
  }
  g_results.resize(size_t(g_rounds));
  for (int r = 0; r < g_rounds; ++r) {
    benchmark::RegisterBenchmark("log/engine", BM_Engine)->Arg(r)->Iterations(1)->UseManualTime()->Unit(
        benchmark::kMillisecond);
    benchmark::RegisterBenchmark("log/sqlite", BM_SQLite)->Arg(r)->Iterations(1)->UseManualTime()->Unit(
        benchmark::kMillisecond);
  }
  if (g_scan_records > 0)
    benchmark::RegisterBenchmark("scan", BM_Scan)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  int rest_count = int(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  double best = 0;
  double worst = 0;
  double longest_wait = 0;
  double best_disk = 0;
  for (size_t r = 0; r < g_results.size(); ++r) {
    const Round& round = g_results[r];
    if (round.engine <= 0 || round.sqlite <= 0) continue;
    double ratio = round.engine / round.sqlite;
    best = std::max(best, ratio);
    worst = worst == 0 ? ratio : std::min(worst, ratio);
    longest_wait = std::max(longest_wait, round.longest_wait_ms);
    best_disk = std::max(best_disk, round.disk_rate);
    std::printf(
        "round %zu: %lld actions  engine %.0f/s (calls %.0f ms, paused %.0f ms, drain %.0f ms)  SQLite %.0f/s  "
        "ratio %.2f\n  lock wait of %lld probes: median %.3f ms  p99 %.2f ms  longest %.2f ms  %lld >= 10 ms\n",
        r + 1, static_cast<long long>(g_records), round.engine, round.calls_s * 1000, round.paused_s * 1000,
        round.drain_s * 1000, round.sqlite, ratio, static_cast<long long>(round.probes), round.median_wait_ms,
        round.p99_wait_ms, round.longest_wait_ms, static_cast<long long>(round.waits_over_10ms));
    // The engine's file bytes per second against the disk's synced rate beside it.
    const double engine_bytes_s = double(round.engine_bytes) / (double(g_records) / round.engine);
    std::printf("  disk: synced writes %.0f MB/s; engine %.0f MB/s of pages (%.0f%% of it), busy marker met %lld times\n",
                round.disk_rate / 1e6, engine_bytes_s / 1e6,
                round.disk_rate > 0 ? 100.0 * engine_bytes_s / round.disk_rate : 0.0,
                static_cast<long long>(round.pauses));
    for (const auto& [who, io] : {std::pair<const char*, const IoFigures&>{"engine", round.engine_io},
                                   std::pair<const char*, const IoFigures&>{"SQLite", round.sqlite_io}})
      std::printf("  %s file calls: %lld reads (%.1f MB), %lld writes (%.1f MB), %lld syncs\n", who,
                  static_cast<long long>(io.reads), double(io.read_bytes) / 1e6, static_cast<long long>(io.writes),
                  double(io.write_bytes) / 1e6, static_cast<long long>(io.syncs));
    std::printf("  engine threads: %s\n  SQLite threads: %s\n", ThreadLine(round.engine_threads).c_str(),
                ThreadLine(round.sqlite_threads).c_str());
  }
  if (best > 0)
    std::printf("best ratio %.2f  lowest %.2f  longest lock wait %.2f ms  disk synced writes %.0f MB/s (best round)\n",
                best, worst, longest_wait, best_disk / 1e6);
  if (g_scan.engine_found >= 0) {
    std::printf("scan of %lld actions, type %d and \"%s\": engine %lld found, SQLite %lld found\n",
                static_cast<long long>(g_scan_records), g_scan.type_id, g_scan.pattern,
                static_cast<long long>(g_scan.engine_found), static_cast<long long>(g_scan.sqlite_found));
    std::printf("  engine ms: %s\n  SQLite ms: %s\n", Figures(g_scan.engine_ms).c_str(),
                Figures(g_scan.sqlite_ms).c_str());
  }
  return 0;
}
