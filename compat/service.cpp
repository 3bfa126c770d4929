#include "compat/service.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compat/file_util.h"
#include "compat/registry.h"
#include "compat/run_dir.h"
#include "compat/wait.h"

namespace compat {

namespace {

thread_local uint32_t t_error = 0;
thread_local std::string t_error_text;

bool Fail(uint32_t code, std::string text) {
  t_error = code;
  t_error_text = std::move(text);
  return false;
}

std::string RecordPath(std::string_view name) { return std::string(kServicesKeyPath) + "\\" + std::string(name); }

std::string UnitText(const ServiceConfig& config) {
  std::string text = "[Unit]\nDescription=" + config.display_name + "\nAfter=network.target\n\n[Service]\nType=simple\n";
  for (const char* variable : {"HALCYRA_REGISTRY", "HALCYRA_RUN_DIR"}) {
    if (const char* value = getenv(variable)) text += std::string("Environment=") + variable + "=" + value + "\n";
  }
  text += "ExecStart=" + config.command_line + "\nKillSignal=SIGTERM\nTimeoutStopSec=40\n\n[Install]\n";
  text += config.start_type == 2 ? "WantedBy=multi-user.target\n" : "";
  return text;
}

// Status file: one line "state win32 specific checkpoint waithint pid".
bool ReadStatusFile(std::string_view name, ServiceStatus* status) {
  std::string text;
  if (!ReadWholeFile(ServiceStatusPath(name), &text)) return false;
  unsigned state, win32, specific, check, hint;
  int pid;
  if (sscanf(text.c_str(), "%u %u %u %u %u %d", &state, &win32, &specific, &check, &hint, &pid) != 6) return false;
  status->current_state = state;
  status->win32_exit_code = win32;
  status->service_exit_code = specific;
  status->check_point = check;
  status->wait_hint = hint;
  status->pid = pid;
  return true;
}

// Reaps a child of ours that has ended, so that it stops being a zombie.
void Reap(pid_t pid) {
  if (pid > 0) waitpid(pid, nullptr, WNOHANG);
}

}  // namespace

uint32_t ServiceLastError() { return t_error; }
const std::string& ServiceLastErrorText() { return t_error_text; }

std::string ServiceStatusPath(std::string_view name) { return RunPath(std::string(name) + ".status"); }
std::string ServiceLogPath(std::string_view name) { return RunPath(std::string(name) + ".log"); }

std::string SystemdDirPath() {
  const char* dir = getenv("HALCYRA_SYSTEMD_DIR");
  return dir != nullptr && *dir != '\0' ? dir : "/etc/systemd/system";
}

std::string SystemdUnitPath(std::string_view name) { return SystemdDirPath() + "/" + std::string(name) + ".service"; }

std::string QuoteCommandWord(const std::string& word) {
  return word.find_first_of(" \t") == std::string::npos ? word : "\"" + word + "\"";
}

bool SplitCommandLine(std::string_view line, std::vector<std::string>* words) {
  words->clear();
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words->push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words->push_back(word);
  return !quoted && !words->empty();
}

bool ServiceRecordExists(std::string_view name) {
  RegistryKey key;
  RegistryValue value;
  if (RegistryKey::Open(RegistryHive::kLocalMachine, RecordPath(name), &key) != RegistryStatus::kOk ||
      key.QueryValue("ImagePath", &value) != RegistryStatus::kOk) {
    return Fail(kErrorServiceDoesNotExist, "The specified service does not exist as an installed service.");
  }
  return true;
}

bool CreateServiceRecord(const ServiceConfig& config) {
  if (config.name.empty() || config.name.find_first_of("\\/") != std::string::npos || config.command_line.empty()) {
    return Fail(87, "The parameter is incorrect.");
  }
  if (ServiceRecordExists(config.name)) return Fail(kErrorServiceExists, "The specified service already exists.");
  std::string error;
  if (!MakeFolders(SystemdDirPath(), 0755, &error) ||
      !WriteFileAtomically(SystemdUnitPath(config.name), UnitText(config), 0644, &error)) {
    return Fail(kErrorAccessDenied, "Cannot write the systemd unit: " + error);
  }
  RegistryKey key;
  RegistryStatus s = RegistryKey::Create(RegistryHive::kLocalMachine, RecordPath(config.name), &key);
  if (s == RegistryStatus::kOk) s = key.WriteString("DisplayName", config.display_name);
  if (s == RegistryStatus::kOk) s = key.WriteDword("Type", config.service_type);
  if (s == RegistryStatus::kOk) s = key.WriteDword("Start", config.start_type);
  if (s == RegistryStatus::kOk) s = key.WriteDword("ErrorControl", config.error_control);
  if (s == RegistryStatus::kOk) s = key.WriteExpandString("ImagePath", config.command_line);
  if (s != RegistryStatus::kOk) {
    RegistryKey::DeleteTree(RegistryHive::kLocalMachine, RecordPath(config.name));
    unlink(SystemdUnitPath(config.name).c_str());
    return Fail(kErrorIoFailure, std::string("Cannot write the service record: ") + RegistryLastError());
  }
  return true;
}

bool DeleteServiceRecord(std::string_view name) {
  if (!ServiceRecordExists(name)) return false;
  if (RegistryKey::DeleteTree(RegistryHive::kLocalMachine, RecordPath(name)) != RegistryStatus::kOk) {
    return Fail(kErrorIoFailure, std::string("Cannot delete the service record: ") + RegistryLastError());
  }
  const std::string unit = SystemdUnitPath(name);
  if (unlink(unit.c_str()) != 0 && errno != ENOENT) {
    return Fail(kErrorAccessDenied, ErrnoText("cannot remove the systemd unit", unit, errno));
  }
  return true;
}

bool ProcessAlive(pid_t pid) {
  if (pid <= 0) return false;
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  std::string stat;
  if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", &stat)) return true;
  // "pid (comm) S ...": the state follows the last ')'.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return true;
  const char state = stat[close + 2];
  return state != 'Z' && state != 'X';
}

bool QueryServiceStatus(std::string_view name, ServiceStatus* status) {
  if (!ServiceRecordExists(name)) return false;
  *status = ServiceStatus{};
  ServiceStatus reported;
  const bool have_report = ReadStatusFile(name, &reported);
  const pid_t started = ReadPidFile(PidFilePath(name));
  Reap(started);
  if (have_report && ProcessAlive(reported.pid)) {
    *status = reported;
    if (status->current_state == kServiceStopped) {
      status->current_state = kServiceStopPending;  // reported, but not yet gone
      status->wait_hint = 10000;
    }
  } else if (ProcessAlive(started)) {
    status->current_state = kServiceStartPending;  // started, not yet reported
    status->wait_hint = 30000;
    status->pid = started;
  } else if (have_report && reported.current_state == kServiceStopped) {
    *status = reported;
    status->pid = 0;
  }
  status->controls_accepted = status->current_state == kServiceStopped ? 0 : 5;
  return true;
}

bool StartServiceProcess(std::string_view name) {
  RegistryKey key;
  std::string line;
  if (!ServiceRecordExists(name) ||
      RegistryKey::Open(RegistryHive::kLocalMachine, RecordPath(name), &key) != RegistryStatus::kOk ||
      key.ReadString("ImagePath", &line) != RegistryStatus::kOk) {
    return Fail(kErrorServiceDoesNotExist, "The specified service does not exist as an installed service.");
  }
  std::vector<std::string> words;
  if (!SplitCommandLine(line, &words)) return Fail(2, "The system cannot find the file specified.");
  ServiceStatus status;
  if (QueryServiceStatus(name, &status) && status.current_state != kServiceStopped) {
    return Fail(kErrorServiceAlreadyRunning, "An instance of the service is already running.");
  }
  // Everything the child needs is prepared before fork.
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string log_path = ServiceLogPath(name);
  const std::string pid_path = PidFilePath(name);
  unlink(ServiceStatusPath(name).c_str());
  const pid_t pid = fork();
  if (pid < 0) return Fail(kErrorServiceStartFailed, ErrnoText("cannot start", words[0], errno));
  if (pid == 0) {
    setsid();
    int in = open("/dev/null", O_RDONLY);
    int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in >= 0) dup2(in, STDIN_FILENO);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string error;
  if (!WritePidFile(pid_path, pid, &error)) {
    kill(pid, SIGTERM);
    return Fail(kErrorIoFailure, error);
  }
  return true;
}

bool SendServiceControl(std::string_view name, uint32_t control) {
  ServiceStatus status;
  if (!QueryServiceStatus(name, &status)) return false;
  if (status.current_state == kServiceStopped || status.pid <= 0) {
    return Fail(kErrorServiceNotActive, "The service has not been started.");
  }
  if (control == kServiceControlStop || control == kServiceControlShutdown) {
    if (kill(status.pid, SIGTERM) != 0) {
      return Fail(kErrorAccessDenied, ErrnoText("cannot signal", std::string(name), errno));
    }
  }
  return true;
}

ServiceStatusHandle::ServiceStatusHandle(std::string name) : name_(std::move(name)) {
  const pid_t self = getpid();
  if (ReadPidFile(PidFilePath(name_)) != self) WritePidFile(PidFilePath(name_), self);
}

bool ServiceStatusHandle::Set(const ServiceStatus& status) {
  char line[128];
  snprintf(line, sizeof line, "%u %u %u %u %u %d\n", status.current_state, status.win32_exit_code,
           status.service_exit_code, status.check_point, status.wait_hint, static_cast<int>(getpid()));
  std::string error;
  if (!WriteFileAtomically(ServiceStatusPath(name_), line, 0644, &error)) return Fail(kErrorIoFailure, error);
  return true;
}

namespace {
sigset_t ControlSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
  return set;
}
}  // namespace

void BlockControlSignals() {
  sigset_t set = ControlSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void UnblockControlSignals() {
  sigset_t set = ControlSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

ControlSignalWatcher::~ControlSignalWatcher() { Stop(); }

bool ControlSignalWatcher::Start(std::function<void(int)> callback) {
  if (fd_ >= 0) return false;
  sigset_t set = ControlSignals();
  fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd_ < 0) return false;
  stop_.Reset();
  thread_ = std::thread([this, callback = std::move(callback)] {
    for (;;) {
      if (WaitAny({stop_, Waitable::Readable(fd_)}, kInfinite) != 1) return;
      signalfd_siginfo info;
      while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        callback(static_cast<int>(info.ssi_signo));
      }
    }
  });
  return true;
}

void ControlSignalWatcher::Stop() {
  stop_.Set();
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace compat
