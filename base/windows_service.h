// TWindowsService: the service host. It installs, removes, starts and stops
// the service through the service layer, or runs the service's work in
// service mode (controls arrive as SIGTERM) or console mode (Ctrl+C, Ctrl+\,
// hang-up and SIGTERM stop it). At most one instance per process.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "compat/event.h"
#include "compat/run_dir.h"
#include "compat/service.h"

// Status codes of the host's commands.
constexpr int32_t SERVICE_RESULT_OK = 0;
constexpr int32_t SERVICE_RESULT_INVALID_ARGUMENT = 1;
constexpr int32_t SERVICE_RESULT_ALREADY_RUNNING = 2;
constexpr int32_t SERVICE_RESULT_TIMEOUT = 3;
constexpr int32_t SERVICE_RESULT_SYSTEM_ERROR = 4;
constexpr int32_t SERVICE_RESULT_UNKNOWN_ERROR = 5;

// "Ok", "invalid argument", ...; "unexpected value" for any other code.
const char* ServiceResultText(int32_t code);

// Console control events.
constexpr int32_t CONSOLE_CTRL_C = 0;
constexpr int32_t CONSOLE_CTRL_BREAK = 1;
constexpr int32_t CONSOLE_CTRL_CLOSE = 2;
constexpr int32_t CONSOLE_CTRL_LOGOFF = 5;
constexpr int32_t CONSOLE_CTRL_SHUTDOWN = 6;

class TWindowsService {
 public:
  // Throws EException "Duplicate instance of TWindowsService." for a second instance.
  TWindowsService(const char* service_name, const char* display_name, uint32_t service_type, uint32_t start_type);
  virtual ~TWindowsService();
  TWindowsService(const TWindowsService&) = delete;
  TWindowsService& operator=(const TWindowsService&) = delete;

  static TWindowsService* Instance();

  // Runs the command on a thread of its own and returns its status code.
  int32_t Run(const char* command);
  // "SERVICE", "CONSOLE", "INSTALL", "DEINSTALL"/"UNINSTALL", "START", "STOP"
  // (any case, one leading '-' or '/' skipped); others give 1, an exception 5.
  int32_t RunCommand(const char* command);

  int32_t Install();
  int32_t Remove();
  int32_t StartService();
  int32_t StopService();

  // Sets the stop request and the stop event; in service mode reports stop pending.
  void Stop();
  void SetStatus(uint32_t state, uint32_t wait_hint, uint32_t check_point);
  void SetExitCode(uint32_t win32_code, uint32_t specific_code);
  void ReportStatus();
  void ReportLastError();
  // True when another instance holds the single-instance lock.
  bool CheckOtherInstance();

  // Control handlers: the service control and the console control event.
  void ControlHandler(uint32_t control);
  bool ConsoleCtrlHandler(int32_t event);

  void SetOutputEnabled(bool enabled) { m_outputEnabled = enabled; }
  bool IsOutputEnabled() const { return m_outputEnabled; }
  bool IsRunningAsService() const { return m_runningAsService; }
  bool IsStopRequested() const { return m_stopRequested.load(); }
  compat::Event& GetStopEvent() { return m_stopEvent; }
  const std::string& GetServiceName() const { return m_serviceName; }
  const compat::ServiceStatus& GetStatusRecord() const { return m_status; }

  // The mode output: service or console output, nothing when output is disabled.
  void ModeOutput(const char* text);

 protected:
  virtual bool ServiceInit() { return true; }
  // Service mode output: the debugger output (standard error).
  virtual void ServiceOutput(const char* text);
  // Console mode output: standard output.
  virtual void ConsoleOutput(const char* text);
  virtual void GetServiceConfig(compat::ServiceConfig& config);
  virtual bool Initialize() { return true; }
  virtual void Finalize() {}
  virtual void OnStopRequest() {}
  virtual void Execute() = 0;

 private:
  int32_t RunMode(bool as_service);
  void ServiceMain();
  void SignalControl(int signal);
  // Waits while the state is pending; 0, 3 (still pending) or 4 (query failed).
  int32_t WaitWhilePending(compat::ServiceStatus* status);
  // Acts unless the state is already the wanted one, then waits for it.
  int32_t DriveService(uint32_t wanted_state, bool (*act)(std::string_view name), const char* failure_text);
  void ReportRecord();

  std::string m_serviceName;
  std::string m_displayName;
  uint32_t m_serviceType;
  uint32_t m_startType;
  bool m_outputEnabled = true;
  bool m_runningAsService = false;
  std::atomic<bool> m_stopRequested{false};
  compat::Event m_stopEvent{compat::EventReset::kManual};
  std::mutex m_statusLock;
  std::unique_ptr<compat::ServiceStatusHandle> m_statusHandle;
  compat::ServiceStatus m_status;
  uint32_t m_startWaitHint = 30000;
  uint32_t m_stopWaitHint = 30000;
  std::unique_ptr<compat::InstanceLock> m_instanceLock;
};
