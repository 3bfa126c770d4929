#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "compat/event.h"

// Services without a service control manager.
//
// The service record lives in the registry under
// HKLM\SYSTEM\CurrentControlSet\Services\<name> ("DisplayName", "ImagePath",
// "Type", "Start", "ErrorControl"). Installing also writes a systemd unit
// <name>.service into HALCYRA_SYSTEMD_DIR (default /etc/systemd/system) for real
// deployments. Starting runs the record's command line as a detached process
// (new session, output appended to <run>/<name>.log) and writes its pid to
// <run>/<name>.pid. The service process reports its state into
// <run>/<name>.status; stopping sends it SIGTERM, which the service takes as
// the stop control. A process counts as ended when it is gone or a zombie.

namespace compat {

// Service states, numbered as the service control manager numbers them.
constexpr uint32_t kServiceStopped = 1;
constexpr uint32_t kServiceStartPending = 2;
constexpr uint32_t kServiceStopPending = 3;
constexpr uint32_t kServiceRunning = 4;
constexpr uint32_t kServiceContinuePending = 5;
constexpr uint32_t kServicePausePending = 6;
constexpr uint32_t kServicePaused = 7;

// Controls.
constexpr uint32_t kServiceControlStop = 1;
constexpr uint32_t kServiceControlPause = 2;
constexpr uint32_t kServiceControlContinue = 3;
constexpr uint32_t kServiceControlInterrogate = 4;
constexpr uint32_t kServiceControlShutdown = 5;

// Error codes of the service layer (the system's numbers).
constexpr uint32_t kErrorAccessDenied = 5;
constexpr uint32_t kErrorServiceRequestTimeout = 1053;
constexpr uint32_t kErrorServiceAlreadyRunning = 1056;
constexpr uint32_t kErrorServiceDoesNotExist = 1060;
constexpr uint32_t kErrorServiceNotActive = 1062;
constexpr uint32_t kErrorServiceSpecific = 1066;
constexpr uint32_t kErrorServiceExists = 1073;
constexpr uint32_t kErrorServiceStartFailed = 1069;
constexpr uint32_t kErrorIoFailure = 1117;

// The code and text of the last failure of a service call on this thread.
uint32_t ServiceLastError();
const std::string& ServiceLastErrorText();

inline constexpr const char kServicesKeyPath[] = "SYSTEM\\CurrentControlSet\\Services";

struct ServiceConfig {
  std::string name;
  std::string display_name;
  uint32_t service_type = 0x10;  // own process
  uint32_t start_type = 2;       // automatic
  uint32_t error_control = 1;    // normal
  // Program path and arguments, separated by blanks; a path with blanks is quoted.
  std::string command_line;
};

struct ServiceStatus {
  uint32_t service_type = 0;
  uint32_t current_state = kServiceStopped;
  uint32_t controls_accepted = 0;
  uint32_t win32_exit_code = 0;
  uint32_t service_exit_code = 0;
  uint32_t check_point = 0;
  uint32_t wait_hint = 0;
  pid_t pid = 0;  // the service process, 0 when none
};

// "<run>/<name>.status", ".pid", ".log"; the unit file in the systemd folder.
std::string ServiceStatusPath(std::string_view name);
std::string ServiceLogPath(std::string_view name);
std::string SystemdDirPath();
std::string SystemdUnitPath(std::string_view name);

// The word as a command line holds it: quoted when it has blanks.
std::string QuoteCommandWord(const std::string& word);
// Splits a command line at blanks; double quotes group.
bool SplitCommandLine(std::string_view line, std::vector<std::string>* words);

// The record and the unit file. False (ServiceLastError) when the service
// exists already or a file cannot be written; nothing is left half made.
bool CreateServiceRecord(const ServiceConfig& config);
// False with kErrorServiceDoesNotExist when there is no record.
bool ServiceRecordExists(std::string_view name);
bool DeleteServiceRecord(std::string_view name);

// The state as the service last reported it, corrected by whether its process
// lives: a started process that has not reported yet is start pending, one that
// reported stopped but still lives is stop pending, a dead one is stopped.
bool QueryServiceStatus(std::string_view name, ServiceStatus* status);
// Starts the record's command line detached and writes the pid file.
bool StartServiceProcess(std::string_view name);
// Stop and shutdown send SIGTERM to the service process; interrogate only
// checks that it runs. kErrorServiceNotActive when no process runs.
bool SendServiceControl(std::string_view name, uint32_t control);

// True while the process exists and is not a zombie.
bool ProcessAlive(pid_t pid);

// Written by the service process: its state into the status file, its pid into
// the pid file.
class ServiceStatusHandle {
 public:
  explicit ServiceStatusHandle(std::string name);
  const std::string& name() const { return name_; }
  // pid is filled in.
  bool Set(const ServiceStatus& status);

 private:
  std::string name_;
};

// Stop signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT) delivered to a callback on a
// thread of their own. BlockControlSignals must run in main before any thread
// starts, so that no other thread takes them.
void BlockControlSignals();
void UnblockControlSignals();

class ControlSignalWatcher {
 public:
  ControlSignalWatcher() = default;
  ~ControlSignalWatcher();
  ControlSignalWatcher(const ControlSignalWatcher&) = delete;
  ControlSignalWatcher& operator=(const ControlSignalWatcher&) = delete;

  // The callback runs on the watcher's thread with the signal number.
  bool Start(std::function<void(int signal)> callback);
  void Stop();

 private:
  int fd_ = -1;
  Event stop_{EventReset::kManual};
  std::thread thread_;
};

}  // namespace compat
