#include "base/windows_service.h"

#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/debug_out.h"
#include "base/exception.h"
#include "compat/registry.h"
#include "base/version.h"

namespace {

std::atomic<TWindowsService*> g_instance{nullptr};

bool IsPending(uint32_t state) {
  return state == compat::kServiceStartPending || state == compat::kServiceStopPending ||
         state == compat::kServiceContinuePending || state == compat::kServicePausePending;
}

void Sleep100() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

const char* ServiceResultText(int32_t code) {
  switch (code) {
    case SERVICE_RESULT_OK:
      return "Ok";
    case SERVICE_RESULT_INVALID_ARGUMENT:
      return "invalid argument";
    case SERVICE_RESULT_ALREADY_RUNNING:
      return "instance already running";
    case SERVICE_RESULT_TIMEOUT:
      return "timeout occured";
    case SERVICE_RESULT_SYSTEM_ERROR:
      return "win32 error";
    case SERVICE_RESULT_UNKNOWN_ERROR:
      return "unknown error";
    default:
      return "unexpected value";
  }
}

TWindowsService::TWindowsService(const char* service_name, const char* display_name, uint32_t service_type,
                                 uint32_t start_type)
    : m_serviceName(std::string(service_name != nullptr ? service_name : "").substr(0, 255)),
      m_displayName(std::string(display_name != nullptr ? display_name : "").substr(0, 255)),
      m_serviceType(service_type),
      m_startType(start_type) {
  TWindowsService* none = nullptr;
  if (!g_instance.compare_exchange_strong(none, this)) throw EException("Duplicate instance of TWindowsService.");
  m_status.service_type = service_type;
}

TWindowsService::~TWindowsService() {
  TWindowsService* self = this;
  g_instance.compare_exchange_strong(self, nullptr);
}

TWindowsService* TWindowsService::Instance() { return g_instance.load(); }

void TWindowsService::ServiceOutput(const char* text) {
  fputs(text, stderr);
  fflush(stderr);
}

void TWindowsService::ConsoleOutput(const char* text) {
  fputs(text, stdout);
  fflush(stdout);
}

void TWindowsService::ModeOutput(const char* text) {
  if (!m_outputEnabled || text == nullptr) return;
  if (m_runningAsService) {
    ServiceOutput(text);
  } else {
    ConsoleOutput(text);
  }
}

void TWindowsService::GetServiceConfig(compat::ServiceConfig& config) {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  path[n > 0 ? n : 0] = '\0';
  config.name = m_serviceName;
  config.display_name = m_displayName;
  config.service_type = m_serviceType;
  config.start_type = m_startType;
  config.error_control = 1;
  config.command_line = compat::QuoteCommandWord(path) + " " + "SERVICE";
}

int32_t TWindowsService::Run(const char* command) {
  int32_t result = SERVICE_RESULT_UNKNOWN_ERROR;
  std::string word = command != nullptr ? command : "";
  const bool missing = command == nullptr;
  std::thread worker([&] { result = RunCommand(missing ? nullptr : word.c_str()); });
  worker.join();
  return result;
}

int32_t TWindowsService::RunCommand(const char* command) {
  if (command == nullptr) return SERVICE_RESULT_INVALID_ARGUMENT;
  if (*command == '-' || *command == '/') ++command;
  try {
    if (strcasecmp(command, "SERVICE") == 0) return RunMode(true);
    if (strcasecmp(command, "CONSOLE") == 0) return RunMode(false);
    if (strcasecmp(command, "INSTALL") == 0) return Install();
    if (strcasecmp(command, "DEINSTALL") == 0 || strcasecmp(command, "UNINSTALL") == 0) return Remove();
    if (strcasecmp(command, "START") == 0) return StartService();
    if (strcasecmp(command, "STOP") == 0) return StopService();
    return SERVICE_RESULT_INVALID_ARGUMENT;
  } catch (...) {
    return SERVICE_RESULT_UNKNOWN_ERROR;
  }
}

void TWindowsService::SignalControl(int signal) {
  if (m_runningAsService) {
    if (signal == SIGTERM) ControlHandler(compat::kServiceControlStop);
    return;  // other console events are not handled in service mode
  }
  switch (signal) {
    case SIGINT:
      ConsoleCtrlHandler(CONSOLE_CTRL_C);
      break;
    case SIGQUIT:
      ConsoleCtrlHandler(CONSOLE_CTRL_BREAK);
      break;
    case SIGHUP:
      ConsoleCtrlHandler(CONSOLE_CTRL_CLOSE);
      break;
    case SIGTERM:
      ConsoleCtrlHandler(CONSOLE_CTRL_SHUTDOWN);
      break;
    default:
      break;
  }
}

int32_t TWindowsService::RunMode(bool as_service) {
  m_instanceLock.reset();
  m_runningAsService = as_service;
  m_statusHandle.reset();
  compat::ControlSignalWatcher watcher;
  watcher.Start([this](int signal) { SignalControl(signal); });
  int32_t result = SERVICE_RESULT_OK;
  struct Cleanup {
    TWindowsService* self;
    compat::ControlSignalWatcher& watcher;
    ~Cleanup() {
      watcher.Stop();
      self->m_instanceLock.reset();
    }
  } cleanup{this, watcher};
  if (as_service) {
    ServiceMain();
  } else if (CheckOtherInstance()) {
    result = SERVICE_RESULT_ALREADY_RUNNING;
    DebugOutNotice("%s", "Could not start client. An instance is already running.");
  } else if (Initialize()) {
    try {
      Execute();
    } catch (...) {
      Finalize();
      throw;
    }
    Finalize();
  }
  return result;
}

void TWindowsService::ServiceMain() {
  // Another instance owns the status and pid files: leave them alone.
  if (CheckOtherInstance()) {
    ModeOutput("Could not start client. An instance is already running.\n");
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_statusLock);
    m_statusHandle = std::make_unique<compat::ServiceStatusHandle>(m_serviceName);
  }
  SetStatus(compat::kServiceStartPending, m_startWaitHint, 0);
  if (!ServiceInit()) {
    SetExitCode(compat::kErrorServiceSpecific, 2);
    std::lock_guard<std::mutex> lock(m_statusLock);
    m_status.current_state = compat::kServiceStopped;
    ReportRecord();
    return;
  }
  if (Initialize()) {
    SetStatus(compat::kServiceRunning, 0, 0);
    try {
      Execute();
    } catch (...) {
      Finalize();
      SetStatus(compat::kServiceStopped, 0, 0);
      throw;
    }
    Finalize();
  }
  SetStatus(compat::kServiceStopped, 0, 0);
}

bool TWindowsService::CheckOtherInstance() {
  if (!m_instanceLock) m_instanceLock = std::make_unique<compat::InstanceLock>(m_serviceName);
  return !m_instanceLock->TryAcquire();
}

void TWindowsService::ControlHandler(uint32_t control) {
  switch (control) {
    case compat::kServiceControlStop:
    case compat::kServiceControlShutdown:
      Stop();
      break;
    case compat::kServiceControlPause:
    case compat::kServiceControlContinue:
    case compat::kServiceControlInterrogate:
      ReportStatus();
      break;
    default:
      SetExitCode(compat::kErrorServiceSpecific, 0);
      break;
  }
}

bool TWindowsService::ConsoleCtrlHandler(int32_t event) {
  switch (event) {
    case CONSOLE_CTRL_C:
    case CONSOLE_CTRL_BREAK:
    case CONSOLE_CTRL_CLOSE:
    case CONSOLE_CTRL_LOGOFF:
      if (m_runningAsService) return false;
      Stop();
      return true;
    case CONSOLE_CTRL_SHUTDOWN:
      Stop();
      return true;
    default:
      return false;
  }
}

void TWindowsService::Stop() {
  m_stopRequested = true;
  m_stopEvent.Set();
  if (m_runningAsService) SetStatus(compat::kServiceStopPending, m_stopWaitHint, 0);
  OnStopRequest();
}

// Caller holds m_statusLock.
void TWindowsService::ReportRecord() {
  m_status.controls_accepted = 5;
  if (!m_statusHandle->Set(m_status)) ReportLastError();
}

void TWindowsService::SetStatus(uint32_t state, uint32_t wait_hint, uint32_t check_point) {
  std::lock_guard<std::mutex> lock(m_statusLock);
  if (!m_runningAsService || !m_statusHandle) return;
  m_status.current_state = state;
  m_status.wait_hint = wait_hint;
  m_status.check_point = check_point;
  m_status.win32_exit_code = 0;
  m_status.service_exit_code = 0;
  ReportRecord();
}

void TWindowsService::SetExitCode(uint32_t win32_code, uint32_t specific_code) {
  std::lock_guard<std::mutex> lock(m_statusLock);
  if (!m_runningAsService || !m_statusHandle) return;
  m_status.win32_exit_code = win32_code;
  m_status.service_exit_code = specific_code;
  ReportRecord();
}

void TWindowsService::ReportStatus() {
  std::lock_guard<std::mutex> lock(m_statusLock);
  if (!m_runningAsService || !m_statusHandle) return;
  ReportRecord();
}

void TWindowsService::ReportLastError() {
  std::string text = compat::ServiceLastErrorText();
  if (text.empty()) text = "Unknown error.";
  ModeOutput((text + "\n").c_str());
}

int32_t TWindowsService::Install() {
  compat::ServiceConfig config;
  GetServiceConfig(config);
  int32_t result = SERVICE_RESULT_SYSTEM_ERROR;
  if (compat::CreateServiceRecord(config)) {
    result = SERVICE_RESULT_OK;
    compat::RegistryKey key;
    const std::string path = "System\\CurrentControlSet\\Services\\" + m_serviceName;
    if (compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, path, &key) == compat::RegistryStatus::kOk) {
      key.WriteString("Description", kServerVersion);
    }
  }
  if (result != SERVICE_RESULT_OK) ReportLastError();
  return result;
}

int32_t TWindowsService::Remove() {
  if (compat::DeleteServiceRecord(m_serviceName)) return SERVICE_RESULT_OK;
  ReportLastError();
  return SERVICE_RESULT_SYSTEM_ERROR;
}

int32_t TWindowsService::WaitWhilePending(compat::ServiceStatus* status) {
  if (!compat::QueryServiceStatus(m_serviceName, status)) return SERVICE_RESULT_SYSTEM_ERROR;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(status->wait_hint + 10000);
  while (IsPending(status->current_state)) {
    if (std::chrono::steady_clock::now() >= deadline) return SERVICE_RESULT_TIMEOUT;
    Sleep100();
    if (!compat::QueryServiceStatus(m_serviceName, status)) return SERVICE_RESULT_SYSTEM_ERROR;
  }
  return SERVICE_RESULT_OK;
}

int32_t TWindowsService::DriveService(uint32_t wanted_state, bool (*act)(std::string_view name),
                                      const char* failure_text) {
  compat::ServiceStatus status;
  if (!compat::ServiceRecordExists(m_serviceName)) {
    ReportLastError();
    return SERVICE_RESULT_SYSTEM_ERROR;
  }
  int32_t wait = WaitWhilePending(&status);
  if (wait == SERVICE_RESULT_OK && status.current_state != wanted_state) {
    if (!act(m_serviceName)) ReportLastError();
    Sleep100();
    wait = WaitWhilePending(&status);
  }
  if (wait == SERVICE_RESULT_SYSTEM_ERROR) {
    ReportLastError();
    return wait;
  }
  if (status.current_state == wanted_state) return SERVICE_RESULT_OK;
  ModeOutput(failure_text);
  return SERVICE_RESULT_TIMEOUT;
}

int32_t TWindowsService::StartService() {
  const std::string failure =
      "The service did not reach the running state; see " + compat::ServiceLogPath(m_serviceName) + "\n";
  return DriveService(compat::kServiceRunning, &compat::StartServiceProcess, failure.c_str());
}

int32_t TWindowsService::StopService() {
  return DriveService(
      compat::kServiceStopped,
      [](std::string_view name) { return compat::SendServiceControl(name, compat::kServiceControlStop); },
      "The service did not stop in time.\n");
}
