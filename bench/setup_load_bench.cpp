// Loading setups of many operators, beside SQLite reading the same rows.
//
// A setup of N operators has N/10 I/O clients (each with one matrix interface
// of 10 input and 10 output contacts: 2N contacts), N events, N/10 alarms on
// one monitor group and N/10 timers: 4.4 N rows. Timed at N = 1,000, 10,000
// and 20,000:
//   ReadTree        the .set stream into a tree
//   LoadFromTree    the tree into the setup program's setup object (its
//                   connect, every Revert)
//   ServerStored    the server's load of the setup it keeps in the action
//                   database: the stream read from a real libTaviDB.so
//                   database, the tree, the server's setup object and its
//                   hand-over (CServerSetupHandler::SetNewSetup)
//   CarryOver       the update thread's carry-over of N+ users into a new
//                   setup of the same users
//   SqliteRead      the same rows (unique ids, case-insensitive unique names,
//                   each row's values as its stream bytes) selected from a
//                   SQLite table into memory
//   SqliteWrite     and written (one transaction)
// and, for the values of one key (50k, 200k, 400k, 800k values named in
// descending or in scattered order in Globals/Bulk):
//   ImportValues    the setup program's "Import setup from file" (the file
//                   read, the setup built, the import's commit)
//
// Run by hand: build/bench/setup_load_bench [--benchmark_filter=...]
// (HALCYRA_LIB_DIR: the folder of libTaviDB.so, the build's bin/ by default).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "server/database/db_hack_object.h"
#include "server/database/db_registry_stream.h"
#include "server/dispatch/runtime_resources.h"
#include "server/setup_update_thread.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/setup_connection.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setup/toolkit/setup_port.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/general_user.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/setup_handler.h"
#include "setupmodel/user_list.h"

namespace {

constexpr int32_t kAccess = 0x201;
constexpr const char* kPassword = "5f4dcc3b5aa765d61d8327deb882cf99";

// One row of the setup as SQLite holds it.
struct TRow {
  int32_t Kind;
  int64_t Id;
  std::string Name;
  std::string Values;  // the row's node as stream bytes
};

struct TSetupFile {
  std::string Bytes;
  std::vector<TRow> Rows;
};

std::string NodeBytes(const TQsmRegNode& node) {
  TRegMemoryStream stream;
  node.Write(stream);
  return stream.Written();
}

void UserEntry(TQsmRegNode& users, const std::string& name, int32_t kind, int64_t id) {
  TQsmRegNode& n = *users.OpenKey(name, true);
  n.WriteInt("Type", kind);
  n.WriteInt64("UserID", id);
  n.WriteString("Username", name);
  n.WriteString("Password", kPassword);
  n.WriteString("Checksum", ComputeUserChecksum(kAccess, name, 0, kPassword));
  n.WriteString("Fullname", name + " full");
  n.WriteString("Description", "about " + name);
  n.WriteInt("RightProfile", 0);
  n.WriteInt("AccessProfile", kAccess);
  n.WriteInt("Priority", 0);
  n.WriteBool("Modified", false);
  n.WriteBool("Configured", true);
}

void Resource(TQsmRegNode& n, int32_t id, int32_t localId, const std::string& name) {
  n.WriteInt("GlobalID", id);
  n.WriteInt("LocalID", localId);
  n.WriteString("Name", name);
  n.WriteString("Description", name + " here");
  n.WriteBool("Enabled", true);
}

void Template(TQsmRegNode& n, int32_t type, const char* name, int32_t delay) {
  n.WriteInt("@@", type);
  n.WriteString("@", name);
  n.WriteInt("@!", delay);
}

TSetupFile MakeSetup(int n) {
  TSetupFile file;
  TQsmRegistry tree(CServerSetupObject::kRootName);
  TQsmRegNode& root = tree.Root();
  TQsmRegNode& users = *root.OpenKey("Users", true);
  TQsmRegNode& io = *root.OpenKey("Clients", true)->OpenKey("TaviIO", true);
  const int clients = n / 10;
  for (int i = 1; i <= n; ++i) UserEntry(users, "Operator " + std::to_string(i), USER_KIND_OPERATOR, 1000 + i);
  for (int c = 1; c <= clients; ++c) {
    const std::string name = "IO " + std::to_string(c);
    const std::string matrix = "Matrix " + std::to_string(c);
    const int64_t clientId = 1000000 + 2 * c;
    UserEntry(users, name, USER_KIND_CLIENT, clientId);
    users.OpenKey(name, true)->WriteInt("ClientType", CLIENT_TYPE_IO);
    users.OpenKey(name, true)->WriteBool("Virtual", false);
    UserEntry(users, matrix, USER_KIND_INTERFACE, clientId + 1);
    TQsmRegNode& client = *io.OpenKey(name, true);
    client.WriteInt("ClientType", CLIENT_TYPE_IO);
    client.WriteInt64("UserID", clientId);
    client.WriteBool("Changed", false);
    client.WriteBool("Enabled", true);
    client.WriteBool("Virtual", false);
    client.WriteBool("InterbusAllowed", false);
    client.WriteBool("Synchronisation", false);
    client.WriteInt("Intervall", 10);
    TQsmRegNode& iface = *client.OpenKey(matrix, true);
    iface.WriteBool("Enabled", true);
    iface.WriteInt64("InterfaceID", clientId + 1);
    iface.WriteInt("Type", 9);
    TQsmRegNode& port = *iface.OpenKey("SerialParameters", true);
    port.WriteChar("PortNr", 0);
    port.WriteInt("Baud", 9600);
    iface.WriteInt("SyncOutputNumber", 0);
    iface.WriteInt("SyncTestTime", 100);
    TQsmRegNode& inputs = *iface.OpenKey("InputContacts", true);
    TQsmRegNode& outputs = *iface.OpenKey("OutputContacts", true);
    for (int k = 1; k <= 10; ++k) {
      const int32_t id = (c - 1) * 10 + k;
      TQsmRegNode& in = *inputs.OpenKey(std::to_string(k), true);
      Resource(in, id, k, "Input " + std::to_string(id));
      in.WriteBool("ReactionRescann", true);
      in.WriteBool("ReactionSetup", true);
      in.WriteShort("OperationType", 2);
      file.Rows.push_back({5, id, "Input " + std::to_string(id), NodeBytes(in)});
      TQsmRegNode& out = *outputs.OpenKey(std::to_string(k), true);
      Resource(out, id, k, "Output " + std::to_string(id));
      out.WriteInt("BlinkOnTime", 500);
      out.WriteInt("BlinkPeriod", 1000);
      out.WriteShort("StartState", 1);
      file.Rows.push_back({6, id, "Output " + std::to_string(id), NodeBytes(out)});
    }
    file.Rows.push_back({3, clientId, name, NodeBytes(*users.OpenKey(name)) + NodeBytes(client)});
    file.Rows.push_back({2, clientId + 1, matrix, NodeBytes(*users.OpenKey(matrix))});
  }
  for (int i = 1; i <= n; ++i) {
    const std::string name = "Operator " + std::to_string(i);
    file.Rows.push_back({1, 1000 + i, name, NodeBytes(*users.OpenKey(name))});
  }

  TQsmRegNode& events = *root.OpenKey("Events", true);
  for (int e = 1; e <= n; ++e) {
    TQsmRegNode& ev = *events.OpenKey(std::to_string(e), true);
    ev.WriteInt("EventID", e);
    ev.WriteString("Name", "Event " + std::to_string(e));
    ev.WriteString("Description", "");
    for (const char* flag : {"Enabled", "AutoStopOnLeave", "RepeateActions", "AutoStopAfter"}) ev.WriteBool(flag, true);
    for (const char* flag : {"Retriggerable", "AdjustStartTime", "AdjustAutoStopTime", "StopBefore"})
      ev.WriteBool(flag, false);
    ev.WriteInt("AutoStopTime", 30);
    TQsmRegNode& start = *ev.OpenKey("StartBy", true)->OpenKey("1", true);
    Template(start, 17, "InputContact", 0);
    start.WriteInt("Contact", (e - 1) % (10 * clients) + 1);
    ev.OpenKey("StopBy", true);
    TQsmRegNode& on = *ev.OpenKey("OnStart", true)->OpenKey("1", true);
    Template(on, 3, "OutputContactOn", 2);
    on.WriteInt("Contact", (e - 1) % (10 * clients) + 1);
    ev.OpenKey("OnStop", true);
    file.Rows.push_back({7, e, "Event " + std::to_string(e), NodeBytes(ev)});
  }

  TQsmRegNode& group = *root.OpenKey("MonitorGroups", true)->OpenKey("1", true);
  group.WriteBool("Enabled", true);
  group.WriteInt("MGID", 1);
  group.WriteString("Name", "Hall");
  group.WriteString("Description", "");
  TQsmRegNode& alarms = *root.OpenKey("Alarms", true);
  TQsmRegNode& timers = *root.OpenKey("SystemTimer", true);
  for (int a = 1; a <= n / 10; ++a) {
    TQsmRegNode& alarm = *alarms.OpenKey(std::to_string(a), true);
    alarm.WriteBool("Enabled", true);
    alarm.WriteInt("AlarmID", a);
    alarm.WriteString("Name", "Alarm " + std::to_string(a));
    alarm.WriteString("Description", "");
    alarm.WriteInt("MonitorGroup", 1);
    alarm.WriteInt("Priority", 2);
    TQsmRegNode& start = *alarm.OpenKey("StartBy", true)->OpenKey("1", true);
    Template(start, 17, "InputContact", 0);
    start.WriteInt("Contact", a);
    file.Rows.push_back({8, a, "Alarm " + std::to_string(a), NodeBytes(alarm)});
    TQsmRegNode& timer = *timers.OpenKey(std::to_string(a), true);
    timer.WriteInt("TimerID", a);
    timer.WriteString("Name", "Timer " + std::to_string(a));
    timer.WriteString("Description", "");
    timer.WriteBool("Enabled", true);
    timer.WriteBool("OneTime", false);
    timer.WriteBool("Aperiodic", false);
    timer.WriteBool("FirstTick", true);
    timer.WriteInt("Period", 3600000);
    timer.WriteInt("HalfTime", 0);
    Template(*timer.OpenKey("1", true), 3, "OutputContactOn", 0);
    timer.OpenKey("2", true);
    file.Rows.push_back({9, a, "Timer " + std::to_string(a), NodeBytes(timer)});
  }
  TRegMemoryStream stream;
  tree.Write(stream);
  file.Bytes = stream.Written();
  return file;
}

const TSetupFile& SetupOf(int n) {
  static std::map<int, TSetupFile> made;
  auto found = made.find(n);
  if (found == made.end()) found = made.emplace(n, MakeSetup(n)).first;
  return found->second;
}

std::unique_ptr<TQsmRegistry> TreeOf(const std::string& bytes) {
  TRegMemoryStream stream(bytes);
  return std::make_unique<TQsmRegistry>(CServerSetupObject::kRootName, stream);
}

// What a load of N operators must hold; a setup that lost rows is no measure.
void CheckLoaded(benchmark::State& state, CServerSetupObject& setup, int n) {
  const int32_t users = setup.Users().Count();
  const int32_t wanted = 1 + n + 2 * (n / 10);
  if (users != wanted || setup.InputContacts().Count() != n || setup.OutputContacts().Count() != n ||
      setup.Events().Count() != n || setup.Alarms().Count() != n / 10 || setup.SystemTimers().Count() != n / 10) {
    state.SkipWithError(("the setup did not load whole: " + std::to_string(users) + " users of " +
                         std::to_string(wanted) + ", " + std::to_string(setup.InputContacts().Count()) +
                         " input contacts, " + std::to_string(setup.Events().Count()) + " events")
                            .c_str());
  }
}

void SetRows(benchmark::State& state, int n) {
  state.counters["rows"] = static_cast<double>(SetupOf(n).Rows.size());
  state.counters["bytes"] = static_cast<double>(SetupOf(n).Bytes.size());
}

void BM_ReadTree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string& bytes = SetupOf(n).Bytes;
  for (auto _ : state) benchmark::DoNotOptimize(TreeOf(bytes));
  SetRows(state, n);
}

void BM_LoadFromTree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::unique_ptr<TQsmRegistry> tree = TreeOf(SetupOf(n).Bytes);
  for (auto _ : state) {
    state.PauseTiming();
    auto setup = std::make_unique<CServerSetupObject>(&TaviSetSetupFactory());
    state.ResumeTiming();
    setup->LoadFromTree(*tree);
    state.PauseTiming();
    CheckLoaded(state, *setup, n);
    setup.reset();
    state.ResumeTiming();
  }
  SetRows(state, n);
}

std::string LibraryFolder() {
  if (const char* dir = std::getenv("HALCYRA_LIB_DIR")) return dir;
  char self[4096] = {};
  const ssize_t got = readlink("/proc/self/exe", self, sizeof self - 1);
  return (std::filesystem::path(std::string(self, got > 0 ? size_t(got) : 0)).parent_path().parent_path() / "bin")
      .string();
}

void UseLibraryFolder() { setenv("HALCYRA_LIB_DIR", LibraryFolder().c_str(), 0); }

// A started database that holds the setup of N operators.
class TStoredSetup {
 public:
  explicit TStoredSetup(int n) : m_folder(MakeFolder()), m_engine((UseLibraryFolder(), nullptr)) {
    if (!m_engine.IsLoaded()) throw std::runtime_error("libTaviDB.so not found in " + LibraryFolder());
    const std::string file = m_folder + "/taviserver.db";
    int32_t error = 0;
    if (!m_engine.DB_Create(file.c_str(), 64 * 1048576 - 33554432, false, &error) ||
        !m_engine.DB_Start(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, file.c_str(), &error))
      throw std::runtime_error("the database does not start: " + std::to_string(error));
    const std::string& bytes = SetupOf(n).Bytes;
    DB_Infos info{};
    m_engine.DB_GetInfos(&info, &error);
    Fits = static_cast<int64_t>(bytes.size()) <= info.SetupCapacity;
    if (!Fits) return;
    CDBWriteProxyRegStream stream(m_engine);
    stream.Write(bytes.data(), bytes.size());
  }
  bool Fits = false;
  ~TStoredSetup() {
    m_engine.DB_Stop();
    std::filesystem::remove_all(m_folder);
  }
  CDBHackObject& Engine() { return m_engine; }

 private:
  static std::string MakeFolder() {
    char pattern[] = "/tmp/halcyra-setup-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
    return pattern;
  }
  std::string m_folder;
  CDBHackObject m_engine;
};

void BM_ServerStored(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TStoredSetup stored(n);
  if (!stored.Fits) {
    state.SkipWithError("the setup is larger than the database's setup area");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto handler = std::make_unique<CServerSetupHandler>(&ServerRessourceFactory());
    state.ResumeTiming();
    CDBReadProxyRegStream stream(stored.Engine());
    if (!handler->SetNewSetup(new TQsmRegistry(CServerSetupObject::kRootName, stream)))
      state.SkipWithError("the stored setup was refused");
    state.PauseTiming();
    CheckLoaded(state, *handler->GetSetup(), n);
    handler.reset();
    state.ResumeTiming();
  }
  SetRows(state, n);
}

void BM_CarryOver(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::unique_ptr<TQsmRegistry> tree = TreeOf(SetupOf(n).Bytes);
  CServerServerSetup old_setup(&ServerRessourceFactory());
  old_setup.LoadFromTree(*tree);
  for (auto _ : state) {
    state.PauseTiming();
    auto new_setup = std::make_unique<CServerServerSetup>(&ServerRessourceFactory());
    new_setup->LoadFromTree(*tree);
    auto* generation = new CSetupGeneration;
    state.ResumeTiming();
    CarryUsersOver(old_setup.Users(), new_setup->Users(), generation);
    state.PauseTiming();
    generation->Release();
    new_setup.reset();
    state.ResumeTiming();
  }
  state.counters["users"] = old_setup.Users().Count();
}

// The rows in a SQLite file of their own.
class TSqliteRows {
 public:
  explicit TSqliteRows(int n) : m_rows(SetupOf(n).Rows) {
    char pattern[] = "/tmp/halcyra-setup-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
    m_folder = pattern;
    if (sqlite3_open((m_folder + "/rows.db").c_str(), &m_db) != SQLITE_OK) throw std::runtime_error("no SQLite");
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
  }
  ~TSqliteRows() {
    sqlite3_close(m_db);
    std::filesystem::remove_all(m_folder);
  }
  void Write() {
    Exec("DROP TABLE IF EXISTS rows");
    Exec("CREATE TABLE rows (kind INTEGER, id INTEGER, name TEXT COLLATE NOCASE, vals BLOB, PRIMARY KEY (kind, id), "
         "UNIQUE (kind, name))");
    Exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(m_db, "INSERT INTO rows VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    for (const TRow& row : m_rows) {
      sqlite3_bind_int(insert, 1, row.Kind);
      sqlite3_bind_int64(insert, 2, row.Id);
      sqlite3_bind_text(insert, 3, row.Name.data(), int(row.Name.size()), SQLITE_STATIC);
      sqlite3_bind_blob(insert, 4, row.Values.data(), int(row.Values.size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(m_db));
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec("COMMIT");
  }
  std::vector<TRow> Read() {
    std::vector<TRow> rows;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(m_db, "SELECT kind, id, name, vals FROM rows", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
      TRow row;
      row.Kind = sqlite3_column_int(select, 0);
      row.Id = sqlite3_column_int64(select, 1);
      row.Name.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 2)), sqlite3_column_bytes(select, 2));
      row.Values.assign(static_cast<const char*>(sqlite3_column_blob(select, 3)), sqlite3_column_bytes(select, 3));
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(select);
    return rows;
  }
  size_t Count() const { return m_rows.size(); }

 private:
  void Exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(m_db));
  }
  const std::vector<TRow>& m_rows;
  std::string m_folder;
  sqlite3* m_db = nullptr;
};

void BM_SqliteWrite(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TSqliteRows rows(n);
  for (auto _ : state) rows.Write();
  SetRows(state, n);
}

void BM_SqliteRead(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TSqliteRows rows(n);
  rows.Write();
  for (auto _ : state) {
    std::vector<TRow> read = rows.Read();
    if (read.size() != rows.Count()) state.SkipWithError("rows lost");
    benchmark::DoNotOptimize(read);
  }
  SetRows(state, n);
}

// An empty setup with `values` int32 values in Globals/Bulk, written in
// descending name order, or in a scattered one (a tree sorts them on reading).
std::string BulkValuesFile(int values, bool scattered) {
  std::string bytes;
  auto put = [&bytes](uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  auto header = [&](uint8_t type, const std::string& name) {
    put(type, 1);
    put(name.size(), 1);
    bytes += name;
  };
  header(setfile::kTypeNode, CServerSetupObject::kRootName);
  put(1, 4);
  header(setfile::kTypeNode, "Globals");
  put(1, 4);
  header(setfile::kTypeNode, "Bulk");
  put(static_cast<uint32_t>(values), 4);
  for (int k = values; k >= 1; --k) {
    // 1000003 is prime and no divisor of the counts used: every name once.
    const int i = scattered ? static_cast<int>((static_cast<int64_t>(k) * 1000003) % values) + 1 : k;
    char name[24];
    std::snprintf(name, sizeof name, "Value%07d", i);
    header(setfile::kTypeInt32, name);
    put(static_cast<uint32_t>(i), 4);
  }
  return bytes;
}

// An import needs no server.
class TNoServer : public ISetupPort {
 public:
  bool Connect(const TaviAPIDlgs_ConnectParams&, int32_t*) override { return false; }
  bool Disconnect(int32_t*) override { return false; }
  bool ReadSetup(int32_t, int) override { return false; }
  bool WriteSetup(int32_t, int) override { return false; }
};

void BM_ImportValues(benchmark::State& state) {
  const int values = static_cast<int>(state.range(0));
  const bool scattered = state.range(1) != 0;
  const std::string folder = std::filesystem::temp_directory_path() / ("halcyra-import-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/bulk.set";
  {
    const std::string bytes = BulkValuesFile(values, scattered);
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    state.counters["bytes"] = static_cast<double>(bytes.size());
  }
  TScriptedDialogServices dialogs;
  IDialogServices* former = SetDialogServices(&dialogs);
  TNoServer port;
  CQX_Connection connection{port};
  CQX_SetupObjectManager manager{nullptr, connection};
  for (auto _ : state) {
    manager.Modified = false;
    dialogs.ExpectOpenFile(path);
    if (!manager.ImportFromFile()) state.SkipWithError("the import failed");
  }
  const TQsmRegNode* bulk = manager.Committed ? manager.Committed->OpenKeyPath("Globals/Bulk") : nullptr;
  if (bulk != nullptr) state.counters["kept"] = bulk->ChildCount();
  SetDialogServices(former);
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_ReadTree)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromTree)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerStored)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CarryOver)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteRead)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteWrite)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportValues)
    ->ArgsProduct({{50000, 200000, 400000, 800000}, {0, 1}})
    ->ArgNames({"values", "scattered"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
