// The service layer: the record and unit file, the state of a started process,
// stop by SIGTERM, stop signals delivered to a watcher thread.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "compat/file_util.h"
#include "compat/registry.h"
#include "compat/run_dir.h"
#include "compat/service.h"
#include "temp_dir.h"

namespace compat {
namespace {

using compat::testing::ScopedEnv;
using compat::testing::TempDir;

class ServiceTest : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedEnv registry_{"HALCYRA_REGISTRY", dir_ / "registry"};
  ScopedEnv run_{"HALCYRA_RUN_DIR", dir_ / "run"};
  ScopedEnv systemd_{"HALCYRA_SYSTEMD_DIR", dir_ / "systemd"};

  ServiceConfig Config(const std::string& command_line) {
    ServiceConfig config;
    config.name = "TESTSVC";
    config.display_name = "Test Service";
    config.command_line = command_line;
    return config;
  }

  // Polls the state until it is `state` or 10 s passed.
  uint32_t WaitForState(uint32_t state) {
    ServiceStatus status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (QueryServiceStatus("TESTSVC", &status) && status.current_state != state &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status.current_state;
  }
};

TEST_F(ServiceTest, RecordAndUnitFileComeAndGoTogether) {
  ServiceStatus status;
  EXPECT_FALSE(QueryServiceStatus("TESTSVC", &status));
  EXPECT_EQ(ServiceLastError(), kErrorServiceDoesNotExist);
  EXPECT_FALSE(DeleteServiceRecord("TESTSVC"));
  EXPECT_EQ(ServiceLastError(), kErrorServiceDoesNotExist);

  ASSERT_TRUE(CreateServiceRecord(Config("/opt/halcyra/bin/TaviServer SERVICE")));
  RegistryKey key;
  ASSERT_EQ(RegistryKey::Open(RegistryHive::kLocalMachine, "system\\currentcontrolset\\services\\TESTSVC", &key),
            RegistryStatus::kOk);
  std::string text;
  uint32_t dword = 0;
  EXPECT_EQ(key.ReadString("ImagePath", &text), RegistryStatus::kOk);
  EXPECT_EQ(text, "/opt/halcyra/bin/TaviServer SERVICE");
  EXPECT_EQ(key.ReadString("DisplayName", &text), RegistryStatus::kOk);
  EXPECT_EQ(text, "Test Service");
  EXPECT_EQ(key.ReadDword("Start", &dword), RegistryStatus::kOk);
  EXPECT_EQ(dword, 2u);
  EXPECT_EQ(key.ReadDword("Type", &dword), RegistryStatus::kOk);
  EXPECT_EQ(dword, 0x10u);

  std::string unit;
  ASSERT_TRUE(ReadWholeFile(dir_ / "systemd/TESTSVC.service", &unit));
  EXPECT_NE(unit.find("ExecStart=/opt/halcyra/bin/TaviServer SERVICE\n"), std::string::npos);
  EXPECT_NE(unit.find("Environment=HALCYRA_REGISTRY=" + dir_ / "registry\n"), std::string::npos);
  EXPECT_NE(unit.find("WantedBy=multi-user.target"), std::string::npos);

  EXPECT_FALSE(CreateServiceRecord(Config("/bin/true")));
  EXPECT_EQ(ServiceLastError(), kErrorServiceExists);

  ASSERT_TRUE(QueryServiceStatus("TESTSVC", &status));
  EXPECT_EQ(status.current_state, kServiceStopped);
  EXPECT_FALSE(SendServiceControl("TESTSVC", kServiceControlStop));
  EXPECT_EQ(ServiceLastError(), kErrorServiceNotActive);

  EXPECT_TRUE(DeleteServiceRecord("TESTSVC"));
  EXPECT_FALSE(ReadWholeFile(dir_ / "systemd/TESTSVC.service", &unit));
  EXPECT_FALSE(ServiceRecordExists("TESTSVC"));
}

TEST_F(ServiceTest, UnwritableUnitFolderLeavesNoRecord) {
  ScopedEnv systemd("HALCYRA_SYSTEMD_DIR", "/proc/no-such-folder");
  EXPECT_FALSE(CreateServiceRecord(Config("/bin/true")));
  EXPECT_EQ(ServiceLastError(), kErrorAccessDenied);
  EXPECT_FALSE(ServiceRecordExists("TESTSVC"));
}

TEST_F(ServiceTest, StartedProcessIsPendingUntilItReportsAndStopsOnSigterm) {
  // A stand-in service that never reports: it stays start pending while it lives.
  ASSERT_TRUE(CreateServiceRecord(Config("/bin/sh -c \"exec sleep 60\"")));
  ASSERT_TRUE(StartServiceProcess("TESTSVC"));
  const pid_t pid = ReadPidFile(PidFilePath("TESTSVC"));
  ASSERT_GT(pid, 0);
  ServiceStatus status;
  ASSERT_TRUE(QueryServiceStatus("TESTSVC", &status));
  EXPECT_EQ(status.current_state, kServiceStartPending);
  EXPECT_EQ(status.pid, pid);
  EXPECT_FALSE(StartServiceProcess("TESTSVC"));
  EXPECT_EQ(ServiceLastError(), kErrorServiceAlreadyRunning);

  // What the service process writes once it runs.
  ServiceStatus running;
  running.current_state = kServiceRunning;
  std::string line = std::to_string(kServiceRunning) + " 0 0 0 0 " + std::to_string(pid) + "\n";
  ASSERT_TRUE(WriteFileAtomically(ServiceStatusPath("TESTSVC"), line, 0644));
  ASSERT_TRUE(QueryServiceStatus("TESTSVC", &status));
  EXPECT_EQ(status.current_state, kServiceRunning);

  ASSERT_TRUE(SendServiceControl("TESTSVC", kServiceControlStop));
  EXPECT_EQ(WaitForState(kServiceStopped), kServiceStopped);
  EXPECT_FALSE(ProcessAlive(pid));
}

TEST_F(ServiceTest, ProgramThatCannotRunEndsStopped) {
  ASSERT_TRUE(CreateServiceRecord(Config(dir_ / "missing-program SERVICE")));
  ASSERT_TRUE(StartServiceProcess("TESTSVC"));
  EXPECT_EQ(WaitForState(kServiceStopped), kServiceStopped);
}

TEST_F(ServiceTest, ServiceStatusHandleWritesStateAndPid) {
  ASSERT_TRUE(CreateServiceRecord(Config("/bin/true")));
  ServiceStatusHandle handle("TESTSVC");
  EXPECT_EQ(ReadPidFile(PidFilePath("TESTSVC")), getpid());
  ServiceStatus report;
  report.current_state = kServiceRunning;
  ASSERT_TRUE(handle.Set(report));
  ServiceStatus status;
  ASSERT_TRUE(QueryServiceStatus("TESTSVC", &status));
  EXPECT_EQ(status.current_state, kServiceRunning);
  EXPECT_EQ(status.controls_accepted, 5u);
  report.current_state = kServiceStopped;
  report.win32_exit_code = kErrorServiceSpecific;
  report.service_exit_code = 1;
  ASSERT_TRUE(handle.Set(report));
  ASSERT_TRUE(QueryServiceStatus("TESTSVC", &status));
  EXPECT_EQ(status.current_state, kServiceStopPending) << "reported stopped, but this process still lives";
}

TEST(ServiceCommandLineTest, SplitsAtBlanksAndKeepsQuotedWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
    bool ok;
  };
  const Case cases[] = {
      {"/usr/bin/TaviServer SERVICE", {"/usr/bin/TaviServer", "SERVICE"}, true},
      {"\"/opt/my dir/TaviServer\" SERVICE", {"/opt/my dir/TaviServer", "SERVICE"}, true},
      {"  a   b ", {"a", "b"}, true},
      {"\"open", {"open"}, false},
      {"", {}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words;
    EXPECT_EQ(SplitCommandLine(c.line, &words), c.ok) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
}

TEST(ControlSignalTest, StopSignalsReachTheWatcher) {
  BlockControlSignals();
  std::atomic<int> last{0};
  std::atomic<int> count{0};
  ControlSignalWatcher watcher;
  ASSERT_TRUE(watcher.Start([&](int signal) {
    last = signal;
    ++count;
  }));
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
    const int before = count.load();
    ASSERT_EQ(kill(getpid(), signal), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (count.load() == before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(last.load(), signal);
  }
  watcher.Stop();
}

}  // namespace
}  // namespace compat
