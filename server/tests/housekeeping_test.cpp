// The housekeeping passes: server options with their clamps and texts, the
// automatic database start and stop, the database busy report.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/tests/test_support.h"
#include "compat/clock.h"
#include "compat/registry.h"
#include "fake_sub_objects.h"
#include "base/event_log.h"
#include "server/housekeeping_thread.h"
#include "server/opc_calls.h"
#include "server/server_options.h"
#include "test_output.h"

namespace server_test {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

// Each test calls a housekeeping pass directly on a thread object that is not started, so the pass
// runs to its end in the test's own thread and its output can be compared at once. The last test,
// about the timing, starts a second thread object instead. Registry and syslog socket live in a
// temporary directory.
class HousekeepingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The options and database counters are global to the process. A value left by an earlier test
    // would count as the last setting and change which lines a pass prints.
    g_ServerOptions.ResetToDefaults();
    g_DatabaseLostActions = 0;
    g_DatabaseBusy = 0;
    g_DatabaseRunning = false;
    ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, kServerOptionsKey, &key_),
              compat::RegistryStatus::kOk);
  }
  void TearDown() override { g_ServerOptions.ResetToDefaults(); }

  // Output written by f.
  template <class F>
  std::string Output(F f) {
    // The captured text grows during the whole test. Cutting it at its former length leaves what f
    // printed, so an expected "" really demands silence.
    const size_t before = console_.Text().size();
    f();
    return console_.Text().substr(before);
  }

  // Declared before the two environment settings because their initializers take its path. Members
  // are destroyed in reverse order, so the directory goes after them.
  TempDir dir_;
  ScopedEnv registry_{"HALCYRA_REGISTRY", dir_.path() + "/registry"};
  ScopedEnv syslog_{"HALCYRA_SYSLOG_SOCKET", dir_.path() + "/syslog"};
  compat::RegistryKey key_;
  ConsoleCapture console_;
  TaviServerGlobalVars globals_;
  // Built from globals_, hence declared after it. The destructor's body releases it while globals_
  // still exists.
  CServerHousekeepingThread* thread_ = new CServerHousekeepingThread(globals_);
  ~HousekeepingTest() override { thread_->Release(); }
};

// Set from a lambda without captures, which can reach a global but no local variable. The start
// value -1 differs from the 3 that the test writes, so a call that never came is noticed.
std::atomic<int32_t> g_opcVerbosity{-1};

// The steps build on each other: every pass starts from the registry values and options that the
// steps before it left.
TEST_F(HousekeepingTest, OptionsAreClampedAndOnlyChangesArePrinted) {
  g_OPCServerCalls.SetVerbosityLevel = [](int32_t level) { g_opcVerbosity = level; };
  struct Step {
    const char* name;
    // 64 bits wide so that the dword 0xFFFFFFFF, which is 4294967295 here, stays distinct from the
    // marker -1.
    int64_t value;  // -1: delete the value, -2: write it as a string
    const char* printed;
  };
  // MaxTranslateDepth 5 is raised to 10 and printed; the second 5 gives 10 again and stays silent;
  // 500 is cut to 100. The numeric option keeps its setting when its value is deleted, but a
  // switch falls back to its default: deleting ShowActions prints the deactivation. ShowActions 7
  // is silent because any value but 0 means on, and it was on already.
  const Step steps[] = {
      {nullptr, 0, ""},  // nothing set: the first pass prints nothing
      {"MaxTranslateDepth", 5, "TAVISERVER: MaxTranslateDepth = 10\n"},
      {"MaxTranslateDepth", 5, ""},
      {"MaxTranslateDepth", 500, "TAVISERVER: MaxTranslateDepth = 100\n"},
      {"MaxTranslateDepth", -1, ""},  // deleting keeps the last setting
      {"MaxTranslateDepth", -2, ""},  // not a dword: missing
      {"MaxTranslateDepth", 0xFFFFFFFF, "TAVISERVER: MaxTranslateDepth = 10\n"},  // -1 is below the range
      {"MaxTranslateAtOneStep", 1000, "TAVISERVER: MaxTranslateAtOneStep = 200\n"},
      {"MaxTranslateAtOneStep", 3, "TAVISERVER: MaxTranslateAtOneStep = 10\n"},
      {"MaxTranslateAtOneStep", 150, "TAVISERVER: MaxTranslateAtOneStep = 150\n"},
      {"ShowActions", 1, "TAVISERVER: activate actions output\n"},
      {"ShowActions", 7, ""},
      {"ShowActions", -1, "TAVISERVER: deactivate actions output\n"},
      {"NoBackRedirection", 1, "TAVISERVER: deactivate back redirection\n"},
      {"NoBackRedirection", 0, "TAVISERVER: activate back redirection\n"},
      {"DisableMdaskCrossSwitchRepeatFilter", 1, "TAVISERVER: disable MDask CrossSwitch repeat filter\n"},
      {"DisableMdaskCrossSwitchRepeatFilter", 0, "TAVISERVER: enable MDask CrossSwitch repeat filter (default)\n"},
      {"DisableCrossSwitchFilter", 1, "TAVISERVER: disable CrossSwitch filter\n"},
      {"DisableCrossSwitchFilter", -1, "TAVISERVER: enable CrossSwitch filter (default)\n"},
      {"EnableVSSetArmed", 1, "TAVISERVER: enable virtual VSSetArmed\n"},
      {"EnableVSSetArmed", 0, "TAVISERVER: disable virtual VSSetArmed (default)\n"},
      {"OPCVerbosity", 3, ""},
  };
  for (const Step& step : steps) {
    if (step.name != nullptr) {
      if (step.value == -1) {
        key_.DeleteValue(step.name);
      } else if (step.value == -2) {
        key_.WriteString(step.name, "5");
      } else {
        key_.WriteDword(step.name, static_cast<uint32_t>(step.value));
      }
    }
    EXPECT_EQ(Output([&] { thread_->ReadServerOptions(); }), step.printed)
        << (step.name ? step.name : "-") << " = " << step.value;
  }
  // Two registry names have the opposite sense of their fields: NoBackRedirection 0 leaves
  // BackRedirection true, and EnableVSSetArmed 0 leaves VirtualVSSetArmedOff true.
  EXPECT_EQ(g_ServerOptions.MaxTranslateDepth.load(), 10);
  EXPECT_EQ(g_ServerOptions.MaxTranslateAtOneStep.load(), 150);
  EXPECT_TRUE(g_ServerOptions.BackRedirection.load());
  EXPECT_TRUE(g_ServerOptions.VirtualVSSetArmedOff.load());
  // This option prints nothing, so the call through the hook and the stored field are its visible
  // effects.
  EXPECT_EQ(g_opcVerbosity.load(), 3);
  EXPECT_EQ(g_ServerOptions.OPCVerbosity.load(), 3);
  // The hook is global and would outlast this test, so later passes would still call the lambda.
  g_OPCServerCalls.SetVerbosityLevel = nullptr;
}

TEST_F(HousekeepingTest, StopDatabaseStartsAndStopsTheDatabaseOnlyOnAChange) {
  // Bound to the path that syslog_ put into the environment, before the first pass writes its
  // report.
  test_support::DatagramListener syslog(dir_.path() + "/syslog");
  ASSERT_TRUE(syslog.valid());
  TWindowsEventLog log("TaviServer");
  CallLog calls;
  auto* database = new FakeDatabaseObject(globals_, "db", calls);
  // The globals get a plain pointer; the test keeps the ownership and deletes the object at the
  // end.
  globals_.m_databaseObject = database;

  thread_->ApplyStopDatabase();  // no value: the database is to run
  EXPECT_EQ(calls.With("db-"), (std::vector<std::string>{"db-start db"}));
  auto report = syslog.Receive(2000);
  ASSERT_TRUE(report.has_value());
  EXPECT_NE(report->find("[event 0x4000138B] DATABASE auto started due to registry settings!"), std::string::npos)
      << *report;
  // The test sets the running state by hand after the start and the stop, since the pass compares
  // the wanted state with it.
  g_DatabaseRunning = true;
  thread_->ApplyStopDatabase();
  EXPECT_EQ(calls.With("db-").size(), 1u) << "unchanged: nothing to do";

  key_.WriteDword("StopDatabase", 1);
  thread_->ApplyStopDatabase();
  EXPECT_EQ(calls.With("db-").back(), "db-stop db");
  report = syslog.Receive(2000);
  ASSERT_TRUE(report.has_value());
  EXPECT_NE(report->find("DATABASE auto stopped due to registry settings!"), std::string::npos);
  g_DatabaseRunning = false;

  // A failed automatic start is reported once and not retried until the value changes.
  database->fail_operations = true;
  key_.WriteString("StopDatabase", "1");  // not a dword: counts as 0
  EXPECT_EQ(Output([&] { thread_->ApplyStopDatabase(); }),
            "### ERROR: Cannot autostart the database, reason: DB_BUSY\n");
  EXPECT_EQ(Output([&] { thread_->ApplyStopDatabase(); }), "");
  // Start, stop and the failed start make three. The pass after the failure added none, although
  // the database still does not run.
  EXPECT_EQ(calls.With("db-").size(), 3u);
  // Cleared before the delete, so that globals_, which lives until the fixture ends, keeps no
  // dangling pointer.
  globals_.m_databaseObject = nullptr;
  delete database;
}

TEST_F(HousekeepingTest, BusyReportsAreFiveMinutesApartAndCountEveryLostAction) {
  compat::ManualClock clock(10'000'000);
  // The installed clock is a local object, so the call with nullptr at the end must come before it
  // goes out of scope.
  compat::SetClock(&clock);
  EXPECT_EQ(Output([&] { thread_->ReportDatabaseBusy(); }), "") << "nothing lost, not busy";
  g_DatabaseLostActions = 5;
  EXPECT_EQ(Output([&] { thread_->ReportDatabaseBusy(); }), "### WARNING: DATABASE is to busy, 5 actions lost!\n");
  // A report takes the count back to 0, so the next one names the actions lost since then.
  EXPECT_EQ(g_DatabaseLostActions.load(), 0);
  g_DatabaseLostActions += 3;
  // Exactly 300000 ms after the first report is still too early. The 3 lost actions stay counted,
  // and with the 4 that follow, the report one millisecond later names 7.
  clock.Advance(300'000);
  EXPECT_EQ(Output([&] { thread_->ReportDatabaseBusy(); }), "") << "not more than 300 s yet";
  g_DatabaseLostActions += 4;
  clock.Advance(1);
  EXPECT_EQ(Output([&] { thread_->ReportDatabaseBusy(); }), "### WARNING: DATABASE is to busy, 7 actions lost!\n");
  // Being busy is enough for a report even when nothing was lost, hence the 0 in the text.
  g_DatabaseBusy = 1;
  clock.Advance(300'001);
  EXPECT_EQ(Output([&] { thread_->ReportDatabaseBusy(); }), "### WARNING: DATABASE is to busy, 0 actions lost!\n");
  compat::SetClock(nullptr);
}

TEST_F(HousekeepingTest, FirstPassRunsAboutOneSecondAfterTheStartAndTheThreadStopsAtOnce) {
  // The value 5 is outside the range, so the first pass prints the clamped 10; that line tells the
  // test that the pass has run.
  key_.WriteDword("MaxTranslateDepth", 5);
  auto* thread = new CServerHousekeepingThread(globals_, true);
  ASSERT_TRUE(thread->StartThread());
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::seconds(10);
  while (console_.Text().find("TAVISERVER: MaxTranslateDepth = 10") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  // The time is taken after StartThread returned, when the thread may already be waiting, so
  // slightly less than a second can be measured.
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::seconds(5));
  const auto stop = std::chrono::steady_clock::now();
  EXPECT_TRUE(thread->TerminateAndWaitForEnd(5000));
  // The 5000 ms above are just the most the call may wait. A stop in under a second shows that the
  // thread's wait was interrupted.
  EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(1));
  thread->Release();
}

}  // namespace
}  // namespace server_test
