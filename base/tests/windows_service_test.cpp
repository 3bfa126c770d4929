// The service host: command words, console and service mode with their
// control handlers, the status record, the single instance.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/exception.h"
#include "base/tests/test_support.h"
#include "compat/file_util.h"
#include "compat/run_dir.h"
#include "compat/service.h"
#include "base/windows_service.h"

namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

class TestService final : public TWindowsService {
 public:
  TestService() : TWindowsService("TESTSVC", "Test Service", 0x10, 2) { SetOutputEnabled(false); }

  std::function<void(TestService&)> on_execute;
  std::function<bool(TestService&)> on_service_init;
  int executed = 0;
  int finalized = 0;

 protected:
  bool ServiceInit() override { return on_service_init ? on_service_init(*this) : true; }
  void Execute() override {
    ++executed;
    if (on_execute) on_execute(*this);
  }
  void Finalize() override { ++finalized; }
};

// The status as the service wrote it to its status file.
std::string StatusLine() {
  std::string text;
  compat::ReadWholeFile(compat::ServiceStatusPath("TESTSVC"), &text);
  return text.substr(0, text.rfind(' '));  // without the pid
}

class WindowsServiceTest : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedEnv run_{"HALCYRA_RUN_DIR", dir_.path() + "/run"};
  ScopedEnv registry_{"HALCYRA_REGISTRY", dir_.path() + "/registry"};
};

TEST_F(WindowsServiceTest, CommandWordsAndResultCodes) {
  TestService service;
  EXPECT_THROW(TestService(), EException) << "at most one instance per process";
  EXPECT_EQ(service.RunCommand(nullptr), SERVICE_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(service.RunCommand("bogus"), SERVICE_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(service.RunCommand("--console"), SERVICE_RESULT_INVALID_ARGUMENT) << "one dash only";
  EXPECT_EQ(service.Run("-Console"), SERVICE_RESULT_OK);
  EXPECT_EQ(service.RunCommand("/CONSOLE"), SERVICE_RESULT_OK);
  EXPECT_EQ(service.executed, 2);
  EXPECT_EQ(service.finalized, 2);
  service.on_execute = [](TestService&) { throw std::runtime_error("boom"); };
  EXPECT_EQ(service.RunCommand("console"), SERVICE_RESULT_UNKNOWN_ERROR);
  EXPECT_EQ(service.finalized, 3) << "Finalize runs also when Execute throws";
  EXPECT_EQ(service.RunCommand("uninstall"), SERVICE_RESULT_SYSTEM_ERROR) << "nothing installed";

  const std::pair<int32_t, const char*> texts[] = {{0, "Ok"}, {1, "invalid argument"},
                                                  {2, "instance already running"}, {3, "timeout occured"},
                                                  {4, "win32 error"}, {5, "unknown error"}, {6, "unexpected value"}};
  for (const auto& [code, text] : texts) EXPECT_STREQ(ServiceResultText(code), text);
}

TEST_F(WindowsServiceTest, ConsoleModeHandlesTheConsoleEvents) {
  TestService service;
  service.on_execute = [](TestService& s) {
    EXPECT_FALSE(s.ConsoleCtrlHandler(3));
    EXPECT_FALSE(s.ConsoleCtrlHandler(7));
    EXPECT_FALSE(s.IsStopRequested());
    EXPECT_TRUE(s.ConsoleCtrlHandler(CONSOLE_CTRL_C));
    EXPECT_TRUE(s.IsStopRequested());
    EXPECT_TRUE(s.GetStopEvent().IsSet());
  };
  EXPECT_EQ(service.RunCommand("CONSOLE"), SERVICE_RESULT_OK);
  EXPECT_EQ(service.executed, 1);
}

TEST_F(WindowsServiceTest, SecondInstanceIsRefusedInConsoleMode) {
  compat::InstanceLock other("TESTSVC");
  ASSERT_TRUE(other.TryAcquire());
  TestService service;
  EXPECT_EQ(service.RunCommand("CONSOLE"), SERVICE_RESULT_ALREADY_RUNNING);
  EXPECT_EQ(service.executed, 0);
  other.Release();
  EXPECT_EQ(service.RunCommand("CONSOLE"), SERVICE_RESULT_OK);
}

TEST_F(WindowsServiceTest, ServiceModeReportsItsStatesAndControls) {
  TestService service;
  std::string pending_status;
  service.on_service_init = [&](TestService& s) {
    pending_status = StatusLine();
    EXPECT_EQ(s.GetStatusRecord().controls_accepted, 5u) << "stop and shutdown are accepted while pending";
    return true;
  };
  std::string running, after_unknown, after_stop;
  service.on_execute = [&](TestService& s) {
    running = StatusLine();
    s.ControlHandler(128);  // unknown control
    after_unknown = StatusLine();
    s.ControlHandler(compat::kServiceControlInterrogate);
    EXPECT_FALSE(s.ConsoleCtrlHandler(CONSOLE_CTRL_C)) << "not handled in service mode";
    EXPECT_FALSE(s.IsStopRequested());
    EXPECT_TRUE(s.ConsoleCtrlHandler(CONSOLE_CTRL_SHUTDOWN));
    after_stop = StatusLine();
  };
  EXPECT_EQ(service.RunCommand("SERVICE"), SERVICE_RESULT_OK);
  // state, win32 exit code, service exit code, check point, wait hint
  EXPECT_EQ(pending_status, "2 0 0 0 30000");
  EXPECT_EQ(running, "4 0 0 0 0");
  EXPECT_EQ(after_unknown, "4 1066 0 0 0");
  EXPECT_EQ(after_stop, "3 0 0 0 30000");
  EXPECT_EQ(StatusLine(), "1 0 0 0 0");
  EXPECT_EQ(compat::ReadPidFile(compat::PidFilePath("TESTSVC")), getpid());
}

TEST_F(WindowsServiceTest, RefusedServiceInitStopsWithTheServiceSpecificCode) {
  TestService service;
  service.on_service_init = [](TestService&) { return false; };
  EXPECT_EQ(service.RunCommand("SERVICE"), SERVICE_RESULT_OK);
  EXPECT_EQ(service.executed, 0);
  EXPECT_EQ(StatusLine(), "1 1066 2 0 30000");
}

}  // namespace
