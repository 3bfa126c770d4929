#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/library_loader.h"
#include "messages/actions/actions.h"
#include "messages/queries/query_classes.h"
#include "server/database/database_object.h"
#include "server/database/db_hack_object.h"
#include "server/database/db_status_text.h"
#include "server/database/db_thread.h"
#include "server/database/registry_values.h"
#include "server/dispatch/reply_address.h"
#include "server/server_options.h"
#include "server/database/tests/db_test_support.h"
#include "server/tests/test_output.h"

using dbtest::KeptMessages;
using dbtest::TempFolder;
using dbtest::WaitFor;
using server_test::ConsoleCapture;
using TaviAPI_Namespace::CActCustomAction;

namespace {

size_t CountOf(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

std::string ServerKey() { return ServerRegistryKey(); }

int32_t RegistryDword(const char* name) {
  int32_t value = -1;
  return ReadRegistryDWord(ServerKey().c_str(), name, &value) ? value : -1;
}

std::string RegistryText(const char* name) {
  char text[512];
  return ReadRegistryString(ServerKey().c_str(), name, text, sizeof text) ? text : "<none>";
}

// A database thread over a binding, not running unless started; the thread
// and the dispatcher stand-in live as long as the fixture.
class DBLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_DatabaseRunning = false;
    g_DatabaseBusy = 0;
    g_DatabaseLostActions = 0;
  }
  void TearDown() override {
    if (thread_ != nullptr) {
      thread_->TerminateAndWaitForEnd(compat::kInfinite);
      // The thread drops its own reference when it ends; one that never ran
      // still holds it.
      if (!started_) thread_->Release();
      thread_->Release();
    }
    g_DatabaseRunning = false;
    g_DatabaseBusy = 0;
  }

  void Bind(const std::string& folder, const std::string& file = CDBHackObject::kLibraryFile) {
    setenv("HALCYRA_LIB_DIR", folder.c_str(), 1);
    binding_ = std::make_unique<CDBHackObject>(reinterpret_cast<int32_t*>(&g_DatabaseBusy), file);
    kept_ = new KeptMessages(globals_);
    globals_.m_dispatchObject = kept_;
    auto* setups = new dbtest::KeptSetups(globals_);
    setups->Current = std::make_unique<TQsmRegistry>("Halcyra Parameters");
    globals_.m_setupHandler = setups;
    thread_ = new CDBThread(globals_, g_DatabaseRunning, *binding_, g_DatabaseBusy, g_DatabaseLostActions);
  }

  bool Start() { return started_ = thread_->StartThread(false, true); }

  // Carries a new command out on the test's thread; its result.
  int32_t Run(CDBMessage* message) {
    thread_->HandleMessage(message);
    const int32_t result = message->GetResult();
    message->Release();
    return result;
  }

  TempFolder folder_;
  TaviServerGlobalVars globals_;
  KeptMessages* kept_ = nullptr;
  std::unique_ptr<CDBHackObject> binding_;
  CDBThread* thread_ = nullptr;
  bool started_ = false;
};

TEST(DatabaseStatusTextTest, KnownAndUnknownCodes) {
  const struct {
    int32_t code;
    const char* text;
  } cases[] = {
      {0, "OK"},
      {20, "TAVIDB.DLL NOT FOUND"},
      {22, "REQUEST TERMINATED"},
      {201, "LOGQUEUE: UNKNOWN REQUEST"},
      {503, "QUERY: NOT EXISTS"},
      {952, "NOT STARTED"},
      {954, "UNKNOWN EXCEPTION"},
      {14, "INVALID ERROR CODE"},
      {153, "INVALID ERROR CODE"},
      {-1, "INVALID ERROR CODE"},
  };
  for (const auto& c : cases) EXPECT_STREQ(DatabaseStatusText(c.code), c.text) << c.code;
}

TEST(RegistryValuesTest, TypesAndMissingKeys) {
  TempFolder folder;
  const std::string key = std::string(GetProductRegistryRoot()) + "TaviServer";
  EXPECT_EQ(std::string(GetProductRegistryRoot()), "SOFTWARE\\Quandrel\\Halcyra\\");
  int32_t value = 7;
  char text[16] = "untouched";
  EXPECT_FALSE(ReadRegistryDWord(key.c_str(), "DatabaseSize", &value)) << "no key yet";
  EXPECT_FALSE(ReadRegistryString(key.c_str(), "DatabaseFile", text, sizeof text));
  // The first write makes the key path; a text value is no DWORD and vice versa.
  ASSERT_TRUE(WriteRegistryString(key.c_str(), "DatabaseSize", "64"));
  EXPECT_FALSE(ReadRegistryDWord(key.c_str(), "DatabaseSize", &value));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(GetDatabaseSize(), 0u) << "a REG_SZ size counts as 0";
  ASSERT_TRUE(WriteRegistryDWord(key.c_str(), "DatabaseSize", -5));
  EXPECT_TRUE(ReadRegistryDWord(key.c_str(), "DatabaseSize", &value));
  EXPECT_EQ(value, -5);
  EXPECT_FALSE(ReadRegistryString(key.c_str(), "DatabaseSize", text, sizeof text));
  // A text longer than the buffer is refused.
  ASSERT_TRUE(WriteRegistryString(key.c_str(), "DatabaseFile", "/a/rather/long/folder/name"));
  EXPECT_FALSE(ReadRegistryString(key.c_str(), "DatabaseFile", text, sizeof text));
  EXPECT_EQ(GetDatabaseFile(), "/a/rather/long/folder/name");
}

TEST_F(DBLinkTest, MissingLibraryGivesOneLinePerNameAndErrorTwenty) {
  ConsoleCapture console;
  Bind(folder_.Path());  // no library there
  const std::string text = console.Text();
  EXPECT_NE(text.find("Load of '" + folder_.Path() + "/libTaviDB.so' failed!"), std::string::npos) << text;
  EXPECT_EQ(CountOf(text, "TAVIDB.DLL: cannot find function '"), 23u);
  for (const char* name : CDBHackObject::kFunctionNames) {
    EXPECT_NE(text.find(std::string("cannot find function '") + name + "'"), std::string::npos) << name;
  }
  EXPECT_FALSE(binding_->IsLoaded());
  int32_t error = 0;
  int64_t key = 0;
  EXPECT_FALSE(binding_->DB_LogAction("x", 1, 0, 0, nullptr, &key, &error));
  EXPECT_EQ(error, 20);
  error = 0;
  EXPECT_FALSE(binding_->DB_Create("/nowhere", 1, false, &error));
  EXPECT_EQ(error, 20);
  EXPECT_FALSE(binding_->DB_Stop());
  // Every command ends with 20; a query is answered with its error.
  EXPECT_EQ(Run(new CDBStartDB(folder_.Path(), false)), 20);
  EXPECT_EQ(Run(new CDBPlainCommand(DBMSG_STOP_DB, false)), 20);
  EXPECT_EQ(Run(new CDBCreateDB(folder_.Path(), 64, true, false)), 20);
  auto* query = new TaviAPI_Namespace::CDBQGetFirst(5);
  query->SetQueryId(42);
  SetAnswerAddress(query, 77);
  EXPECT_EQ(Run(new CDBQuery(query, false)), 20);
  const auto texts = kept_->Texts();
  ASSERT_EQ(texts.size(), 2u) << "DataBaseFailure, then the answer";
  EXPECT_EQ(texts[0], "DataBaseFailure()");
  EXPECT_EQ(texts[1], "!!DBError(20,\"TAVIDB.DLL NOT FOUND\")");
  auto* answer = static_cast<TaviAPI_Namespace::CDataBaseAnswer*>(kept_->Messages()[1]);
  EXPECT_EQ(answer->GetQueryId(), 42);
  EXPECT_EQ(GetAnswerAddress(answer), 77u);
  DB_Infos info{};
  info.PageSize = 1234;
  int32_t result = 0;
  EXPECT_FALSE(thread_->GetInfo(info, result));
  EXPECT_EQ(result, 20);
  EXPECT_EQ(info.PageSize, 1234) << "the caller's record stays untouched";
}

TEST_F(DBLinkTest, PartialLibraryBindsWhatItHasAndCatchesExceptions) {
  ConsoleCapture console;
  Bind(HALCYRA_PROBE_DIR, "libTaviDBProbe.so");
  ASSERT_TRUE(binding_->IsLoaded());
  const std::string text = console.Text();
  EXPECT_EQ(CountOf(text, "TAVIDB.DLL: cannot find function '"), 19u) << text;
  EXPECT_NE(text.find("cannot find function 'DB_GetAlarmSpaceRelation'"), std::string::npos);
  EXPECT_EQ(text.find("cannot find function 'DB_Create'"), std::string::npos);
  // The busy marker went to the library at binding.
  void* module = compat::LoadLibrary("libTaviDBProbe.so");
  auto marker = reinterpret_cast<int32_t* (*)()>(compat::LibrarySymbol(module, "Probe_Marker"));
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker(), reinterpret_cast<int32_t*>(&g_DatabaseBusy));
  // A throwing engine call is a plain failure with the engine's error.
  int32_t error = 0;
  const TDB_DataBlock record{nullptr, 0};
  EXPECT_FALSE(binding_->DB_HandleQuery(&record, &error));
  EXPECT_EQ(error, 599);
  EXPECT_NE(console.Text().find("CDBHackObject::DB_HandleQuery: exception raised"), std::string::npos);
  // A missing function fails alone.
  int64_t key = 0;
  EXPECT_FALSE(binding_->DB_LogAction("x", 1, 0, 0, nullptr, &key, &error));
  EXPECT_EQ(error, 20);
}

TEST_F(DBLinkTest, CreateSizesAreComputedInSixtyFourBits) {
  ConsoleCapture console;
  Bind(HALCYRA_PROBE_DIR, "libTaviDBProbe.so");
  void* module = compat::LoadLibrary("libTaviDBProbe.so");
  auto asked = reinterpret_cast<int32_t (*)()>(compat::LibrarySymbol(module, "Probe_LastCreateSize"));
  ASSERT_NE(asked, nullptr);
  const std::string first = folder_.Path() + "/first/db";
  const struct {
    int32_t size_mb;
    int32_t result;
    int32_t engine_bytes;  // -1: the engine is not asked
    int32_t stored_mb;
  } cases[] = {
      {10, 0, 33554432, 64},     // raised to 64 MB, 32 MB of them for the setup area
      {64, 0, 33554432, 64},
      {2079, 0, 2146435072, 2079},
      {2080, 10, -1, 2079},      // beyond a 32-bit byte count: refused, registry unchanged
      {4000, 10, -1, 2079},
  };
  for (const auto& c : cases) {
    const int32_t before = asked();
    EXPECT_EQ(Run(new CDBCreateDB(first, c.size_mb, true, false)), c.result) << c.size_mb;
    EXPECT_EQ(asked(), c.engine_bytes < 0 ? before : c.engine_bytes) << c.size_mb;
    EXPECT_EQ(RegistryDword("DatabaseSize"), c.stored_mb) << c.size_mb;
    EXPECT_EQ(RegistryText("DatabaseFile"), first);
  }
  struct stat info {};
  EXPECT_EQ(stat(first.c_str(), &info), 0) << "the folder and its parents were made";
  EXPECT_NE(console.Text().find("Creating new database: Ok!"), std::string::npos);
  // A folder that cannot be made.
  const std::string blocked = folder_.Path() + "/file";
  fclose(fopen(blocked.c_str(), "w"));
  EXPECT_EQ(Run(new CDBCreateDB(blocked + "/db", 64, true, false)), 23);
  EXPECT_NE(console.Text().find("Creating new database failed: database path is invalid!"), std::string::npos);
}

TEST_F(DBLinkTest, UnknownCommandTypeEndsWith201) {
  Bind(folder_.Path());
  EXPECT_EQ(Run(new CDBPlainCommand(17, false)), 201);
  EXPECT_EQ(Run(new CDBPlainCommand(0, false)), 201);
}

TEST_F(DBLinkTest, BusyEngineOrFullQueueRefusesPlainLogsOnly) {
  Bind(folder_.Path());
  auto* action = new CActCustomAction(7, "one");
  int32_t result = 0;
  g_DatabaseBusy = 1;
  EXPECT_FALSE(thread_->LogAction(0, 0, action, nullptr, result));
  EXPECT_EQ(result, 22);
  result = 0;
  EXPECT_FALSE(thread_->LogAlarmActionInternal(0, 0, action, nullptr, 5, result));
  EXPECT_EQ(result, 22);
  EXPECT_EQ(g_DatabaseLostActions.load(), 2);
  EXPECT_EQ(thread_->NormalCount(), 0u);
  EXPECT_TRUE(thread_->LogAlarmActionStart(0, 0, action, "t", 5));
  EXPECT_TRUE(thread_->LogAlarmActionAck(0, 0, action, nullptr, 5));
  EXPECT_TRUE(thread_->LogAlarmActionQuit(0, 0, action, nullptr, 5));
  EXPECT_EQ(thread_->NormalCount(), 3u) << "alarm starts, acknowledgements and quits are still queued";
  g_DatabaseBusy = 0;
  EXPECT_TRUE(thread_->LogAction(0, 0, action, nullptr, result));
  EXPECT_EQ(result, 0);
  // A full normal queue refuses the same way and stays bounded.
  while (thread_->NormalCount() < DB_NORMAL_QUEUE_LOG_LIMIT) thread_->LogAlarmActionAck(0, 0, action, nullptr, 5);
  EXPECT_FALSE(thread_->LogAction(0, 0, action, nullptr, result));
  EXPECT_EQ(result, 22);
  EXPECT_EQ(g_DatabaseLostActions.load(), 3);
  EXPECT_EQ(thread_->NormalCount(), DB_NORMAL_QUEUE_LOG_LIMIT);
  thread_->ClearQueues();
  EXPECT_EQ(thread_->NormalCount(), 0u);
  EXPECT_EQ(action->RefCount(), 1) << "cleared commands gave their references back";
  action->Release();
}

TEST_F(DBLinkTest, LogsPostedAroundThePollingPauseAreAllCarriedOut) {
  // After work the thread polls its queue for a while and log requests do not
  // wake it; one posted before, during or after that pause is still carried out.
  Bind(folder_.Path());
  ASSERT_TRUE(Start());
  auto* action = new CActCustomAction(7, "one");
  int32_t result = 0;
  for (int i = 0; i < 48; ++i) {
    ASSERT_TRUE(thread_->LogAction(0, 0, action, nullptr, result));
    std::this_thread::sleep_for(std::chrono::microseconds(i % 8 * 300));
    ASSERT_TRUE(WaitFor([&] { return thread_->NormalCount() == 0; }, 5)) << i;
  }
  action->Release();
}

TEST_F(DBLinkTest, WaiterThatTimesOutGetsFalseAnd22) {
  Bind(folder_.Path());
  thread_->SetBaseTimeout(20);
  int32_t result = 0;
  EXPECT_FALSE(thread_->StopDB(result));  // the thread does not run
  EXPECT_EQ(result, 22);
  // Started later, it still carries the command out.
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitFor([&] { return thread_->NormalCount() == 0; }));
  thread_->SetBaseTimeout(DB_BASE_TIMEOUT_MS);
  EXPECT_FALSE(thread_->StopDB(result));
  EXPECT_EQ(result, 20) << "carried out now, with the library missing";
}

TEST_F(DBLinkTest, EngineRunsLogsAnswersAndStopsBeforeABacklog) {
  ConsoleCapture console;
  Bind(HALCYRA_ENGINE_DIR);
  ASSERT_TRUE(binding_->IsLoaded());
  const std::string directory = folder_.Path() + "/db";
  ASSERT_EQ(Run(new CDBCreateDB(directory, 10, true, false)), 0);
  ASSERT_EQ(Run(new CDBStartDB(directory, false)), 0);
  EXPECT_TRUE(g_DatabaseRunning.load());
  EXPECT_EQ(Run(new CDBStartDB(directory, false)), 901) << "a second start";
  DB_Infos info{};
  int32_t result = 0;
  ASSERT_TRUE(thread_->GetInfo(info, result));
  EXPECT_EQ(static_cast<int64_t>(info.TotalPages) * info.PageSize, 33554432) << "the engine got 64 MB - 32 MB";

  // A query with an unknown handle: the engine answers it itself, once.
  auto* query = new TaviAPI_Namespace::CDBQGetFirst(999);
  query->SetQueryId(7);
  SetAnswerAddress(query, 3);
  EXPECT_EQ(Run(new CDBQuery(query, false)), 503);
  ASSERT_TRUE(WaitFor([&] { return kept_->Texts().size() >= 2; }));
  auto texts = kept_->Texts();
  EXPECT_EQ(texts[0], "DataBaseReady()");
  EXPECT_EQ(texts[1].rfind("!!DBError(503,", 0), 0u) << texts[1];
  EXPECT_EQ(static_cast<TaviAPI_Namespace::CDataBaseAnswer*>(kept_->Messages()[1])->GetQueryId(), 7);
  EXPECT_EQ(GetAnswerAddress(kept_->Messages()[1]), 3u);

  // A backlog of logs, then a stop in the priority queue: the stop comes first.
  std::vector<CDBMessage*> logs;
  auto* action = new CActCustomAction(7, "one");
  for (int i = 0; i < 300; ++i) {
    auto* log = new CDBLogActionBase(DBMSG_LOG_ACTION, action, 1000, 739000, nullptr, 0);
    log->AddRef();
    logs.push_back(log);
    thread_->PostNormal(log);
  }
  auto* stop = new CDBPlainCommand(DBMSG_STOP_DB, false);
  stop->AddRef();
  thread_->PostPriority(stop);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(WaitFor([&] { return logs.back()->IsDone(); }));
  EXPECT_EQ(stop->GetResult(), 0);
  for (CDBMessage* log : logs) {
    EXPECT_EQ(log->GetResult(), 952);
    log->Release();
  }
  stop->Release();
  action->Release();
  EXPECT_FALSE(g_DatabaseRunning.load());
  EXPECT_NE(console.Text().find("Stopping the DBE: Ok!"), std::string::npos);
  // Stopped: a query gets 952 as its answer.
  auto* late = new TaviAPI_Namespace::CDBQGetFirst(1);
  SetAnswerAddress(late, 3);
  EXPECT_TRUE(thread_->Query(late, result));
  late->Release();
  ASSERT_TRUE(WaitFor([&] { return kept_->Texts().size() == 3; }));
  EXPECT_EQ(kept_->Texts()[2], "!!DBError(952,\"NOT STARTED\")");
}

}  // namespace
